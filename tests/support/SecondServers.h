#pragma once

#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>

// A second pair of servers of the test's own, started and stopped with the project's script.
class TSecondServers
{
public:
    explicit TSecondServers(const QString &state) : fState(state) {}
    bool Run(const QStringList &arguments) const
    {
        return QProcess::execute(QStringLiteral(TAVELKO_SOURCE_DIR "/scripts/servers"), arguments) == 0;
    }
    bool Start(bool reset) const { return Run(reset ? QStringList{"start", fState, "--reset"} : QStringList{"start", fState}); }
    bool Stop() const { return Run({"stop", fState}); }
    QString Value(const QString &name) const { return QSettings(fState + "/servers.env", QSettings::IniFormat).value(name).toString(); }
    QString FtpRoot() const { return fState + "/ftp"; }

private:
    QString fState;
};
