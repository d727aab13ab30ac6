/*
 * Replaces the client program in its folder by way of a download file, an aside file and parked
 * old copies, in an order that keeps a working client under its name except between Install's two
 * renames. Prepare inflates the compressed bytes into the download file through TAtomicFile, makes
 * it readable and executable, and checks its version stamp. Install then moves the current client
 * aside, moves the download into its place and clears the aside. Repair puts right what an
 * interrupted run left. Every path comes from the folder given at construction.
 */
#include "UnitClientInstallation.h"

#include "TavelkoError.h"
#include "UnitAtomicSave.h"
#include "UnitFileVersion.h"
#include "UnitPlatform.h"
#include "UnitZlib.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

// errno is read first, before building the message can overwrite it. The cause is described
// against the target's folder.
[[noreturn]] void RenameFailed(const QString &from, const QString &to)
{
    const int errorNumber = errno;
    throw TTavelkoError(QStringLiteral("Could not rename \"%1\" to \"%2\": %3.")
                            .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                 DescribeWriteFailure(errorNumber, QFileInfo(to).absolutePath(), QString())));
}

} // namespace

TClientInstallation::TClientInstallation(const QString &folder) : fFolder(folder) {}

QString TClientInstallation::ClientPath() const
{
    return Platform::ProgramPath(fFolder, QStringLiteral("Tavelko"));
}

QString TClientInstallation::AsidePath() const
{
    return QDir(fFolder).filePath(QStringLiteral("Tavelko.temp"));
}

QString TClientInstallation::DownloadPath() const
{
    return QDir(fFolder).filePath(QStringLiteral("Tavelko.download"));
}

void TClientInstallation::Repair() const
{
    // A missing client with an aside copy means the run stopped between Install's two renames, so
    // the old client goes back under its name.
    if (!QFileInfo::exists(ClientPath()) && QFileInfo::exists(AsidePath()))
        Platform::RenameReplacing(AsidePath(), ClientPath());
    // Killed after the new client took its name: the old one aside is no longer needed.
    if (QFileInfo::exists(ClientPath()))
        ClearAside();
    // Also removes a half-written download.
    Discard();
}

void TClientInstallation::ClearAside() const
{
    const QDir folder(fFolder);
    // Parked copies from earlier runs go first. One that still runs cannot be removed and stays
    // until a later call.
    for (const QString &parked : folder.entryList({QStringLiteral("Tavelko.old-*")}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(parked));
    // Done when there is no aside or it was removed. Otherwise it is parked under a name carrying
    // the current time in milliseconds, so that each parked copy gets a name of its own.
    if (!QFileInfo::exists(AsidePath()) || QFile::remove(AsidePath()))
        return;
    // Windows keeps the file of a program that still runs: it may be renamed, not removed.
    Platform::RenameReplacing(AsidePath(),
                          folder.filePath(QStringLiteral("Tavelko.old-%1").arg(QDateTime::currentMSecsSinceEpoch())));
}

void TClientInstallation::Discard() const
{
    // The download file, and the temporary file an interrupted save of it left beside it.
    const QDir folder(fFolder);
    const QString name = QFileInfo(DownloadPath()).fileName();
    // Matches the download's exact name and any name that extends it with a dot.
    for (const QString &leftover : folder.entryList({name, name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(leftover));
}

bool TClientInstallation::Prepare(QByteArrayView compressed, quint32 expectedVersion) const
{
    // Clears leftovers so a new download never mixes with an old one.
    Discard();
    {
        // The block ends the TAtomicFile before the file is used by name below.
        TAtomicFile file(DownloadPath());
        // The inflated size is bounded by MaxClientBytes, 1 GiB.
        TZlibInflater inflater(compressed, MaxClientBytes);
        // A 1 MiB buffer is reused for every call. Each call fills up to its size and reports the
        // bytes written in produced.
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (;;) {
            qint64 produced = 0;
            const TZlibInflater::TStatus status = inflater.Inflate(chunk.data(), chunk.size(), produced);
            // End means the zlib stream is complete. Any status other than Ok or End fails.
            if (status == TZlibInflater::End)
                break;
            if (status != TZlibInflater::Ok)
                return false; // the unfinished file goes with the TAtomicFile
            file.Write(QByteArrayView(chunk.constData(), produced));
        }
        file.Commit();
    }
    // Adds read and execute for owner, group and others to the existing bits; for example, 0600
    // becomes 0755.
    QFile::setPermissions(DownloadPath(), QFile::permissions(DownloadPath()) | QFileDevice::ExeOwner
                                              | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::ReadOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The same reader that tells the installed version: what is installed must read as published.
    if (Platform::FileVersion(DownloadPath()) != expectedVersion) {
        // A wrong version leaves no file behind.
        Discard();
        return false;
    }
    return true;
}

void TClientInstallation::Install() const
{
    // Frees the aside name for the current client.
    ClearAside();
    const bool hadClient = QFileInfo::exists(ClientPath());
    // On a first install there is no client to move aside.
    if (hadClient && !Platform::RenameReplacing(ClientPath(), AsidePath()))
        RenameFailed(ClientPath(), AsidePath());
    if (!Platform::RenameReplacing(DownloadPath(), ClientPath())) {
        // errno is kept because the rollback rename may change it, and it is restored so that
        // RenameFailed reports the first cause.
        const int errorNumber = errno;
        // The rollback puts the old client back under its name.
        if (hadClient)
            Platform::RenameReplacing(AsidePath(), ClientPath());
        errno = errorNumber;
        RenameFailed(DownloadPath(), ClientPath());
    }
    // Removes the old client now aside, or parks it while it runs.
    ClearAside();
}
