#include "UnitClientPublisher.h"

#include "UnitClientPackage.h"
#include "UnitCloudWriter.h"
#include "UnitSqlConnection.h"
#include "UnitTerminalProgress.h"

#include <QVariant>

void PublishClient(const TServerConfig &config, const TClientPackage &package, TProgress &progress)
{
    progress.Begin(QStringLiteral("Publishing Tavelko %1.%2").arg(package.Version >> 16).arg(package.Version & 0xFFFF), 3);
    TCloudWriter cloud(config);
    // The signature first: an updater that finds the new client finds its signature too.
    if (!package.Signature.isEmpty())
        cloud.Put(QStringLiteral("E_Versions/") + package.SignatureName(), package.Signature);
    progress.Advance(1);
    cloud.Put(QStringLiteral("E_Versions/") + package.FileName(), package.Compressed);
    progress.Advance(2);
    TSqlConnection connection(config);
    connection.Open();
    TSqlStatement record(connection, "INSERT IGNORE INTO e_versions (version) VALUES (?)");
    record.Bind({qint64(package.Version)});
    record.Execute();
    progress.Advance(3);
    progress.End();
}
