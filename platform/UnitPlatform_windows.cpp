// The services that differ between systems, as Windows provides them.

#include "UnitPlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <io.h>

namespace Platform {

namespace {

// Gives the W functions below a path with backslashes as a wide string.
std::wstring NativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it holds a
// space, a tab or a quote, with the backslashes before a quote (or the closing one) doubled.
QString QuoteArgument(const QString &argument)
{
    if (!argument.isEmpty() && !argument.contains(u' ') && !argument.contains(u'\t') && !argument.contains(u'"'))
        return argument;
    QString quoted(u'"');
    // The length of the run of backslashes read but not yet written, since how many to write
    // depends on what follows them.
    qsizetype backslashes = 0;
    for (const QChar character : argument) {
        if (character == u'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n+1: the n doubled and one more to escape the
        // quote. Before any other character they stay as they are.
        quoted += QString(character == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        quoted += character;
        backslashes = 0;
    }
    // A trailing run is doubled so that the closing quote is not read as escaped.
    quoted += QString(backslashes * 2, u'\\');
    quoted += u'"';
    return quoted;
}

// Turns a Win32 error into an errno value so that a caller reading errno after RenameReplacing
// fails, as RenameFailed does, sees the same codes as std::rename gives on Unix.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    default:
        return EACCES; // access denied, sharing violation, a running program in the way
    }
}

} // namespace

bool StartProgram(const QString &path, const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted.append(QuoteArgument(argument));
    const std::wstring file = NativePath(path);
    const std::wstring parameters = quoted.join(u' ').toStdWString();
    const std::wstring folder = NativePath(QFileInfo(path).absolutePath());
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC makes the call finish its work before it returns. NO_UI shows no error dialog, so
    // failure is told only by the false result.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

bool RenameReplacing(const QString &from, const QString &to)
{
    // Replaces an existing target in one step, like rename(2). WRITE_THROUGH returns only once the
    // move has reached the disk.
    if (MoveFileExW(NativePath(from).c_str(), NativePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = ErrnoOf(GetLastError());
    return false;
}

QStringList ProgramArguments(int, char **)
{
    QStringList arguments;
    int count = 0;
    // argc and argv are not used: the wide command line keeps characters the local code page
    // cannot hold. Entry 0 is the program itself and is skipped, as on Unix.
    LPWSTR *words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.append(QString::fromWCharArray(words[i]));
    // Frees the array that CommandLineToArgvW allocated.
    LocalFree(words);
    return arguments;
}

// When standard output leads nowhere, attaches to the console of the process that started this one
// and reopens stdout and stderr on it, so printed lines appear there.
void UseParentConsole()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output && output != INVALID_HANDLE_VALUE && GetFileType(output) != FILE_TYPE_UNKNOWN)
        return; // already a console, a file or a pipe
    // With no parent console there is nothing to attach, and output stays unseen.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::FILE *ignored = nullptr;
    // CONOUT$ is the attached console's output device.
    freopen_s(&ignored, "CONOUT$", "w", stdout);
    freopen_s(&ignored, "CONOUT$", "w", stderr);
}

bool StandardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

// Reads each name from the machine-wide registry key. A name that is missing or blank after
// trimming is left out, so an empty list of names gives an empty hash.
QHash<QString, QString> MachineSettings(const QStringList &names)
{
    QHash<QString, QString> values;
    const QSettings machine(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvadi\\Tavelko\\Servers"), QSettings::NativeFormat);
    for (const QString &name : names) {
        const QString value = machine.value(name).toString().trimmed();
        if (!value.isEmpty())
            values.insert(name, value);
    }
    return values;
}

} // namespace Platform
