// The learner's index of the bank's candidates against the real bank: it follows what changed
// (by any means, through the bank's own change log), falls back to a full sync when the log was
// cut short, leaves the draw as it was where it cannot be used, and is never used half-made.

#include "AdminAccount.h"
#include "TavelkoError.h"
#include "UnitDataModule.h"
#include "UnitExamModel.h"
#include "UnitQuestionIndex.h"
#include "UnitSqlConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using TSync = TQuestionIndex::TSync;

void Sql(const QString &statement, const QList<QVariant> &values = {})
{
    AdminSql(statement, values);
}

class QuestionIndexTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    QString path = folder.filePath("question-index.sqlite");
    TQuestionIndex index{path};
    TDataModuleMain module;

    void SetUp() override
    {
        Sql("DELETE FROM e_all_questions");
        module.UseIndex(&index);
    }

    // One part of a new exam: up to count "#" questions of subject 4, topics up to bound.
    std::set<qint64> Exam(int count, int bound = 3)
    {
        TExamModel exam(QString(), 0, 0);
        std::set<qint64> ids;
        for (const TBaseQuestion &question : module.GetBaseQuestions(exam, count, bound, false, "R/4/%", "#"))
            ids.insert(question.Id);
        return ids;
    }

    static void Add(qint64 id, const QString &path) { Sql("INSERT INTO e_all_questions (Id, Format, Path, Answer) VALUES (?, '#', ?, 'A')", {id, path}); }
};

TEST_F(QuestionIndexTest, ChangesBetweenExamsAreSeenMovedAndGone)
{
    Add(1, "R/4/1/q1");
    Add(2, "R/4/1/q2");
    EXPECT_EQ(Exam(5), std::set<qint64>({1, 2}));
    EXPECT_EQ(module.LastSync(), TSync::Full);

    // Added, moved beyond the bound and to another topic, removed: by hand-written SQL.
    Add(3, "R/4/2/q3");
    Sql("UPDATE e_all_questions SET Path = 'R/4/5/q2' WHERE Id = 2");
    Sql("DELETE FROM e_all_questions WHERE Id = 1");
    EXPECT_EQ(Exam(5), std::set<qint64>({3}));
    EXPECT_EQ(module.LastSync(), TSync::Changes);
    EXPECT_EQ(Exam(5, 9), std::set<qint64>({2, 3})) << "moved to topic 5";
    EXPECT_EQ(module.LastSync(), TSync::UpToDate);
    EXPECT_EQ(index.Count(), 2);

    // A question that moved to another subject leaves this one's candidates.
    Sql("UPDATE e_all_questions SET Path = 'R/5/1/q3' WHERE Id = 3");
    EXPECT_EQ(Exam(5, 9), std::set<qint64>({2}));
}

// The first draw after the bank changed reads no part anew: the parts drawn before are brought
// along with the changes, and hold what a fresh read of the bank would give.
TEST_F(QuestionIndexTest, APartKeptBeforeAChangeIsBroughtAlongWithIt)
{
    for (int i = 1; i <= 6; ++i)
        Add(i, QStringLiteral("R/4/%1/q%2").arg(1 + i % 3).arg(i));
    Add(7, "R/5/1/q7");
    EXPECT_EQ(Exam(50), std::set<qint64>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Exam(50, 1), std::set<qint64>({3, 6}));

    Add(8, "R/4/2/q8");                                               // into both parts' range, topic 2
    Sql("UPDATE e_all_questions SET Path = 'R/4/1/q4x' WHERE Id = 4"); // into the topic-1 part
    Sql("UPDATE e_all_questions SET Path = 'R/4/7/q5' WHERE Id = 5");  // beyond both bounds
    Sql("UPDATE e_all_questions SET Path = 'R/4/2/q7' WHERE Id = 7");  // from another subject
    Sql("UPDATE e_all_questions SET Format = '(######)' WHERE Id = 1"); // another format
    Sql("DELETE FROM e_all_questions WHERE Id = 6");

    auto keptParts = [&] {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "kept-parts");
        db.setDatabaseName(path);
        int parts = -1;
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec("SELECT COUNT(*) FROM drawn_parts") && query.next())
                parts = query.value(0).toInt();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("kept-parts");
        return parts;
    };
    TSqlConnection bank(TServerConfig::Load());
    bank.Open();
    ASSERT_EQ(index.Sync(bank), TSync::Changes);
    EXPECT_EQ(keptParts(), 2) << "both parts kept through the change";
    EXPECT_EQ(Exam(50), std::set<qint64>({2, 3, 4, 7, 8}));
    EXPECT_EQ(Exam(50, 1), std::set<qint64>({3, 4}));

    // A change that leaves a part's candidate with no topic number: that part is read anew, and
    // the draw fails as the bank's would.
    Sql("UPDATE e_all_questions SET Path = 'R/4/x/q2' WHERE Id = 2");
    ASSERT_EQ(index.Sync(bank), TSync::Changes);
    EXPECT_EQ(keptParts(), 0);
    EXPECT_THROW(Exam(50), TTavelkoError);
}

TEST_F(QuestionIndexTest, ALogCutShortMeansAFullSync)
{
    Add(1, "R/4/1/q1");
    EXPECT_EQ(Exam(5), std::set<qint64>({1}));
    Add(2, "R/4/1/q2");
    Add(3, "R/4/1/q3");
    // The operator cuts the log: one of the changes since the index's revision is gone.
    Sql("DELETE FROM e_question_changes WHERE Revision = (SELECT Revision FROM e_bank_state WHERE Id = 1)");
    EXPECT_EQ(Exam(5), std::set<qint64>({1, 2, 3}));
    EXPECT_EQ(module.LastSync(), TSync::Full);
}

// A bank restored from a backup and then changed takes revision numbers again that a client
// already holds, with other changes under them: the client must see that its history is not
// the bank's and sync in full, never keep what the restored bank does not hold.
TEST_F(QuestionIndexTest, ABankRestoredAndChangedIsFollowedAnew)
{
    Add(1, "R/4/1/q1");
    Add(2, "R/4/1/q2");
    EXPECT_EQ(Exam(5), std::set<qint64>({1, 2}));
    // The backup.
    for (const char *table : {"e_all_questions", "e_bank_state", "e_question_changes"})
        Sql(QStringLiteral("CREATE OR REPLACE TABLE backup_%1 AS SELECT * FROM %1").arg(table));
    const auto dropBackup = qScopeGuard([] {
        for (const char *table : {"e_all_questions", "e_bank_state", "e_question_changes"})
            Sql(QStringLiteral("DROP TABLE IF EXISTS backup_%1").arg(table));
    });
    Add(3, "R/4/1/q3");
    EXPECT_EQ(Exam(5), std::set<qint64>({1, 2, 3}));

    // The restore, as a dump brings the tables back (no trigger sees it), then a change of the
    // same number as the one the client holds, the same highest id, another question.
    Sql("TRUNCATE TABLE e_all_questions");
    Sql("INSERT INTO e_all_questions SELECT * FROM backup_e_all_questions");
    Sql("TRUNCATE TABLE e_question_changes");
    Sql("INSERT INTO e_question_changes SELECT * FROM backup_e_question_changes");
    Sql("DELETE FROM e_bank_state");
    Sql("INSERT INTO e_bank_state SELECT * FROM backup_e_bank_state");
    Add(3, "R/4/2/other");
    EXPECT_EQ(Exam(5), std::set<qint64>({1, 2, 3}));
    EXPECT_EQ(module.LastSync(), TSync::Full) << "the token of the client's revision is not the bank's";
    EXPECT_EQ(Exam(5, 1), std::set<qint64>({1, 2})) << "question 3 is now in topic 2";

    // The operator says a backup was restored: every index is made anew.
    Sql("UPDATE e_bank_state SET Revision = Revision + 1, Token = UUID() WHERE Id = 1");
    Exam(5);
    EXPECT_EQ(module.LastSync(), TSync::Full);
}

// A cluster node that lags (or has just rejoined) is behind the index in the same history: the
// index is used as it stands and nothing of it is read anew from that node, which may lack what
// the index holds; a node of another history is read in full.
TEST_F(QuestionIndexTest, AServerBehindTheIndexInTheSameHistoryCostsNoFullSync)
{
    const auto restore = qScopeGuard([] {
        Sql("UPDATE e_bank_state s JOIN e_question_changes c ON c.Revision = (SELECT MAX(Revision) FROM e_question_changes) "
            "SET s.Revision = c.Revision, s.Token = c.Token WHERE s.Id = 1");
    });
    Add(1, "R/4/1/q1");
    Add(2, "R/4/1/q2");
    EXPECT_EQ(Exam(5), std::set<qint64>({1, 2}));
    Sql("CREATE OR REPLACE TABLE lagging_state AS SELECT Revision, Token FROM e_bank_state WHERE Id = 1");
    const auto dropLagging = qScopeGuard([] { Sql("DROP TABLE IF EXISTS lagging_state"); });
    Add(3, "R/4/1/q3");
    EXPECT_EQ(Exam(5), std::set<qint64>({1, 2, 3}));
    EXPECT_EQ(module.LastSync(), TSync::Changes);

    // The node that serves now has seen neither the question's insert nor its removal.
    Sql("DELETE FROM e_all_questions WHERE Id = 3");
    Sql("UPDATE e_bank_state s JOIN lagging_state l SET s.Revision = l.Revision, s.Token = l.Token WHERE s.Id = 1");
    EXPECT_EQ(Exam(5), std::set<qint64>({1, 2}));
    EXPECT_EQ(module.LastSync(), TSync::Behind);
    EXPECT_EQ(index.Count(), 3) << "nothing was read anew from the lagging node";

    // Back on a node in step: the removal comes as a change.
    Sql("UPDATE e_bank_state s JOIN e_question_changes c ON c.Revision = (SELECT MAX(Revision) FROM e_question_changes) "
        "SET s.Revision = c.Revision, s.Token = c.Token WHERE s.Id = 1");
    EXPECT_EQ(Exam(5), std::set<qint64>({1, 2}));
    EXPECT_EQ(module.LastSync(), TSync::Changes);
    EXPECT_EQ(index.Count(), 2);

    // A node behind in another history (its token of that revision is not ours).
    Sql("UPDATE e_bank_state s JOIN lagging_state l SET s.Revision = l.Revision, s.Token = UUID() WHERE s.Id = 1");
    EXPECT_EQ(Exam(5), std::set<qint64>({1, 2}));
    EXPECT_EQ(module.LastSync(), TSync::Full);
}

// TRUNCATE fires no trigger: the revision stays, the rows are gone.
TEST_F(QuestionIndexTest, ATableEmptiedWithoutTriggersIsNoticed)
{
    Add(1, "R/4/1/q1");
    Add(2, "R/4/1/q2");
    Add(3, "R/4/1/q3");
    EXPECT_EQ(Exam(5), std::set<qint64>({1, 2, 3}));
    Sql("TRUNCATE TABLE e_all_questions");
    EXPECT_TRUE(Exam(5).empty()) << "the highest id is the bank's no more";
    EXPECT_EQ(index.Count(), 0);
    Add(1, "R/4/1/again");
    EXPECT_EQ(Exam(5), std::set<qint64>({1}));
    EXPECT_EQ(index.Count(), 1);
}

// What the index reads of itself and cannot use, as a damaged file or a lost change leaves it:
// the part is read anew from the bank, never a failed or an empty draw, and every question the
// bank lacks goes in one step.
TEST_F(QuestionIndexTest, WhatTheIndexCannotUseOfItselfIsReadAnew)
{
    struct TCase
    {
        const char *name;
        QStringList damage; // statements on the index's own file
    };
    const QList<TCase> cases{
        {"a kept part that does not read", {"UPDATE drawn_parts SET Ids = X'0102030405'"}},
        {"a kept part emptied", {"UPDATE drawn_parts SET Ids = X''"}},
        {"a kept part of ids of nothing", {"UPDATE drawn_parts SET Ids = X'0100000000000080'"}},
        {"a candidate whose topic is empty", {"UPDATE candidates SET Path = 'R/4//q1', T2 = NULL WHERE Id = 1", "DELETE FROM drawn_parts"}},
        {"a question the bank lost, below its highest id",
         {"INSERT INTO candidates (Id, Format, Path, T2, T3) VALUES (2, '#', 'R/4/1/gone', 1, NULL)", "DELETE FROM drawn_parts"}},
    };
    int round = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        Sql("DELETE FROM e_all_questions");
        Add(1, "R/4/1/q1");
        Add(3, "R/4/1/q3");
        const QString file = folder.filePath(QStringLiteral("index-%1.sqlite").arg(++round));
        {
            TQuestionIndex first(file);
            module.UseIndex(&first);
            EXPECT_EQ(Exam(3), std::set<qint64>({1, 3}));
        }
        {
            const QString name = QStringLiteral("damage-%1").arg(round);
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            for (const QString &statement : c.damage)
                EXPECT_TRUE(QSqlQuery(db).exec(statement)) << statement.toStdString();
            db.close();
            db = {};
            QSqlDatabase::removeDatabase(name);
        }
        TQuestionIndex reopened(file); // as the next run of the client finds it
        module.UseIndex(&reopened);
        for (int exam = 0; exam < 3; ++exam)
            EXPECT_EQ(Exam(3), std::set<qint64>({1, 3})); // all there are: any wrong candidate is met
        EXPECT_EQ(reopened.Count(), 2);
    }
    module.UseIndex(&index);
}

TEST_F(QuestionIndexTest, ManyQuestionsTheBankLostGoAtTheFirstOneDrawn)
{
    Add(1, "R/4/1/q1");
    Add(2, "R/4/1/q2");
    Add(20000, "R/4/1/last");
    EXPECT_EQ(Exam(3).size(), 3u);
    // An index that holds thousands the bank does not, below its highest id (as a lost change
    // leaves it): a draw would otherwise meet them one by one, round after round.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "phantoms");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("WITH RECURSIVE n(i) AS (SELECT 101 UNION ALL SELECT i + 1 FROM n WHERE i < 10100) "
                           "INSERT INTO candidates (Id, Format, Path, T2, T3) SELECT i, '#', 'R/4/1/p' || i, 1, NULL FROM n");
        QSqlQuery(db).exec("DELETE FROM drawn_parts");
        db.close();
        db = {};
    }
    QSqlDatabase::removeDatabase("phantoms");
    TQuestionIndex reopened(path);
    module.UseIndex(&reopened);
    EXPECT_EQ(reopened.Count(), 0) << "not opened before its first draw";
    for (int exam = 0; exam < 3; ++exam)
        EXPECT_EQ(Exam(3), std::set<qint64>({1, 2, 20000}));
    EXPECT_EQ(reopened.Count(), 3) << "every lost question gone with the first";
    module.UseIndex(&index);
}

// A bank made before the change log keeps none: the draw asks the bank as before.
TEST_F(QuestionIndexTest, ABankWithoutTheLogIsDrawnFromAsBefore)
{
    Add(1, "R/4/1/q1");
    Add(2, "R/4/9/q2");
    Sql("RENAME TABLE e_bank_state TO e_bank_state_away");
    const auto back = qScopeGuard([] { Sql("RENAME TABLE e_bank_state_away TO e_bank_state"); });
    EXPECT_EQ(Exam(5), std::set<qint64>({1}));
    EXPECT_EQ(module.LastSync(), TSync::NoChangeLog);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(QuestionIndexTest, AnIndexThatCannotBeKeptLeavesTheDrawAsBefore)
{
    Add(1, "R/4/1/q1");
    TQuestionIndex nowhere("/dev/null/question-index.sqlite");
    module.UseIndex(&nowhere);
    EXPECT_EQ(Exam(5), std::set<qint64>({1}));
    EXPECT_EQ(module.LastSync(), TSync::CannotKeep);
}

// A full sync killed halfway: the index it was replacing stays whole and in use, and the next
// sync starts over.
TEST_F(QuestionIndexTest, ASyncKilledHalfwayIsNeverUsedHalf)
{
    Add(1, "R/4/1/q1");
    EXPECT_EQ(Exam(5), std::set<qint64>({1}));
    Sql("INSERT INTO e_all_questions (Id, Format, Path, Answer) SELECT seq + 100, '#', CONCAT('R/4/2/m', seq), 'B' FROM seq_1_to_20000");
    Sql("DELETE FROM e_question_changes WHERE Revision = (SELECT Revision FROM e_bank_state WHERE Id = 1)");
    const qint64 revision = index.Revision();

    const pid_t child = fork();
    if (child == 0) {
        TSqlConnection bank(TServerConfig::Load());
        bank.Open();
        TQuestionIndex copy(path);
        copy.Sync(bank, [](qint64 done, qint64) {
            if (done >= 8000)
                raise(SIGKILL);
        });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the sync was killed halfway";
    EXPECT_TRUE(QFile::exists(path + ".new")) << "a half-made file was left";

    {
        // The index in place is the one from before, whole.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "before");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("SELECT (SELECT Revision FROM meta), COUNT(*) FROM candidates") && query.next());
        EXPECT_EQ(query.value(0).toLongLong(), revision);
        EXPECT_EQ(query.value(1).toLongLong(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase("before");
    TSqlConnection bank(TServerConfig::Load());
    bank.Open();
    TQuestionIndex untouched(path);
    EXPECT_EQ(untouched.Sync(bank, {}), TSync::Full) << "the log was cut: a full sync, made whole this time";
    EXPECT_EQ(untouched.Count(), 20001);
    EXPECT_GT(untouched.Revision(), revision);
    EXPECT_FALSE(QFile::exists(path + ".new"));
}

} // namespace

// The index is never written through a link in its place: the link goes, an index is made where
// it was, and what it pointed at stays as it was (another file, or nothing at all).
TEST_F(QuestionIndexTest, AnIndexBehindALinkIsMadeAnewInItsPlace)
{
    Add(1, "R/4/1/q1");
    Add(3, "R/4/1/q3");
    const QString other = folder.filePath("the-learner's-other-file");
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an index");
    }
    for (const QString &target : {other, folder.filePath("missing")}) {
        SCOPED_TRACE(target.toStdString());
        const QString linked = folder.filePath("linked-index.sqlite");
        QFile::remove(linked);
        ASSERT_TRUE(QFile::link(target, linked));
        {
            TQuestionIndex index(linked);
            module.UseIndex(&index);
            EXPECT_EQ(Exam(3), std::set<qint64>({1, 3}));
            EXPECT_EQ(index.Count(), 2);
        }
        module.UseIndex(&index);
        EXPECT_FALSE(QFileInfo(linked).isSymLink());
        EXPECT_TRUE(QFileInfo(linked).isFile());
    }
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not an index");
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("missing")));
}

// A snapshot record no snapshot can have (a size of a terabyte) is no snapshot: a learner's first
// sync reads the index from the database, and allocates nothing for the record.
TEST_F(QuestionIndexTest, ASnapshotRecordBeyondEveryBoundIsPassedOver)
{
    Add(1, "R/4/1/q1");
    Add(3, "R/4/1/q3");
    const auto clean = qScopeGuard([] { Sql("DELETE FROM e_index_snapshots"); });
    Sql("DELETE FROM e_index_snapshots");
    Sql("INSERT INTO e_index_snapshots (Revision, Token, Name, Size, Inflated, Sha256)"
        " SELECT Revision, Token, 'index-huge.sqlite.z', 1000000000000, 1000000000000, REPEAT('0', 64) FROM e_bank_state WHERE Id = 1");
    TQuestionIndex fresh(folder.filePath("fresh-index.sqlite"));
    module.UseIndex(&fresh);
    EXPECT_EQ(Exam(3), std::set<qint64>({1, 3}));
    EXPECT_EQ(fresh.Count(), 2);
    module.UseIndex(&index);
}
