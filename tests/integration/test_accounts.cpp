// The learner's account, whose password every client carries, may read and complain, and change
// nothing: asked to, the real server refuses it.

#include "AdminAccount.h"
#include "LearnerOperations.h"
#include "ServerEnvironment.h"
#include "TavelkoError.h"
#include "UnitSqlConnection.h"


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
    };
    for (const char *statement : refused)
        EXPECT_THROW(Execute(learner, statement), TTavelkoError) << statement;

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
