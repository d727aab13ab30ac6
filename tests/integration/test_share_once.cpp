// A finished exam the learner shares reaches the bank exactly once, wherever the client is killed
// on the way (for real: the program kills itself at the point), and the learner then goes on as a
// learner would: starts the client again, which offers the exam's copy or not, finishes it when it
// was not finished, and sends what waits.

#include "AdminAccount.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the probe; its exit status (-1: killed).
int RunProbe(const QString &folder, qint64 firstId, const QString &killPoint = QString())
{
    QProcess probe;
    QStringList arguments{folder, QString::number(firstId)};
    if (!killPoint.isEmpty())
        arguments.append(killPoint);
    probe.start(QStringLiteral(TAVELKO_SHARE_PROBE), arguments);
    if (!probe.waitForFinished(120000))
        return -2;
    return probe.exitStatus() == QProcess::CrashExit ? -1 : probe.exitCode();
}

} // namespace

TEST(ShareOnce, EveryKillPointGivesOneRowSetInTheBank)
{
    const char *const points[] = {"before-queue", "after-queue", "inside-send", "bank-stored", "before-sent"};
    qint64 firstId = 880000000;
    for (const char *point : points) {
        SCOPED_TRACE(point);
        firstId += 1000;
        QTemporaryDir folder;
        EXPECT_EQ(RunProbe(folder.path(), firstId, point), -1) << "the run was not killed there";
        EXPECT_EQ(RunProbe(folder.path(), firstId), 0) << "the next run left exams unsent";
        const QStringList sets = AdminRows(QStringLiteral("SELECT AttemptKey, COUNT(*) FROM e_answers WHERE QID BETWEEN %1 AND %2"
                                                          " GROUP BY AttemptKey")
                                               .arg(firstId)
                                               .arg(firstId + 999));
        ASSERT_EQ(sets.size(), 1) << sets.join(u' ').toStdString();
        EXPECT_TRUE(sets.first().endsWith("|8")) << sets.first().toStdString(); // every question of the exam, once
        // The learner's history holds the exam once too, and nothing waits to be sent.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "share-once");
            db.setDatabaseName(QDir(folder.path()).filePath("learner.sqlite"));
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec("SELECT (SELECT COUNT(*) FROM attempts), (SELECT COUNT(*) FROM answer_outbox)") && query.next());
            EXPECT_EQ(query.value(0).toInt(), 1);
            EXPECT_EQ(query.value(1).toInt(), 0);
        }
        QSqlDatabase::removeDatabase("share-once");
    }
}
