/*
 * Builds the server configuration from a file, the environment and machine-wide settings, and
 * parses host lists and TLS modes. LoadFile collects raw values through ReadConfigValues: file
 * lines first, environment variables over them, machine settings only for names neither set. Apply
 * then copies each known name onto its field of TServerConfig, so a name that is absent, or a port
 * that is not a valid number, keeps the built-in default. ParseEndpoints turns comma lists into
 * host and port pairs, and FtpServers drops the HTTPS mirrors that FtpSourceCount still counts.
 */
#include "UnitConfig.h"

#include "UnitPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void Apply(TServerConfig &config, const QString &name, const QString &value)
{
    // Only a whole number from 1 to 65535 is taken; "0", "70000" or "abc" leave the field as it
    // was.
    auto port = [&](quint16 &target) {
        bool ok = false;
        const uint number = value.toUInt(&ok);
        if (ok && number > 0 && number <= 65535)
            target = quint16(number);
    };
    if (name == u"TAVELKO_DB_HOST")
        config.DbHost = value;
    else if (name == u"TAVELKO_DB_PORT")
        port(config.DbPort);
    else if (name == u"TAVELKO_DB_NAME")
        config.DbName = value;
    else if (name == u"TAVELKO_DB_USER")
        config.DbUser = value;
    else if (name == u"TAVELKO_DB_PASSWORD")
        config.DbPassword = value;
    else if (name == u"TAVELKO_FTP_HOST")
        config.FtpHost = value;
    else if (name == u"TAVELKO_FTP_PORT")
        port(config.FtpPort);
    else if (name == u"TAVELKO_FTP_USER")
        config.FtpUser = value;
    else if (name == u"TAVELKO_FTP_PASSWORD")
        config.FtpPassword = value;
    else if (name == u"TAVELKO_DB_TLS")
        config.DbTls = ParseTlsMode(value);
    else if (name == u"TAVELKO_DB_TLS_CA")
        config.DbTlsCa = value;
    else if (name == u"TAVELKO_FTP_TLS")
        config.FtpTls = ParseTlsMode(value);
    else if (name == u"TAVELKO_FTP_TLS_CA")
        config.FtpTlsCa = value;
}

// The names LoadFile asks for, in the order Apply meets them; a name here needs its own branch in
// Apply to have any effect.
const char *const Names[] = {"TAVELKO_DB_HOST",  "TAVELKO_DB_PORT",  "TAVELKO_DB_NAME",
                             "TAVELKO_DB_USER",  "TAVELKO_DB_PASSWORD", "TAVELKO_FTP_HOST",
                             "TAVELKO_FTP_PORT", "TAVELKO_FTP_USER", "TAVELKO_FTP_PASSWORD",
                             "TAVELKO_DB_TLS",   "TAVELKO_DB_TLS_CA", "TAVELKO_FTP_TLS",
                             "TAVELKO_FTP_TLS_CA"};

QString OwnFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object the folder comes from the executable's link under /proc, with
    // its last path segment cut off.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

} // namespace

TTlsMode ParseTlsMode(const QString &text)
{
    const QString mode = text.trimmed().toLower();
    // An empty value means Off, while any other unknown text falls through to Verify.
    if (mode.isEmpty() || mode == u"off")
        return TTlsMode::Off;
    if (mode == u"required")
        return TTlsMode::Required;
    return TTlsMode::Verify;
}

bool IsMirror(const QString &entry)
{
    return entry.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString TServerConfig::FtpServers() const
{
    QStringList servers;
    // Entries are kept untrimmed here; ParseEndpoints trims them and skips those left empty.
    for (const QString &entry : FtpHost.split(u',', Qt::SkipEmptyParts))
        if (!IsMirror(entry))
            servers.append(entry);
    return servers.join(u',');
}

qsizetype TServerConfig::FtpSourceCount() const
{
    qsizetype count = 0;
    for (const QString &entry : FtpHost.split(u',', Qt::SkipEmptyParts))
        count += entry.trimmed().isEmpty() ? 0 : 1;
    return count;
}

QList<TEndpoint> ParseEndpoints(const QString &hosts, quint16 defaultPort)
{
    QList<TEndpoint> endpoints;
    for (QString entry : hosts.split(u',', Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        if (entry.isEmpty())
            continue;
        TEndpoint endpoint{entry, defaultPort};
        // Worked cases: "db1:3307" has one colon and gives db1 and 3307; in "[::1]:3306" the last
        // colon follows the bracket at 4, giving "[::1]" and 3306; "::1" has its first colon
        // before its last, so it stays whole with the default port; "h:abc" fails the number and
        // stays whole.
        const qsizetype colon = entry.lastIndexOf(u':');
        const bool bracketed = entry.startsWith(u'[');
        const qsizetype close = entry.indexOf(u']');
        // A colon names a port after a bracketed address or a host that has no other colon.
        if (colon > 0 && ((bracketed && colon == close + 1) || (!bracketed && entry.indexOf(u':') == colon))) {
            bool ok = false;
            const uint port = entry.mid(colon + 1).toUInt(&ok);
            if (ok && port > 0 && port <= 65535) {
                endpoint.port = quint16(port);
                endpoint.host = entry.left(colon);
            }
        }
        // Brackets are stripped whether or not a port followed, so "[::1]" gives "::1".
        if (endpoint.host.startsWith(u'[') && endpoint.host.endsWith(u']'))
            endpoint.host = endpoint.host.mid(1, endpoint.host.size() - 2);
        endpoints.append(endpoint);
    }
    return endpoints;
}

QHash<QString, QString> ReadConfigValues(const QString &fileName, const QStringList &names)
{
    QHash<QString, QString> values;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const qsizetype equals = line.indexOf(u'=');
            if (line.isEmpty() || line.startsWith(u'#') || equals < 0)
                continue;
            // A later line with the same name replaces an earlier one.
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
    }
    for (const QString &name : names) {
        // A variable that is set but empty still overrides the file's value.
        if (qEnvironmentVariableIsSet(qPrintable(name)))
            values.insert(name, qEnvironmentVariable(qPrintable(name)));
    }
    // Last, what the organisation set for every user of the machine fills what is not set here.
    const QHash<QString, QString> machine = Platform::MachineSettings(names);
    for (auto value = machine.cbegin(); value != machine.cend(); ++value)
        if (!values.contains(value.key()))
            values.insert(value.key(), value.value());
    return values;
}

TServerConfig TServerConfig::LoadFile(const QString &fileName)
{
    QStringList names;
    for (const char *name : Names)
        names.append(QString::fromLatin1(name));
    const QHash<QString, QString> values = ReadConfigValues(fileName, names);
    TServerConfig config;
    // Walking Names rather than the values read means unknown keys in the file are ignored.
    for (const char *name : Names) {
        const auto value = values.constFind(QString::fromLatin1(name));
        if (value != values.cend())
            Apply(config, value.key(), value.value());
    }
    return config;
}

TServerConfig TServerConfig::Load(const QString &programFolder)
{
    return LoadFile(QDir(programFolder).filePath(QStringLiteral("tavelko.conf")));
}

TServerConfig TServerConfig::Load()
{
    return Load(OwnFolder());
}
