#pragma once

#include "TavelkoError.h"
#include "UnitConfig.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <deque>
#include <memory>
#include <vector>

struct st_mysql;
struct st_mysql_stmt;
struct st_mysql_bind;

// A statement the server refused or could not finish, with the server's or the connector's code.
class TSqlError : public TTavelkoError
{
public:
    TSqlError(const QString &message, unsigned int code) : TTavelkoError(message), fCode(code) {}
    unsigned int Code() const { return fCode; }
    // The server went away (or is a cluster node that is not part of the cluster now): the
    // statement may have taken effect or not; another server may take it.
    bool ServerLost() const;
    // A transaction that lost to another (a deadlock, or a cluster's certification conflict):
    // nothing of it took effect, and it may be run again.
    bool Conflict() const;
    bool Duplicate() const;
    // A column the table does not have, or that the account may not use: a bank of an older schema.
    bool UnknownColumn() const;
    // A table the bank does not have, or that the account may not read: likewise.
    bool UnknownTable() const;

private:
    unsigned int fCode;
};

// One connection to the question bank through MariaDB Connector/C. Texts travel as utf8mb4.
class TSqlConnection
{
public:
    explicit TSqlConnection(TServerConfig config);
    ~TSqlConnection();
    TSqlConnection(const TSqlConnection &) = delete;
    TSqlConnection &operator=(const TSqlConnection &) = delete;

    // Raises TTavelkoError with the connector's message when the server cannot be reached or
    // refuses the login; with TLS configured, naming the server that refused it.
    void Open();
    void Close();
    // The server of this connection is gone: closes it, and the next Open tries the servers
    // after it first (the one lost last).
    void PassOver();
    bool IsOpen() const { return fHandle != nullptr; }
    st_mysql *Handle() const { return fHandle; }
    const TServerConfig &Config() const { return fConfig; }

private:
    QString Unreached(const TEndpoint &endpoint, const QString &why) const;

    TServerConfig fConfig;
    st_mysql *fHandle = nullptr;
    qsizetype fFirst = 0;   // the server Open tries first
    qsizetype fCurrent = 0; // the server of the open connection
};

// A prepared statement: every value reaches the server as a bound parameter, never as SQL text.
// Result columns are read as text (numbers in decimal) by position or name. Failures raise
// TTavelkoError with the server's message.
class TSqlStatement
{
public:
    TSqlStatement(TSqlConnection &connection, const QString &sql);
    ~TSqlStatement();
    TSqlStatement(const TSqlStatement &) = delete;
    TSqlStatement &operator=(const TSqlStatement &) = delete;

    // Values for the "?" markers, in order: integers as 64-bit, bytes (QByteArray) as they are,
    // everything else as text.
    void Bind(const QList<QVariant> &values);
    void Execute();
    // Advances to the next row of the result; false after the last.
    bool Next();

    int ColumnIndex(const char *name) const; // -1 when there is no such column
    bool IsNull(int column) const;
    QByteArrayView Utf8(int column) const;
    QString Text(int column) const { return QString::fromUtf8(Utf8(column)); }
    // Raises TTavelkoError when the value is not a decimal integer.
    qint64 Integer(int column) const;

private:
    [[noreturn]] void Fail() const;

    struct TColumn
    {
        QByteArray name;
        QByteArray buffer;
        unsigned long length = 0;
        char isNull = 0;
        char error = 0;
    };

    st_mysql_stmt *fStmt = nullptr;
    std::vector<st_mysql_bind> fParams;
    std::deque<QByteArray> fParamTexts;
    std::deque<long long> fParamIntegers;
    std::vector<st_mysql_bind> fResultBinds;
    std::vector<TColumn> fColumns;
};
