// Many learners, more than one server: a list of question banks and of file clouds, the first of
// each stopped and started again. Each operation is served by the first that answers.

#include "AdminAccount.h"
#include "SecondServers.h"
#include "ServerEnvironment.h"
#include "UnitDataModule.h"
#include "UnitSqlConnection.h"
#include "UnitTavelkoCloud.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

namespace {

void Put(const QString &root, const QByteArray &content)
{
    QDir().mkpath(root + "/failover");
    QFile file(root + "/failover/which.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void Account(const TServerConfig &config, qint64 id)
{
    TSqlConnection connection(config);
    connection.Open();
    TSqlStatement(connection, "DELETE FROM e_prelvinrs WHERE GUID = 'FAILOVER'").Execute();
    TSqlStatement insert(connection, "INSERT INTO e_prelvinrs (GUID, Prelvinr_id) VALUES ('FAILOVER', ?)");
    insert.Bind({id});
    insert.Execute();
}

} // namespace

TEST(Failover, EachOperationTakesTheFirstServerThatAnswers)
{
    QTemporaryDir dir;
    const TSecondServers first(dir.filePath("first"));
    ASSERT_TRUE(first.Start(true));
    const auto stop = qScopeGuard([&] { first.Stop(); });

    TServerConfig second = TServerConfig::Load();
    TServerConfig firstOnly = second;
    firstOnly.DbHost = "127.0.0.1";
    firstOnly.DbPort = quint16(first.Value("TAVELKO_DB_PORT").toUInt());
    TServerConfig firstAdmin = AdminConfig(), secondAdmin = AdminConfig();
    firstAdmin.DbHost = firstOnly.DbHost;
    firstAdmin.DbPort = firstOnly.DbPort;
    Account(firstAdmin, 1);
    Account(secondAdmin, 2);
    Put(first.FtpRoot(), "first");
    Put(FtpRoot(), "second");

    TServerConfig both = second;
    both.DbHost = QStringLiteral("127.0.0.1:%1, 127.0.0.1:%2").arg(first.Value("TAVELKO_DB_PORT")).arg(second.DbPort);
    both.FtpHost = QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(first.Value("TAVELKO_FTP_PORT")).arg(second.FtpPort);
    auto served = [&](qint64 account, const QByteArray &file) {
        QElapsedTimer clock;
        clock.start();
        TDataModuleMain module(both);
        EXPECT_EQ(module.GetE_PrelvinrIdByUserGUID("FAILOVER"), account);
        EXPECT_EQ(TTavelkoCloud::DownLoadFile("failover", "which.txt", {}, both), file);
        EXPECT_LT(clock.elapsed(), 8000);
    };

    served(1, "first");
    ASSERT_TRUE(first.Stop());
    served(2, "second"); // the first is gone: the next in the list serves
    ASSERT_TRUE(first.Start(false));
    served(1, "first"); // a later operation tries the first again
}

TEST(Failover, HostListsAreRead)
{
    struct TCase
    {
        QString hosts;
        QList<TEndpoint> endpoints;
    };
    const TCase cases[] = {
        {"db.example", {{"db.example", 3306}}},
        {"db1:3307, db2 ,db3:1", {{"db1", 3307}, {"db2", 3306}, {"db3", 1}}},
        {"[::1]:3310,[fe80::1]", {{"::1", 3310}, {"fe80::1", 3306}}},
        {"::1", {{"::1", 3306}}},           // a bare IPv6 address keeps the default port
        {"db:notaport", {{"db:notaport", 3306}}},
        {",,", {}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ParseEndpoints(c.hosts, 3306), c.endpoints) << c.hosts.toStdString();
}

#ifdef Q_OS_WIN
// What an organisation's Windows Installer package set for every user (HKLM) fills what the
// program's own tavelko.conf and the environment leave unset, and never overrides them.
TEST(Failover, MachineWideSettingsFillWhatTheUserLeaves)
{
    QSettings machine(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvadi\\Tavelko\\Servers"), QSettings::NativeFormat);
    const auto clear = qScopeGuard([&] {
        machine.remove(QStringLiteral("TAVELKO_DB_TLS_CA"));
        machine.remove(QStringLiteral("TAVELKO_FTP_TLS_CA"));
    });
    machine.setValue(QStringLiteral("TAVELKO_DB_TLS_CA"), QStringLiteral("C:\\school\\bank-ca.pem"));
    machine.setValue(QStringLiteral("TAVELKO_FTP_TLS_CA"), QStringLiteral("C:\\school\\cloud-ca.pem"));
    machine.sync();
    QTemporaryDir dir;
    QFile conf(dir.filePath("tavelko.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("TAVELKO_FTP_TLS_CA=D:\\own-ca.pem\n");
    conf.close();
    const TServerConfig config = TServerConfig::LoadFile(conf.fileName());
    EXPECT_EQ(config.DbTlsCa.toStdString(), "C:\\school\\bank-ca.pem");
    EXPECT_EQ(config.FtpTlsCa.toStdString(), "D:\\own-ca.pem");
}
#endif
