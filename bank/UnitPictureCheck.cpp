#include "UnitPictureCheck.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHashFunctions>
#include <QImage>
#include <QImageReader>

#include <bit>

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

TPerceptualHash LookOf(const QImage &image)
{
    constexpr int Columns = 17, Rows = 16;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The mean brightness of each cell of a 17 x 16 grid over the whole picture.
    double cell[Rows][Columns] = {};
    const int width = grey.width(), height = grey.height();
    for (int r = 0; r < Rows; ++r) {
        const int y0 = r * height / Rows, y1 = std::max(y0 + 1, (r + 1) * height / Rows);
        for (int c = 0; c < Columns; ++c) {
            const int x0 = c * width / Columns, x1 = std::max(x0 + 1, (c + 1) * width / Columns);
            quint64 sum = 0;
            for (int y = y0; y < y1 && y < height; ++y) {
                const uchar *line = grey.constScanLine(y);
                for (int x = x0; x < x1 && x < width; ++x)
                    sum += line[x];
            }
            cell[r][c] = double(sum) / double(std::max(1, (std::min(y1, height) - y0) * (std::min(x1, width) - x0)));
        }
    }
    TPerceptualHash hash;
    int bit = 0;
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c + 1 < Columns; ++c, ++bit) {
            // A step must be worth a grey level: flat areas stay 0 however a copy was scaled.
            if (cell[r][c] + 1.0 < cell[r][c + 1])
                hash.Bits[size_t(bit / 64)] |= quint64(1) << (bit % 64);
        }
    }
    return hash;
}

} // namespace

TPictureFacts ExaminePicture(const QByteArray &bytes)
{
    TPictureFacts facts;
    facts.Sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    if (bytes.size() > MaxPictureFileBytes) {
        facts.Error = QStringLiteral("larger than %1 MiB").arg(MaxPictureFileBytes >> 20);
        return facts;
    }
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        facts.Error = QStringLiteral("not a PNG picture");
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
    // The pixels in one layout whatever the file's colour type, hashed twice with two seeds: 128
    // bits, at memory speed (a cryptographic hash of every pixel would cost more than the decoding).
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    quint64 words[2] = {};
    for (int i = 0; i < 2; ++i) {
        size_t seed = size_t(0x9E3779B97F4A7C15ULL * (i + 1)) ^ size_t(pixels.width()) << 20 ^ size_t(pixels.height());
        for (int y = 0; y < pixels.height(); ++y)
            seed = qHashBits(pixels.constScanLine(y), size_t(pixels.width()) * 4, seed);
        words[i] = quint64(seed);
    }
    facts.PixelHash = QByteArray::number(words[0], 16).rightJustified(16, '0') + QByteArray::number(words[1], 16).rightJustified(16, '0');
    facts.Look = LookOf(pixels);
    return facts;
}
