/*
 * Builds test inputs for the bank readers in memory: PNG bytes from an image, pictures that differ
 * by seed, and zip archives laid out as the zip format describes. MakeZip writes each entry's
 * local header and data, builds the matching central directory header with that local header's
 * offset, and then appends the directory and its end record. Tests patch the result at known
 * offsets to make broken archives.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <QtEndian>

#include <zlib.h>

// The quality goes straight to QImage::save. With -1 the PNG writer keeps its default; another
// value changes the compression, and so the bytes, but not the pixels.
inline QByteArray PngBytes(const QImage &image, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png", quality);
    return bytes;
}

// A picture that no other seed makes: blocks of colour at places drawn from the seed.
inline QByteArray DistinctPng(quint32 seed, QSize size = {240, 150})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The generator is seeded, so the same seed and size always give the same bytes. Tests rely on
    // this when they compare a stored picture with DistinctPng(500).
    QRandomGenerator random(seed);
    for (int i = 0; i < 12; ++i) {
        // The draws come in a fixed order (x, y, width, height, colour), so reordering them
        // changes every picture. ORing in 0xFF000000 makes each colour fully opaque.
        painter.fillRect(random.bounded(size.width() - 20), random.bounded(size.height() - 20), 10 + random.bounded(60),
                         10 + random.bounded(40), QColor::fromRgb(random.generate() | 0xFF000000));
    }
    painter.end();
    return PngBytes(image);
}

// Name is written as UTF-8. Deflate false stores Content as it is. An empty entry whose name ends
// in "/" acts as a folder entry.
struct TZipEntry
{
    QString Name;
    QByteArray Content;
    bool Deflate = true;
};

// A zip archive as common tools write it: local headers, the data, the central directory.
inline QByteArray MakeZip(const QList<TZipEntry> &entries)
{
    // Every zip field is little-endian.
    auto u16 = [](QByteArray &out, quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); };
    auto u32 = [](QByteArray &out, quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); };
    QByteArray zip, directory;
    for (const TZipEntry &entry : entries) {
        QByteArray data = entry.Content;
        if (entry.Deflate) {
            z_stream stream{};
            // A negative window size asks zlib for raw deflate data with no zlib header or
            // trailer, which is the form a zip entry holds.
            deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            data.resize(qsizetype(deflateBound(&stream, uLong(entry.Content.size()))));
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(entry.Content.constData()));
            stream.avail_in = uInt(entry.Content.size());
            stream.next_out = reinterpret_cast<Bytef *>(data.data());
            stream.avail_out = uInt(data.size());
            deflate(&stream, Z_FINISH);
            data.resize(qsizetype(stream.total_out));
            deflateEnd(&stream);
        }
        const QByteArray name = entry.Name.toUtf8();
        // The CRC is taken over the uncompressed content, whichever way the entry is stored.
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.Content.constData()), uInt(entry.Content.size())));
        // This is taken before the local header is appended, so the central header points at that
        // header.
        const quint32 offset = quint32(zip.size());
        // Both headers come from the same fields, so the local and central copies agree unless a
        // test patches one of them.
        auto header = [&](QByteArray &out, bool central) {
            u32(out, central ? 0x02014b50 : 0x04034b50);
            // Only the central header has the extra "version made by" field ahead of "version
            // needed".
            if (central)
                u16(out, 20);
            u16(out, 20);
            // Flag bit 11 marks the name as UTF-8; time and date follow as zero.
            u16(out, 0x800);
            u16(out, entry.Deflate ? 8 : 0);
            u16(out, 0);
            u16(out, 0);
            u32(out, crc);
            u32(out, quint32(data.size()));
            u32(out, quint32(entry.Content.size()));
            u16(out, quint16(name.size()));
            u16(out, 0);
            // Central-only fields: comment length, disk number, internal and external attributes,
            // then the local header's offset.
            if (central) {
                u16(out, 0);
                u16(out, 0);
                u16(out, 0);
                u32(out, 0);
                u32(out, offset);
            }
            out.append(name);
        };
        header(zip, false);
        zip.append(data);
        header(directory, true);
    }
    const quint32 directoryOffset = quint32(zip.size());
    zip.append(directory);
    // The 22-byte end record: disk numbers, entry counts (16-bit), directory size and offset,
    // comment length. There is no zip64, so every size must fit 32 bits.
    u32(zip, 0x06054b50);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, quint16(entries.size()));
    u16(zip, quint16(entries.size()));
    u32(zip, quint32(directory.size()));
    u32(zip, directoryOffset);
    u16(zip, 0);
    return zip;
}
