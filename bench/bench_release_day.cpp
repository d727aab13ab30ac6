// Release day: the million-question bank on one MariaDB server with its default connection limit,
// its index published as a snapshot on the file cloud behind two HTTPS mirrors (each connection at
// 100 Mbit/s, as a learner's line), on servers of its own on loopback (kept between runs, so that
// the million questions are made once). Prints, side by side: a learner's first sync from the bank
// (as before) and from the snapshot (database bytes, time to a usable index against one download
// of the snapshot); a thousand learners' first syncs started within a minute (refused, failed,
// database bytes each, time to a usable index, the learners' own work done two at a time as on
// two machines of their own); and the first draw after a change of the bank against the draw
// without an index.

#include "AdminAccount.h"
#include "BenchServers.h"
#include "OwnServers.h"
#include "ServerEnv.h"
#include "UnitCloudLayout.h"
#include "UnitDataModule.h"
#include "UnitExamModel.h"
#include "UnitIndexSnapshot.h"
#include "UnitQuestionIndex.h"
#include "UnitSqlConnection.h"
#include "UnitTavelkoCloud.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

int Learners = 1000; // --learners N for a smaller day
constexpr int WithinSeconds = 60;

TOwnServers Servers(QStringLiteral(TAVELKO_BINARY_DIR "/bench-release"));

// The database's bytes sent so far, over all connections.
qint64 BytesSent()
{
    TSqlConnection connection(AdminConfig());
    connection.Open();
    TSqlStatement query(connection, QStringLiteral("SHOW GLOBAL STATUS LIKE 'Bytes_sent'"));
    query.Execute();
    return query.Next() ? query.Text(1).toLongLong() : 0;
}

// A learner's configuration: the bank, and the mirrors before the FTP server.
TServerConfig LearnerConfig(int learner)
{
    TServerConfig config = TServerConfig::Load();
    UseLearnersCloud(config, learner);
    return config;
}

bool PublishSnapshot()
{
    QProcess bank;
    bank.setProcessChannelMode(QProcess::ForwardedChannels);
    bank.start(QStringLiteral(TAVELKO_BINARY_DIR "/bin/tavelko-bank"), {"index", "publish"});
    return bank.waitForFinished(600000) && bank.exitCode() == 0;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(double(values.size() - 1) * p)];
}

struct TFirstSync
{
    TQuestionIndex::TSync sync = TQuestionIndex::TSync::CannotKeep;
    double seconds = 0;
    std::string failure;
    std::string fetchFailure; // why the snapshot did not come, when it did not
};

// The learners' own work (inflating and writing the snapshot, about a third of a second of a core
// each) is done on their own machines; here they share two cores with the servers, so at most
// this many do it at once, and the time a learner waits for its turn is not counted as its own.
class TLearnerMachines
{
public:
    explicit TLearnerMachines(int count) : fFree(count) {}
    void Take()
    {
        std::unique_lock guard(fLock);
        fWake.wait(guard, [&] { return fFree > 0; });
        --fFree;
    }
    void Give()
    {
        {
            const std::lock_guard guard(fLock);
            ++fFree;
        }
        fWake.notify_one();
    }

private:
    std::mutex fLock;
    std::condition_variable fWake;
    int fFree;
};
TLearnerMachines Machines(2);

// One learner's first sync into a new index in folder, from the snapshot or from the bank alone.
TFirstSync FirstSync(const QString &folder, int learner, bool fromSnapshot)
{
    TFirstSync result;
    QElapsedTimer clock;
    clock.start();
    qint64 waitedNs = 0;
    bool holding = false;
    try {
        const TServerConfig config = LearnerConfig(learner);
        TQuestionIndex index(QDir(folder).filePath(QStringLiteral("index-%1.sqlite").arg(learner)));
        TSqlConnection bank(config);
        bank.Open();
        TQuestionIndex::TSnapshotFetch fetch;
        if (fromSnapshot) {
            // The client's own fetch, with a word on why a snapshot did not come.
            fetch = [&, cloud = SnapshotFetchFromCloud(config)](const TIndexSnapshot &snapshot, const TQuestionIndex::TProgress &progress) {
                QElapsedTimer took;
                took.start();
                std::optional<QByteArray> bytes = cloud(snapshot, progress);
                QElapsedTimer wait;
                wait.start();
                Machines.Take(); // given back once the index is usable
                holding = true;
                waitedNs = wait.nsecsElapsed();
                if (!bytes) {
                    result.fetchFailure = QStringLiteral("no snapshot after %1 s %2").arg(took.elapsed() / 1000.0, 0, 'f', 1)
                                              .arg(TTavelkoCloud::ConnectionFailure()).toStdString();
                    std::fprintf(stderr, "learner %d: %s\n", learner, result.fetchFailure.c_str());
                }
                return bytes;
            };
        }
        result.sync = index.Sync(bank, {}, fetch);
    } catch (const std::exception &error) {
        result.failure = error.what();
    }
    if (holding)
        Machines.Give();
    result.seconds = (clock.nsecsElapsed() - waitedNs) / 1e9;
    QFile::remove(QDir(folder).filePath(QStringLiteral("index-%1.sqlite").arg(learner)));
    return result;
}

double DrawMs(TDataModuleMain &bank)
{
    TExamModel model(QString(), 0, 0);
    QElapsedTimer clock;
    clock.start();
    bank.GetBaseQuestions(model, 15, 10, false, QStringLiteral("R/1/%"), QStringLiteral("#"));
    return clock.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> values)
{
    return Percentile(std::move(values), 0.5);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it comes, also into a file
    if (const qsizetype at = app.arguments().indexOf("--learners"); at > 0)
        Learners = app.arguments().value(at + 1).toInt();
    std::printf("Starting MariaDB, an FTP server and two HTTPS mirrors, each connection of theirs at 100 Mbit/s...\n");
    if (!Servers.Start({"--mirror", "--mirror-rate", "12500k"})) {
        std::fprintf(stderr, "The servers did not start.\n");
        return 1;
    }
    const auto stopServers = qScopeGuard([] { Servers.Stop(); });
    SeedMillionQuestions();

    // The operator publishes the index, then the bank changes a little before the learners come.
    QElapsedTimer publishClock;
    publishClock.start();
    if (!PublishSnapshot()) {
        std::fprintf(stderr, "tavelko-bank index publish failed.\n");
        return 1;
    }
    const double publishSeconds = publishClock.nsecsElapsed() / 1e9;
    {
        TSqlConnection admin(AdminConfig());
        admin.Open();
        TSqlStatement(admin, "UPDATE e_all_questions SET Path = CONCAT(Path, 'x') WHERE Id BETWEEN 500000 AND 500099").Execute();
        TSqlStatement(admin, "UPDATE e_all_questions SET Path = LEFT(Path, LENGTH(Path) - 1) WHERE Id BETWEEN 500000 AND 500099").Execute();
    }
    std::optional<TIndexSnapshot> snapshot;
    qint64 maxConnections = 0;
    {
        TSqlConnection bank(TServerConfig::Load());
        bank.Open();
        snapshot = NewestIndexSnapshot(bank, std::numeric_limits<qint64>::max());
        TSqlStatement limit(bank, "SELECT @@max_connections");
        limit.Execute();
        maxConnections = limit.Next() ? limit.Integer(0) : 0;
    }
    if (!snapshot) {
        std::fprintf(stderr, "No snapshot recorded.\n");
        return 1;
    }
    std::printf("snapshot %s: %.1f MB (%.1f MB inflated), published in %.1f s; the bank changed by 200 revisions since\n",
                qPrintable(snapshot->Name), double(snapshot->Size) / 1e6, double(snapshot->Inflated) / 1e6, publishSeconds);

    QTemporaryDir folder;
    // One download of the snapshot from a mirror, alone.
    std::vector<double> downloads;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QByteArray bytes = TTavelkoCloud::DownLoadFile(CloudLayout::IndexFolder, snapshot->Name, {}, LearnerConfig(i), snapshot->Size);
        downloads.push_back(clock.nsecsElapsed() / 1e9);
        if (bytes.size() != snapshot->Size)
            std::printf("  (a download came short)\n");
    }
    const double download = Median(downloads);

    // One learner's first sync, alone: from the bank as before, and from the snapshot.
    double seconds[2] = {}, megabytes[2] = {};
    for (const bool fromSnapshot : {false, true}) {
        std::vector<double> times, bytes;
        for (int i = 0; i < 3; ++i) {
            const qint64 before = BytesSent();
            const TFirstSync sync = FirstSync(folder.path(), i, fromSnapshot);
            bytes.push_back(double(BytesSent() - before) / 1e6);
            times.push_back(sync.seconds);
            const auto wanted = fromSnapshot ? TQuestionIndex::TSync::FromSnapshot : TQuestionIndex::TSync::Full;
            if (sync.sync != wanted)
                std::printf("  (a first sync went otherwise: %d %s)\n", int(sync.sync), sync.failure.c_str());
        }
        seconds[fromSnapshot] = Median(times);
        megabytes[fromSnapshot] = Median(bytes);
    }
    std::printf("\nOne learner's first sync of the million-question index, alone:\n");
    std::printf("  from the bank: %.2f s, %.1f MB from the database\n", seconds[0], megabytes[0]);
    std::printf("  from the snapshot: %.2f s, %.3f MB from the database (goal <= 1 MB); one download of the snapshot "
                "%.2f s: %.2fx (goal <= 2x)\n", seconds[1], megabytes[1], download, seconds[1] / download);

    // A thousand learners start within a minute.
    std::mutex lock;
    std::vector<double> ready;
    std::map<std::string, int> failures;
    std::atomic<int> refused = 0, fromSnapshot = 0, others = 0;
    const qint64 before = BytesSent();
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> learners;
    for (int learner = 0; learner < Learners; ++learner) {
        const qint64 at = qint64(learner) * WithinSeconds * 1000 / Learners;
        while (clock.elapsed() < at)
            QThread::msleep(1);
        learners.emplace_back([&, learner] {
            const TFirstSync sync = FirstSync(folder.path(), learner, true);
            const std::lock_guard guard(lock);
            if (!sync.failure.empty()) {
                ++failures[sync.failure.substr(0, 160)];
                if (sync.failure.find("Too many connections") != std::string::npos)
                    ++refused;
                return;
            }
            (sync.sync == TQuestionIndex::TSync::FromSnapshot ? fromSnapshot : others) += 1;
            if (!sync.fetchFailure.empty())
                ++failures[sync.fetchFailure.substr(0, 160)];
            ready.push_back(sync.seconds);
        });
    }
    for (std::thread &learner : learners)
        learner.join();
    const double all = clock.nsecsElapsed() / 1e9;
    const double perSync = double(BytesSent() - before) / 1e6 / Learners;
    std::printf("\n%d first syncs started within %d s (the server allows %lld connections), all done in %.0f s:\n", Learners,
                WithinSeconds, static_cast<long long>(maxConnections), all);
    std::printf("  refused %d (goal 0), failed otherwise %d; from the snapshot %d, otherwise %d\n", refused.load(),
                int(Learners - ready.size()) - refused.load(), fromSnapshot.load(), others.load());
    for (const auto &[why, count] : failures)
        std::printf("    %d: %s\n", count, why.c_str());
    std::printf("  database bytes per first sync %.3f MB (goal <= 1 MB); time to a usable index p50 %.2f s, p95 %.2f s\n", perSync,
                Percentile(ready, 0.5), Percentile(ready, 0.95));

    // The first draw after a change of the bank, against the draw without an index.
    std::vector<double> plain, afterChange;
    {
        TDataModuleMain today;
        for (int i = 0; i < 7; ++i)
            plain.push_back(DrawMs(today));
        TQuestionIndex index(folder.filePath("drawing.sqlite"));
        TDataModuleMain indexed;
        indexed.UseIndex(&index);
        DrawMs(indexed); // made, and the part kept
        TSqlConnection admin(AdminConfig());
        admin.Open();
        for (int i = 0; i < 7; ++i) {
            // One question of the drawn subject changed, as the operator's fixes come.
            TSqlStatement(admin, QStringLiteral("UPDATE e_all_questions SET Answer = IF(Answer = 'A', 'B', 'A') WHERE Id = %1").arg(5 * (1000 + i)))
                .Execute();
            afterChange.push_back(DrawMs(indexed));
            if (indexed.LastSync() != TQuestionIndex::TSync::Changes)
                std::printf("  (the index synced otherwise: %d)\n", int(indexed.LastSync()));
        }
    }
    std::printf("\nOne draw of 15 among 200,000: without the index %.1f ms; the first after a change of the bank %.1f ms "
                "(%.2fx, goal <= 0.5x)\n", Median(plain), Median(afterChange), Median(afterChange) / Median(plain));
    return 0;
}
