// The learner's local store: flags kept per exam, its schema, and stores that cannot be used.

#include "ExamFixtures.h"
#include "UnitHistory.h"
#include "UnitLearnerData.h"
#include "UnitLocalStore.h"
#include "UnitMistakesExam.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QProcess>
#include <QThread>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

QByteArray Digest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// A store with a few flags, closed again.
void MakeStore(const QString &path)
{
    TLocalStore store(path);
    ASSERT_TRUE(store.Usable());
    for (int question = 0; question < 400; ++question)
        store.SetFlagged(QStringLiteral("{exam-%1}").arg(question % 7), question, true);
    QSqlQuery(store.Database()).exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

} // namespace

TEST(LocalStore, FlagsAreKeptPerExamAcrossRuns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data/learner.sqlite");
    {
        TLocalStore store(path);
        EXPECT_EQ(store.Outcome(), TLocalStore::TOutcome::Created);
        EXPECT_TRUE(store.SetFlagged("{a}", 3, true));
        EXPECT_TRUE(store.SetFlagged("{a}", 3, true)); // twice is once
        EXPECT_TRUE(store.SetFlagged("{a}", 7, true));
        EXPECT_TRUE(store.SetFlagged("{b}", 3, true));
        EXPECT_TRUE(store.SetFlagged("{a}", 7, false));
        EXPECT_FALSE(store.SetFlagged("", 1, true)); // an exam without an identity keeps none
        EXPECT_FALSE(store.SetFlagged("{a}", -1, true));
    }
    TLocalStore store(path);
    EXPECT_EQ(store.Outcome(), TLocalStore::TOutcome::Opened);
    EXPECT_EQ(store.Flags("{a}"), QSet<int>({3}));
    EXPECT_EQ(store.Flags("{b}"), QSet<int>({3}));
    EXPECT_EQ(store.Flags("{c}"), QSet<int>());
    EXPECT_TRUE(store.ClearFlags("{a}"));
    EXPECT_EQ(store.Flags("{a}"), QSet<int>());
    EXPECT_EQ(store.Flags("{b}"), QSet<int>({3}));
}

// A store as an older program left it: the statements run on a fresh database.
void MakeOldStore(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString &statement : statements)
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }
    QSqlDatabase::removeDatabase("old");
}

TEST(LocalStore, AStoreOfAnOlderSchemaIsBroughtUpToDate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("learner.sqlite");
    // From before any table: version 0, with something of its own that stays.
    MakeOldStore(path, {"CREATE TABLE notes (text TEXT)"});
    TLocalStore store(path);
    EXPECT_EQ(store.Outcome(), TLocalStore::TOutcome::Opened);
    QSqlQuery query(store.Database());
    ASSERT_TRUE(query.exec("PRAGMA user_version") && query.next());
    EXPECT_EQ(query.value(0).toInt(), TLocalStore::SchemaVersion);
    EXPECT_TRUE(query.exec("SELECT count(*) FROM notes"));
    EXPECT_TRUE(store.SetFlagged("{a}", 1, true));
}

TEST(LocalStore, AFlagStoreOfTheFirstVersionKeepsItsFlags)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("learner.sqlite");
    MakeOldStore(path, {"CREATE TABLE flags (exam_key TEXT NOT NULL, question INTEGER NOT NULL,"
                        " PRIMARY KEY (exam_key, question)) WITHOUT ROWID",
                        "INSERT INTO flags VALUES ('{a}', 4)", "PRAGMA user_version = 1"});
    TLocalStore store(path);
    EXPECT_EQ(store.Outcome(), TLocalStore::TOutcome::Opened);
    EXPECT_EQ(store.Flags("{a}"), QSet<int>({4}));
    EXPECT_EQ(THistory(store).AttemptCount(), 0); // the history's tables are there
}

TEST(History, AttemptsMakeTheProgressByTopic)
{
    QTemporaryDir dir;
    TLocalStore store(dir.filePath("learner.sqlite"));
    THistory history(store);
    auto exam = MakeFullExam();
    // The first subject's questions: ids 7, 5000000000 ... in topics 4, 4, 5, 5, 5 of sub-branch 1.
    QHash<qint64, QString> paths{{7, "DataBase/1/1/4/q"}};
    for (qint64 id = 5000000000LL; id < 5000000004LL; ++id)
        paths.insert(id, QStringLiteral("DataBase/1/1/%1/q").arg(id == 5000000000LL ? 4 : 5));
    ASSERT_TRUE(history.RecordDrawn(paths, QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC)));
    EXPECT_EQ(history.SeenQuestions().value(7), 1800000000000LL);
    const QHash<qint64, QString> known = history.Paths({7, 99});
    EXPECT_EQ(known.size(), 1);
    EXPECT_EQ(known.value(7), "DataBase/1/1/4/q");

    const QStringList answers = {"#####", "AB###", "ABCDE"}; // none, two right, all right
    for (int i = 0; i < answers.size(); ++i) {
        exam->Predmets[0]->Parts[0]->UserAnswer = answers[i];
        const TAttempt attempt = MakeAttempt(*exam, history.Paths(exam->IDS.keys()), {}, QDateTime::fromSecsSinceEpoch(1800000000 + i * 86400, Qt::UTC));
        ASSERT_TRUE(history.RecordAttempt(attempt));
    }
    EXPECT_EQ(history.AttemptCount(), 3);
    const TProgress progress = history.Progress(2);
    ASSERT_EQ(progress.attempts.size(), 3u);
    EXPECT_LT(progress.attempts[0].finishedAt, progress.attempts[2].finishedAt);
    ASSERT_EQ(progress.subjects.size(), 2u);
    const TSubjectProgress &math = progress.subjects[0];
    EXPECT_EQ(math.subject, "Riyaziyyat");
    // Topic 4 holds questions 1 and 2 (A, B): 0, 2 and 2 right of 2 in the three attempts.
    const auto topic4 = std::find_if(math.topics.begin(), math.topics.end(), [](const auto &t) { return t.topic == 4; });
    ASSERT_NE(topic4, math.topics.end());
    EXPECT_EQ(topic4->sub, 1);
    EXPECT_EQ(topic4->subjectBase, 1);
    EXPECT_EQ(topic4->asked, 6);
    EXPECT_EQ(topic4->answered, 4);
    EXPECT_EQ(topic4->right, 4);
    EXPECT_EQ(topic4->recent, std::vector<double>({1.0, 1.0})); // the last two attempts
    // The weakest first: questions without a known topic (never answered right) lead.
    ASSERT_FALSE(progress.weakest.empty());
    for (size_t i = 1; i < progress.weakest.size(); ++i)
        EXPECT_LE(progress.weakest[i - 1].ShareRight(), progress.weakest[i].ShareRight());
}

namespace {

// An attempt of one exam in which question id got the given outcome, at day d.
TAttempt OneAnswer(qint64 id, TAnswerOutcome outcome, int day)
{
    TAttempt attempt;
    attempt.examGuid = attempt.examKey = "{mistakes}";
    attempt.modelName = "Model";
    attempt.finishedAt = QDateTime::fromSecsSinceEpoch(1800000000 + day * 86400, Qt::UTC);
    attempt.scores.push_back({});
    TAttemptQuestion question;
    question.number = 1;
    question.questionId = id;
    question.subjectBase = 2;
    question.sub = 1;
    question.topic = 3;
    question.subject = "Mathematics";
    question.format = "#";
    question.correct = "A";
    question.given = outcome == TAnswerOutcome::Right ? "A" : outcome == TAnswerOutcome::Wrong ? "B" : "#";
    question.outcome = outcome;
    attempt.questions.push_back(question);
    return attempt;
}

int QueuedRights(const THistory &history, qint64 id)
{
    for (const TMistake &mistake : history.Mistakes())
        if (mistake.questionId == id)
            return mistake.rights;
    return -1; // not queued
}

} // namespace

// A question enters the mistakes queue when answered wrong or left blank and leaves after two
// later right answers; a wrong answer on the way starts the count again. The same answers kept
// before the queue existed fill it alike when the store is brought up to date.
TEST(History, TheMistakesQueueEntersAndLeaves)
{
    using O = TAnswerOutcome;
    struct TCase
    {
        const char *name;
        std::vector<O> outcomes;
        std::vector<int> rightsAfterEach; // -1: not in the queue
    };
    const std::vector<TCase> cases = {
        {"wrong, then right twice", {O::Wrong, O::Right, O::Right}, {0, 1, -1}},
        {"blank enters too", {O::Blank, O::Right, O::Right}, {0, 1, -1}},
        {"a wrong answer starts again", {O::Wrong, O::Right, O::Wrong, O::Right, O::Right}, {0, 1, 0, 1, -1}},
        {"right before entering counts nothing", {O::Right, O::Wrong, O::Right}, {-1, 0, 1}},
        {"right only, never queued", {O::Right, O::Right}, {-1, -1}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("learner.sqlite");
    std::map<qint64, int> expectedAtEnd;
    {
        TLocalStore store(path);
        THistory history(store);
        for (size_t c = 0; c < cases.size(); ++c) {
            SCOPED_TRACE(cases[c].name);
            const qint64 id = 100 + qint64(c);
            for (size_t i = 0; i < cases[c].outcomes.size(); ++i) {
                ASSERT_TRUE(history.RecordAttempt(OneAnswer(id, cases[c].outcomes[i], int(c * 10 + i))));
                EXPECT_EQ(QueuedRights(history, id), cases[c].rightsAfterEach[i]) << "after answer " << i;
            }
            expectedAtEnd[id] = cases[c].rightsAfterEach.back();
        }
        const std::vector<TMistake> queued = history.Mistakes();
        ASSERT_FALSE(queued.empty());
        EXPECT_EQ(queued.front().place, (TTopicPlace{2, 1, 3}));
        EXPECT_EQ(queued.front().format, "#");
        // The store as the previous version left it: the same history, no queue.
        QSqlQuery query(store.Database());
        for (const char *statement : {"DROP TABLE question_texts", "DROP INDEX attempts_by_key", "ALTER TABLE attempts DROP COLUMN attempt_key",
                                      "DROP TABLE answer_outbox", "DROP TABLE exam_kinds", "DROP TABLE mistakes", "DROP TABLE model_shapes", "ALTER TABLE attempts DROP COLUMN kind", "PRAGMA user_version = 3"})
            ASSERT_TRUE(query.exec(statement)) << statement;
    }
    TLocalStore store(path);
    ASSERT_EQ(store.Outcome(), TLocalStore::TOutcome::Opened);
    THistory history(store);
    for (const auto &[id, rights] : expectedAtEnd)
        EXPECT_EQ(QueuedRights(history, id), rights) << "question " << id;
}

// A mistakes exam's part spread over the topics of its queued mistakes.
TEST(Mistakes, APartIsSpreadOverItsTopics)
{
    auto mistake = [](qint64 id, int sub, int topic, int rights, qint64 entered) {
        return TMistake{id, {2, sub, topic}, "#", rights, entered};
    };
    // Mechanics (sub-branch 1) queued first with the lower ids, then twenty of Electricity.
    std::vector<TMistake> physics;
    for (int i = 0; i < 10; ++i)
        physics.push_back(mistake(100 + i, 1, 1 + i % 2, 0, 1000 + i));
    for (int i = 0; i < 20; ++i)
        physics.push_back(mistake(500 + i, 2, 1 + i % 2, 0, 2000 + i));
    const std::vector<qint64> chosen = SpreadOverTopics(physics, 10);
    ASSERT_EQ(chosen.size(), 10u);
    std::map<std::pair<int, int>, int> perTopic; // (sub-branch, topic) -> questions chosen
    for (const qint64 id : chosen) {
        const TMistake &m = *std::find_if(physics.begin(), physics.end(), [&](const TMistake &q) { return q.questionId == id; });
        ++perTopic[{m.place.sub, m.place.topic}];
    }
    ASSERT_EQ(perTopic.size(), 4u);
    for (const auto &[topic, count] : perTopic)
        EXPECT_TRUE(count == 2 || count == 3) << topic.first << "/" << topic.second << ": " << count;

    // Never answered right since before answered right once; each topic's oldest first.
    const std::vector<TMistake> tiers{mistake(1, 1, 1, 1, 10), mistake(2, 1, 1, 0, 30), mistake(3, 1, 2, 0, 20),
                                      mistake(4, 1, 2, 0, 5), mistake(5, 1, 1, 0, 40)};
    EXPECT_EQ(SpreadOverTopics(tiers, 3), (std::vector<qint64>{4, 2, 3}));
    EXPECT_EQ(SpreadOverTopics(tiers, 9), (std::vector<qint64>{4, 2, 3, 5, 1}));
    EXPECT_TRUE(SpreadOverTopics(tiers, 0).empty());
}

// The answers by topic that weak-topic practice weighs; the kind of each attempt.
TEST(History, TopicAnswersAndKinds)
{
    QTemporaryDir dir;
    TLocalStore store(dir.filePath("learner.sqlite"));
    THistory history(store);
    TAttempt first = OneAnswer(1, TAnswerOutcome::Right, 0);
    TAttempt second = OneAnswer(2, TAnswerOutcome::Wrong, 1);
    second.kind = TAttemptKind::Mistakes;
    TAttempt unknownTopic = OneAnswer(3, TAnswerOutcome::Right, 2);
    unknownTopic.questions[0].topic = -1;
    for (const TAttempt &attempt : {first, second, unknownTopic})
        ASSERT_TRUE(history.RecordAttempt(attempt));
    const auto answers = history.TopicAnswers();
    ASSERT_EQ(answers.size(), 1);
    std::vector<TTopicAnswer> topic = answers.value({2, 1, 3});
    std::sort(topic.begin(), topic.end(), [](const TTopicAnswer &a, const TTopicAnswer &b) { return a.at < b.at; });
    ASSERT_EQ(topic.size(), 2u);
    EXPECT_EQ(topic[0].at, 1800000000);
    EXPECT_TRUE(topic[0].right);
    EXPECT_FALSE(topic[1].right);
    const TProgress progress = history.Progress();
    ASSERT_EQ(progress.attempts.size(), 3u);
    EXPECT_EQ(progress.attempts[0].kind, TAttemptKind::Full);
    EXPECT_EQ(progress.attempts[1].kind, TAttemptKind::Mistakes);
}

// How an exam was built goes with it into a later run (continued from the recovery copy, opened
// from its file, retaken): its attempts are kept as that kind, not as a full exam.
TEST(LearnerData, AnExamsKindOutlivesTheRun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("learner.sqlite");
    const std::unique_ptr<TExamModel> mistakes = MakeFullExam();
    std::unique_ptr<TExamModel> full = MakeFullExam();
    full->IDS.insert(99, full->IDS.take(7)); // other questions: another exam
    {
        TLearnerData learner(path);
        learner.Drawn(*mistakes, {}, TAttemptKind::Mistakes);
        learner.Drawn(*full, {}, TAttemptKind::Full);
        EXPECT_EQ(learner.Attempt(*mistakes).kind, TAttemptKind::Mistakes);
    }
    TLearnerData later(path);
    EXPECT_EQ(later.Kind(*mistakes), TAttemptKind::Mistakes);
    EXPECT_EQ(later.Attempt(*mistakes).kind, TAttemptKind::Mistakes);
    EXPECT_EQ(later.Kind(*full), TAttemptKind::Full);
    later.Drawn(*mistakes, {}, TAttemptKind::Full); // the same questions built again in full
    EXPECT_EQ(TLearnerData(path).Kind(*mistakes), TAttemptKind::Full);
}

// The questions' words outlive the run that drew them, for an exam file opened later; what an
// older program kept is cleaned as the bank's words are.
TEST(LearnerData, QuestionWordsOutliveTheRun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("learner.sqlite");
    {
        TLearnerData learner(path);
        learner.Texts().Keep({{7, {QStringLiteral("How many sides?"), false}}, {8, {QStringLiteral("Read by machine"), true}}, {9, {}}});
        learner.Store().Execute(QStringLiteral("INSERT INTO question_texts VALUES (10, ?, 0)"), {QStringLiteral("a\x1b[31m\n b")});
    }
    TLearnerData later(path);
    const QHash<qint64, TQuestionText> found = later.Texts().Find({7, 8, 9, 10, 11});
    EXPECT_EQ(found.size(), 3);
    EXPECT_EQ(found.value(7), (TQuestionText{QStringLiteral("How many sides?"), false}));
    EXPECT_EQ(found.value(8), (TQuestionText{QStringLiteral("Read by machine"), true}));
    EXPECT_EQ(found.value(10).Words, QStringLiteral("a[31m b"));
}

// Every store that cannot be used as it is: what becomes of it, and the exam goes on regardless.
// Topic names outlive the run that downloaded them; each subject has its trend; each attempt
// keeps its maximum.
TEST(History, TopicNamesTrendsAndMaxima)
{
    QTemporaryDir dir;
    TLocalStore store(dir.filePath("learner.sqlite"));
    THistory history(store);
    ASSERT_TRUE(history.KeepTopicNames({{{1, 1, 0}, "Mechanics"}, {{1, 1, 4}, "Kinematics"}, {{1, 1, 5}, "Old name"}}));
    ASSERT_TRUE(history.KeepTopicNames({{{1, 1, 5}, "Dynamics"}})); // the newest wins
    auto exam = MakeFullExam();
    QHash<qint64, QString> paths{{7, "DataBase/1/1/4/q"}};
    for (qint64 id = 5000000000LL; id < 5000000004LL; ++id)
        paths.insert(id, "DataBase/1/1/5/q");
    for (const QString &answer : {QString("#####"), QString("ABCDE")}) {
        exam->Predmets[0]->Parts[0]->UserAnswer = answer;
        TAttempt attempt = MakeAttempt(*exam, paths, {}, QDateTime::currentDateTimeUtc());
        EXPECT_GT(attempt.maxScore, 0);
        ASSERT_TRUE(history.RecordAttempt(attempt));
    }
    const TProgress progress = history.Progress();
    ASSERT_FALSE(progress.attempts.empty());
    EXPECT_GT(progress.attempts.back().maxScore, 0);
    QStringList names;
    for (const TSubjectProgress &subject : progress.subjects) {
        EXPECT_EQ(subject.recent.size(), 2u) << qPrintable(subject.subject);
        for (const TTopicProgress &topic : subject.topics)
            names.append(topic.subName + "/" + topic.name);
    }
    EXPECT_TRUE(names.contains("Mechanics/Kinematics")) << qPrintable(names.join(", "));
    EXPECT_TRUE(names.contains("Mechanics/Dynamics")) << qPrintable(names.join(", "));
}

TEST(LocalStore, StoresThatCannotBeUsed)
{
    struct TCase
    {
        const char *name;
        std::function<void(const QString &path)> spoil;
        TLocalStore::TOutcome outcome;
        bool usable;
    };
    const TCase cases[] = {
        {"not a database",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray("this is a learner's note, not a database\n").repeated(200));
         },
         TLocalStore::TOutcome::MovedAside, true},
        {"damaged pages",
         [](const QString &path) {
             MakeStore(path);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(4096); // every page after the first: the schema survives, the tables do not
             file.write(QByteArray(int(file.size() - 4096), '\x5A'));
         },
         TLocalStore::TOutcome::MovedAside, true},
        {"cut short",
         [](const QString &path) {
             MakeStore(path);
             QFile::resize(path, 4096 + 100);
         },
         TLocalStore::TOutcome::MovedAside, true},
        {"written by a newer program",
         [](const QString &path) {
             MakeStore(path);
             TLocalStore store(path);
             QSqlQuery(store.Database()).exec("PRAGMA user_version = 99");
             QSqlQuery(store.Database()).exec("PRAGMA journal_mode = DELETE");
         },
         TLocalStore::TOutcome::RefusedNewer, false},
        {"a folder in its place", [](const QString &path) { QDir().mkpath(path); }, TLocalStore::TOutcome::Failed, false},
        {"an empty file", [](const QString &path) { QFile::resize(path, 0) || QFile(path).open(QIODevice::WriteOnly); },
         TLocalStore::TOutcome::Opened, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("learner.sqlite");
        c.spoil(path);
        const QByteArray before = Digest(path);
        TLocalStore store(path);
        EXPECT_EQ(store.Outcome(), c.outcome);
        EXPECT_EQ(store.Usable(), c.usable);
        EXPECT_EQ(store.SetFlagged("{exam}", 2, true), c.usable);
        EXPECT_EQ(store.Flags("{exam}"), c.usable ? QSet<int>({2}) : QSet<int>());
        if (c.outcome == TLocalStore::TOutcome::MovedAside) {
            EXPECT_EQ(Digest(store.MovedTo()), before) << "kept as it was for whoever wants to look";
        }
        if (c.outcome == TLocalStore::TOutcome::RefusedNewer) {
            EXPECT_EQ(store.FoundVersion(), 99);
            EXPECT_EQ(Digest(path), before) << "nothing changed";
        }
    }
}

namespace {

// One client's start as a child process: opens the store and flags fifty questions of its own.
constexpr int FlagsPerClient = 50;
int OpenStoreAsAClient(const QString &path, const QString &client, qint64 startAt)
{
    // Every client starts at the same moment, as a learner's double start would have them.
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::usleep(100);
    TLocalStore store(path);
    if (store.Outcome() != TLocalStore::TOutcome::Created && store.Outcome() != TLocalStore::TOutcome::Opened) {
        std::fprintf(stderr, "%s\n", qPrintable(store.Error()));
        return 3;
    }
    for (int question = 0; question < FlagsPerClient; ++question)
        if (!store.SetFlagged(client, question, true))
            return 4;
    return 0;
}

} // namespace

// Clients that start at the same moment wait for each other; none takes the store that another
// is creating for damaged.
TEST(LocalStore, ClientsStartingAtOnceShareOneStore)
{
    constexpr int Rounds = 10, Clients = 3;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        const QString path = dir.filePath("learner.sqlite");
        std::vector<std::unique_ptr<QProcess>> clients;
        const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 400);
        for (int client = 0; client < Clients; ++client) {
            clients.push_back(std::make_unique<QProcess>());
            clients.back()->start(QCoreApplication::applicationFilePath(),
                                  {"--open-store", path, QString("{client-%1}").arg(client), startAt});
        }
        for (auto &client : clients) {
            ASSERT_TRUE(client->waitForFinished(30000));
            EXPECT_EQ(client->exitCode(), 0) << client->readAllStandardError().constData();
        }
        EXPECT_EQ(QDir(dir.path()).entryList({"*.damaged-*"}, QDir::Files), QStringList());
        TLocalStore store(path);
        EXPECT_EQ(store.Outcome(), TLocalStore::TOutcome::Opened);
        for (int client = 0; client < Clients; ++client)
            EXPECT_EQ(store.Flags(QString("{client-%1}").arg(client)).size(), FlagsPerClient);
    }
}

// A store that takes nothing more tells the learner once per run, and the exam goes on; a store
// that cannot be used at all is told at start.
TEST(LocalStore, AStoreThatCannotKeepAnythingIsToldOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("learner.sqlite");
    MakeStore(path);
    TLocalStore store(path);
    ASSERT_TRUE(store.Usable());
    QStringList told;
    store.OnWriteFailure = [&](const QString &error) { told.append(error); };
#if defined(Q_OS_UNIX) // a file-size limit per process is a Unix thing
    // No room for a byte more: every file of the store stays at the size it has.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit full = previous;
    full.rlim_cur = rlim_t(QFileInfo(path + "-wal").size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    int failed = 0;
    for (int question = 0; question < 600; ++question)
        failed += store.SetFlagged("{full}", 1000 + question, true) ? 0 : 1;
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_GT(failed, 500);
    ASSERT_EQ(told.size(), 1) << "once per run, not once per flag";
    EXPECT_FALSE(told.first().isEmpty());
    EXPECT_TRUE(store.Usable()) << "the exam goes on";
#endif

    QTemporaryDir folder;
    QDir().mkpath(folder.filePath("learner.sqlite"));
    const TLearnerData learner(folder.filePath("learner.sqlite"));
    EXPECT_FALSE(learner.StartMessage().isEmpty()) << "a folder in its place is said";
    EXPECT_TRUE(learner.StartMessage().contains(folder.filePath("learner.sqlite")));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // Qt SQL loads its drivers as plugins
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 5 && arguments[1] == "--open-store")
        return OpenStoreAsAClient(arguments[2], arguments[3], arguments[4].toLongLong());
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
