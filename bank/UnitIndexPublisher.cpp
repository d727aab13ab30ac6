/*
 * Builds a snapshot of the learners' question index from the bank in a temporary folder, then
 * publishes it. Publish uploads the bytes to the cloud's index folder, reads them back and
 * compares their SHA-256 with the record, and only then writes the record into e_index_snapshots.
 * It then lists the recorded snapshots newest first and removes those beyond the first Kept, each
 * record before its file. Make and Publish each open their own bank connection from fConfig.
 */
#include "UnitIndexPublisher.h"

#include "TavelkoError.h"
#include "UnitCloudLayout.h"
#include "UnitCloudWriter.h"
#include "UnitSqlConnection.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <vector>

TMadeSnapshot TIndexPublisher::Make() const
{
    // QTemporaryDir removes its folder when Make returns, so only what MakeIndexSnapshot returns
    // outlives the call.
    QTemporaryDir work;
    if (!work.isValid())
        throw TTavelkoError(QStringLiteral("no temporary folder for the index: %1").arg(work.errorString()));
    TSqlConnection bank(fConfig);
    bank.Open();
    return MakeIndexSnapshot(bank, work.path());
}

TIndexPublication TIndexPublisher::Publish(const TMadeSnapshot &made) const
{
    // Removed starts empty and grows by one name for each older snapshot dropped below.
    TIndexPublication publication{made.Record, {}};
    const QString path = CloudLayout::IndexFolder + u'/' + made.Record.Name;
    TCloudWriter cloud(fConfig);
    cloud.Put(path, made.Bytes);
    // Read back whole: the record promises learners exactly these bytes.
    if (QCryptographicHash::hash(cloud.Get(path), QCryptographicHash::Sha256).toHex() != made.Record.Sha256)
        throw TTavelkoError(QStringLiteral("the file cloud holds %1 otherwise than it was written").arg(path));

    // The bank is written only once the digest matched; a throw before this point leaves the bank
    // as it was.
    TSqlConnection bank(fConfig);
    bank.Open();
    // REPLACE overwrites a row that clashes on a unique key, so recording the same snapshot again
    // does not fail as a duplicate.
    TSqlStatement record(bank, QStringLiteral("REPLACE INTO e_index_snapshots (Revision, Token, Name, Size, Inflated, Sha256) "
                                              "VALUES (?, ?, ?, ?, ?, ?)"));
    record.Bind({made.Record.Revision, made.Record.Token, made.Record.Name, made.Record.Size, made.Record.Inflated,
                 QString::fromLatin1(made.Record.Sha256)});
    record.Execute();

    // The older ones: no longer recorded first, so that no learner is sent to a file that is gone.
    struct TOlder
    {
        qint64 revision;
        QString token, name;
    };
    std::vector<TOlder> older;
    {
        TSqlStatement list(bank, QStringLiteral("SELECT Revision, Token, Name FROM e_index_snapshots ORDER BY Revision DESC, Published DESC"));
        list.Execute();
        for (int row = 0; list.Next(); ++row) {
            // Rows come newest first, so rows 0 and 1 (with Kept = 2) stay. The name just
            // published is never dropped, even when it sorts lower: with revisions 9 (new), 8 and
            // 7 recorded, only 7 goes.
            if (row >= Kept && list.Text(2) != made.Record.Name)
                older.push_back({list.Integer(0), list.Text(1), list.Text(2)});
        }
    }
    // Each record is deleted before its file is removed; if Remove throws, the leftover is a file
    // no record names, never a record without its file.
    for (const TOlder &snapshot : older) {
        TSqlStatement drop(bank, QStringLiteral("DELETE FROM e_index_snapshots WHERE Revision = ? AND Token = ?"));
        drop.Bind({snapshot.revision, snapshot.token});
        drop.Execute();
        cloud.Remove(CloudLayout::IndexFolder + u'/' + snapshot.name);
        publication.Removed.append(snapshot.name);
    }
    return publication;
}
