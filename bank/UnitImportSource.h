#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TZipReader;

// The files of an import: a folder, or a zip archive of the same layout. Names are relative,
// "/"-separated; a name that is absolute or climbs out ("..") is refused, whatever it names.
class TImportSource
{
public:
    // Raises TTavelkoError when it is neither a folder nor a readable zip archive.
    explicit TImportSource(const QString &folderOrZip);
    ~TImportSource();
    TImportSource(const TImportSource &) = delete;
    TImportSource &operator=(const TImportSource &) = delete;

    // Empty when the name may be read and exists; else why not.
    QString Problem(const QString &name) const;
    // Raises TTavelkoError when it cannot be read or is larger than maxBytes.
    QByteArray Read(const QString &name, qint64 maxBytes) const;

private:
    QString fFolder;
    std::unique_ptr<TZipReader> fZip;
};

// A relative name that stays inside: no leading "/", no "\", no "." or ".." segment, no empty one.
bool IsInsideName(const QString &name);
