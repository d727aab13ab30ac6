#pragma once

#include "UnitConfig.h"
#include "UnitSqlConnection.h"

#include <QStringList>

// The tests' own account on the test question bank (all rights on its database), for seeding and
// clearing the tables; the programs under test keep the learner's account of servers.env.
inline TServerConfig AdminConfig()
{
    TServerConfig config = TServerConfig::Load();
    config.DbUser = qEnvironmentVariable("TAVELKO_ADMIN_DB_USER");
    config.DbPassword = qEnvironmentVariable("TAVELKO_ADMIN_DB_PASSWORD");
    return config;
}

// The operator's accounts of servers.env (tavelko-bank's), on the bank and the file cloud.
inline TServerConfig OperatorConfig()
{
    TServerConfig config = TServerConfig::Load();
    config.DbUser = qEnvironmentVariable("TAVELKO_OPERATOR_DB_USER");
    config.DbPassword = qEnvironmentVariable("TAVELKO_OPERATOR_DB_PASSWORD");
    config.FtpUser = qEnvironmentVariable("TAVELKO_OPERATOR_FTP_USER");
    config.FtpPassword = qEnvironmentVariable("TAVELKO_OPERATOR_FTP_PASSWORD");
    return config;
}

// Runs one statement with the tests' own account, its "?" markers bound to the values in order.
inline void AdminSql(const QString &statement, const QList<QVariant> &values = {})
{
    TSqlConnection connection(AdminConfig());
    connection.Open();
    TSqlStatement query(connection, statement);
    query.Bind(values);
    query.Execute();
}

// The rows of a query with the tests' own account, each its columns joined by "|" (as many as
// the SELECT names).
inline QStringList AdminRows(const QString &select)
{
    const int columns = int(select.section(QStringLiteral(" FROM "), 0, 0).count(u',')) + 1;
    TSqlConnection connection(AdminConfig());
    connection.Open();
    TSqlStatement query(connection, select);
    query.Execute();
    QStringList rows;
    while (query.Next()) {
        QStringList fields;
        for (int i = 0; i < columns; ++i)
            fields.append(query.Text(i));
        rows.append(fields.join(u'|'));
    }
    return rows;
}
