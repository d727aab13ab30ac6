#pragma once

#include "UnitConfig.h"

// Where the operator's tool finds the servers and its accounts: the file given with --config
// (else "tavelko-bank.conf" beside the program), then the environment, in the programs' own
// "NAME=value" form. The servers and TLS are read as the client reads them (TAVELKO_DB_HOST,
// ..., TAVELKO_FTP_TLS_CA); the accounts are the tool's own:
//   TAVELKO_OPERATOR_DB_USER, TAVELKO_OPERATOR_DB_PASSWORD,
//   TAVELKO_OPERATOR_FTP_USER, TAVELKO_OPERATOR_FTP_PASSWORD   questions, catalogue, complaints
//   TAVELKO_PUBLISH_DB_USER, TAVELKO_PUBLISH_DB_PASSWORD,
//   TAVELKO_PUBLISH_FTP_USER, TAVELKO_PUBLISH_FTP_PASSWORD     client updates
// The learners' account (TAVELKO_DB_USER, TAVELKO_FTP_USER) is refused for either job.
class TBankConfig
{
public:
    enum TJob { Operator, Publisher };

    static TBankConfig Load(const QString &configFile);

    // The server configuration with the job's accounts. Raises TTavelkoError when the job's
    // accounts are not configured or are the learners'.
    TServerConfig For(TJob job) const;

    // An error of a server, with the settings that name it and the job's account added, so that
    // the operator knows what to look at (the servers' own words name neither).
    QString Explain(const QString &failure, TJob job) const;

private:
    QString fFile;
    TServerConfig fServers;
    QHash<QString, QString> fValues;
};
