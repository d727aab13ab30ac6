// TLS to both servers, as configured: with the right CA every operation works over TLS; a wrong
// CA, a wrong host name and a server that speaks no TLS are refused with a message that names the
// server and the reason, and nothing goes in clear text instead.

#include "AdminAccount.h"
#include "LearnerOperations.h"
#include "RecordingRelay.h"
#include "SecondServers.h"
#include "ServerEnvironment.h"
#include "TavelkoError.h"
#include "UnitDataModule.h"
#include "UnitSqlConnection.h"
#include "UnitTavelkoCloud.h"
#include "UnitTranslate.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Both CAs come from the environment; an empty Ca() means the servers run without TLS, which SetUp
// refuses.
QString Ca() { return qEnvironmentVariable("TAVELKO_SERVERS_CA"); }
QString OtherCa() { return qEnvironmentVariable("TAVELKO_SERVERS_OTHER_CA"); }

QString Cipher(const TServerConfig &config)
{
    // This opens a bank connection with the given config and asks for the session's cipher; an
    // empty result means the session is in clear text.
    TSqlConnection connection(config);
    connection.Open();
    TSqlStatement query(connection, "SHOW SESSION STATUS LIKE 'Ssl_cipher'");
    query.Execute();
    return query.Next() ? query.Text(1) : QString();
}

void PutFile(const QString &root, const QByteArray &content)
{
    // This is the file every download in these tests asks for, under the tls folder of the given
    // FTP root.
    QDir().mkpath(root + "/tls");
    QFile file(root + "/tls/hello.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A refusal names the server and says why.
void ExpectRefusal(const QString &message, const QString &server, const char *why)
{
    // Each refusal is printed so its full wording appears in the test log.
    std::printf("refused: %s\n", qPrintable(message));
    EXPECT_TRUE(message.contains(server)) << qPrintable(message);
    EXPECT_TRUE(message.contains("TLS")) << qPrintable(message);
    // An empty reason word always matches, so the host-name case checks only the server name and
    // "TLS".
    EXPECT_TRUE(message.contains(QString::fromLatin1(why), Qt::CaseInsensitive)) << qPrintable(message) << " lacks " << why;
}

class TlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentLanguageIndex(langEnglish);
        ASSERT_FALSE(Ca().isEmpty()) << "the test servers run without TLS (scripts/servers start --tls)";
    }

    static TServerConfig Verified(const QString &ca)
    {
        TServerConfig config = TServerConfig::Load();
        // Both servers verify against the same CA.
        config.DbTls = config.FtpTls = TTlsMode::Verify;
        config.DbTlsCa = config.FtpTlsCa = ca;
        return config;
    }
};

} // namespace

TEST_F(TlsTest, WithTheRightCaEveryOperationWorksOverTls)
{
    const TServerConfig admin = AdminConfig();
    {
        TSqlConnection connection(admin);
        connection.Open();
        // The seed goes in with the admin account; deleting first keeps a leftover row from an
        // earlier run from clashing.
        TSqlStatement(connection, "DELETE FROM e_all_questions WHERE Id = 880001").Execute();
        TSqlStatement(connection, "INSERT INTO e_all_questions (Id, Format, Path, Answer) VALUES (880001, '#', 'TLS/1/1/q', 'D')").Execute();
    }
    const TServerConfig config = Verified(Ca());
    // This covers three modes: Verify and Required both give a cipher, while the default loaded
    // config stays in clear text.
    EXPECT_FALSE(Cipher(config).isEmpty());
    TServerConfig required = TServerConfig::Load();
    required.DbTls = TTlsMode::Required;
    EXPECT_FALSE(Cipher(required).isEmpty()) << "required: TLS, whatever certificate";
    EXPECT_TRUE(Cipher(TServerConfig::Load()).isEmpty()) << "off: clear text, as configured";

    ExpectEveryLearnerOperationWorks(config, "TLS/1/", 880001, "D");

    PutFile(FtpRoot(), "over TLS");
    EXPECT_EQ(TTavelkoCloud::DownLoadFile("tls", "hello.txt", {}, config), QByteArray("over TLS"));
    // After a successful download there is no failure text.
    EXPECT_TRUE(TTavelkoCloud::ConnectionFailure().isEmpty());
    // The same file is asked for twice in one batch, so the second entry shows the session still
    // works after a completed transfer.
    const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("tls", {"hello.txt", "hello.txt"}, {}, config);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].value_or(QByteArray()), QByteArray("over TLS"));
    TServerConfig ftpRequired = TServerConfig::Load();
    ftpRequired.FtpTls = TTlsMode::Required;
    EXPECT_EQ(TTavelkoCloud::DownLoadFile("tls", "hello.txt", {}, ftpRequired), QByteArray("over TLS"));

    // Cleanup deletes the rows with Id and QID 880001 from these two tables.
    TSqlConnection connection(admin);
    connection.Open();
    TSqlStatement(connection, "DELETE FROM e_all_questions WHERE Id = 880001").Execute();
    TSqlStatement(connection, "DELETE FROM e_messages WHERE QID = 880001").Execute();
}

TEST_F(TlsTest, AWrongCaOrHostNameIsRefusedAndNothingGoesInClearText)
{
    PutFile(FtpRoot(), "secret");
    struct Case
    {
        const char *name;
        QString ca;
        QString host; // the certificate is for 127.0.0.1 alone
        const char *why; // a word of the reason
    };
    // The first case has the right host and the wrong CA; the second has the right CA and a host
    // the certificate does not cover.
    const Case cases[] = {
        {"a CA that signed another certificate", OtherCa(), "127.0.0.1", "certificate"},
        {"a host name the certificate does not name", Ca(), "localhost", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TServerConfig config = Verified(c.ca);
        // Both servers get the same host, so each message must name it.
        config.DbHost = config.FtpHost = c.host;
        TDataModuleMain module(config);
        try {
            module.Connect();
            ADD_FAILURE() << "the question bank was reached";
        } catch (const TTavelkoError &error) {
            // The message opens with the text of Tr(7) and then names the server.
            EXPECT_TRUE(error.Message().startsWith(Tr(7)));
            ExpectRefusal(error.Message(), "question bank at " + c.host, c.why);
        }
        EXPECT_TRUE(TTavelkoCloud::DownLoadFile("tls", "hello.txt", {}, config).isEmpty());
        // After the refused single download, ConnectionFailure must name the file cloud and give
        // the same reason.
        ExpectRefusal(TTavelkoCloud::ConnectionFailure(), "file cloud at " + c.host, c.why);
        // The batch call fails too, and leaves failure text behind.
        EXPECT_TRUE(TTavelkoCloud::DownLoadFiles("tls", {"hello.txt"}, {}, config).empty());
        EXPECT_FALSE(TTavelkoCloud::ConnectionFailure().isEmpty());
    }
}

TEST_F(TlsTest, AServerThatSpeaksNoTlsIsRefused)
{
    QTemporaryDir dir;
    // The qScopeGuard below stops these servers even when an ASSERT ends the test early.
    const TSecondServers plain(dir.filePath("plain")); // started without --tls
    ASSERT_TRUE(plain.Start(true));
    const auto stop = qScopeGuard([&] { plain.Stop(); });
    PutFile(plain.FtpRoot(), "clear");
    // Required accepts any certificate but not the absence of TLS, so both modes must refuse.
    for (const TTlsMode mode : {TTlsMode::Required, TTlsMode::Verify}) {
        TServerConfig config = Verified(Ca());
        config.DbTls = config.FtpTls = mode;
        config.DbPort = quint16(plain.Value("TAVELKO_DB_PORT").toUInt());
        config.FtpPort = quint16(plain.Value("TAVELKO_FTP_PORT").toUInt());
        TSqlConnection connection(config);
        try {
            connection.Open();
            ADD_FAILURE() << "a connection in clear text";
        } catch (const TTavelkoError &error) {
            ExpectRefusal(error.Message(), "question bank at 127.0.0.1:" + plain.Value("TAVELKO_DB_PORT"), "SSL");
        }
        EXPECT_TRUE(TTavelkoCloud::DownLoadFile("tls", "hello.txt", {}, config).isEmpty());
        ExpectRefusal(TTavelkoCloud::ConnectionFailure(), "file cloud at 127.0.0.1:" + plain.Value("TAVELKO_FTP_PORT"), "SSL");
        // Nothing of the login on the wire: through a relay that records what the programs send,
        // the connection is refused before a user name or a password's scramble leaves.
        const TRecordingRelay bankWire(config.DbPort), cloudWire(config.FtpPort);
        // This is the same config with both ports pointed at the relays, so every byte the clients
        // send is recorded.
        TServerConfig relayed = config;
        relayed.DbPort = bankWire.Port();
        relayed.FtpPort = cloudWire.Port();
        EXPECT_THROW(TSqlConnection(relayed).Open(), TTavelkoError);
        EXPECT_TRUE(TTavelkoCloud::DownLoadFile("tls", "hello.txt", {}, relayed).isEmpty());
        // Neither wire may carry a user name or a USER or PASS command.
        for (const QByteArray &sent : {bankWire.FromClients(), cloudWire.FromClients()})
            EXPECT_FALSE(sent.contains(config.DbUser.toUtf8()) || sent.contains(config.FtpUser.toUtf8()) || sent.contains("USER")
                         || sent.contains("PASS"))
                << sent.toStdString();
        // The bank client must not send a single byte to a server that does not start TLS.
        EXPECT_TRUE(bankWire.FromClients().isEmpty()) << bankWire.FromClients().toHex().toStdString();
        // The same server, asked in clear text, answers: the refusal was the TLS, not the server.
        TServerConfig clear = config;
        // The same server answers in Off mode, so the refusals above came from the TLS setting
        // alone.
        clear.DbTls = clear.FtpTls = TTlsMode::Off;
        EXPECT_EQ(TTavelkoCloud::DownLoadFile("tls", "hello.txt", {}, clear), QByteArray("clear"));
    }
}
