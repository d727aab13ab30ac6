/*
 * Portable checks: whether a network is usable, whether the updater may overwrite the program
 * folder, and the executable path of a program of ours.
 */
#include "UnitPlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>

namespace Platform {

namespace {

bool IsLocalHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool NetworkConnected(const QStringList &serverHosts)
{
    // The isEmpty test matters because all_of over an empty list is true; with no hosts given, a
    // real interface is required.
    if (!serverHosts.isEmpty() && std::all_of(serverHosts.begin(), serverHosts.end(), IsLocalHost))
        return true;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // Loopback interfaces are skipped, so a machine with only loopback counts as offline
        // unless every server is local.
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

bool ProgramFolderReplaceable(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() && !QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(PackagedMarker)));
}

QString ProgramPath(const QString &folder, const QString &program)
{
#ifdef Q_OS_WIN
    return QDir(folder).filePath(program + QStringLiteral(".exe"));
#else
    return QDir(folder).filePath(program);
#endif
}

} // namespace Platform
