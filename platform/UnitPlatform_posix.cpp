// The services that differ between systems, as Unix provides them.

#include "UnitPlatform.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

#include <unistd.h>

namespace Platform {

bool StartProgram(const QString &path, const QStringList &arguments)
{
    return QProcess::startDetached(path, arguments, QFileInfo(path).absolutePath());
}

bool RenameReplacing(const QString &from, const QString &to)
{
    // rename(2) replaces an existing target in one step; QFile::rename refuses to.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QStringList ProgramArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void UseParentConsole() {}

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

QHash<QString, QString> MachineSettings(const QStringList &)
{
    return {}; // a system package's folder holds tavelko.conf for every user
}

} // namespace Platform
