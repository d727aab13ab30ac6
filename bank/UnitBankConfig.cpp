/*
 * Builds the operator tool's settings: server settings from a configuration file, plus the tool's
 * own accounts, read by the names listed below. For gives a server configuration carrying one
 * job's accounts and refuses the learners' account. Explain appends to server error messages the
 * settings that govern them.
 */
#include "UnitBankConfig.h"

#include "TavelkoError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The names whose values ReadConfigValues collects from the file and the environment; the last two
// are read only to compare against the learners' account.
const QStringList AccountNames{
    "TAVELKO_OPERATOR_DB_USER", "TAVELKO_OPERATOR_DB_PASSWORD", "TAVELKO_OPERATOR_FTP_USER", "TAVELKO_OPERATOR_FTP_PASSWORD",
    "TAVELKO_PUBLISH_DB_USER",  "TAVELKO_PUBLISH_DB_PASSWORD",  "TAVELKO_PUBLISH_FTP_USER",  "TAVELKO_PUBLISH_FTP_PASSWORD",
    "TAVELKO_DB_USER",          "TAVELKO_FTP_USER"};

} // namespace

TBankConfig TBankConfig::Load(const QString &configFile)
{
    // Without --config, the file beside the executable is used. That default is not required to
    // exist here, while an explicitly named file is checked just below.
    const QString file = !configFile.isEmpty()
                             ? configFile
                             : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tavelko-bank.conf"));
    // A file named on the command line must be there: a typo would otherwise run with the defaults.
    if (!configFile.isEmpty() && !QFileInfo(configFile).isFile())
        throw TTavelkoError(QStringLiteral("The configuration file %1 does not exist").arg(configFile));
    TBankConfig config;
    config.fFile = file;
    config.fServers = TServerConfig::LoadFile(file);
    config.fValues = ReadConfigValues(file, AccountNames);
    return config;
}

TServerConfig TBankConfig::For(TJob job) const
{
    // The prefix selects which of the two account sets in AccountNames is used.
    const QString prefix = job == Operator ? QStringLiteral("TAVELKO_OPERATOR_") : QStringLiteral("TAVELKO_PUBLISH_");
    TServerConfig config = fServers;
    config.DbUser = fValues.value(prefix + QStringLiteral("DB_USER"));
    config.DbPassword = fValues.value(prefix + QStringLiteral("DB_PASSWORD"));
    config.FtpUser = fValues.value(prefix + QStringLiteral("FTP_USER"));
    config.FtpPassword = fValues.value(prefix + QStringLiteral("FTP_PASSWORD"));
    // Both user names must be set; empty passwords are not refused here.
    for (const QString &what : {QStringLiteral("DB_USER"), QStringLiteral("FTP_USER")}) {
        if (fValues.value(prefix + what).isEmpty())
            throw TTavelkoError(QStringLiteral("%1%2 is not set: the %3's account is needed for this")
                                    .arg(prefix, what, job == Operator ? "operator" : "publisher"));
    }
    // The learners' account reads; it must never be the one that writes.
    const QString learnerDb = fValues.value(QStringLiteral("TAVELKO_DB_USER"), TServerConfig().DbUser);
    const QString learnerFtp = fValues.value(QStringLiteral("TAVELKO_FTP_USER"), TServerConfig().FtpUser);
    if (config.DbUser == learnerDb || config.FtpUser == learnerFtp)
        throw TTavelkoError(QStringLiteral("%1DB_USER / %1FTP_USER name the learners' account; "
                                           "tavelko-bank runs only with an account of its own")
                                .arg(prefix));
    return config;
}

QString TBankConfig::Explain(const QString &failure, TJob job) const
{
    const QString prefix = job == Operator ? QStringLiteral("TAVELKO_OPERATOR_") : QStringLiteral("TAVELKO_PUBLISH_");
    // fFile is named only if it exists; otherwise the values must have come from the environment.
    const QString where = QFileInfo::exists(fFile) ? fFile : QStringLiteral("the environment");
    // The server is recognised by fixed phrases in the failure text; any other failure is returned
    // unchanged.
    if (failure.contains(QStringLiteral("The question bank at ")))
        return QStringLiteral("%1\n  (settings: TAVELKO_DB_HOST, TAVELKO_DB_PORT, TAVELKO_DB_NAME, TAVELKO_DB_TLS, TAVELKO_DB_TLS_CA and the account "
                              "%2DB_USER / %2DB_PASSWORD, from %3)").arg(failure, prefix, where);
    if (failure.contains(QStringLiteral("The file cloud at ")) || failure.contains(QStringLiteral("from the file cloud")))
        return QStringLiteral("%1\n  (settings: TAVELKO_FTP_HOST, TAVELKO_FTP_PORT, TAVELKO_FTP_TLS, TAVELKO_FTP_TLS_CA and the account "
                              "%2FTP_USER / %2FTP_PASSWORD, from %3)").arg(failure, prefix, where);
    return failure;
}
