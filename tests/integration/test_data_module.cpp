#include "AdminAccount.h"
#include "ExamFixtures.h"
#include "ServerEnvironment.h"
#include "TavelkoError.h"
#include "UnitDataModule.h"
#include "UnitExamModel.h"
#include "UnitLearnerData.h"
#include "UnitRegistry.h"
#include "UnitSqlConnection.h"
#include "UnitTranslate.h"
#include "UnitMistakesExam.h"
#include "UnitWeakTopicDraw.h"

#include <QRegularExpression>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <set>

namespace {

// Every test runs twice: drawing from the bank's candidates, and through the learner's index of
// them (true), which must draw exactly as well.
class DataModuleTest : public ::testing::TestWithParam<bool>
{
protected:
    TDataModuleMain module;
    TExamModel exam{QString(), 0, 0};
    QTemporaryDir indexFolder;
    TQuestionIndex index{indexFolder.filePath("question-index.sqlite")};

    void SetUp() override
    {
        if (GetParam())
            module.UseIndex(&index);
        SetCurrentLanguageIndex(langEnglish);
        Sql("DELETE FROM e_all_questions");
        Sql("DELETE FROM e_versions");
        Sql("DELETE FROM e_prelvinrs");
        Sql("DELETE FROM e_messages");
    }

    // Seeds the bank directly, outside the module under test.
    static void Sql(const QString &statement, const QList<QVariant> &values = {}) { AdminSql(statement, values); }

    static QStringList Column(const QString &select)
    {
        TSqlConnection connection(AdminConfig());
        connection.Open();
        TSqlStatement query(connection, select);
        query.Execute();
        QStringList values;
        while (query.Next())
            values.append(query.Text(0));
        return values;
    }

    static void AddQuestion(qint64 id, const QString &format, const QString &path, const QString &answer)
    {
        Sql("INSERT INTO e_all_questions (Id, Format, Path, Answer) VALUES (?, ?, ?, ?)", {id, format, path, answer});
    }

    TBaseQuestions Draw(qint32 count, qint32 maxTheme = 99, bool subExists = false, const QString &token = "R/4/%",
                        const QString &format = "#")
    {
        TBaseQuestions drawn = module.GetBaseQuestions(exam, count, maxTheme, subExists, token, format);
        if (GetParam()) {
            EXPECT_NE(module.LastSync(), TQuestionIndex::TSync::NoChangeLog) << "drawn through the index";
            EXPECT_NE(module.LastSync(), TQuestionIndex::TSync::CannotKeep) << "drawn through the index";
        }
        return drawn;
    }

    static TServerConfig DownServer()
    {
        TServerConfig config = TServerConfig::Load();
        config.DbPort = 1; // nothing listens there
        return config;
    }
};

std::vector<qint64> Ids(const TBaseQuestions &questions)
{
    std::vector<qint64> ids;
    for (const TBaseQuestion &q : questions)
        ids.push_back(q.Id);
    return ids;
}

} // namespace

TEST_P(DataModuleTest, DrawsDistinctNewQuestionsSortedById)
{
    for (qint64 id : {50, 10, 40, 20, 30})
        AddQuestion(id, "#", QStringLiteral("R/4/1/q%1").arg(id), "A");
    AddQuestion(60, "(######)", "R/4/1/other-format", "(1#####)");
    AddQuestion(70, "#", "R/5/1/other-subject", "B");

    const TBaseQuestions drawn = Draw(3);
    ASSERT_EQ(drawn.size(), 3u);
    const std::vector<qint64> ids = Ids(drawn);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::set<qint64>(ids.begin(), ids.end()).size(), 3u);
    for (const TBaseQuestion &q : drawn) {
        EXPECT_LE(q.Id, 50);
        EXPECT_EQ(q.Path, QStringLiteral("R/4/1/q%1").arg(q.Id));
        EXPECT_EQ(q.Answer, "A");
        EXPECT_EQ(exam.IDS.value(q.Id, 99), -1);
    }
    EXPECT_EQ(exam.IDS.size(), 3);
    EXPECT_FALSE(module.IsConnected());

    // Only the two left are new now.
    const TBaseQuestions rest = Draw(3);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_LT(rest[0].Id, rest[1].Id);
    EXPECT_EQ(exam.IDS.size(), 5);

    // Every candidate used: nothing, and IDS as it was.
    EXPECT_TRUE(Draw(3).empty());
    EXPECT_EQ(exam.IDS.size(), 5);
}

TEST_P(DataModuleTest, TheDrawIsUniform)
{
    for (qint64 id = 1; id <= 5; ++id)
        AddQuestion(id, "#", "R/4/1/q", "A");
    std::map<qint64, int> seen;
    const int rounds = 300;
    for (int round = 0; round < rounds; ++round) {
        exam.IDS.clear();
        for (const TBaseQuestion &q : Draw(2))
            ++seen[q.Id];
    }
    ASSERT_EQ(seen.size(), 5u);
    for (const auto &[id, times] : seen) // each is drawn 120 times on average
        EXPECT_TRUE(times > 70 && times < 170) << id << " drawn " << times << " times";
}

// With the learner's history at hand, a draw takes questions never seen here first, then the
// least recently seen; the contract (Count, no repeat, fewer only when no more qualify) holds.
TEST_P(DataModuleTest, UnseenQuestionsComeFirstThenTheLeastRecentlySeen)
{
    for (qint64 id = 1; id <= 10; ++id)
        AddQuestion(id, "#", QStringLiteral("R/4/1/q%1").arg(id), "A");
    QTemporaryDir dir;
    TLearnerData learner(dir.filePath("learner.sqlite"));
    auto exam = [&](int count, qint64 at) {
        TExamModel one{QString(), 0, 0};
        learner.BeforeDraw(module, true);
        const TBaseQuestions drawn = module.GetBaseQuestions(one, count, 99, false, "R/4/%", "#");
        QHash<qint64, QString> paths;
        for (const TBaseQuestion &q : drawn)
            paths.insert(q.Id, q.Path);
        learner.History().RecordDrawn(paths, QDateTime::fromSecsSinceEpoch(at, Qt::UTC));
        std::vector<qint64> ids = Ids(drawn);
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        EXPECT_EQ(one.IDS.size(), qsizetype(ids.size()));
        return std::set<qint64>(ids.begin(), ids.end());
    };
    const std::set<qint64> first = exam(4, 1000), second = exam(4, 2000);
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    for (qint64 id : second)
        EXPECT_FALSE(first.count(id)) << "two exams in a row share question " << id;
    // Two unseen are left: both come, then two of the first exam's (seen longest ago).
    const std::set<qint64> third = exam(4, 3000);
    ASSERT_EQ(third.size(), 4u);
    int unseen = 0, fromFirst = 0;
    for (qint64 id : third) {
        unseen += !first.count(id) && !second.count(id);
        fromFirst += first.count(id) ? 1 : 0;
    }
    EXPECT_EQ(unseen, 2);
    EXPECT_EQ(fromFirst, 2);
    // More than the bank holds: all ten, as without the preference.
    EXPECT_EQ(exam(12, 4000).size(), 10u);
    // Off: every question may come again.
    learner.BeforeDraw(module, false);
    std::set<qint64> any;
    for (int round = 0; round < 100; ++round) { // one of ten missing from all: 2e-9
        TExamModel one{QString(), 0, 0};
        for (const TBaseQuestion &q : module.GetBaseQuestions(one, 2, 99, false, "R/4/%", "#"))
            any.insert(q.Id);
    }
    EXPECT_EQ(any.size(), 10u);
}

TEST_P(DataModuleTest, TopicBound)
{
    AddQuestion(1, "#", "R/4/2/q1", "A");
    AddQuestion(2, "#", "R/4/3/q2", "A");
    AddQuestion(3, "#", "R/4/5/q3", "A");
    EXPECT_EQ(Ids(Draw(5, 3)), std::vector<qint64>({1, 2}));

    exam.IDS.clear();
    AddQuestion(4, "#", "R/7/1/3/q", "A");
    AddQuestion(5, "#", "R/7/1/4/q", "A");
    AddQuestion(6, "#", "R/7/2/1/q", "A");
    EXPECT_EQ(Ids(Draw(5, 3, true, "R/7/1/%")), std::vector<qint64>({4}));
    EXPECT_TRUE(Draw(5, 0, true, "R/7/%").empty()) << "every topic beyond the bound";
    EXPECT_TRUE(Draw(5, 9, false, "Nothing/%").empty());
}

TEST_P(DataModuleTest, ThemeIndexOfPath)
{
    EXPECT_EQ(TDataModuleMain::ThemeIndexOfPath("R/4/2/q1", false), 2);
    EXPECT_EQ(TDataModuleMain::ThemeIndexOfPath("R/4/1/3/q", true), 3);
    EXPECT_EQ(TDataModuleMain::ThemeIndexOfPath("R/4/12/a/b/q", false), 12);
    for (const char *bad : {"R/4/x/q", "R/4//q", "R/4", "R/4/ 2/q"})
        EXPECT_THROW(TDataModuleMain::ThemeIndexOfPath(bad, false), TTavelkoError) << bad;
}

TEST_P(DataModuleTest, NonNumericTopicFailsWithoutDrawing)
{
    AddQuestion(1, "#", "R/4/1/q1", "A");
    AddQuestion(2, "#", "R/4/x/q", "A");
    exam.IDS.insert(99, 0);
    EXPECT_THROW(Draw(1), TTavelkoError);
    EXPECT_EQ(exam.IDS.size(), 1);
    EXPECT_FALSE(module.IsConnected());
}

TEST_P(DataModuleTest, ServerErrorsPassToTheCaller)
{
    EXPECT_THROW(module.DoSQL("INSERT INTO no_such_table VALUES (1)"), TTavelkoError);
    EXPECT_FALSE(module.IsConnected());
    EXPECT_TRUE(module.DoSQL("INSERT INTO e_messages (QID, Prelvinr_id, MESSAGE) VALUES (?, ?, ?)", {1, -1, "x"}));
    EXPECT_FALSE(module.IsConnected());
}

TEST_P(DataModuleTest, Accounts)
{
    Sql("INSERT INTO e_prelvinrs (Prelvinr_id, GUID) VALUES (5000000000, 'ABCDEF0123456789ABCDEF0123456789')");
    EXPECT_EQ(module.GetE_PrelvinrIdByUserGUID("ABCDEF0123456789ABCDEF0123456789"), 5000000000LL);
    EXPECT_EQ(module.GetE_PrelvinrIdByUserGUID("' OR '1'='1"), -1);
    EXPECT_EQ(module.GetE_PrelvinrIdByUserGUID("0"), -1);
    EXPECT_FALSE(module.IsConnected());

    QTemporaryDir dir;
    TTavelkoRegistry registry(dir.filePath("Tavelko.ini"));
    registry.SetGUID("ABCDEF0123456789ABCDEF0123456789");
    module.IdentifyUser(registry);
    EXPECT_EQ(module.fPrelvinr_id, 5000000000LL);
    EXPECT_EQ(registry.GetGUID(), "ABCDEF0123456789ABCDEF0123456789");

    TDataModuleMain fresh;
    TTavelkoRegistry freshRegistry(dir.filePath("Fresh.ini"));
    EXPECT_EQ(fresh.fPrelvinr_id, 0);
    fresh.IdentifyUser(freshRegistry);
    EXPECT_EQ(fresh.fPrelvinr_id, -1);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(freshRegistry.GetGUID()).hasMatch());
}

TEST_P(DataModuleTest, Versions)
{
    EXPECT_EQ(module.GetVersionFromBase(), 0u) << "empty table";
    Sql("INSERT INTO e_versions (version) VALUES (65536), (65537), (4294901760)");
    EXPECT_EQ(module.GetVersionFromBase(), 4294901760u);
    EXPECT_TRUE(module.IsConnected()) << "the version query leaves the connection as it made it";
    EXPECT_EQ(module.GetE_PrelvinrIdByUserGUID("x"), -1);
    EXPECT_FALSE(module.IsConnected());
}

// The connector reads "localhost" as its local socket; with a port configured it must still reach
// that port over TCP, and never another server's socket.
TEST_P(DataModuleTest, AConfiguredPortIsReachedWhateverTheHostIsCalled)
{
    for (const char *host : {"localhost", "127.0.0.1"}) {
        TServerConfig config = TServerConfig::Load();
        config.DbHost = host;
        TSqlConnection connection(config);
        ASSERT_NO_THROW(connection.Open()) << host;
        TSqlStatement query(connection, "SELECT @@port");
        query.Execute();
        ASSERT_TRUE(query.Next()) << host;
        EXPECT_EQ(query.Text(0), QString::number(config.DbPort)) << host;
    }
}

TEST_P(DataModuleTest, ServerDown)
{
    TDataModuleMain down(DownServer());
    EXPECT_EQ(down.GetVersionFromBase(), 0u);
    for (qint32 language : {langEnglish, langRussian}) {
        SetCurrentLanguageIndex(language);
        try {
            down.GetE_PrelvinrIdByUserGUID("x");
            FAIL() << "no failure";
        } catch (const TTavelkoError &error) {
            // The learner's words first, then which server could not be reached.
            EXPECT_TRUE(error.Message().startsWith(TrIn(7, language) + "\n\n")) << error.Message().toStdString();
            EXPECT_TRUE(error.Message().contains(QStringLiteral(":%1").arg(DownServer().DbPort))) << error.Message().toStdString();
        }
    }
    EXPECT_THROW(down.DoSQL("SELECT 1"), TTavelkoError);
    EXPECT_THROW(down.GetBaseQuestions(exam, 1, 1, false, "R/%", "#"), TTavelkoError);
    EXPECT_THROW(down.InsertComplaint(1, 1, "x"), TTavelkoError);

    QTemporaryDir dir;
    TTavelkoRegistry registry(dir.filePath("Tavelko.ini"));
    registry.SetGUID("KEEP");
    EXPECT_THROW(down.IdentifyUser(registry), TTavelkoError);
    EXPECT_EQ(down.fPrelvinr_id, 0);
    EXPECT_EQ(registry.GetGUID(), "KEEP");
}

TEST_P(DataModuleTest, ComplaintsAreStoredExactly)
{
    const QString texts[] = {
        "it's a quote",
        "back\\slash and \\' escaped quote",
        "'); DROP TABLE e_messages; --",
        "line one\r\nline two\nthree",
        QString::fromUtf8("Sual səhvdir 😀 — ошибка в ответе"),
        QString(10240, QChar(u'ə')),
        "",
    };
    qint64 qid = 1;
    for (const QString &text : texts)
        EXPECT_TRUE(module.InsertComplaint(qid++, -1, text));
    EXPECT_FALSE(module.IsConnected());
    const QStringList stored = Column("SELECT MESSAGE FROM e_messages ORDER BY QID");
    ASSERT_EQ(stored.size(), qsizetype(std::size(texts)));
    for (qsizetype i = 0; i < stored.size(); ++i)
        EXPECT_EQ(stored[i], texts[i]) << i;
    EXPECT_EQ(Column("SELECT CONCAT(QID, ':', Prelvinr_id) FROM e_messages ORDER BY QID").first(), "1:-1");
}

// Weak-topic practice: each topic gives its share, what a topic lacks comes from the others, the
// marks are kept and nothing comes twice.
TEST_P(DataModuleTest, AWeightedDrawGivesEachTopicItsShare)
{
    qint64 id = 0;
    for (int topic = 1; topic <= 4; ++topic) {
        for (int i = 0; i < 5; ++i, ++id)
            AddQuestion(id + 1, "#", QStringLiteral("R/4/%1/q%2").arg(topic).arg(id + 1), "A");
    }
    auto topics = [](const TBaseQuestions &drawn) {
        std::map<int, int> perTopic;
        for (const TBaseQuestion &q : drawn)
            ++perTopic[TDataModuleMain::ThemeIndexOfPath(q.Path, false)];
        return perTopic;
    };
    for (int round = 0; round < 5; ++round) {
        TExamModel one{QString(), 0, 0};
        const TBaseQuestions drawn = DrawWeighted(module, one, "R/4/", false, 3, "#", {3, 1, 1, 9}, 5);
        ASSERT_EQ(drawn.size(), 5u);
        EXPECT_EQ(topics(drawn), (std::map<int, int>{{1, 3}, {2, 1}, {3, 1}})) << "topic 4 is beyond the marks";
        const std::vector<qint64> ids = Ids(drawn);
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        EXPECT_EQ(one.IDS.size(), 5);
    }
    // Topic 1 holds five: the sixth comes from topics 2 and 3; then all fifteen, and no more.
    TExamModel one{QString(), 0, 0};
    const TBaseQuestions six = DrawWeighted(module, one, "R/4/", false, 3, "#", {6, 0, 0}, 6);
    EXPECT_EQ(six.size(), 6u);
    EXPECT_EQ(topics(six)[1], 5);
    EXPECT_EQ(DrawWeighted(module, one, "R/4/", false, 3, "#", {1, 1, 1}, 20).size(), 9u);
    EXPECT_EQ(one.IDS.size(), 15);
}

// A retake of the mistakes queue: each queued question the bank still has goes to its subject's
// part of its format within the marks, as the bank has it now; the time follows the count.
TEST_P(DataModuleTest, AMistakesExamTakesTheQueuedQuestionsThatFit)
{
    AddQuestion(1, "#", "R/4/1/q1", "A");
    AddQuestion(2, "#", "R/4/2/q2", "B");
    AddQuestion(3, "#", "R/4/3/q3", "C");          // beyond the marks
    AddQuestion(4, "(######)", "R/4/1/q4", "(12####)");
    AddQuestion(5, "#", "R/5/1/q5", "D");          // a subject the model does not have
    AddQuestion(6, "#", "R/6/1/q6", "E");          // queued in subject 4, moved since to 6
    AddQuestion(7, "[#####][#####][#####]", "R/4/1/q7", "[A####][B####][C####]"); // no part of its format
    std::vector<TMistake> queue;
    for (qint64 id : {1, 2, 3, 4, 5, 6, 7, 8}) // 8: gone from the bank
        queue.push_back({id, {4, 0, 1}, "#", 0});
    TExamModel exam("Model", 600, 60);
    TExamPredmet &subject = AddPredmet(exam, "Subject", 4, false);
    AddPart(subject, "#", QString(10, u'A'));
    AddPart(subject, "(######)", QString("(1#####)").repeated(10));
    const TBaseQuestions taken = BuildMistakesExam(module, exam, "R", queue, [](int, int) { return 2; });
    EXPECT_EQ(Ids(taken), (std::vector<qint64>{1, 2, 4}));
    EXPECT_EQ(subject.Parts[0]->Answer, "AB");
    EXPECT_EQ(subject.Parts[1]->Answer, "(12####)");
    EXPECT_EQ(subject.Parts[1]->UserAnswer, "(######)");
    EXPECT_EQ(subject.Parts[0]->InvariantError(), "");
    EXPECT_EQ(exam.IDS, (QHash<qint64, qint32>{{1, 0}, {2, 1}, {4, 2}}));
    EXPECT_EQ(exam.Time, 90) << "30 s a question, as the model has it";
    EXPECT_EQ(exam.RestTime, 90);
    EXPECT_EQ(exam.WarningTime, 9);
    // Nothing that fits: the exam stays as it was.
    TExamModel other("Other", 600, 60);
    AddPart(AddPredmet(other, "Subject", 9, false), "#", "AB");
    EXPECT_TRUE(BuildMistakesExam(module, other, "R", queue, [](int, int) { return 2; }).empty());
    EXPECT_EQ(other.Predmets[0]->Parts[0]->Answer, "AB");
    EXPECT_EQ(other.Time, 600);
    // No more than the model's part holds, the questions not yet answered right since first.
    queue = {{1, {4, 0, 1}, "#", 1}, {2, {4, 0, 2}, "#", 0}};
    TExamModel small("Small", 600, 60);
    AddPart(AddPredmet(small, "Subject", 4, false), "#", "A");
    EXPECT_EQ(Ids(BuildMistakesExam(module, small, "R", queue, [](int, int) { return 2; })), (std::vector<qint64>{2}));
    EXPECT_EQ(small.Time, 600);
}

// The learner's client keeps its connection for the operations of a build: one login for them
// all; a connection the server dropped meanwhile (its idle timeout, a restart) is opened again.
TEST_P(DataModuleTest, AKeptConnectionServesTheNextOperationsAndComesBackWhenDropped)
{
    for (qint64 id = 1; id <= 20; ++id)
        AddQuestion(id, "#", QStringLiteral("R/4/1/q%1").arg(id), "A");
    module.KeepConnection(std::chrono::minutes(1));
    ASSERT_EQ(Draw(5).size(), 5u);
    EXPECT_TRUE(module.IsConnected()) << "kept for the next operation";
    // The server drops every connection of the learner's account (this one among them).
    const QString rootConfig = QDir(qEnvironmentVariable("TAVELKO_TEST_STATE")).filePath("root.cnf");
    QProcess kill;
    kill.start("sh", {"-c", QStringLiteral("for id in $(mariadb --defaults-file='%1' -N -B -e \"SELECT ID FROM "
                                           "information_schema.PROCESSLIST WHERE USER = 'tavelko'\"); do "
                                           "mariadb --defaults-file='%1' -e \"KILL $id\" && echo killed; done")
                                .arg(rootConfig)});
    ASSERT_TRUE(kill.waitForFinished(30000));
    EXPECT_GE(kill.readAllStandardOutput().count("killed"), 1);
    EXPECT_TRUE(module.InsertComplaint(1, -1, "after the drop"));
    EXPECT_EQ(Column("SELECT COUNT(*) FROM e_messages WHERE MESSAGE = 'after the drop'"), QStringList{"1"});
    EXPECT_EQ(Draw(5).size(), 5u);
    EXPECT_EQ(module.GetQuestionsById({1, 2, 3}).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Draw, DataModuleTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "ThroughTheIndex" : "FromTheBank"; });
