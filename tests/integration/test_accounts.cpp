// The learner's account, whose password every client carries, may read and complain, and change
// nothing: asked to, the real server refuses it.

#include "AdminAccount.h"
#include "LearnerOperations.h"
#include "ServerEnvironment.h"
#include "TavelkoError.h"
#include "UnitSqlConnection.h"

#include <QFileInfo>


namespace {

void Execute(const TServerConfig &config, const QString &statement)
{
    TSqlConnection connection(config);
    connection.Open();
    TSqlStatement(connection, statement).Execute();
}

TServerConfig Account(const char *user, const char *password)
{
    TServerConfig config = TServerConfig::Load();
    config.DbUser = qEnvironmentVariable(user);
    config.DbPassword = qEnvironmentVariable(password);
    return config;
}

} // namespace

TEST(Accounts, TheLearnerMayChangeNothingButAddComplaints)
{
    const TServerConfig admin = AdminConfig();
    Execute(admin, "DELETE FROM e_all_questions WHERE Id = 770001");
    Execute(admin, "INSERT INTO e_all_questions (Id, Format, Path, Answer) VALUES (770001, '#', 'ACC/1/1/q', 'A')");
    Execute(admin, "DELETE FROM e_versions");
    Execute(admin, "INSERT INTO e_versions (version) VALUES (65536)");

    const TServerConfig learner = TServerConfig::Load();
    const char *refused[] = {
        "UPDATE e_all_questions SET Answer = 'B' WHERE Id = 770001",
        "DELETE FROM e_all_questions",
        "INSERT INTO e_all_questions (Id, Format, Path, Answer) VALUES (770002, '#', 'ACC/1/1/r', 'A')",
        "DROP TABLE e_all_questions",
        "UPDATE e_versions SET version = 999999",
        "DELETE FROM e_versions",
        "INSERT INTO e_versions (version) VALUES (999999)",
        "DROP TABLE e_versions",
        "INSERT INTO e_prelvinrs (GUID) VALUES ('ACCOUNTS')",
        "SELECT MESSAGE FROM e_messages",
        "DELETE FROM e_messages",
        "UPDATE e_messages SET MESSAGE = 'x'",
        "CREATE TABLE learner_table (x INT)",
        "GRANT SELECT ON e_messages TO CURRENT_USER",
        "SELECT PixelHash FROM e_question_pictures",
        "UPDATE e_question_pictures SET Size = 1",
        "UPDATE e_question_texts SET Words = 'x'",
        "INSERT INTO e_index_snapshots (Revision, Token, Name, Size, Inflated, Sha256) VALUES (1, 't', 'n', 1, 1, 'x')",
        "DELETE FROM e_index_snapshots",
    };
    for (const char *statement : refused)
        EXPECT_THROW(Execute(learner, statement), TTavelkoError) << statement;

    // The records a learner checks a snapshot and a kept picture against.
    Execute(learner, "SELECT QID, Sha256, Size FROM e_question_pictures LIMIT 1");
    Execute(learner, "SELECT QID, Words, MachineMade FROM e_question_texts LIMIT 1");
    Execute(learner, "SELECT Revision, Token, Name, Size, Inflated, Sha256 FROM e_index_snapshots LIMIT 1");

    // What the client and the updater do, all with the learner's account.
    ExpectEveryLearnerOperationWorks(learner, "ACC/1/", 770001, "A");

    // The others' accounts keep to their jobs too.
    const TServerConfig publisher = Account("TAVELKO_PUBLISH_DB_USER", "TAVELKO_PUBLISH_DB_PASSWORD");
    Execute(publisher, "INSERT INTO e_versions (version) VALUES (65537)");
    Execute(publisher, "DELETE FROM e_versions WHERE version = 65537");
    EXPECT_THROW(Execute(publisher, "DELETE FROM e_all_questions"), TTavelkoError);
    const TServerConfig operatorAccount = Account("TAVELKO_OPERATOR_DB_USER", "TAVELKO_OPERATOR_DB_PASSWORD");
    Execute(operatorAccount, "UPDATE e_all_questions SET Answer = 'C' WHERE Id = 770001");
    Execute(operatorAccount, "SELECT MESSAGE FROM e_messages");
    EXPECT_THROW(Execute(operatorAccount, "INSERT INTO e_versions (version) VALUES (999999)"), TTavelkoError);
    EXPECT_THROW(Execute(operatorAccount, "DROP TABLE e_all_questions"), TTavelkoError);

    Execute(admin, "DELETE FROM e_all_questions WHERE Id = 770001");
    Execute(admin, "DELETE FROM e_messages WHERE QID = 770001");
    Execute(admin, "DELETE FROM e_versions");
}

// No account beyond the programs' own over TCP: the server's root (with any password, or none)
// and anonymous logins are refused; root's password and the socket are for the script's user alone.
TEST(Accounts, RootAndAnonymousLoginsAreRefused)
{
    for (const char *user : {"root", "", "nobody"})
        for (const char *password : {"", "tavelko-local"}) {
            TServerConfig config = TServerConfig::Load();
            config.DbUser = QString::fromLatin1(user);
            config.DbPassword = QString::fromLatin1(password);
            EXPECT_THROW(Execute(config, "SELECT 1"), TTavelkoError) << "user '" << user << "', password '" << password << "'";
        }
#ifndef Q_OS_WIN // the servers' folder is a Linux one, seen through Wine without its modes
    const QString state = qEnvironmentVariable("TAVELKO_TEST_STATE");
    const auto othersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const char *kept : {"root.cnf", "run"}) {
        const QFileInfo file(state + u'/' + QLatin1String(kept));
        ASSERT_TRUE(file.exists()) << kept;
        EXPECT_FALSE(file.permissions() & othersMay) << kept;
    }
#endif
}
