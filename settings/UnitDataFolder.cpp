#include "UnitDataFolder.h"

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
