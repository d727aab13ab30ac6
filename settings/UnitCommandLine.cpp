/*
 * Parses the client's and the updater's command lines with Qt's parser through one helper that
 * adds --help and --version and, when the line asks for either or is refused, fills the outcome
 * with a false flag, an exit code and the text to print. The client then takes a file path, and
 * the updater refuses any. The helper's texts follow the current language index, which
 * UseInterfaceLanguage sets from the registry.
 */
#include "UnitCommandLine.h"

#include "UnitQtLanguage.h"
#include "UnitRegistry.h"
#include "UnitTranslate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace {

// Parses with --help and --version; the outcome is set when the line asks for one of them or
// is refused.
bool Parse(QCommandLineParser &parser, const QString &program, const QStringList &arguments, const QString &version,
           const QString &description, TCommandLine &outcome)
{
    // Qt's own words of the help ("Usage:", "Options:") need an application to translate them.
    int argc = 1;
    // argv points into this buffer, which must outlive the temporary application built from it.
    QByteArray name = program.toLocal8Bit();
    char *argv[] = {name.data(), nullptr};
    // Stays empty when an application already exists; otherwise the temporary one lives only until
    // Parse returns.
    std::optional<QCoreApplication> translating;
    if (!QCoreApplication::instance())
        translating.emplace(argc, argv);
    UseQtLanguage(CurrentLanguageIndex());
    parser.setApplicationDescription(description);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, Tr(148));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")}, Tr(149));
    parser.addOption(help);
    parser.addOption(showVersion);
    // Qt's parser skips the first element as the program name, so the program is put in front of
    // the arguments.
    if (!parser.parse(QStringList{program} + arguments)) {
        // A refused line gives exit code 2, with a message pointing at program --help.
        outcome = {false, 2, TrFormat(150, {parser.errorText(), program + QStringLiteral(" --help")}) + u'\n', {}};
        return false;
    }
    if (parser.isSet(help)) {
        outcome = {false, 0, parser.helpText().replace(QStringLiteral("<executable_name>"), program), {}};
        return false;
    }
    if (parser.isSet(showVersion)) {
        outcome = {false, 0, program + u' ' + version + u'\n', {}};
        return false;
    }
    return true;
}

} // namespace

TCommandLine ParseClientCommandLine(const QStringList &arguments, const QString &version)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"), Tr(151), QStringLiteral("[file]"));
    TCommandLine outcome;
    if (!Parse(parser, QStringLiteral("Tavelko"), arguments, version, Tr(152), outcome))
        return outcome;
    // Unquoted words of a path arrive as several arguments, and joining them with spaces rebuilds
    // it: "My" and "exam" give "My exam".
    QString path = parser.positionalArguments().join(u' ');
    // A file: URL becomes its local path; any other URL stays as written.
    if (path.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        const QUrl url(path);
        if (url.isLocalFile())
            path = url.toLocalFile();
    }
    outcome.examPath = path;
    return outcome;
}

TCommandLine ParseUpdaterCommandLine(const QStringList &arguments, const QString &version)
{
    QCommandLineParser parser;
    TCommandLine outcome;
    if (!Parse(parser, QStringLiteral("TavelkoUpdater"), arguments, version, Tr(153), outcome))
        return outcome;
    // Any positional argument refuses the line with exit code 2, naming the first one.
    if (!parser.positionalArguments().isEmpty())
        return {false, 2, TrFormat(150, {TrFormat(154, {parser.positionalArguments().first()}), QStringLiteral("TavelkoUpdater --help")}) + u'\n', {}};
    return outcome;
}

void UseInterfaceLanguage()
{
    try {
        SetCurrentLanguageIndex(TTavelkoRegistry().GetLanguageIndex(), TTavelkoRegistry::DefaultLanguageIndex);
    } catch (const std::exception &) {
        // settings that cannot be read leave the default language
    }
}

int ReportCommandLine(const TCommandLine &line)
{
    // Exit code 0 prints to stdout, any other to stderr.
    std::fputs(line.output.toLocal8Bit().constData(), line.exitCode == 0 ? stdout : stderr);
    return line.exitCode;
}
