/*
 * Finds the learner's data folder and the settings file override in the environment, and makes a
 * data folder readable by its owner only. Each missing folder above it is made from the top down,
 * so every folder made gets the same owner-only mode.
 */
#include "UnitDataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString LearnerDataFolder()
{
    const QString folder = qEnvironmentVariable("TAVELKO_DATA_DIR");
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : folder;
}

QString SettingsFileOverride()
{
    return qEnvironmentVariable("TAVELKO_SETTINGS");
}

bool MakeLearnerFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // The missing ones, from the top down.
    QStringList missing;
    // Walks upward until a path exists. At the root, absolutePath gives back the path itself, and
    // the parent == path check stops the walk there.
    for (QString path = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo::exists(path);) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString &path : std::as_const(missing)) {
        // A failed mkdir still counts when a directory is there afterwards, for example one made
        // meanwhile by another process.
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) && !QFileInfo(path).isDir())
            return false;
    }
    return QFileInfo(folder).isDir();
}
