#include "UnitIndexSnapshot.h"

#include "TavelkoError.h"
#include "UnitAtomicSave.h"
#include "UnitCloudLayout.h"
#include "UnitDataFolder.h"
#include "UnitQuestionIndex.h"
#include "UnitSqlConnection.h"
#include "UnitTavelkoCloud.h"
#include "UnitZlib.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

namespace {

// How often a snapshot's file is asked for before the index is made from the database instead.
constexpr int FetchAttempts = 3;

} // namespace

QString TIndexSnapshot::NameFor(qint64 revision, const QString &token)
{
    return QStringLiteral("index-%1-%2.sqlite.z").arg(revision).arg(token.left(8));
}

std::optional<TIndexSnapshot> NewestIndexSnapshot(TSqlConnection &bank, qint64 atMost)
{
    try {
        TSqlStatement query(bank, QStringLiteral("SELECT Revision, Token, Name, Size, Inflated, Sha256 FROM e_index_snapshots "
                                                 "WHERE Revision <= ? ORDER BY Revision DESC LIMIT 1"));
        query.Bind({atMost});
        query.Execute();
        if (!query.Next())
            return std::nullopt;
        TIndexSnapshot snapshot{query.Integer(0), query.Text(1), query.Text(2), query.Integer(3), query.Integer(4),
                                query.Text(5).toLatin1()};
        while (query.Next()) {
        }
        // A name is the cloud's file under its folder, nothing else.
        if (snapshot.Name.isEmpty() || snapshot.Name.contains(u'/') || snapshot.Name.contains(u'\\') || snapshot.Name.startsWith(u'.'))
            return std::nullopt;
        // Bounded before anything is fetched or allocated for it.
        if (snapshot.Size <= 0 || snapshot.Size > TIndexSnapshot::MaxSize || snapshot.Inflated <= 0 ||
            snapshot.Inflated > TIndexSnapshot::MaxInflated || snapshot.Sha256.size() != 64)
            return std::nullopt;
        return snapshot;
    } catch (const TTavelkoError &) {
        if (!bank.IsOpen())
            throw;
        return std::nullopt; // no such table, or not for this account: no snapshot
    }
}

TQuestionIndex::TSnapshotFetch SnapshotFetchFromCloud(const TServerConfig &config)
{
    return [config](const TIndexSnapshot &snapshot, const TQuestionIndex::TProgress &progress) -> std::optional<QByteArray> {
        TCloudCallbacks callbacks;
        qint64 received = 0;
        if (progress) {
            callbacks.OnWork = [&](TFtpSession &, TWorkMode, qint64 count) {
                received = count;
                progress(count, snapshot.Size);
            };
            callbacks.OnWait = [&](TFtpSession &) { progress(received, snapshot.Size); };
        }
        // A cloud that could not serve it just now (a release day's mirrors at their busiest) is
        // asked again after a pause of its own for each learner, rather than sending every one of
        // them to read the whole question table from the database.
        for (int attempt = 0; attempt < FetchAttempts; ++attempt) {
            if (attempt > 0) {
                QElapsedTimer pause;
                pause.start();
                const qint64 ms = attempt * 1000 + QRandomGenerator::global()->bounded(1000);
                while (pause.elapsed() < ms) {
                    if (progress)
                        progress(0, snapshot.Size);
                    QThread::msleep(50);
                }
            }
            const TFileRecord record{snapshot.Sha256, snapshot.Size};
            QByteArray bytes = TTavelkoCloud::DownLoadFile(CloudLayout::IndexFolder, snapshot.Name, callbacks, config,
                                                           TIndexSnapshot::MaxSize, record);
            if (!bytes.isEmpty()) // only the recorded bytes are ever handed back
                return bytes;
        }
        return std::nullopt;
    };
}

bool WriteIndexSnapshot(const QByteArray &compressed, const TIndexSnapshot &record, const QString &path)
{
    if (compressed.size() != record.Size || record.Inflated <= 0 ||
        QCryptographicHash::hash(compressed, QCryptographicHash::Sha256).toHex() != record.Sha256.toLower())
        return false;
    if (!MakeLearnerFolder(QFileInfo(path).absolutePath()))
        return false;
    try {
        TAtomicFile file(path);
        TZlibInflater inflater(compressed, record.Inflated);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (;;) {
            qint64 produced = 0;
            const TZlibInflater::TStatus status = inflater.Inflate(chunk.data(), chunk.size(), produced);
            if (produced > 0)
                file.Write(QByteArrayView(chunk.constData(), produced));
            if (status == TZlibInflater::End)
                break;
            if (status != TZlibInflater::Ok)
                return false;
        }
        if (inflater.TotalOut() != record.Inflated)
            return false;
        file.Commit();
        return true;
    } catch (const TTavelkoError &) {
        return false; // the disk: the sync goes on without the snapshot
    }
}

TMadeSnapshot MakeIndexSnapshot(TSqlConnection &bank, const QString &workFolder)
{
    const QString path = QDir(workFolder).filePath(QStringLiteral("index-snapshot.sqlite"));
    const auto remove = qScopeGuard([&] { QFile::remove(path); });
    QFile::remove(path);
    TMadeSnapshot made;
    {
        TQuestionIndex index(path);
        const TQuestionIndex::TSync sync = index.Sync(bank);
        if (sync == TQuestionIndex::TSync::NoChangeLog)
            throw TTavelkoError(QStringLiteral("the bank keeps no change log (run sql/schema.sql on it)"));
        if (sync != TQuestionIndex::TSync::Full)
            throw TTavelkoError(QStringLiteral("the index could not be made in %1").arg(QDir::toNativeSeparators(workFolder)));
        made.Record.Revision = index.Revision();
        made.Record.Token = index.Token();
    }
    if (made.Record.Token.isEmpty())
        throw TTavelkoError(QStringLiteral("the bank's revisions carry no token (run sql/schema.sql on it)"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TTavelkoError(QStringLiteral("the index made in %1 cannot be read").arg(QDir::toNativeSeparators(workFolder)));
    const QByteArray inflated = file.readAll();
    made.Bytes = ZlibCompress(inflated, 6);
    made.Record.Name = TIndexSnapshot::NameFor(made.Record.Revision, made.Record.Token);
    made.Record.Size = made.Bytes.size();
    made.Record.Inflated = inflated.size();
    made.Record.Sha256 = QCryptographicHash::hash(made.Bytes, QCryptographicHash::Sha256).toHex();
    return made;
}
