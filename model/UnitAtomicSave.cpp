#include "UnitAtomicSave.h"

#include "TavelkoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

QString DescribeWriteFailure(int errorNumber, const QString &folder, const QString &fallback)
{
    switch (errorNumber) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("the disk is full");
    case EROFS:
        return QStringLiteral("the disk is read-only");
    case EACCES:
    case EPERM:
        return QStringLiteral("there is no permission to write in the folder");
    default:
        break;
    }
    // The error number may have been lost on the way; the disk itself still tells.
    if (!QFileInfo::exists(folder))
        return QStringLiteral("the folder does not exist");
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.isReady()) {
        if (storage.isReadOnly())
            return QStringLiteral("the disk is read-only");
        if (storage.bytesAvailable() == 0)
            return QStringLiteral("the disk is full");
    }
    const QString text = fallback.trimmed();
    return text.isEmpty() || text == QLatin1String("Unknown error") ? QStringLiteral("the file could not be written")
                                                                     : text;
}

bool IsFileSystemLink(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymbolicLink() || info.isJunction();
}

bool RemoveLinkInPlace(const QString &path)
{
    if (!IsFileSystemLink(path))
        return true;
    // QFile::remove unlinks the name: a link goes, its target stays.
    return QFile::remove(path) && !IsFileSystemLink(path);
}

TAtomicFile::TAtomicFile(const QString &fileName) : fFile(fileName)
{
    // The save would resolve a link and replace its target instead.
    errno = 0;
    if (!RemoveLinkInPlace(fileName))
        Fail();
    // Unbuffered: a full disk is met by the write that fills it, with its error number.
    if (!fFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail();
}

void TAtomicFile::Write(QByteArrayView bytes)
{
    errno = 0;
    if (fFile.write(bytes.data(), bytes.size()) != bytes.size())
        Fail();
    fWritten += bytes.size();
}

void TAtomicFile::Commit()
{
    errno = 0;
    if (!fFile.commit())
        Fail();
    // Read back: the name holds a file of our own, of every byte written.
    const QFileInfo placed(fFile.fileName());
    if (IsFileSystemLink(placed.filePath()) || !placed.isFile() || placed.size() != fWritten)
        throw TTavelkoError(QStringLiteral("Could not save \"%1\": the file on the disk is not the one written.")
                                .arg(QDir::toNativeSeparators(fFile.fileName())));
}

void TAtomicFile::Fail() const
{
    const int errorNumber = errno;
    const QString folder = QFileInfo(fFile.fileName()).absolutePath();
    throw TTavelkoError(QStringLiteral("Could not save \"%1\": %2.")
                            .arg(QDir::toNativeSeparators(fFile.fileName()),
                                 DescribeWriteFailure(errorNumber, folder, fFile.errorString())));
}

void SaveFileAtomically(const QString &fileName, QByteArrayView bytes)
{
    TAtomicFile file(fileName);
    file.Write(bytes);
    file.Commit();
}
