#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

// Reads the files of a zip archive (stored or deflated entries; no zip64, no encryption). The
// archive is mapped, not read whole. Trusts nothing: every offset and size is checked against
// the archive, every entry inflates to at most what its directory says and the caller allows,
// and its CRC must match. Failures raise TTavelkoError naming the archive and the entry.
class TZipReader
{
public:
    explicit TZipReader(const QString &fileName);

    // The files' names, in directory order; folders are left out.
    QStringList Names() const { return fOrder; }
    bool Contains(const QString &name) const { return fEntries.contains(name); }
    // The entry's uncompressed size as the directory tells it.
    qint64 Size(const QString &name) const;
    QByteArray Read(const QString &name, qint64 maxBytes) const;

private:
    struct TEntry
    {
        quint16 method = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 localOffset = 0;
    };

    [[noreturn]] void Fail(const QString &what) const;

    QString fFileName;
    QFile fFile;
    QByteArrayView fBytes;
    QHash<QString, TEntry> fEntries;
    QStringList fOrder;
};
