#include "UnitPictureCheck.h"

#include "UnitVisibleText.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <zlib.h>

#include <bit>
#include <vector>

int TPerceptualHash::Distance(const TPerceptualHash &other) const
{
    int distance = 0;
    for (size_t i = 0; i < Bits.size(); ++i)
        distance += std::popcount(Bits[i] ^ other.Bits[i]);
    return distance;
}

QString TPerceptualHash::Hex() const
{
    QString hex;
    for (const quint64 word : Bits)
        hex += QStringLiteral("%1").arg(word, 16, 16, QLatin1Char('0'));
    return hex;
}

TPerceptualHash TPerceptualHash::FromHex(const QString &hex)
{
    TPerceptualHash hash;
    if (hex.size() != 64)
        return hash;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        hash.Bits[size_t(i)] = hex.mid(16 * i, 16).toULongLong(&ok, 16);
        if (!ok)
            return {};
    }
    return hash;
}

namespace {

// The chunks of a PNG, walked before it is decoded: one cut short, or a chunk whose checksum fails,
// is told in the tool's words (the decoder would print its own on the terminal).
QString ChunkError(const QByteArray &bytes)
{
    qsizetype at = 8; // after the signature
    for (;;) {
        if (bytes.size() - at < 12)
            return QStringLiteral("the PNG is cut short: it ends before its end chunk");
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > quint32(bytes.size() - at - 12))
            return QStringLiteral("the PNG is cut short: it ends inside a chunk");
        const char *type = bytes.constData() + at + 4;
        const quint32 stored = qFromBigEndian<quint32>(bytes.constData() + at + 8 + length);
        if (crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(type), uInt(length) + 4) != stored)
            return QStringLiteral("the PNG's %1 chunk is damaged (its checksum fails)").arg(VisibleText(QString::fromLatin1(type, 4)));
        at += 12 + qsizetype(length);
        if (QByteArrayView(type, 4) == "IEND")
            return QString();
    }
}

constexpr int Columns = 17, Rows = 16;

quint64 Mix(quint64 h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33);
}

// One pass over the picture's pixels, each as ARGB32 (a palette picture's through its colour
// table, as a conversion would give them, without converting the whole picture): the hash of
// the pixels (two 64-bit lanes over every row, at memory speed; it tells pictures apart, it
// guards nothing) and the mean brightness of each cell of a 17 x 16 grid over the whole
// picture, from which the look.
void PixelFacts(const QImage &image, TPictureFacts &facts)
{
    const bool direct = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    const bool palette = image.format() == QImage::Format_Indexed8;
    const QImage pixels = direct || palette ? image : image.convertToFormat(QImage::Format_ARGB32);
    const QList<QRgb> colours = pixels.colorTable();
    std::vector<QRgb> expanded(palette ? static_cast<size_t>(pixels.width()) : 0);
    uchar greyOf[256] = {};
    for (qsizetype i = 0; i < colours.size() && i < 256; ++i)
        greyOf[i] = uchar(qGray(colours[i]));
    const int width = pixels.width(), height = pixels.height();
    int firstColumn[Columns + 1];
    for (int c = 0; c <= Columns; ++c)
        firstColumn[c] = (c * width + Columns - 1) / Columns; // the first x with x * Columns / width == c
    quint64 sum[Rows][Columns] = {}, count[Rows][Columns] = {};
    quint64 a = 0x9E3779B97F4A7C15ULL ^ quint64(width), b = 0xD6E8FEB86659FD93ULL ^ quint64(height);
    for (int y = 0; y < height; ++y) {
        const int r = y * Rows / height;
        const QRgb *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        const uchar *indexes = pixels.constScanLine(y);
        if (palette) {
            for (int x = 0; x < width; ++x)
                expanded[size_t(x)] = indexes[x] < colours.size() ? colours[indexes[x]] : 0;
            line = expanded.data();
        }
        for (int x = 0; x < width; x += 2) {
            const quint64 word = quint64(line[x]) | (x + 1 < width ? quint64(line[x + 1]) << 32 : 0);
            a = (a ^ word) * 0x100000001B3ULL;
            b = (b + word) * 0xC2B2AE3D27D4EB4FULL;
            b ^= b >> 29;
        }
        for (int c = 0; c < Columns; ++c) {
            quint64 cell = 0;
            if (palette) {
                for (int x = firstColumn[c]; x < firstColumn[c + 1]; ++x)
                    cell += greyOf[indexes[x]];
            } else {
                for (int x = firstColumn[c]; x < firstColumn[c + 1]; ++x)
                    cell += quint64(qGray(line[x]));
            }
            sum[r][c] += cell;
            count[r][c] += quint64(firstColumn[c + 1] - firstColumn[c]);
        }
    }
    facts.PixelHash = QByteArray::number(Mix(a), 16).rightJustified(16, '0') + QByteArray::number(Mix(b ^ a), 16).rightJustified(16, '0');
    int bit = 0;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c + 1 < Columns; ++c, ++bit) {
            const double left = count[r][c] ? double(sum[r][c]) / double(count[r][c]) : 0;
            const double right = count[r][c + 1] ? double(sum[r][c + 1]) / double(count[r][c + 1]) : 0;
            // A step must be worth a grey level: flat areas stay 0 however a copy was scaled.
            if (left + 1.0 < right)
                facts.Look.Bits[size_t(bit / 64)] |= quint64(1) << (bit % 64);
        }
    }
}

} // namespace

TPictureFacts ExaminePicture(const QByteArray &bytes)
{
    TPictureFacts facts;
    facts.Sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    facts.Size = bytes.size();
    if (bytes.size() > MaxPictureFileBytes) {
        facts.Error = QStringLiteral("larger than %1 MiB").arg(MaxPictureFileBytes >> 20);
        return facts;
    }
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        facts.Error = QStringLiteral("not a PNG picture");
        return facts;
    }
    if (const QString chunks = ChunkError(bytes); !chunks.isEmpty()) {
        facts.Error = chunks;
        return facts;
    }
    QByteArray copy = bytes; // QBuffer wants a non-const array; shared, not copied
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        facts.Error = QStringLiteral("not a PNG picture that reads");
        return facts;
    }
    if (size.width() > MaxPictureSide || size.height() > MaxPictureSide) {
        facts.Error = QStringLiteral("%1 x %2 pixels; at most %3 on a side").arg(size.width()).arg(size.height()).arg(MaxPictureSide);
        return facts;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        facts.Error = QStringLiteral("the PNG does not decode: %1").arg(reader.errorString());
        return facts;
    }
    PixelFacts(image, facts);
    return facts;
}
