#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Our small layer in place of the operating-system services the programs use.
namespace Platform {

// Whether any network connection exists: an interface that is up, running and not loopback.
// Loopback counts too when both servers the programs talk to are on this machine, so that the
// local demo works offline.
bool NetworkConnected(const QStringList &serverHosts);

// The executable file name of a program of ours in a folder ("Tavelko", "TavelkoUpdater"),
// with the platform's suffix.
QString ProgramPath(const QString &folder, const QString &program);

// Whether the programs in folder may be replaced by the updater: the folder can be written, and
// no package manager keeps them (a package leaves the marker file PackagedMarker beside them).
bool ProgramFolderReplaceable(const QString &folder);
inline constexpr const char *PackagedMarker = "installed-by-package";

// Starts a program detached, through the shell's "open" where the system has one, in the
// program's own folder; false when it could not be started.
bool StartProgram(const QString &path, const QStringList &arguments = {});

// Gives a file another name, replacing a file already there, in one step. Works on a program
// that is running (Windows lets a running executable be renamed, not replaced or removed). On
// failure errno tells why.
bool RenameReplacing(const QString &from, const QString &to);

// The program's arguments (without the program's name) as the user typed them: on Windows from
// the wide command line, so that a path in any script arrives whole.
QStringList ProgramArguments(int argc, char **argv);

// A windowed program started from a terminal prints its --help and --version there: on Windows it
// attaches to the console of the process that started it, unless its output already goes to a
// file or a pipe. Elsewhere nothing is needed.
void UseParentConsole();

// Settings that an organisation gave every user of this machine (on Windows the Windows Installer
// package's properties, under HKLM\SOFTWARE\Morvadi\Tavelko\Servers): each name's value where one is
// given and not empty. Elsewhere none.
QHash<QString, QString> MachineSettings(const QStringList &names);

// Whether the standard error stream is a terminal (where a progress bar may redraw its line),
// not a file or a pipe.
bool StandardErrorIsTerminal();

} // namespace Platform
