// Renders the icon's SVG at build time: into the PNG sizes of the hicolor theme, or into one
// Windows icon file that holds several sizes.
// Usage: tavelko_render_icon ICON.svg SIZE OUT.png
//        tavelko_render_icon ICON.svg SIZE,SIZE,... OUT.ico

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {

QImage Render(QSvgRenderer &svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    return image;
}

template <typename T> void Append(QByteArray &out, T value)
{
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// An icon file whose images are PNGs, as Windows reads them since Vista.
bool SaveIco(QSvgRenderer &svg, const QList<int> &sizes, const QString &path)
{
    QList<QByteArray> images;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!Render(svg, size).save(&buffer, "PNG"))
            return false;
        images.append(png);
    }
    QByteArray out;
    Append<quint16>(out, 0);
    Append<quint16>(out, 1); // an icon, not a cursor
    Append<quint16>(out, quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = sizes[i];
        out.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size)).append('\0').append('\0');
        Append<quint16>(out, 1);
        Append<quint16>(out, 32);
        Append<quint32>(out, quint32(images[i].size()));
        Append<quint32>(out, offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &image : images)
        out.append(image);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: tavelko_render_icon ICON.svg SIZE OUT.png | ICON.svg SIZE,SIZE,... OUT.ico\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    QList<int> sizes;
    for (const QByteArray &size : QByteArray(argv[2]).split(','))
        sizes.append(size.toInt());
    if (!svg.isValid() || sizes.isEmpty() || std::any_of(sizes.begin(), sizes.end(), [](int size) { return size <= 0 || size > 256; }))
        return 1;
    const QString out = QString::fromLocal8Bit(argv[3]);
    if (out.endsWith(QStringLiteral(".ico")))
        return SaveIco(svg, sizes, out) ? 0 : 1;
    return sizes.size() == 1 && Render(svg, sizes.first()).save(out, "PNG") ? 0 : 1;
}
