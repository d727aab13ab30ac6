// Many learners against the question bank on three Galera nodes and the file cloud behind two
// HTTPS mirrors, on servers of its own on loopback, side by side in one run that stops by itself:
// learners draw exams, fetch their pictures and now and then complain while one node and one
// mirror are killed and brought back; then exams per minute on three nodes against one, and one
// exam's pictures from a mirror against FTP.

#include "AdminAccount.h"
#include "OwnServers.h"
#include "ServerEnv.h"
#include "UnitDataModule.h"
#include "UnitExamModel.h"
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
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Learners = 64;
constexpr int Questions = 20000;
constexpr int Pictures = 200;      // shared by the questions, 60 KB each
constexpr int PicturesPerExam = 10; // fetched by each exam
constexpr int QuestionsPerExam = 30;

TOwnServers Servers(QStringLiteral(TAVELKO_BINARY_DIR "/bench-cluster"));

QString State()
{
    return Servers.State();
}

QByteArray Picture(int i)
{
    QByteArray bytes(60 * 1024, Qt::Uninitialized);
    for (int k = 0; k < bytes.size(); ++k)
        bytes[k] = char((i * 131 + k * 7) & 0xff);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes + QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
}

void Seed()
{
    TSqlConnection connection(AdminConfig());
    connection.Open();
    TSqlStatement(connection, QStringLiteral("INSERT INTO e_all_questions (Id, Format, Path, Answer) SELECT seq, '#', "
                                             "CONCAT('DataBase/1/', 1 + seq % 10, '/q', seq), 'A' FROM seq_1_to_%1")
                                  .arg(Questions))
        .Execute();
    // Every node has applied the questions before the learners come (Galera applies a commit on
    // the other nodes just after it).
    for (const TEndpoint &node : TServerConfig::Load().DbEndpoints()) {
        TServerConfig one = AdminConfig();
        one.DbHost = node.host;
        one.DbPort = node.port;
        TSqlConnection nodeConnection(one);
        nodeConnection.Open();
        for (int wait = 0; wait < 600; ++wait) {
            TSqlStatement count(nodeConnection, "SELECT COUNT(*) FROM e_all_questions");
            count.Execute();
            if (count.Next() && count.Integer(0) == Questions)
                break;
            QThread::msleep(100);
        }
    }
    for (int i = 0; i < Pictures; ++i) {
        const QString path = FtpRoot() + QStringLiteral("/web/DataBase/pictures/p%1.png").arg(i);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(Picture(i));
    }
}

// One learner's configuration: its own order of the nodes and of the mirrors (reads spread over
// them), the mirrors before the FTP server.
TServerConfig LearnerConfig(int learner, bool allNodes)
{
    TServerConfig config = TServerConfig::Load();
    QList<TEndpoint> nodes = config.DbEndpoints();
    if (!allNodes)
        nodes = nodes.mid(0, 1);
    QStringList hosts;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const TEndpoint &node = nodes[(learner + i) % nodes.size()];
        hosts.append(QStringLiteral("%1:%2").arg(node.host).arg(node.port));
    }
    config.DbHost = hosts.join(u',');
    UseLearnersCloud(config, learner);
    return config;
}

struct TExamRecord
{
    double at;      // seconds since the run began, when the exam was built
    double buildMs; // draw and pictures
    bool ok;
    bool first;     // the learner's first, which made its index
};

struct TRun
{
    std::mutex lock;
    std::vector<TExamRecord> exams;
    std::atomic<int> complaintsSent = 0, complaintsFailed = 0, fullSyncs = 0;
    std::atomic<bool> stop = false;
    std::map<std::string, int> failures; // why exams failed, under lock
};

void Learner(int learner, bool allNodes, bool pictures, TRun &run, const QElapsedTimer &clock)
{
    QTemporaryDir folder;
    TQuestionIndex index(folder.filePath("index.sqlite"));
    TDataModuleMain bank(LearnerConfig(learner, allNodes));
    bank.UseIndex(&index);
    bank.KeepConnection(std::chrono::seconds(20)); // as the client does
    const TServerConfig cloud = LearnerConfig(learner, allNodes);
    bool first = true;
    for (int exam = 0; !run.stop; ++exam) {
        QElapsedTimer build;
        build.start();
        bool ok = false;
        std::string why;
        try {
            TExamModel model(QString(), 0, 0);
            const TBaseQuestions drawn = bank.GetBaseQuestions(model, QuestionsPerExam, 10, false, "DataBase/1/%", "#");
            ok = int(drawn.size()) == QuestionsPerExam;
            if (!ok)
                why = QStringLiteral("a short draw (%1 questions, the index's sync %2, at %3 s)")
                          .arg(drawn.size())
                          .arg(int(bank.LastSync()))
                          .arg(clock.elapsed() / 10000 * 10)
                          .toStdString();
            if (!first && bank.LastSync() == TQuestionIndex::TSync::Full)
                ++run.fullSyncs;
            first = false;
            if (ok && pictures) {
                QStringList names;
                for (int i = 0; i < PicturesPerExam; ++i)
                    names.append(QStringLiteral("pictures/p%1.png").arg(drawn[size_t(i)].Id % Pictures));
                const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("web/DataBase", names, {}, cloud);
                ok = int(files.size()) == PicturesPerExam
                     && std::all_of(files.begin(), files.end(), [](const auto &file) { return file && file->size() > 60 * 1024; });
                if (!ok)
                    why = files.empty() ? "no picture source: " + TTavelkoCloud::ConnectionFailure().toStdString() : "a picture missing";
            }
            if (ok && exam % 5 == 4) {
                if (bank.InsertComplaint(drawn.front().Id, -1, QStringLiteral("bench %1-%2").arg(learner).arg(exam)))
                    ++run.complaintsSent;
                else
                    ++run.complaintsFailed;
            }
        } catch (const std::exception &error) {
            ok = false;
            why = error.what();
        }
        const std::lock_guard guard(run.lock);
        if (!ok)
            ++run.failures[why.substr(0, 160)];
        run.exams.push_back({clock.elapsed() / 1000.0, build.nsecsElapsed() / 1e6, ok, exam == 0});
    }
}

double P95(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(double(values.size() - 1) * 0.95)];
}

// The learners for `seconds`, calling `during` (on this thread) at the moments it names.
void RunLearners(TRun &run, bool allNodes, bool pictures, int seconds, const std::function<void(double)> &tick = {})
{
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int learner = 0; learner < Learners; ++learner)
        threads.emplace_back(Learner, learner, allNodes, pictures, std::ref(run), std::cref(clock));
    while (clock.elapsed() < seconds * 1000) {
        if (tick)
            tick(clock.elapsed() / 1000.0);
        QThread::msleep(200);
    }
    run.stop = true;
    for (std::thread &thread : threads)
        thread.join();
}

qint64 StoredComplaints()
{
    TSqlConnection connection(AdminConfig());
    connection.Open();
    TSqlStatement query(connection, "SELECT COUNT(*), COUNT(DISTINCT MESSAGE) FROM e_messages WHERE MESSAGE LIKE 'bench %'");
    query.Execute();
    if (!query.Next())
        return -1;
    return query.Integer(0) == query.Integer(1) ? query.Integer(0) : -query.Integer(0); // negative: doubled
}

// Logins every node has taken since it started, summed.
qint64 Connections()
{
    qint64 sum = 0;
    for (const QString &node : {State(), State() + "/node2", State() + "/node3"}) {
        QProcess mariadb;
        mariadb.start("mariadb", {"--defaults-file=" + node + "/root.cnf", "-N", "-B", "-e", "SHOW GLOBAL STATUS LIKE 'Connections'"});
        mariadb.waitForFinished(30000);
        sum += QString::fromUtf8(mariadb.readAllStandardOutput()).section(u'\t', 1).trimmed().toLongLong();
    }
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("Starting three Galera nodes, an FTP server and two HTTPS mirrors...\n");
    if (!Servers.Start({"--reset", "--cluster", "3", "--mirror"})) {
        std::fprintf(stderr, "The servers did not start.\n");
        return 1;
    }
    const auto stopServers = qScopeGuard([] { Servers.Stop(); });
    Seed();

    // Under failure: before (0-20 s), node 1 and mirror 1 killed at 20 s, both back at 40 s
    // (the node takes what it missed), after from when it is back until 30 s later.
    {
        TRun run;
        std::atomic<double> now = 0, back = 0;
        std::thread restarter;
        RunLearners(run, true, true, 90, [&](double at) {
            now = at;
            static bool killed = false, restarted = false;
            if (!killed && at >= 20) {
                killed = true;
                Servers.Run({"node", "1", "kill"});
                Servers.Run({"mirror", "1", "kill"});
            }
            if (!restarted && at >= 40) {
                restarted = true;
                Servers.Run({"mirror", "1", "start"});
                restarter = std::thread([&] {
                    Servers.Run({"node", "1", "start"});
                    back = now.load();
                });
            }
        });
        if (restarter.joinable())
            restarter.join();
        std::vector<double> before, during, after;
        int completed = 0, failed = 0;
        for (const TExamRecord &exam : run.exams) {
            (exam.ok ? completed : failed) += 1;
            if (!exam.ok || exam.first) // a first exam makes its learner's index: a cost of its own
                continue;
            (exam.at < 20 ? before : (back == 0 || exam.at < back) ? during : after).push_back(exam.buildMs);
        }
        const qint64 stored = StoredComplaints();
        std::printf("\nUnder failure (%d learners, 90 s; node 1 and mirror 1 killed at 20 s, the mirror back at 40 s, the node "
                    "back in the cluster at %.0f s):\n", Learners, back.load());
        std::printf("  exams completed %d, failed %d (goal 0)\n", completed, failed);
        std::printf("  complaints sent %d, failed %d, stored %lld%s (goal equal, none doubled)\n", run.complaintsSent.load(),
                    run.complaintsFailed.load(), qAbs(stored), stored < 0 ? " DOUBLED" : "");
        for (const auto &[why, count] : run.failures)
            std::printf("    %d failed: %s\n", count, why.c_str());
        std::printf("  full index syncs caused by the failover: %d (goal 0)\n", run.fullSyncs.load());
        std::printf("  p95 exam build: before %.0f ms, during %.0f ms (%.2fx, goal <= 2x), after %.0f ms\n", P95(before), P95(during),
                    P95(before) > 0 ? P95(during) / P95(before) : 0.0, P95(after));
    }

    // Exams per minute: the learners' reads spread over three nodes against one node alone.
    double perMinute[2] = {};
    double connectionsPerExam = 0;
    for (const bool allNodes : {false, true}) {
        TRun run;
        const qint64 connectionsBefore = Connections();
        RunLearners(run, allNodes, false, 30);
        const auto ok = std::count_if(run.exams.begin(), run.exams.end(), [](const TExamRecord &e) { return e.ok; });
        perMinute[allNodes ? 1 : 0] = double(ok) * 2;
        if (allNodes && ok > 0)
            connectionsPerExam = double(Connections() - connectionsBefore) / double(ok);
    }
    std::printf("\nExams per minute, %d learners (draws alone): one node %.0f, three nodes %.0f (%.2fx, goal >= 1.5x)\n",
                Learners, perMinute[0], perMinute[1], perMinute[0] > 0 ? perMinute[1] / perMinute[0] : 0.0);

    std::printf("Database connections per exam, each learner keeping its own: %.3f (goal <= 1 after the first)\n",
                connectionsPerExam);

    // One exam's 100 pictures of 60 KB: from the mirror against from the FTP server.
    QStringList names;
    for (int i = 0; i < 100; ++i)
        names.append(QStringLiteral("pictures/p%1.png").arg(i));
    TServerConfig mirror = LearnerConfig(0, true), ftp = TServerConfig::Load();
    mirror.FtpHost = qEnvironmentVariable("TAVELKO_MIRROR_URL");
    double seconds[2] = {};
    for (int source = 0; source < 2; ++source) {
        std::vector<double> times;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer clock;
            clock.start();
            const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("web/DataBase", names, {}, source == 0 ? mirror : ftp);
            times.push_back(clock.nsecsElapsed() / 1e9);
            if (files.size() != 100u)
                std::printf("  (%s: a download failed)\n", source == 0 ? "mirror" : "FTP");
        }
        std::sort(times.begin(), times.end());
        seconds[source] = times[times.size() / 2];
    }
    std::printf("\n100 pictures of 60 KB: HTTPS mirror %.0f ms, FTP %.0f ms (%.2fx, goal <= 0.8x)\n", seconds[0] * 1000,
                seconds[1] * 1000, seconds[1] > 0 ? seconds[0] / seconds[1] : 0.0);
    return 0;
}
