/*
 * Reads a zip archive through a memory map of the file rather than loading it whole. The
 * constructor finds the end record, walks the central directory once, and keeps each file entry's
 * method, CRC, sizes and local header offset by name, with the names in directory order. Read goes
 * from that record to the entry's local header and data, then copies stored bytes or inflates
 * deflated ones into a buffer of the recorded size and checks the CRC. The mapping belongs to
 * fFile, so fBytes stays usable for as long as the object lives. Every failure goes through Fail,
 * which throws with the archive's name in front.
 */
#include "UnitZipReader.h"

#include "TavelkoError.h"
#include "UnitZlib.h"

#include <QtEndian>

#include <zlib.h>

namespace {

// Little-endian read at a byte offset. Each caller checks beforehand that the offset plus the
// width lies inside fBytes.
quint16 U16(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

quint32 U32(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

constexpr quint32 EndOfDirectory = 0x06054b50;
constexpr quint32 DirectoryEntry = 0x02014b50;
constexpr quint32 LocalHeader = 0x04034b50;

} // namespace

TZipReader::TZipReader(const QString &fileName) : fFileName(fileName), fFile(fileName)
{
    if (!fFile.open(QIODevice::ReadOnly))
        Fail(fFile.errorString());
    // An empty file is not mapped, so fBytes stays empty. The scan below then finds nothing and
    // the file fails as "not a zip archive".
    if (fFile.size() > 0) {
        const uchar *mapped = fFile.map(0, fFile.size());
        if (!mapped)
            Fail(fFile.errorString());
        fBytes = QByteArrayView(reinterpret_cast<const char *>(mapped), fFile.size());
    }
    // The end record lies within the last 22 + 65535 bytes (its comment may be that long).
    qsizetype end = -1;
    // Scans backwards, so the last signature wins. For a 100,000-byte file, at runs from 99,978
    // down to 34,443. For a file shorter than 22 bytes, at starts below zero and the loop never
    // runs.
    for (qsizetype at = fBytes.size() - 22; at >= 0 && at >= fBytes.size() - 22 - 65535; --at) {
        if (U32(fBytes, at) == EndOfDirectory) {
            end = at;
            break;
        }
    }
    if (end < 0)
        Fail(QStringLiteral("not a zip archive"));
    const quint16 count = U16(fBytes, end + 10);
    const quint32 directorySize = U32(fBytes, end + 12);
    const quint32 directoryOffset = U32(fBytes, end + 16);
    if (directoryOffset == 0xFFFFFFFF || count == 0xFFFF)
        Fail(QStringLiteral("zip64 archives are not read; make the archive without zip64"));
    // Summed in 64 bits so that two large 32-bit values cannot wrap. The directory must also end
    // before the end record starts.
    if (qint64(directoryOffset) + directorySize > end)
        Fail(QStringLiteral("its directory lies outside the archive"));
    qsizetype at = directoryOffset;
    for (int i = 0; i < count; ++i) {
        // Each entry's fixed 46-byte part must fit before the end record before any of its fields
        // are read.
        if (at + 46 > end || U32(fBytes, at) != DirectoryEntry)
            Fail(QStringLiteral("its directory is damaged at entry %1").arg(i + 1));
        const quint16 flags = U16(fBytes, at + 8);
        TEntry entry;
        entry.method = U16(fBytes, at + 10);
        entry.crc = U32(fBytes, at + 16);
        entry.compressedSize = U32(fBytes, at + 20);
        entry.size = U32(fBytes, at + 24);
        const quint16 nameLength = U16(fBytes, at + 28);
        const quint16 extraLength = U16(fBytes, at + 30);
        const quint16 commentLength = U16(fBytes, at + 32);
        entry.localOffset = U32(fBytes, at + 42);
        // The name, extra and comment fields must fit as well. For example, at 1,000 with a
        // 20-byte name and no extra or comment, the next entry starts at 1,066.
        if (at + 46 + nameLength + extraLength + commentLength > end)
            Fail(QStringLiteral("its directory is damaged at entry %1").arg(i + 1));
        const QByteArrayView rawName = fBytes.sliced(at + 46, nameLength);
        // Bit 11: the name is UTF-8; else the old DOS code page, whose ASCII part is all we need.
        const QString name = (flags & 0x800) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);
        at += 46 + nameLength + extraLength + commentLength;
        // Folder entries are skipped before the encryption and method checks and never reach
        // fEntries or fOrder.
        if (name.endsWith(u'/'))
            continue;
        if (flags & 0x1)
            Fail(QStringLiteral("%1 is encrypted").arg(name));
        if (entry.method != 0 && entry.method != 8)
            Fail(QStringLiteral("%1 is compressed with method %2; only stored and deflated entries are read").arg(name).arg(entry.method));
        // Names are keys, so a repeated one is refused rather than silently shadowing the first.
        if (fEntries.contains(name))
            Fail(QStringLiteral("%1 is in it twice").arg(name));
        fEntries.insert(name, entry);
        fOrder.append(name);
    }
}

void TZipReader::Fail(const QString &what) const
{
    throw TTavelkoError(QStringLiteral("%1: %2").arg(fFileName, what));
}

qint64 TZipReader::Size(const QString &name) const
{
    const auto entry = fEntries.constFind(name);
    // -1 marks an unknown name, which no real entry's size can be.
    return entry == fEntries.cend() ? -1 : qint64(entry->size);
}

QByteArray TZipReader::Read(const QString &name, qint64 maxBytes) const
{
    const auto found = fEntries.constFind(name);
    if (found == fEntries.cend())
        Fail(QStringLiteral("%1 is not in it").arg(name));
    const TEntry &entry = *found;
    // Refused on the directory's word alone, before any byte is copied or inflated.
    if (qint64(entry.size) > maxBytes)
        Fail(QStringLiteral("%1 is larger than %2 bytes").arg(name).arg(maxBytes));
    const qint64 local = entry.localOffset;
    if (local + 30 > fBytes.size() || U32(fBytes, local) != LocalHeader)
        Fail(QStringLiteral("%1 is damaged (no local header)").arg(name));
    // The data begins after the local header's own name and extra fields, whose lengths can differ
    // from the directory's.
    const qint64 data = local + 30 + U16(fBytes, local + 26) + U16(fBytes, local + 28);
    if (data + qint64(entry.compressedSize) > fBytes.size())
        Fail(QStringLiteral("%1 reaches past the end of the archive").arg(name));
    const QByteArrayView compressed = fBytes.sliced(data, entry.compressedSize);

    QByteArray content;
    if (entry.method == 0) {
        // A stored entry is copied as it is, so its two sizes must agree.
        if (entry.compressedSize != entry.size)
            Fail(QStringLiteral("%1 is damaged (sizes differ)").arg(name));
        content = compressed.toByteArray();
    } else {
        // One byte of room more than the entry may have, so that a longer one is seen.
        content.resize(qsizetype(entry.size) + 1);
        TZlibInflater inflater(compressed, entry.size, TZlibInflater::RawDeflate);
        qint64 filled = 0;
        for (;;) {
            qint64 produced = 0;
            // Each call writes after what is already filled and gets only the room left. The loop
            // ends on End or fails on any status other than Ok.
            const auto status = inflater.Inflate(content.data() + filled, qint64(content.size()) - filled, produced);
            filled += produced;
            if (status == TZlibInflater::End)
                break;
            if (status != TZlibInflater::Ok)
                Fail(QStringLiteral("%1 does not inflate to its %2 bytes").arg(name).arg(entry.size));
        }
        // A stream that ends early leaves filled below size. One that runs long fills the spare
        // byte, so filled cannot equal size either way.
        if (filled != qint64(entry.size))
            Fail(QStringLiteral("%1 does not inflate to its %2 bytes").arg(name).arg(entry.size));
        content.resize(filled);
    }
    // The CRC is taken over exactly the bytes returned, whichever method produced them.
    if (crc32(0, reinterpret_cast<const Bytef *>(content.constData()), uInt(content.size())) != entry.crc)
        Fail(QStringLiteral("%1 is damaged (its CRC does not match)").arg(name));
    return content;
}
