/*
 * Reads named files from an import that is either a folder or a zip archive, chosen once by the
 * constructor from what the path is. Problem checks a name's shape and that it exists in whichever
 * source is in use. Read raises that problem before reading anything and limits the size to
 * maxBytes.
 */
#include "UnitImportSource.h"

#include "TavelkoError.h"
#include "UnitZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Accepts only relative names with "/" separators: "a/b.png" passes, while "../x", "/x", "a//b",
// "a\b" and "C:x" fail.
bool IsInsideName(const QString &name)
{
    if (name.isEmpty() || name.contains(u'\\') || name.contains(u':'))
        return false;
    for (const QString &segment : name.split(u'/')) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
    }
    return true;
}

TImportSource::TImportSource(const QString &folderOrZip)
{
    const QFileInfo info(folderOrZip);
    if (info.isDir())
        fFolder = info.absoluteFilePath();
    else if (info.isFile())
        fZip = std::make_unique<TZipReader>(folderOrZip);
    else
        throw TTavelkoError(QStringLiteral("%1: no such folder or zip archive").arg(folderOrZip));
}

TImportSource::~TImportSource() = default;

QString TImportSource::Problem(const QString &name) const
{
    if (!IsInsideName(name))
        return QStringLiteral("\"%1\" is not a name inside the import").arg(name);
    // In a folder, a name that is a directory counts as not in the import.
    const bool exists = fZip ? fZip->Contains(name) : QFileInfo(QDir(fFolder).filePath(name)).isFile();
    return exists ? QString() : QStringLiteral("\"%1\" is not in the import").arg(name);
}

QByteArray TImportSource::Read(const QString &name, qint64 maxBytes) const
{
    if (const QString problem = Problem(name); !problem.isEmpty())
        throw TTavelkoError(problem);
    if (fZip)
        return fZip->Read(name, maxBytes);
    QFile file(QDir(fFolder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        throw TTavelkoError(QStringLiteral("\"%1\": %2").arg(name, file.errorString()));
    // The size is checked after opening and before reading, so an oversized file is never loaded.
    if (file.size() > maxBytes)
        throw TTavelkoError(QStringLiteral("\"%1\" is larger than %2 bytes").arg(name).arg(maxBytes));
    return file.readAll();
}
