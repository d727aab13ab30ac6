// Question quality against the real question bank: what learners share reaches it once, the
// learner's account can only add to it, and tavelko-bank stats flags a wrong key, links it with
// its complaints, and starts afresh when the key is fixed; its HTML report opens in a real browser.

#include "AdminAccount.h"
#include "ServerEnv.h"
#include "TavelkoError.h"
#include "UnitAnswerSender.h"
#include "UnitAnswerSharing.h"
#include "UnitCsv.h"
#include "UnitDataModule.h"
#include "UnitItemStats.h"
#include "UnitLocalStore.h"
#include "UnitSqlConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QDir>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Question ids run from FirstId to FirstId + 29, and Exam puts the answer at position q + 1 on id
// FirstId + q, so position 1 is question 880001, as the row check of the first test expects.
constexpr qint64 FirstId = 880001;
constexpr int Questions = 30;
const QStringList Letters = {"A", "B", "C", "D", "E"};

QStringList Rows(const QString &select)
{
    return AdminRows(select);
}

// Runs the tavelko-bank executable and waits up to two minutes. Only its exit code and standard
// output come back; standard error is never read here.
std::pair<int, QString> RunBank(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TAVELKO_BANK), arguments);
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

// The CSV of stats, by question id: its fields by column name.
QHash<qint64, QHash<QString, QString>> StatsCsv(const QStringList &options = {})
{
    // "--csv -" makes the tool write the CSV to the standard output that RunBank returns, and any
    // options given are appended after the fixed arguments.
    const auto [code, text] = RunBank(QStringList{"stats", "--flag", "all", "--csv", "-"} + options);
    EXPECT_EQ(code, 0) << text.toStdString();
    const QList<TCsvRecord> records = ReadCsv(text.toUtf8());
    QHash<qint64, QHash<QString, QString>> rows;
    // Record 0 is the header, so the loop starts at 1. Fields.value(c) gives an empty string when
    // a record is shorter than the header.
    for (qsizetype i = 1; i < records.size(); ++i) {
        QHash<QString, QString> row;
        for (qsizetype c = 0; c < records[0].Fields.size(); ++c)
            row.insert(records[0].Fields[c], records[i].Fields.value(c));
        // Rows are keyed by the "question" column read as an integer, so a repeated id would keep
        // only the last row.
        rows.insert(row.value("question").toLongLong(), row);
    }
    return rows;
}

TSharedExam Exam(const std::vector<QString> &given)
{
    // Each exam gets a fresh 32-hex-digit key, so each exam stands alone. Installation 7 is what
    // Prelvinr_id holds in the stored rows. An answer "#" is marked blank, matching Blank = 1 in
    // the expected rows.
    TSharedExam exam;
    exam.key = QUuid::createUuid().toString(QUuid::Id128);
    exam.installation = 7;
    for (int q = 0; q < int(given.size()); ++q)
        exam.answers.push_back({q + 1, FirstId + q, given[size_t(q)], given[size_t(q)] == u"#", false});
    return exam;
}

class QualityTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadServerEnvironment()) << "run through CTest, which starts the servers"; }

    void SetUp() override
    {
        // Every table the tests read is emptied in full, not only the QUAL rows, so counts such as
        // "one message" and "250 answers" hold.
        for (const char *table : {"e_answers", "e_item_stats", "e_messages", "e_complaint_states"})
            AdminSql(QStringLiteral("DELETE FROM %1").arg(table));
        // Paths rotate the topic 1, 2, 3 by q % 3, so topic 1 holds the 10 questions q = 0, 3, …,
        // 27 that the --topic filter test expects.
        AdminSql("DELETE FROM e_all_questions WHERE Path LIKE 'QUAL/%'");
        // Thirty "#" questions, keyed round the letters; the first keyed B though D is right.
        for (int q = 0; q < Questions; ++q)
            AdminSql("INSERT INTO e_all_questions (Id, Format, Path, Answer) VALUES (?, '#', ?, ?)",
                     {FirstId + q, QStringLiteral("QUAL/1/%1/q%2").arg(1 + q % 3).arg(q), Key(q)});
    }

    void TearDown() override
    {
        // The same cleanup runs after each test, so QUAL rows do not stay in the bank for other
        // suites.
        for (const char *table : {"e_answers", "e_item_stats", "e_messages", "e_complaint_states"})
            AdminSql(QStringLiteral("DELETE FROM %1").arg(table));
        AdminSql("DELETE FROM e_all_questions WHERE Path LIKE 'QUAL/%'");
    }

    // Key and Truth agree on every question but the first. For example, q = 1 gives B for both and
    // q = 5 gives A for both, but q = 0 is keyed B while the truth is D. That makes question 0 the
    // only wrong key the stats may flag.
    static QString Key(int q) { return q == 0 ? QStringLiteral("B") : Letters.at(q % 5); }
    static QString Truth(int q) { return q == 0 ? QStringLiteral("D") : Letters.at(q % 5); }

    // Learners of spread ability answer every question: known with the logistic chance of
    // ability less difficulty (the truth then), else blank one time in ten or a guess.
    std::vector<std::vector<QString>> Simulate(int learners, quint32 seed)
    {
        // A fixed seed repeats the same learners and answers, so Simulate(250, 11) gives identical
        // exams in two tests.
        std::mt19937 random(seed);
        std::normal_distribution<double> ability(0, 1);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<std::vector<QString>> exams;
        for (int l = 0; l < learners; ++l) {
            const double theta = ability(random);
            std::vector<QString> given;
            for (int q = 0; q < Questions; ++q) {
                // Difficulty rises evenly across the questions: q = 0 gives -1.5, q = 15 gives 0
                // and q = 29 gives 1.4.
                const double difficulty = -1.5 + 3.0 * q / Questions;
                // For example, a learner of ability 0 on question 0 knows it with chance 1 / (1 +
                // e^-1.5) ≈ 0.82. Otherwise the learner leaves it blank ("#") one time in ten, or
                // picks one of five letters evenly, which may still hit the truth.
                if (unit(random) < 1 / (1 + std::exp(difficulty - theta)))
                    given.push_back(Truth(q));
                else
                    given.push_back(unit(random) < 0.1 ? QStringLiteral("#") : Letters.at(int(random() % 5)));
            }
            exams.push_back(given);
        }
        return exams;
    }

    static void Send(const std::vector<std::vector<QString>> &exams)
    {
        // Each exam goes through the learner's account and must be accepted, or the test stops
        // there.
        TDataModuleMain learner; // the learner's account, as every client has it
        for (const std::vector<QString> &given : exams)
            ASSERT_TRUE(learner.InsertSharedAnswers(Exam(given)));
    }
};

} // namespace

TEST_F(QualityTest, AnExamIsStoredOnceThoughSentAgainAfterTheClientWasKilled)
{
    QTemporaryDir data;
    TLocalStore store(data.filePath("learner.sqlite"));
    ASSERT_TRUE(store.Usable());
    // The outbox keeps exams in the SQLite file inside the temporary directory, which is removed
    // when the test ends.
    TAnswerOutbox outbox(store);
    const TSharedExam exam = Exam({"A", "B", "#", "C", "D", "E"});

    // The bank out of reach: the exam waits in the outbox.
    {
        // Port 1 on the local host is chosen so that the connection fails and the exam cannot be
        // sent.
        TServerConfig unreachable = TServerConfig::Load();
        unreachable.DbHost = "127.0.0.1";
        unreachable.DbPort = 1;
        TAnswerSender sender(unreachable, outbox);
        sender.Share(exam);
        QElapsedTimer waited;
        waited.start();
        // The sender works through Qt events, so the loop pumps them for up to 20 s until it stops
        // being busy.
        while (sender.Busy() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(sender.Busy());
    }
    // The failed send must leave the exam queued and put nothing in the bank.
    ASSERT_EQ(outbox.Pending().size(), 1u);
    EXPECT_TRUE(Rows("SELECT Id FROM e_answers").isEmpty());

    // Sent, and the client killed before it could record that: the exam is still queued.
    ASSERT_TRUE(TDataModuleMain().InsertSharedAnswers(outbox.Pending().front()));
    // The exam was inserted directly and not through the sender, so the outbox still lists it as
    // pending.
    ASSERT_EQ(outbox.Pending().size(), 1u);

    // The next run sends it again; the bank keeps the first.
    TAnswerSender sender(TServerConfig::Load(), outbox);
    std::vector<std::pair<QString, bool>> told;
    sender.OnSent = [&](const QString &key, bool stored) { told.emplace_back(key, stored); };
    sender.Flush(7);
    QElapsedTimer waited;
    waited.start();
    while (sender.Busy() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Exactly one report comes back, and it says stored even though the bank already held the
    // exam. After that, the outbox is empty.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told.front().second);
    EXPECT_TRUE(outbox.Pending().empty());
    // The result is six rows, one per position, not twelve: the second send added nothing. Only
    // position 3, answered "#", has Blank = 1.
    EXPECT_EQ(Rows("SELECT AttemptKey, Position, QID, Answer, Blank, Prelvinr_id FROM e_answers ORDER BY Position"),
              (QStringList{exam.key + "|1|880001|A|0|7", exam.key + "|2|880002|B|0|7", exam.key + "|3|880003|#|1|7",
                           exam.key + "|4|880004|C|0|7", exam.key + "|5|880005|D|0|7", exam.key + "|6|880006|E|0|7"}));
}

TEST_F(QualityTest, TheLearnersAccountMayOnlyAddAnswers)
{
    // The six answers exist first, so refused reads, updates and deletes have rows they could
    // touch.
    Send({{"A", "B", "C", "D", "E", "A"}});
    TServerConfig learner = TServerConfig::Load();
    // Each statement runs on a fresh learner connection. A failure to open or to execute is
    // expected to throw TTavelkoError.
    auto run = [&](const char *statement) {
        TSqlConnection connection(learner);
        connection.Open();
        TSqlStatement(connection, statement).Execute();
    };
    // Even a count is refused. An insert that sets Correct or Folded itself is refused too, and so
    // are reads and deletes of e_item_stats.
    for (const char *refused : {"SELECT * FROM e_answers", "SELECT COUNT(*) FROM e_answers", "UPDATE e_answers SET Correct = 1",
                                "DELETE FROM e_answers", "UPDATE e_answers SET Folded = 1",
                                "INSERT INTO e_answers (AttemptKey, Position, QID, Answer, Blank, Correct, Kind, Prelvinr_id, Folded) "
                                "VALUES ('k', 1, 1, 'A', 0, 1, 0, -1, 1)",
                                "SELECT Tally FROM e_item_stats", "DELETE FROM e_item_stats"})
        EXPECT_THROW(run(refused), TTavelkoError) << refused;
    // The count is taken through the admin account, which shows that no refused statement changed
    // the rows.
    EXPECT_EQ(Rows("SELECT Id FROM e_answers").size(), 6);
}

TEST_F(QualityTest, StatsFlagAWrongKeyShowItsComplaintsAndStartAfreshWhenItIsFixed)
{
    const std::vector<std::vector<QString>> exams = Simulate(250, 11);
    Send(exams);
    // What the statistics must be, from the same answers summed here.
    std::vector<TItemTally> expected(Questions);
    // The expected tallies are built with the same TItemTally and the stored key (B for question
    // 0, not the truth). The CSV must then match AnalyseItem to four decimals.
    for (const std::vector<QString> &given : exams) {
        std::vector<bool> right;
        for (int q = 0; q < Questions; ++q)
            right.push_back(given[size_t(q)] == Key(q));
        // RestScores turns each learner's right and wrong vector into the per-question score
        // passed to Add.
        const std::vector<double> rest = RestScores(right);
        for (int q = 0; q < Questions; ++q)
            expected[size_t(q)].Add("#", Key(q), given[size_t(q)], rest[size_t(q)]);
    }
    TDataModuleMain learner;
    // The text carries an HTML script tag and a terminal escape sequence (ESC [31m). The later
    // checks of the HTML report and the terminal detail look for these to be neutralised.
    ASSERT_TRUE(learner.InsertComplaint(FirstId, 7, "The key is wrong <script>alert(1)</script>\x1b[31m"));
    // SetUp emptied e_messages, so this complaint is the only message.
    const qint64 complaint = Rows("SELECT Id FROM e_messages").value(0).toLongLong();

    // The first stats run folds the 250 sent exams into the statistics.
    QHash<qint64, QHash<QString, QString>> stats = StatsCsv();
    for (const auto &row : stats) // a start that is not known is left empty, not the clock's zero
        EXPECT_FALSE(row.value("since").startsWith("1970")) << row.value("question").toStdString();
    // One row per QUAL question.
    ASSERT_EQ(stats.size(), Questions);
    for (int q = 0; q < Questions; ++q) {
        SCOPED_TRACE(q);
        const QHash<QString, QString> &row = stats.value(FirstId + q);
        const TItemStats want = AnalyseItem(expected[size_t(q)], "#", Key(q));
        // Every learner answers every question, blanks included, so each question has 250 answers.
        EXPECT_EQ(row.value("answers").toLongLong(), 250);
        // The expected value is formatted like the CSV, with four decimals, so plain string
        // equality holds.
        EXPECT_EQ(row.value("facility"), QString::number(want.facility, 'f', 4));
        EXPECT_EQ(row.value("point_biserial"), QString::number(want.pointBiserial, 'f', 4));
        EXPECT_EQ(row.value("upper_lower_index"), QString::number(want.discrimination, 'f', 4));
        // Only question 0 may carry the wrong-key flag. Its evidence is printed if the check
        // fails.
        EXPECT_EQ(row.value("flags").contains("wrong-key"), q == 0) << row.value("evidence").toStdString();
    }
    EXPECT_EQ(stats.value(FirstId).value("open_complaints"), "1");
    // Folded once: another run counts nothing twice.
    EXPECT_EQ(StatsCsv().value(FirstId + 5).value("answers"), "250");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM e_answers WHERE Folded = 0").value(0), "0");
    // The filters.
    EXPECT_EQ(StatsCsv({"--topic", "QUAL/1/1/"}).size(), 10);
    // Without --csv the tool prints a text table, here filtered to wrong-key flags.
    const auto [code, table] = RunBank({"stats", "--flag", "wrong-key"});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(table.contains(QString::number(FirstId))) << table.toStdString();
    EXPECT_TRUE(table.contains("likely wrong key")) << table.toStdString();
    EXPECT_TRUE(table.contains("1 of 30 questions with 30 answers or more shown")) << table.toStdString();

    // The complaint shows the question's statistics; the question shows its complaint, neutralised.
    const auto [shown, page] = RunBank({"complaints", "show", QString::number(complaint)});
    // The complaint's page must name its question's flag.
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(page.contains("flagged: wrong-key")) << page.toStdString();
    // The question's detail must list the complaint by id, and no ESC byte may reach it.
    const auto [detailCode, detail] = RunBank({"stats", "--question", QString::number(FirstId)});
    EXPECT_TRUE(detail.contains(QStringLiteral("open complaint %1").arg(complaint))) << detail.toStdString();
    EXPECT_FALSE(detail.contains("\x1b")) << "a learner's text reaches the terminal neutralised";
    QTemporaryDir out;
    const QString html = out.filePath("quality.html");
    // A fresh directory holds the HTML report.
    EXPECT_EQ(RunBank({"stats", "--html", html}).first, 0);
    QFile page2(html);
    ASSERT_TRUE(page2.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(page2.readAll());
    // The complaint text must appear HTML-escaped, and no raw script tag may remain.
    EXPECT_TRUE(report.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_FALSE(report.contains("<script>"));
    // Questions with any flag, not only wrong-key, are counted, because each one gets a plot.
    qsizetype flagged = 0;
    for (const auto &row : stats)
        flagged += !row.value("flags").isEmpty();
    EXPECT_EQ(report.count("<svg class=\"plot\""), flagged) << "a plot for each flagged question";

    // The key fixed: nothing held by learners changes, the question's statistics start afresh.
    EXPECT_EQ(RunBank({"fix-key", QString::number(FirstId), "Q"}).first, 1) << "no answer of its format";
    // A complaint about another question is not closed by this one's fix, and nothing changes.
    const auto [wrongTarget, refusal] = RunBank({"fix-key", QString::number(FirstId + 1), "D", "--complaint", QString::number(complaint)});
    // Exit code 2 for a complaint about another question. The check goes on to show that neither
    // the complaint state nor the other question's key changed.
    EXPECT_EQ(wrongTarget, 2) << refusal.toStdString();
    EXPECT_TRUE(Rows("SELECT State FROM e_complaint_states").isEmpty());
    EXPECT_NE(Rows(QStringLiteral("SELECT Answer FROM e_all_questions WHERE Id = %1").arg(FirstId + 1)).value(0), "D");
    // Question 0 is now keyed D, and its complaint is closed as "fixed".
    const auto [fixed, said] = RunBank({"fix-key", QString::number(FirstId), "D", "--complaint", QString::number(complaint)});
    EXPECT_EQ(fixed, 0) << said.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT Answer FROM e_all_questions WHERE Id = %1").arg(FirstId)).value(0), "D");
    EXPECT_EQ(Rows("SELECT State FROM e_complaint_states").value(0), "fixed");
    // Right after the fix, the question's statistics restart at zero answers.
    EXPECT_EQ(StatsCsv().value(FirstId).value("answers"), "0");
    // A new seed brings 120 new learners, all counted against the new key.
    Send(Simulate(120, 12));
    stats = StatsCsv();
    // The count is 120, not 370, because only answers after the fix count. The key is now D and
    // the flag is gone, since D is the truth.
    EXPECT_EQ(stats.value(FirstId).value("answers"), "120");
    EXPECT_EQ(stats.value(FirstId).value("key"), "D");
    EXPECT_FALSE(stats.value(FirstId).value("flags").contains("wrong-key"));
    // Question FirstId + 1 was not fixed, so its answers add up to 250 + 120 = 370.
    EXPECT_EQ(stats.value(FirstId + 1).value("answers"), "370");
}

// The operator opens the HTML report in a browser: a real one draws its plot per flagged question.
TEST_F(QualityTest, TheReportOpensInABrowserWithItsPlots)
{
#if defined(Q_OS_WIN)
    GTEST_SKIP() << "the page is the same on every system; the browser that checks it runs on Linux";
#endif
    // Seed 11 reproduces the answers that get question 0 flagged, so the report has at least one
    // plot.
    Send(Simulate(250, 11));
    QTemporaryDir out;
    const QString html = out.filePath("quality.html");
    ASSERT_EQ(RunBank({"stats", "--html", html}).first, 0);
    const QString screenshot = out.filePath("quality.png");
    QProcess browser;
    // Headless chromium uses a profile in the temporary directory and turns off background network
    // and update work. It renders the local file at 1100×1400 and saves a PNG screenshot.
    browser.start("chromium", {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                               "--disable-background-networking", "--disable-component-update", "--disable-sync",
                               "--user-data-dir=" + out.filePath("profile"), "--window-size=1100,1400",
                               "--screenshot=" + screenshot, QUrl::fromLocalFile(html).toString()});
    // This fails when chromium cannot be started.
    ASSERT_TRUE(browser.waitForStarted(20000)) << "chromium: the test needs it (scripts/setup installs it)";
    ASSERT_TRUE(browser.waitForFinished(120000));
    const QImage shot(screenshot);
    // A null image means no screenshot was written. chromium's standard error is shown.
    ASSERT_FALSE(shot.isNull()) << browser.readAllStandardError().toStdString();
    // The key's curve (B, the second colour, drawn heavy) and its rival's (D, the fourth) are on the page.
    int key = 0, rival = 0;
    // Every pixel is tested against the two curve colours. A pixel counts when the sum of its
    // three channel differences is below 40.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            key += std::abs(c.red() - 0xff) + std::abs(c.green() - 0x7f) + std::abs(c.blue() - 0x0e) < 40;
            rival += std::abs(c.red() - 0xd6) + std::abs(c.green() - 0x27) + std::abs(c.blue() - 0x28) < 40;
        }
    // The key's curve is drawn heavy, so more matching pixels are required for it than for the
    // rival's.
    EXPECT_GT(key, 300);
    EXPECT_GT(rival, 150);
    // The copy outlives the temporary directory, so the picture can be looked at after the run.
    // Its result is not checked.
    QFile::copy(screenshot, QDir::temp().filePath("tavelko-quality-report.png"));

}
