#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>

// One server of a list: its host and port.
struct TEndpoint
{
    QString host;
    quint16 port = 0;
    bool operator==(const TEndpoint &) const = default;
};

// How a program talks to a server: in clear text; over TLS whatever certificate the server shows
// (against listeners on the way, not against a server put in its place); or over TLS with the
// server's certificate checked against the CA (a file, else the system's store) and the host
// name. A TLS mode never falls back to clear text.
enum class TTlsMode { Off, Required, Verify };

// "off", "required" or "verify"; anything else is taken for "verify", so that a mistyped setting
// fails safe.
TTlsMode ParseTlsMode(const QString &text);

// "host[:port],host[:port],...": each host with its own port or the default one; an IPv6
// address goes in brackets ("[::1]:3306"). Empty entries are skipped.
QList<TEndpoint> ParseEndpoints(const QString &hosts, quint16 defaultPort);

// Where the question bank and the file cloud are. Built-in defaults, then a file "tavelko.conf"
// beside the executable, then environment variables of the same names, each overriding the one
// before. Both programs read it here.
//
// tavelko.conf holds lines "NAME=value"; blank lines and lines starting with "#" are ignored.
// The names: TAVELKO_DB_HOST, TAVELKO_DB_PORT, TAVELKO_DB_NAME, TAVELKO_DB_USER,
// TAVELKO_DB_PASSWORD, TAVELKO_FTP_HOST, TAVELKO_FTP_PORT, TAVELKO_FTP_USER, TAVELKO_FTP_PASSWORD,
// and for TLS TAVELKO_DB_TLS, TAVELKO_DB_TLS_CA, TAVELKO_FTP_TLS, TAVELKO_FTP_TLS_CA (a mode of
// TTlsMode and a CA file in PEM).
// A host may be a list ("db1:3306,db2:3306"): replicas or cluster nodes, tried in this order by
// each operation, the first that answers serving it. The file cloud's list may also hold HTTPS
// mirrors of its folder tree ("https://cdn.example/tavelko"), read from in their place in the
// list and never written to.
struct TServerConfig
{
    QString DbHost = QStringLiteral("127.0.0.1");
    quint16 DbPort = 3306;
    QString DbName = QStringLiteral("tavelko");
    QString DbUser = QStringLiteral("tavelko");
    QString DbPassword = QStringLiteral("tavelko-local");
    QString FtpHost = QStringLiteral("127.0.0.1");
    quint16 FtpPort = 21;
    QString FtpUser = QStringLiteral("tavelko");
    QString FtpPassword = QStringLiteral("tavelko-local");
    TTlsMode DbTls = TTlsMode::Off;
    QString DbTlsCa;
    TTlsMode FtpTls = TTlsMode::Off;
    QString FtpTlsCa;

    QList<TEndpoint> DbEndpoints() const { return ParseEndpoints(DbHost, DbPort); }
    // The FTP servers of the file cloud's list, without its mirrors.
    QList<TEndpoint> FtpEndpoints() const { return ParseEndpoints(FtpServers(), FtpPort); }
    QString FtpServers() const;
    // Every source of the file cloud's list, in order: FTP servers and HTTPS mirrors.
    qsizetype FtpSourceCount() const;

    // Reads a configuration file of that form, then the environment.
    static TServerConfig LoadFile(const QString &fileName);
    // Reads the configuration for the program in the given folder (where tavelko.conf may lie).
    static TServerConfig Load(const QString &programFolder);
    // The same for the running program's own folder.
    static TServerConfig Load();
};

// Whether an entry of the file cloud's list is an HTTPS mirror.
bool IsMirror(const QString &entry);

// The "NAME=value" lines of a configuration file (blank lines and lines starting with "#"
// ignored), then the environment variables of the given names over them.
QHash<QString, QString> ReadConfigValues(const QString &fileName, const QStringList &names);
