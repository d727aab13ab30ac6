#include "UnitClientPublisher.h"

#include "TavelkoError.h"
#include "UnitBankJournal.h"
#include "UnitClientPackage.h"
#include "UnitCloudWriter.h"
#include "UnitSqlConnection.h"
#include "UnitTerminalProgress.h"

#include <QCryptographicHash>
#include <QVariant>

void PublishClient(const TServerConfig &config, const TClientPackage &package, TProgress &progress)
{
    progress.Begin(QStringLiteral("Publishing Tavelko %1.%2").arg(package.Version >> 16).arg(package.Version & 0xFFFF), 3);
    TSqlConnection connection(config);
    connection.Open();
    LockChanges(connection);
    FinishPendingChanges(config, connection, TJournalEntry::Client);
    // The signature first: an updater that finds the new client finds its signature too. The
    // version is recorded once both are in place.
    QList<QPair<QString, QByteArray>> files;
    if (!package.Signature.isEmpty())
        files.append({QStringLiteral("E_Versions/") + package.SignatureName(), package.Signature});
    files.append({QStringLiteral("E_Versions/") + package.FileName(), package.Compressed});
    TJournalEntry change;
    change.Kind = TJournalEntry::Client;
    change.Version = package.Version;
    for (const auto &[path, bytes] : files)
        change.Files.append({TCloudWriter::TemporaryName(path), path, bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()});
    TBankJournal journal(connection);
    change.Id = journal.Begin(change.Kind, change.Files, change.Version);
    try {
        TCloudWriter cloud(config);
        for (qsizetype i = 0; i < files.size(); ++i) {
            cloud.PutAs(change.Files.at(i).Temporary, files.at(i).second);
            progress.Advance(i + 1);
        }
    } catch (const TTavelkoError &) {
        progress.End();
        try {
            FinishChange(config, connection, change);
        } catch (const TTavelkoError &) {
            // the next publish undoes it
        }
        throw;
    }
    journal.MarkPlacing(change.Id, {});
    change.State = TJournalEntry::Placing;
    FinishChange(config, connection, change, 1, false);
    progress.Advance(3);
    progress.End();
}
