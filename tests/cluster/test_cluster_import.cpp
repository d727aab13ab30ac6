// The operator's import on the cluster, with the node it writes through killed in the middle of
// writing the bank: learners on the other nodes see the import whole or not at all, and the next
// run leaves every node with each question once.

#include "AdminAccount.h"
#include "BankFixtures.h"
#include "ServerEnv.h"
#include "UnitCatalogueSource.h"
#include "UnitManifest.h"
#include "UnitSqlConnection.h"
#include "UnitTerminalProgress.h"
#include "UnitWriterLock.h"
#include "TavelkoError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray Catalogue = R"json({
  "subjects": [ { "name": "Algebra", "topics": ["Sets", "Powers"] } ],
  "models": [ { "index": 1, "guid": "{G-CLUSTER}", "name": "Cluster", "seconds": 600, "warning": 60,
                "subjects": [ { "subject": 1, "parts": [ { "format": "#", "count": 3, "quotient": 1, "denominator": 1,
                                                           "wrongRightLead": false, "wrongRightLeadCoef": 1 } ] } ] } ] })json";

constexpr int Questions = 120;

bool Node(int node, const char *what)
{
    return QProcess::execute(QStringLiteral(TAVELKO_SOURCE_DIR "/scripts/servers"),
                             {"node", qEnvironmentVariable("TAVELKO_TEST_STATE"), QString::number(node + 1), what})
           == 0;
}

qint64 Count(int node, const QString &sql)
{
    TServerConfig config = AdminConfig();
    const TEndpoint endpoint = config.DbEndpoints().at(node);
    config.DbHost = endpoint.host;
    config.DbPort = endpoint.port;
    TSqlConnection connection(config);
    connection.Open();
    // A causal read: the node first applies everything the cluster committed before it.
    TSqlStatement(connection, "SET SESSION wsrep_sync_wait = 1").Execute();
    TSqlStatement query(connection, sql);
    query.Execute();
    return query.Next() ? query.Integer(0) : -1;
}

} // namespace

TEST(ClusterImport, ANodeKilledUnderAnImportLeavesItWholeOrAbsentAndTheNextRunFinishesIt)
{
    for (const char *table : {"e_all_questions", "e_question_pictures", "e_bank_journal"})
        AdminSql(QStringLiteral("DELETE FROM %1").arg(table));
    QDir(FtpRoot() + "/web/DataBase").removeRecursively();
    TProgress progress;
    PublishCatalogue(OperatorConfig(), BuildCatalogue(Catalogue), progress);

    QTemporaryDir folder;
    QString manifest = ManifestHeader() + "\r\n";
    for (int i = 0; i < Questions; ++i) {
        const QString picture = QStringLiteral("p/c%1.png").arg(i);
        QDir().mkpath(folder.filePath("p"));
        QFile file(folder.filePath(picture));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DistinctPng(7000 + quint32(i)));
        manifest += QStringLiteral("1,,%1,c%2,#,A,%3,\r\n").arg(1 + i % 2).arg(i).arg(picture);
    }
    QFile manifestFile(folder.filePath("manifest.csv"));
    ASSERT_TRUE(manifestFile.open(QIODevice::WriteOnly));
    manifestFile.write(manifest.toUtf8());
    manifestFile.close();

    // The tool writes through node 1, the first of its list; it is killed as the writing begins.
    const auto restart = qScopeGuard([] { Node(0, "start"); });
    QProcess tool;
    tool.setReadChannel(QProcess::StandardError);
    tool.start(QStringLiteral(TAVELKO_BANK), {"import", folder.path()});
    ASSERT_TRUE(tool.waitForStarted());
    QByteArray said;
    while (tool.state() == QProcess::Running && !said.contains("Writing the question bank")) {
        tool.waitForReadyRead(100);
        said += tool.readAllStandardError();
    }
    ASSERT_TRUE(Node(0, "kill"));
    ASSERT_TRUE(tool.waitForFinished(180000));
    said += tool.readAllStandardError();

    // What learners may draw on the nodes that stayed: all of the import or none of it.
    for (int node : {1, 2}) {
        const qint64 visible = Count(node, "SELECT COUNT(*) FROM e_all_questions WHERE Path NOT LIKE '~%'");
        EXPECT_TRUE(visible == 0 || visible == Questions) << "node " << node + 1 << " shows " << visible << "\n" << said.toStdString();
    }

    ASSERT_TRUE(Node(0, "start"));
    QProcess again;
    again.start(QStringLiteral(TAVELKO_BANK), {"import", folder.path()});
    ASSERT_TRUE(again.waitForFinished(180000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString() << again.readAllStandardOutput().toStdString();
    for (int node = 0; node < 3; ++node) {
        EXPECT_EQ(Count(node, "SELECT COUNT(*) FROM e_all_questions WHERE Path NOT LIKE '~%'"), Questions) << "node " << node + 1;
        EXPECT_EQ(Count(node, "SELECT COUNT(DISTINCT Path) FROM e_all_questions"), Questions) << "node " << node + 1;
        EXPECT_EQ(Count(node, "SELECT COUNT(*) FROM e_bank_journal"), 0) << "node " << node + 1;
    }
    for (int i = 0; i < Questions; ++i)
        EXPECT_TRUE(QFile::exists(FtpRoot() + QStringLiteral("/web/DataBase/1/%1/c%2.png").arg(1 + i % 2).arg(i))) << i;
}

// Two operators' runs through two nodes: the second is refused while the first writes, whichever
// node each uses, and takes the bank once the first has ended.
TEST(ClusterImport, OneWriterAcrossTheNodes)
{
    auto throughNode = [](int node) {
        TServerConfig config = OperatorConfig();
        const TEndpoint endpoint = config.DbEndpoints().at(node);
        config.DbHost = endpoint.host;
        config.DbPort = endpoint.port;
        return config;
    };
    auto tryLock = [&](int node) {
        TSqlConnection connection(throughNode(node));
        connection.Open();
        try {
            const TWriterLock lock(throughNode(node), connection);
            return true;
        } catch (const TTavelkoError &) {
            return false;
        }
    };
    ASSERT_TRUE(tryLock(1));
    {
        TSqlConnection first(throughNode(0));
        first.Open();
        const TWriterLock lock(throughNode(0), first);
        EXPECT_FALSE(tryLock(1)) << "another node's run";
        EXPECT_FALSE(tryLock(2)) << "another node's run";
    }
    EXPECT_TRUE(tryLock(2)) << "free again once the first ended";
}
