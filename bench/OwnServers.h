#pragma once

#include "ServerEnv.h"
#include "UnitConfig.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// The servers of a benchmark that starts its own (scripts/servers) in a state folder under the
// build, loads their environment into this process, and stops them at Stop (or when it goes).
class TOwnServers
{
public:
    explicit TOwnServers(QString state) : fState(std::move(state)) {}
    ~TOwnServers() { Stop(); }
    TOwnServers(const TOwnServers &) = delete;
    TOwnServers &operator=(const TOwnServers &) = delete;

    QString State() const { return fState; }

    // "scripts/servers COMMAND STATE ARGUMENTS...": true when it succeeded.
    bool Run(const QStringList &arguments) const
    {
        return QProcess::execute(QStringLiteral(TAVELKO_SOURCE_DIR "/scripts/servers"),
                                 QStringList{arguments.first(), fState} + arguments.mid(1)) == 0;
    }

    // Starts them with these options and points this process at them.
    bool Start(const QStringList &options)
    {
        if (!Run(QStringList{"start"} + options))
            return false;
        fStarted = true;
        qputenv("TAVELKO_TEST_STATE", fState.toUtf8());
        return LoadServerEnvironment();
    }

    void Stop()
    {
        if (fStarted)
            Run({"stop"});
        fStarted = false;
    }

private:
    QString fState;
    bool fStarted = false;
};

// A learner's file cloud: the mirrors first, learner k starting at mirror k mod their number (so
// that the learners spread over them), then the FTP server; the mirrors' certificates checked
// against the servers' CA.
inline void UseLearnersCloud(TServerConfig &config, int learner)
{
    const QStringList mirrors = qEnvironmentVariable("TAVELKO_MIRROR_URLS").split(u',', Qt::SkipEmptyParts);
    QStringList sources;
    for (qsizetype i = 0; i < mirrors.size(); ++i)
        sources.append(mirrors[(learner + i) % mirrors.size()]);
    config.FtpHost = (sources + QStringList{QStringLiteral("127.0.0.1")}).join(u',');
    config.FtpTlsCa = qEnvironmentVariable("TAVELKO_SERVERS_CA");
}
