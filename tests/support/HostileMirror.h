#pragma once

#include "ServerEnv.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A mirror that misbehaves on purpose (tests/support/hostile_mirror.py), started for one test
// on loopback with the servers' certificate, serving the FTP server's tree; it logs the
// Authorization header of every request it gets.
class THostileMirror
{
public:
    THostileMirror()
    {
        const QString tls = qEnvironmentVariable("TAVELKO_TEST_STATE") + "/tls/";
        fLog = fDir.filePath("requests.log");
        fProcess.setProgram("/usr/bin/python3");
        fProcess.setArguments({QStringLiteral(TAVELKO_SOURCE_DIR "/tests/support/hostile_mirror.py"), FtpRoot(), tls + "server.pem", tls + "server.key", fLog});
        fProcess.start();
        if (fProcess.waitForStarted() && fProcess.waitForReadyRead(30000))
            fPort = fProcess.readLine().trimmed().toInt();
    }
    ~THostileMirror()
    {
        fProcess.kill();
        fProcess.waitForFinished();
    }
    bool Running() const { return fPort > 0; }
    QString Url(const QString &mode) const { return QStringLiteral("https://127.0.0.1:%1/%2").arg(fPort).arg(mode); }
    // The Authorization header of each request so far ("-": none).
    QStringList Authorizations() const
    {
        QFile file(fLog);
        QStringList headers;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    headers.append(QString::fromUtf8(line).section(u'\t', 1));
        return headers;
    }

private:
    QTemporaryDir fDir;
    QString fLog;
    QProcess fProcess;
    int fPort = 0;
};
