// The question bank on three Galera nodes: every node serves the learner, and a learner whose node
// dies in the middle of a draw or a complaint goes on with the next, losing and doubling nothing.

#include "AdminAccount.h"
#include "ServerEnv.h"
#include "UnitDataModule.h"
#include "UnitExamModel.h"
#include "UnitSqlConnection.h"

#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// The nodes as servers.env lists them.
QList<TEndpoint> Nodes()
{
    return TServerConfig::Load().DbEndpoints();
}

// A configuration that names one node alone.
TServerConfig OnNode(TServerConfig config, int node)
{
    const TEndpoint endpoint = Nodes().at(node);
    config.DbHost = endpoint.host;
    config.DbPort = endpoint.port;
    return config;
}

// scripts/servers node STATE K what.
bool Node(int node, const char *what)
{
    return QProcess::execute(QStringLiteral(TAVELKO_SOURCE_DIR "/scripts/servers"),
                             {"node", qEnvironmentVariable("TAVELKO_TEST_STATE"), QString::number(node + 1), what})
           == 0;
}

qint64 Count(const TServerConfig &config, const QString &sql, const QList<QVariant> &values = {})
{
    TSqlConnection connection(config);
    connection.Open();
    // A causal read: the node first applies everything the cluster committed before it.
    TSqlStatement(connection, "SET SESSION wsrep_sync_wait = 1").Execute();
    TSqlStatement query(connection, sql);
    query.Bind(values);
    query.Execute();
    return query.Next() ? query.Integer(0) : -1;
}

class Cluster : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Questions of one topic, written through the first node.
        TSqlConnection connection(AdminConfig());
        connection.Open();
        TSqlStatement(connection, "DELETE FROM e_all_questions").Execute();
        TSqlStatement(connection, "DELETE FROM e_messages").Execute();
        for (int i = 0; i < Questions; ++i) {
            TSqlStatement insert(connection, "INSERT INTO e_all_questions (Format, Path, Answer) VALUES ('#', ?, 'A')");
            insert.Bind({QStringLiteral("DataBase/1/1/c%1").arg(i)});
            insert.Execute();
        }
    }

    static constexpr int Questions = 60;
};

} // namespace

TEST_F(Cluster, EveryNodeHoldsTheBankAndServesTheLearner)
{
    ASSERT_EQ(Nodes().size(), 3);
    const qint64 revision = Count(AdminConfig(), "SELECT Revision FROM e_bank_state WHERE Id = 1");
    for (int node = 0; node < 3; ++node) {
        const TServerConfig learner = OnNode(TServerConfig::Load(), node);
        EXPECT_EQ(Count(learner, "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'WSREP_CLUSTER_SIZE'"), 3);
        // Galera applies a commit on the other nodes right after it: a moment may pass.
        for (int i = 0; i < 100 && Count(learner, "SELECT Revision FROM e_bank_state WHERE Id = 1") < revision; ++i)
            QThread::msleep(20);
        EXPECT_EQ(Count(learner, "SELECT Revision FROM e_bank_state WHERE Id = 1"), revision) << "node " << node;
        EXPECT_EQ(Count(learner, "SELECT COUNT(*) FROM e_all_questions"), Questions) << "node " << node;
        TDataModuleMain bank(learner);
        TExamModel exam(QString(), 0, 0);
        EXPECT_EQ(bank.GetBaseQuestions(exam, 10, 5, false, "DataBase/1/%", "#").size(), 10u) << "node " << node;
    }
}

// The learner's own node (the first of the list) is killed while draws and complaints go on; it
// comes back and takes what it missed.
TEST_F(Cluster, ALearnerWhoseNodeDiesGoesOnAndLosesOrDoublesNothing)
{
    const auto restart = qScopeGuard([] { Node(0, "start"); }); // back in the cluster whatever fails (none when it runs)
    std::atomic<bool> stop = false;
    std::atomic<int> draws = 0, failedDraws = 0, complaints = 0, failedComplaints = 0;
    // One step of the learner: counted done when it says so, failed when it says not or throws.
    auto step = [](const char *what, std::atomic<int> &done, std::atomic<int> &failed, const std::function<bool()> &action) {
        try {
            ++(action() ? done : failed);
        } catch (const std::exception &error) {
            ++failed;
            const auto *sql = dynamic_cast<const TSqlError *>(&error);
            ADD_FAILURE() << what << " failed: " << error.what() << " (" << (sql ? int(sql->Code()) : 0) << ")";
        }
    };
    std::thread learner([&] {
        TDataModuleMain bank; // every node, in the order servers.env lists them
        while (!stop) {
            step("a draw", draws, failedDraws, [&] {
                TExamModel exam(QString(), 0, 0);
                return bank.GetBaseQuestions(exam, 20, 5, false, "DataBase/1/%", "#").size() == 20;
            });
            step("a complaint", complaints, failedComplaints, [&] {
                return bank.InsertComplaint(1, -1, QStringLiteral("cluster %1").arg(complaints + failedComplaints));
            });
        }
    });
    auto finish = [&] {
        stop = true;
        if (learner.joinable())
            learner.join();
    };
    const auto joined = qScopeGuard(finish); // whatever fails on the way
    QThread::msleep(1000);
    const int before = draws;
    EXPECT_TRUE(Node(0, "kill"));
    QThread::msleep(3000);
    EXPECT_TRUE(Node(0, "start")); // it rejoins, taking the changes it missed
    QThread::msleep(1000);
    finish();

    EXPECT_GT(before, 0);
    EXPECT_GT(draws, before) << "the learner went on after the kill";
    EXPECT_EQ(failedDraws, 0);
    EXPECT_EQ(failedComplaints, 0);
    // Each complaint sent is stored once, on every node.
    for (int node = 0; node < 3; ++node) {
        const TServerConfig admin = OnNode(AdminConfig(), node);
        EXPECT_EQ(Count(admin, "SELECT COUNT(*) FROM e_messages WHERE MESSAGE LIKE 'cluster %'"), complaints) << "node " << node;
        EXPECT_EQ(Count(admin, "SELECT COUNT(DISTINCT MESSAGE) FROM e_messages WHERE MESSAGE LIKE 'cluster %'"), complaints)
            << "node " << node;
    }
}
