// Capacity: K learners at once (K = 1, 4, 16), each a process of its own with its own
// connections, assembling an exam shaped like the demo's "Full mock exam" (58 questions in 11
// draws over four subjects, a picture of 40 KB each) against one MariaDB and one FTP server on
// loopback holding the million-question bank. Prints exams per minute, the median and 95th
// percentile assembly time, and the bytes the database sent per exam; side by side for the draw
// from the bank's candidates ("today") and through each learner's index of them ("indexed",
// the index synced before, as a learner's after the first exam). Then the index's own costs:
// the first full sync, a sync after 1,000 changed questions, and one draw from the index against
// one from the bank.

#include "BenchServers.h"
#include "UnitDataModule.h"
#include "UnitQuestionIndex.h"
#include "UnitExamModel.h"
#include "UnitTavelkoCloud.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <map>
#include <cstdio>
#include <vector>

namespace {

constexpr int ExamsPerLearner = 3;
constexpr int PictureBytes = 40 * 1024;

// The draws of the exam: pattern, format and count, as the Full mock exam asks them, each of a
// subject of the million-question bank that holds its format (1: "#", 2 and 4: six columns,
// 3 and 5: three groups).
struct TDraw
{
    const char *pattern;
    const char *format;
    int count;
};
const TDraw Draws[] = {
    {"R/1/%", "#", 15}, {"R/2/%", "(######)", 5}, {"R/3/%", "[#####][#####][#####]", 2},
    {"R/1/%", "#", 10}, {"R/4/%", "(######)", 4}, {"R/1/%", "#", 8},
    {"R/2/%", "(######)", 4}, {"R/1/%", "#", 6}, {"R/4/%", "(######)", 2},
    {"R/5/%", "[#####][#####][#####]", 2},
};

QStringList Pictures()
{
    QStringList names;
    for (int i = 0; i < 58; ++i)
        names.append(QStringLiteral("%1.png").arg(i));
    return names;
}

void SeedPictures()
{
    const QString folder = QDir(FtpRoot()).filePath(QStringLiteral("web/Capacity"));
    QDir().mkpath(folder);
    for (const QString &name : Pictures()) {
        QFile file(QDir(folder).filePath(name));
        if (file.exists() && file.size() == PictureBytes)
            continue;
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(PictureBytes, 'p'));
    }
}

// One learner: assembles the exams one after another and prints each one's time in ms; with an
// index file, draws through it.
int Learner(const QString &indexFile)
{
    TDataModuleMain bank;
    TQuestionIndex index(indexFile);
    if (!indexFile.isEmpty())
        bank.UseIndex(&index);
    for (int exam = 0; exam < ExamsPerLearner; ++exam) {
        QElapsedTimer clock;
        clock.start();
        TExamModel model(QString(), 0, 0);
        int drawn = 0;
        for (const TDraw &draw : Draws)
            drawn += int(bank.GetBaseQuestions(model, draw.count, 10, false, draw.pattern, draw.format).size());
        const TDownloadFiles pictures = TTavelkoCloud::DownLoadFiles(QStringLiteral("web/Capacity"), Pictures(), {});
        if (drawn != 58 || pictures.size() != 58)
            return 1;
        std::printf("%lld\n", static_cast<long long>(clock.elapsed()));
    }
    return 0;
}

qint64 BytesSent()
{
    TSqlConnection connection(TServerConfig::Load());
    connection.Open();
    TSqlStatement query(connection, QStringLiteral("SHOW GLOBAL STATUS LIKE 'Bytes_sent'"));
    query.Execute();
    return query.Next() ? query.Text(1).toLongLong() : 0;
}

struct TRound
{
    double examsPerMinute = 0;
    qint64 p95 = 0;
    double bytesPerExam = 0;
};

TRound Round(const QString &program, int learners, const QString &indexFolder)
{
    const qint64 before = BytesSent();
    QElapsedTimer wall;
    wall.start();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < learners; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        QStringList arguments{QStringLiteral("--learner")};
        if (!indexFolder.isEmpty()) {
            const QString file = QStringLiteral("%1/learner-%2.sqlite").arg(indexFolder).arg(i);
            QFile::remove(file);
            QFile::copy(indexFolder + QStringLiteral("/synced.sqlite"), file);
            arguments << file;
        }
        processes.back()->start(program, arguments);
    }
    std::vector<qint64> times;
    bool failed = false;
    for (auto &process : processes) {
        process->waitForFinished(600000);
        failed = failed || process->exitCode() != 0;
        for (const QByteArray &line : process->readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                times.push_back(line.trimmed().toLongLong());
    }
    const double seconds = double(wall.elapsed()) / 1000.0;
    const qint64 sent = BytesSent() - before;
    std::sort(times.begin(), times.end());
    auto percentile = [&](double p) { return times.empty() ? 0 : times[std::min(times.size() - 1, size_t(p * double(times.size())))]; };
    TRound round{double(times.size()) * 60.0 / seconds, percentile(0.95),
                 times.empty() ? 0.0 : double(sent) / double(times.size())};
    std::printf("%-7s K = %2d learners: %6.1f exams per minute, assembly p50 %5lld ms, p95 %5lld ms, database sent %.1f KB per exam%s\n",
                indexFolder.isEmpty() ? "today" : "indexed", learners, round.examsPerMinute,
                static_cast<long long>(percentile(0.5)), static_cast<long long>(round.p95), round.bytesPerExam / 1024.0,
                failed ? " (SOME LEARNERS FAILED)" : "");
    return round;
}

void Goal(const char *what, double measured, double goal, bool atMost, const char *unit)
{
    const bool met = atMost ? measured <= goal : measured >= goal;
    std::printf("%-58s %10.2f %s (goal %s %.2f %s) %s\n", what, measured, unit, atMost ? "<=" : ">=", goal, unit, met ? "met" : "MISSED");
}

// The milliseconds of one draw of the exam's largest part (15 of subject 1's 200,000 "#"
// questions), the median of a few.
double DrawMs(TDataModuleMain &bank, int draws = 7)
{
    std::vector<qint64> times;
    for (int i = 0; i < draws; ++i) {
        TExamModel model(QString(), 0, 0);
        QElapsedTimer clock;
        clock.start();
        bank.GetBaseQuestions(model, 15, 10, false, QStringLiteral("R/1/%"), QStringLiteral("#"));
        times.push_back(clock.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return double(times[times.size() / 2]) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!FindServers())
        return 1;
    if (argc > 1 && QByteArray(argv[1]) == "--learner")
        return Learner(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    SeedMillionQuestions();
    SeedPictures();
    std::printf("Capacity on this machine (%d cores): %d exams per learner, 58 questions and 58 pictures of 40 KB each\n",
                QThread::idealThreadCount(), ExamsPerLearner);

    // The index a learner has after the first exam: one full sync, its cost measured.
    QTemporaryDir folder;
    const QString synced = folder.filePath(QStringLiteral("synced.sqlite"));
    qint64 fullBytes = 0;
    double fullSeconds = 0;
    {
        TQuestionIndex index(synced);
        TSqlConnection bank(TServerConfig::Load());
        bank.Open();
        const qint64 before = BytesSent();
        QElapsedTimer clock;
        clock.start();
        const TQuestionIndex::TSync sync = index.Sync(bank);
        fullSeconds = double(clock.elapsed()) / 1000.0;
        fullBytes = BytesSent() - before;
        if (sync != TQuestionIndex::TSync::Full) {
            std::printf("The bank keeps no change log: run scripts/bench, whose servers have the schema of sql/.\n");
            return 1;
        }
        std::printf("first full sync: %lld questions, %.1f MB from the database, %.1f s\n", static_cast<long long>(index.Count()),
                    double(fullBytes) / 1e6, fullSeconds);
        // And the first exam, which keeps its parts' candidates with the index.
        TDataModuleMain learner;
        learner.UseIndex(&index);
        TExamModel model(QString(), 0, 0);
        for (const TDraw &draw : Draws)
            learner.GetBaseQuestions(model, draw.count, 10, false, draw.pattern, draw.format);
    }

    std::map<int, std::pair<TRound, TRound>> rounds;
    for (int learners : {1, 4, 16}) {
        rounds[learners].first = Round(QCoreApplication::applicationFilePath(), learners, QString());
        rounds[learners].second = Round(QCoreApplication::applicationFilePath(), learners, folder.path());
    }

    // A sync after 1,000 questions changed, by hand-written SQL.
    double changeSeconds = 0;
    qint64 changeBytes = 0;
    {
        TQuestionIndex index(synced);
        TSqlConnection bank(TServerConfig::Load());
        bank.Open();
        index.Sync(bank);
        TSqlConnection admin(AdminConfig());
        admin.Open();
        TSqlStatement(admin, "UPDATE e_all_questions SET Path = CONCAT(Path, 'x') WHERE Id BETWEEN 500000 AND 500999").Execute();
        const qint64 before = BytesSent();
        QElapsedTimer clock;
        clock.start();
        index.Sync(bank);
        changeSeconds = double(clock.elapsed()) / 1000.0;
        changeBytes = BytesSent() - before;
        TSqlStatement(admin, "UPDATE e_all_questions SET Path = LEFT(Path, LENGTH(Path) - 1) WHERE Id BETWEEN 500000 AND 500999").Execute();
        index.Sync(bank);
    }

    // One draw, the index up to date, against one from the bank: the first draw of the part in
    // a run (the index opened anew, the part's candidates read from it), and a later one.
    double todayMs = 0, coldMs = 0, warmMs = 0;
    {
        TDataModuleMain today;
        todayMs = DrawMs(today);
        std::vector<double> cold;
        for (int i = 0; i < 7; ++i) {
            TDataModuleMain indexed;
            TQuestionIndex index(synced);
            indexed.UseIndex(&index);
            cold.push_back(DrawMs(indexed, 1));
        }
        std::sort(cold.begin(), cold.end());
        coldMs = cold[cold.size() / 2];
        TDataModuleMain indexed;
        TQuestionIndex index(synced);
        indexed.UseIndex(&index);
        DrawMs(indexed, 1);
        warmMs = DrawMs(indexed);
        index.Forget({-1}); // as a drawn question found gone does: the kept candidates are dropped
        const double afterChangeMs = DrawMs(indexed, 1);
        std::printf("one draw of 15 among 200,000: today %.1f ms; indexed: the part's first in a run %.1f ms, later %.1f ms, "
                    "first after a question was found gone %.1f ms\n", todayMs, coldMs, warmMs, afterChangeMs);
    }

    std::printf("\n");
    Goal("database bytes per exam after the first, indexed", rounds[16].second.bytesPerExam / 1024.0, 100, true, "KB");
    Goal("16 learners: indexed / today exams per minute", rounds[16].second.examsPerMinute / rounds[16].first.examsPerMinute, 5, false, "x");
    Goal("16 learners: indexed assembly p95", double(rounds[16].second.p95) / 1000.0, 2, true, "s");
    Goal("sync after 1,000 changed questions: bytes", double(changeBytes) / 1e6, 1, true, "MB");
    Goal("sync after 1,000 changed questions: time", changeSeconds, 1, true, "s");
    Goal("first full sync / one of today's exams, database bytes", double(fullBytes) / rounds[1].first.bytesPerExam, 1, true, "x");
    Goal("one draw: indexed (the part's first in a run) / today", coldMs / todayMs, 0.5, true, "x");
    Goal("one draw: indexed (later) / today", warmMs / todayMs, 0.5, true, "x");
    return 0;
}
