// tavelko-bank: the question bank operator's tool.

#include "TavelkoError.h"
#include "UnitAtomicSave.h"
#include "UnitBankCheck.h"
#include "UnitBankConfig.h"
#include "UnitBankImport.h"
#include "UnitCatalogueChange.h"
#include "UnitCatalogueSource.h"
#include "UnitClientPackage.h"
#include "UnitClientPublisher.h"
#include "UnitComplaints.h"
#include "UnitIndexPublisher.h"
#include "UnitItemStatsStore.h"
#include "UnitQualityReport.h"
#include "UnitAnswerShape.h"
#include "UnitWriterLock.h"
#include "UnitBankTables.h"
#include "UnitPlatform.h"
#include "UnitSqlConnection.h"
#include "UnitTerminalProgress.h"
#include "UnitTextLines.h"
#include "UnitVisibleText.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Printed for --help, -h or an empty command line when no known command is named. It goes to
// stdout when asked for and to stderr, with exit code 2, when no words were given at all.
const char *const Usage = R"(usage: tavelko-bank [--config FILE] COMMAND ...

  import SOURCE [--replace [--overwrite-fixed-keys]] [--strict] [--deep] [--propose-texts [--text-languages L+L+L]] [--dry-run] [--connections N]
        questions and their pictures from a folder or zip archive with a manifest.csv;
        --strict refuses pictures that look near-identical to another (else a warning);
        --propose-texts reads the words of pictures that have none (tesseract), to be checked
  texts [--machine-made]
        the questions' words that screen readers speak; --machine-made: those still to check
  check [--deep] [--connections N]
        whether the question bank, the file cloud and the catalogue agree: every picture there,
        of the size the import stored (--deep: read back, its SHA-256 compared), no change cut short
  check --repair [--from SOURCE] [--dry-run]
        completes or undoes every change that was cut short, removes what interrupted writes left;
        --from: the import source whose files complete a change whose uploads are gone
  restored [--dry-run]
        after a backup of the bank was restored: every learner's index of it is made anew
  catalogue build SOURCE.json FOLDER [--dry-run]
        the model list, topic structure and model definitions, written into FOLDER
  catalogue publish SOURCE.json [--force-relabel] [--dry-run]
        the same, put on the file cloud; refused when it would leave questions of the bank
        without their topic or show them under another topic's name, unless --force-relabel
        (--dry-run lists every topic added, dropped, renamed or relabeled)
  complaints list [--state open|fixed|rejected] [--question ID] [--since DATE] [--until DATE]
  complaints show ID
  complaints resolve ID --state fixed|rejected --note TEXT [--dry-run]
  complaints export FILE|- [the filters of list]
        the complaints learners sent, and the operator's answers
  publish-client CLIENT (--key SECRET-KEY-FILE | --unsigned) [--dry-run]
        a client update: signed, uploaded, its version recorded
  stats [--topic PATH] [--flag NAME|any|all] [--min-answers N] [--question ID] [--csv FILE|-] [--html FILE] [--no-fold]
        item statistics from the answers learners share: facility, discrimination, how each option
        was chosen by strong and weak learners; flags wrong-key, ambiguous, not-discriminating,
        too-easy, too-hard, each with its evidence and confidence
  fix-key QUESTION ANSWER [--complaint ID] [--dry-run]
        a question's recorded answer corrected; its statistics start afresh; --complaint resolves
        that complaint as fixed (refused when the complaint is about another question)
  index publish [--dry-run]
        the learners' question index as a snapshot on the file cloud: a learner's first sync
        takes it there (or from a mirror) and asks the bank only for the changes after it

tavelko-bank COMMAND --help tells more of one command.

The servers and the operator's and publisher's accounts come from FILE (default: tavelko-bank.conf
beside the program) and the environment: TAVELKO_DB_HOST, _PORT, _NAME, _TLS, _TLS_CA,
TAVELKO_FTP_HOST, _PORT, _TLS, _TLS_CA, TAVELKO_OPERATOR_DB_USER, _PASSWORD,
TAVELKO_OPERATOR_FTP_USER, _PASSWORD, TAVELKO_PUBLISH_DB_USER, _PASSWORD, TAVELKO_PUBLISH_FTP_USER,
_PASSWORD. Dates are YYYY-MM-DD.

Exit codes: 0 done; 1 the input or the bank has errors (listed; nothing was written);
2 the command line is wrong; 3 a server, a file or the configuration failed; 4 no such complaint
or question.
)";

// What "tavelko-bank COMMAND --help" tells beyond the summary above.
struct TCommandHelp
{
    // Compared literally with the command word the caller found. A command without an entry, such
    // as texts, gets the general Usage instead.
    const char *Command;
    const char *Text;
};

// Searched in order by Run. Only the first entry whose Command matches is printed.
const TCommandHelp CommandHelp[] = {
    {"import", R"(usage: tavelko-bank import SOURCE [--replace [--overwrite-fixed-keys]] [--strict] [--deep] [--propose-texts [--text-languages L+L+L]] [--dry-run] [--connections N]

SOURCE is a folder, or a zip archive of one, holding manifest.csv (UTF-8) and the pictures. The
manifest's first line names its columns, in any order:

  subject     the subject's number in the topic structure
  sub_branch  the branch's number; empty for a subject without branches (the column may go)
  topic       the topic's number within its subject or branch
  question    the question's own name: letters, digits, _ and - (at most 64)
  format      #, (######) or [#####][#####][#####]
  answer      the correct answer in its format's exact shape: C, (-2.5##), [A####][#B###][##C##]
  picture     the question's PNG, a name inside SOURCE
  solution    optional (as a column and as a value): a PNG of its worked solution
  text        optional (as a column and as a value): the question's words, which a screen
              reader speaks to a learner who cannot see the picture

Every error is told at once with its line, and nothing is written then. A question whose Path is
in the bank already is passed over when nothing of it changed, else refused unless --replace.
The pictures and solutions of the questions passed over are compared with what the file cloud
holds (their size; --deep: their bytes, read back), and one missing or damaged is uploaded again.
A replace whose new version has no worked solution removes the old one from the file cloud.
A key corrected with fix-key is not taken back by a replace from a source that still has the
old one: that line is an error, unless --overwrite-fixed-keys.
--dry-run lists, per topic, what would be added, replaced and left as it is.
--strict refuses pictures that look near-identical to another (else a warning).
--connections N uploads over N connections side by side (4; at most 16).
--propose-texts reads the words of every picture whose question has none (in the manifest or
kept in the bank) with tesseract (Debian: tesseract-ocr and tesseract-ocr-aze, -rus, -tur, -eng),
in the languages of --text-languages (at most three of aze, rus, tur, eng; eng+aze+rus unless told);
they are kept marked machine-made until a manifest's text replaces them (tavelko-bank texts
--machine-made lists them). A question keeps its words while its picture stays the same.
An import cut short is finished by the next run, or by check --repair.
)"},
    {"check", R"(usage: tavelko-bank check [--deep] [--connections N]
       tavelko-bank check --repair [--from SOURCE] [--dry-run]

Reads only: the catalogue with the client's own readers, every question's Path and answer, every
picture and solution on the file cloud of the size the import stored, files that belong to no
question, changes cut short, and every model drawn whole whatever topic a learner marks last.
--deep also reads every picture back and compares its SHA-256 with the import's.
Exit code 1 on any error.

--repair completes or undoes every change that was cut short and removes the leftovers of
interrupted writes; --dry-run tells what it would do. A change whose uploads are gone before they
were in place is completed with the files of --from SOURCE (the folder or zip it was imported
from), found by their content; the same import run again does the same.
)"},
    {"restored", R"(usage: tavelko-bank restored [--dry-run]

Run it after a backup of the bank was restored: a new history of the bank begins, and every
learner's index of the bank is made anew at its next exam.
)"},
    {"catalogue", R"(usage: tavelko-bank catalogue build SOURCE.json FOLDER [--dry-run]
       tavelko-bank catalogue publish SOURCE.json [--force-relabel] [--dry-run]

SOURCE.json holds "subjects" (each a "name" with "topics", or with exactly two "branches", each a
"name" with "topics") and "models" (each with "index", "guid", "name", "seconds", "warning",
"price" and "subjects", each a "subject" number with "parts": "format", "count", "quotient",
"denominator", "wrongRightLead", "wrongRightLeadCoef", "subProportion"). A key it does not know
is an error with its line. build writes the files into FOLDER; publish puts them on the file
cloud. A question belongs to its topic by number: publish refuses a structure that would leave
questions of the bank without their topic, or show them under another topic's name (topics
reordered, a subject renamed), unless --force-relabel. --dry-run lists every difference.
)"},
    {"stats", R"(usage: tavelko-bank stats [--topic PATH] [--flag NAME|any|all] [--min-answers N] [--question ID]
                          [--csv FILE|-] [--html FILE] [--no-fold]

First folds the answers learners sent since the last run into each question's sums (whole exams
at a time; --no-fold reports the sums as they are), then reports per question: answers,
facility (the share right), the point-biserial of a right answer with the score on the rest of the
exam, the upper/lower 27 % index, for letter formats how often each option was chosen by the
upper and the lower group, and open complaints. Flags, from 30 answers on, each with its evidence
and confidence:
  wrong-key            the strong learners pass the key over for another option, one that picks
                       them out better than the key does
  ambiguous            another option that strong learners prefer to weak ones, beside a key
                       that they choose about as much
  not-discriminating   a right answer says little of the learner (point-biserial below 0.2)
  too-easy             nearly everyone is right (95 % and more)
  too-hard             hardly better than guessing for its format
--topic keeps questions whose path starts with PATH, written as the bank's Paths are:
"DataBase/1/2/" is topic 2 of subject 1 (or branch 2 of a subject with branches; the root is the
topic structure's). --flag keeps questions with that flag (any: any flag, the default; all: every
question); --min-answers keeps questions with that many answers. The terminal gets a table; --csv
and --html write every question kept, the page a plot per flagged question (the share of each score
group choosing each option). --question ID shows one question in full, with its open complaints.
)"},
    {"fix-key", R"(usage: tavelko-bank fix-key QUESTION ANSWER [--complaint ID] [--dry-run]

Corrects the recorded answer of question QUESTION to ANSWER (in its format's exact shape, as in a
manifest). Nothing learners hold is scored again; the question's statistics start afresh from now.
--complaint ID resolves that complaint as fixed, noting the change.
)"},
    {"complaints", R"(usage: tavelko-bank complaints list [--state open|fixed|rejected] [--question ID] [--since DATE] [--until DATE]
       tavelko-bank complaints show ID
       tavelko-bank complaints resolve ID --state fixed|rejected --note TEXT [--dry-run]
       tavelko-bank complaints export FILE|- [the filters of list]

What learners typed is shown with its control characters made visible. export writes CSV (a field
a spreadsheet would run as a formula starts with an apostrophe): id, sent, state, question, path,
picture, answer, learner, message, note, resolved. show of an unknown complaint exits 4.
)"},
    {"index", R"(usage: tavelko-bank index publish [--dry-run]

Makes the learners' index of the bank as it is now (every question's id, format and path, no
answers), compresses it and puts it in the file cloud's web/Index folder, reads it back whole,
then records its revision, size and SHA-256 in the bank. A learner whose index is made anew (the
first exam on a new installation, or after the bank was restored) takes the newest recorded
snapshot from the file cloud's list (HTTPS mirrors first), checks it against the record, and
reads from the bank only what changed after it; without one it reads the whole question table.
The two newest snapshots stay, older ones are removed. Publish before a release day, and then
as often as the bank changes much (nightly, say).
)"},
    {"publish-client", R"(usage: tavelko-bank publish-client CLIENT (--key SECRET-KEY-FILE | --unsigned) [--dry-run]

Packs the client program CLIENT, signs it with the publisher's secret key (--unsigned: only
development builds take it), puts the signature and then the client on the file cloud, and
records its version last, with the publisher's accounts.
)"},
};

// The process exit codes, returned by each command through Run to main. Usage lists them for the
// operator with these same numbers.
enum TExit { Done = 0, Findings = 1, BadUsage = 2, Failed = 3, NotFound = 4 };

// Thrown for a wrong command line and caught in main as exit code 2. It is not a std::exception,
// so only its own catch takes it.
struct TUsageError
{
    QString Text;
};

void Out(const QString &text)
{
    // qPrintable converts through the local 8-bit encoding, and every message gets exactly one
    // newline.
    std::fputs(qPrintable(text + u'\n'), stdout);
}

void Err(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
}

// The arguments of one command: its words, and its options with or without a value.
class TArguments
{
public:
    // Takes its own copy of the words. Flag, Option and Words then consume it, so they must be
    // called in that order: flags first, the bare words last.
    explicit TArguments(QStringList words) : fWords(std::move(words)) {}

    // Removes every copy of the flag, so a repeated flag counts once and never reaches the
    // unknown-option check in Words.
    bool Flag(const QString &name) { return fWords.removeAll(name) > 0; }

    // Takes only the first occurrence and the word after it, whatever that word is. A second
    // "--state x" stays behind and Words rejects it as an unknown option. Because each command
    // removes its flags before its options, a flag written after an option is not taken as that
    // option's value.
    std::optional<QString> Option(const QString &name)
    {
        const qsizetype at = fWords.indexOf(name);
        if (at < 0)
            return std::nullopt;
        if (at + 1 >= fWords.size())
            throw TUsageError{name + QStringLiteral(" needs a value")};
        const QString value = fWords.at(at + 1);
        fWords.remove(at, 2);
        return value;
    }

    // The remaining words, exactly count of them, none an option.
    QStringList Words(qsizetype count)
    {
        // Any option still left here was not asked for by the command, so it is reported as
        // unknown rather than taken as an argument.
        for (const QString &word : fWords) {
            if (word.startsWith(QStringLiteral("--")))
                throw TUsageError{QStringLiteral("unknown option ") + word};
        }
        if (fWords.size() != count)
            throw TUsageError{QStringLiteral("wrong number of arguments")};
        return fWords;
    }

private:
    QStringList fWords;
};

// Accepts only whole numbers above zero. "0", "-3", "12abc" and an empty word all raise a usage
// error naming the option.
qint64 Number(const QString &text, const QString &what)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value <= 0)
        throw TUsageError{QStringLiteral("%1 \"%2\" is not a positive number").arg(what, text)};
    return value;
}

// An absent option gives a null QDate. A day past the month's end, or any other shape than
// YYYY-MM-DD, is a usage error.
QDate Day(const std::optional<QString> &text)
{
    if (!text)
        return {};
    const QDate date = QDate::fromString(*text, Qt::ISODate);
    if (!date.isValid())
        throw TUsageError{QStringLiteral("\"%1\" is not a date YYYY-MM-DD").arg(*text)};
    return date;
}

int Import(const TBankConfig &config, TArguments arguments)
{
    // Every flag is removed first, then every option, then the source path is taken as the single
    // remaining word.
    TImportOptions options;
    options.Replace = arguments.Flag("--replace");
    options.DryRun = arguments.Flag("--dry-run");
    options.Strict = arguments.Flag("--strict");
    options.ProposeTexts = arguments.Flag("--propose-texts");
    options.Deep = arguments.Flag("--deep");
    options.OverwriteFixedKeys = arguments.Flag("--overwrite-fixed-keys");
    if (const auto languages = arguments.Option("--text-languages"))
        options.TextLanguages = languages->split(u'+');
    if (const auto connections = arguments.Option("--connections"))
        options.Connections = int(std::min<qint64>(16, Number(*connections, "--connections")));
    const QString source = arguments.Words(1).first();
    TProgress progress;
    const TImportReport report = ImportQuestions(config.For(TBankConfig::Operator), source, options, progress);
    // A Line of 0 marks an error that belongs to no manifest line, so it is printed without a line
    // number.
    auto line = [](const TManifestError &error) {
        return error.Line > 0 ? QStringLiteral("line %1: %2").arg(error.Line).arg(error.Text) : error.Text;
    };
    for (const QString &finished : report.Finished)
        Err(QStringLiteral("finished first: ") + finished);
    for (const QString &pending : report.Pending)
        Out(QStringLiteral("cut short before, finished by the next run: ") + pending);
    for (const TManifestError &error : report.Errors)
        Out(line(error));
    // At most ten warnings are printed: with 14, ten lines follow and then "... and 4 more".
    for (qsizetype i = 0; i < report.Warnings.size() && i < 10; ++i)
        Out(QStringLiteral("warning: ") + line(report.Warnings.at(i)));
    if (report.Warnings.size() > 10)
        Out(QStringLiteral("warning: ... and %1 more pictures that look near-identical to another").arg(report.Warnings.size() - 10));
    // Manifest errors are checked before Failure and end the run with exit code 1 even when a
    // failure was reported too.
    if (!report.Errors.isEmpty()) {
        Out(QStringLiteral("%1 %2; nothing was imported").arg(report.Errors.size()).arg(report.Errors.size() == 1 ? "error" : "errors"));
        return Findings;
    }
    // A server or file failure ends with exit code 3. It also lists files that were uploaded but
    // belong to no question, so the operator can find them.
    if (!report.Failure.isEmpty()) {
        Err(report.Failure);
        if (!report.Leftovers.isEmpty())
            Err(QStringLiteral("Left on the file cloud, used by no question (tavelko-bank check lists them):\n  %1")
                    .arg(report.Leftovers.join("\n  ")));
        return Failed;
    }
    if (options.DryRun) {
        // What it would do, topic by topic, each question by its own name.
        auto names = [](const QStringList &list) {
            // With 15 names, the first 12 are joined and " and 3 more" follows.
            constexpr qsizetype Shown = 12;
            QString text = list.mid(0, Shown).join(QStringLiteral(", "));
            if (list.size() > Shown)
                text += QStringLiteral(" and %1 more").arg(list.size() - Shown);
            return text;
        };
        for (const auto &[folder, topic] : report.Topics.asKeyValueRange()) {
            Out(QStringLiteral("%1 (%2): %3 to add, %4 to replace, %5 unchanged")
                    .arg(folder, topic.Label).arg(topic.Added.size()).arg(topic.Replaced.size()).arg(topic.Unchanged.size()));
            // Each pair holds a pointer to the report's list, so the three lists are walked
            // without being copied into the initializer list.
            for (const auto &[what, list] : {std::pair{"add", &topic.Added}, {"replace", &topic.Replaced}, {"leave", &topic.Unchanged}}) {
                if (!list->isEmpty())
                    Out(QStringLiteral("  %1: %2").arg(QLatin1String(what), names(*list)));
            }
        }
    }
    // Printed for real runs and dry runs alike. A dry run only adds the prefix saying that nothing
    // was written.
    Out(QStringLiteral("%1%2 added, %3 replaced, %4 unchanged")
            .arg(options.DryRun ? QStringLiteral("dry run, nothing written: would be ") : QString())
            .arg(report.Added).arg(report.Replaced).arg(report.Unchanged));
    for (const QString &file : report.Mended)
        Out(QStringLiteral("%1%2: the file cloud held it otherwise than recorded").arg(options.DryRun ? "would upload again " : "uploaded again ", file));
    for (const QString &file : report.StaleSolutions)
        Out(QStringLiteral("removed %1: the new version of its question has no worked solution").arg(file));
    // Printed only when some words were given. For a real run with 5 words given, 2 of them read
    // from pictures, it says "words written for 5 questions" and points to the texts command for
    // the 2.
    if (report.TextsGiven > 0)
        Out(QStringLiteral("%1words %2 for %3 questions%4")
                .arg(options.DryRun ? QStringLiteral("would write ") : QString(), options.DryRun ? QString() : QStringLiteral("written"))
                .arg(report.TextsGiven)
                .arg(report.TextsProposed > 0 ? QStringLiteral(", %1 of them read from the pictures: tavelko-bank texts --machine-made "
                                                               "lists them to check").arg(report.TextsProposed)
                                              : QString()));
    return Done;
}

// The words the bank keeps, a question a line: Path, who made them, the words.
int Texts(const TBankConfig &config, TArguments arguments)
{
    // The flag is removed first, so Words(0) only refuses what is left over. Path and words both
    // go through VisibleText because they come from the bank, and the fields are separated by
    // tabs.
    const bool machineMade = arguments.Flag("--machine-made");
    arguments.Words(0);
    TSqlConnection connection(config.For(TBankConfig::Operator));
    connection.Open();
    for (const auto &[path, text] : TBankTables(connection).Texts(machineMade))
        Out(QStringLiteral("%1\t%2\t%3").arg(VisibleText(path), text.MachineMade ? QStringLiteral("machine") : QStringLiteral("operator"),
                                               VisibleText(text.Words)));
    return Done;
}

int Check(const TBankConfig &config, TArguments arguments)
{
    TCheckOptions options;
    // Every flag and option is taken before Words(0), including those that only --repair uses.
    // This lets their wrong use be told apart from unknown options.
    options.Deep = arguments.Flag("--deep");
    const bool repair = arguments.Flag("--repair");
    const bool dryRun = arguments.Flag("--dry-run");
    const QString from = arguments.Option("--from").value_or(QString());
    if (const auto connections = arguments.Option("--connections"))
        options.Connections = int(std::min<qint64>(16, Number(*connections, "--connections")));
    arguments.Words(0);
    TProgress progress;
    // A repair ends with exit code 0 whatever it did. The operator reads its steps, or "nothing to
    // repair" when the list is empty.
    if (repair) {
        const QStringList steps = RepairBank(config.For(TBankConfig::Operator), dryRun, progress, from);
        for (const QString &step : steps)
            Out(step);
        Out(steps.isEmpty() ? QStringLiteral("nothing to repair")
                            : QStringLiteral("%1%2 steps").arg(dryRun ? "dry run, nothing written: " : "").arg(steps.size()));
        return Done;
    }
    // Only reached without --repair, so --dry-run or --from here is a usage error naming the
    // option.
    if (dryRun || !from.isEmpty())
        throw TUsageError{QStringLiteral("%1 goes with --repair").arg(dryRun ? "--dry-run" : "--from")};
    const TCheckReport report = CheckBank(config.For(TBankConfig::Operator), options, progress);
    // Findings come grouped by kind in QMap order. When Count exceeds the examples, the rest are
    // summed: 25 found with 5 examples prints "... and 20 more".
    auto print = [](const char *what, const QMap<QString, TCheckFindings> &findings) {
        for (const auto &[kind, found] : findings.asKeyValueRange()) {
            Out(QStringLiteral("%1 (%2): %3").arg(what, kind).arg(found.Count));
            for (const QString &example : found.Examples)
                Out(QStringLiteral("  ") + example);
            if (found.Count > found.Examples.size())
                Out(QStringLiteral("  ... and %1 more").arg(found.Count - found.Examples.size()));
        }
    };
    print("error", report.Errors);
    print("warning", report.Warnings);
    Out(QStringLiteral("%1 questions, %2 files, %3 models: %4")
            .arg(report.Questions).arg(report.Files).arg(report.Models).arg(report.Clean() ? "the bank is consistent" : "errors found"));
    // The exit code follows the same Clean() as the last line, so the two always agree.
    return report.Clean() ? Done : Findings;
}

QByteArray ReadSource(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw TTavelkoError(QStringLiteral("%1: %2").arg(name, file.errorString()));
    return file.readAll();
}

int Catalogue(const TBankConfig &config, TArguments arguments, const QString &verb)
{
    const bool dryRun = arguments.Flag("--dry-run");
    // --force-relabel is removed only for publish. For build it stays in the words and Words
    // rejects it as an unknown option.
    const bool forceRelabel = verb == u"publish" && arguments.Flag("--force-relabel");
    const QStringList words = arguments.Words(verb == u"build" ? 2 : 1);
    TCatalogueFiles files;
    // ReadSource is inside the try, so a missing or unreadable SOURCE.json ends with exit code 1
    // and its message, just like a malformed one.
    try {
        files = BuildCatalogue(ReadSource(words.first()));
    } catch (const TTavelkoError &error) {
        Out(error.Message());
        return Findings;
    }
    if (verb == u"build" && dryRun) {
        Out(QStringLiteral("dry run, nothing written: %1 models would be written into %2").arg(files.Definitions.size()).arg(words.at(1)));
    } else if (verb == u"build") {
        WriteCatalogue(files, words.at(1));
        Out(QStringLiteral("%1 models written into %2").arg(files.Definitions.size()).arg(words.at(1)));
    } else {
        // What learners would see change of the questions already there.
        const TServerConfig server = config.For(TBankConfig::Operator);
        // The structure is parsed back from the very text about to be published, so the comparison
        // sees exactly what learners would get.
        const TCatalogueChange change = CompareWithBank(server, ParseStructure(TextToLines(files.Structure)));
        // The differences are listed when asked for, or when they would block the publish, so a
        // refusal always comes with its reasons.
        if (dryRun || change.Harmful()) {
            for (const QString &line : change.Lines())
                Out(line);
        }
        // With 3 questions orphaned and 2 relabeled, harm reads "3 questions would be drawn no
        // more and 2 questions would be drawn under another topic's name".
        QStringList harms;
        if (change.OrphanedQuestions() > 0)
            harms << QStringLiteral("%1 questions would be drawn no more").arg(change.OrphanedQuestions());
        if (change.RelabeledQuestions() > 0)
            harms << QStringLiteral("%1 questions would be drawn under another topic's name").arg(change.RelabeledQuestions());
        const QString harm = harms.join(QStringLiteral(" and "));
        // A dry run ends with exit code 0 even when the real publish would be refused. The refusal
        // is only told in its last line.
        if (dryRun) {
            Out(QStringLiteral("dry run, nothing written: would publish %1 models, the topic structure and the model list%2")
                    .arg(files.Definitions.size())
                    .arg(change.Harmful() ? QStringLiteral("; refused without --force-relabel: ") + harm : QString()));
            return Done;
        }
        // Refused with exit code 1 before anything is put on the file cloud, unless the operator
        // passed --force-relabel.
        if (change.Harmful() && !forceRelabel) {
            Out(QStringLiteral("refused, nothing written: %1; publish with --force-relabel if that is meant").arg(harm));
            return Findings;
        }
        TProgress progress;
        PublishCatalogue(server, files, progress);
        Out(QStringLiteral("published %1 models, the topic structure and the model list").arg(files.Definitions.size()));
    }
    return Done;
}

// Takes the arguments by reference, so the options it consumes are gone before the caller's Words
// check. Since and Until stay null when not given.
TComplaintFilter Filter(TArguments &arguments)
{
    TComplaintFilter filter;
    if (const auto state = arguments.Option("--state")) {
        // A state outside TComplaints::States() is refused here, with the accepted ones listed,
        // before any connection is made.
        if (!TComplaints::States().contains(*state))
            throw TUsageError{QStringLiteral("--state is one of %1").arg(TComplaints::States().join(", "))};
        filter.State = *state;
    }
    if (const auto question = arguments.Option("--question"))
        filter.QuestionId = Number(*question, "--question");
    filter.Since = Day(arguments.Option("--since"));
    filter.Until = Day(arguments.Option("--until"));
    return filter;
}

int Complaints(const TBankConfig &config, TArguments arguments, const QString &verb)
{
    TSqlConnection connection(config.For(TBankConfig::Operator));
    // The connection is opened only when a verb needs it. Usage errors from Filter, Words and
    // Number are therefore reported before any server is reached.
    auto open = [&] {
        connection.Open();
        return TComplaints(connection);
    };
    if (verb == u"list") {
        const TComplaintFilter filter = Filter(arguments);
        arguments.Words(0);
        const QList<TComplaint> found = open().List(filter);
        for (const TComplaint &c : found) {
            // What a learner typed never reaches the terminal as it is.
            QString message = VisibleText(c.Message.simplified());
            // A message longer than 60 characters keeps its first 59 plus an ellipsis. For
            // example, 75 characters become 60.
            if (message.size() > 60)
                message = message.left(59) + QChar(0x2026);
            // A complaint whose question has left the bank has an empty Path, so a marker is shown
            // in place of its picture.
            Out(QStringLiteral("%1  %2  %3  question %4  %5  answer %6  \"%7\"")
                    .arg(c.Id).arg(c.Created.toString("yyyy-MM-dd HH:mm"), c.State.leftJustified(8)).arg(c.QuestionId)
                    .arg(c.Path.isEmpty() ? QStringLiteral("(no longer in the bank)") : c.Picture(), c.Answer, message));
        }
        Out(QStringLiteral("%1 complaints").arg(found.size()));
        return Done;
    }
    if (verb == u"export") {
        const TComplaintFilter filter = Filter(arguments);
        const QString target = arguments.Words(1).first();
        const QByteArray csv = TComplaints::Csv(open().List(filter), target == u"-").toUtf8();
        // With "-", the CSV goes to stdout as raw UTF-8 bytes. Otherwise it is saved atomically to
        // the file named.
        if (target == u"-") {
            std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
            return Done;
        }
        SaveFileAtomically(target, csv);
        return Done;
    }
    if (verb == u"show") {
        // Number makes a non-numeric or non-positive id a usage error. An id that is simply not
        // found ends with exit code 4.
        const qint64 id = Number(arguments.Words(1).first(), "the complaint");
        const std::optional<TComplaint> found = open().Find(id);
        if (!found) {
            Err(QStringLiteral("tavelko-bank: there is no complaint %1").arg(id));
            return NotFound;
        }
        const TComplaint &c = *found;
        Out(QStringLiteral("complaint %1, sent %2 by learner %3").arg(c.Id).arg(c.Created.toString(Qt::ISODate)).arg(c.LearnerId));
        Out(QStringLiteral("question  %1").arg(c.QuestionId));
        Out(QStringLiteral("path      %1").arg(c.Path.isEmpty() ? QStringLiteral("(no longer in the bank)") : c.Path));
        Out(QStringLiteral("picture   %1").arg(c.Picture()));
        Out(QStringLiteral("answer    %1").arg(c.Answer));
        Out(QStringLiteral("state     %1%2").arg(c.State, c.Resolved.isValid() ? QStringLiteral(" (%1)").arg(c.Resolved.toString(Qt::ISODate)) : QString()));
        if (!c.Note.isEmpty())
            Out(QStringLiteral("note      %1").arg(VisibleText(c.Note)));
        // What the learners' answers say of the question, as tavelko-bank stats last folded them.
        if (const std::optional<TItemRecord> record = TItemStatsStore(connection).Find(c.QuestionId)) {
            const std::vector<TQualityItem> item = AnalyseRecords({*record}, FlagFromAnswers);
            Out(QStringLiteral("stats     ") + QualityLine(item.front()));
            for (const TFlagFinding &f : item.front().stats.flags)
                Out(QStringLiteral("          %1 (confidence %2%): %3").arg(FlagTitle(f.flag)).arg(qRound(f.confidence * 100)).arg(f.evidence));
        } else {
            Out(QStringLiteral("stats     no shared answers counted yet"));
        }
        Out(QStringLiteral("message\n%1").arg(VisibleText(c.Message, true)));
        return Done;
    }
    if (verb == u"resolve") {
        const bool dryRun = arguments.Flag("--dry-run");
        const QString state = arguments.Option("--state").value_or(QString());
        const QString note = arguments.Option("--note").value_or(QString());
        const qint64 id = Number(arguments.Words(1).first(), "the complaint");
        // The state and the note are checked before the connection is opened. A note of spaces
        // alone counts as missing.
        if (state != u"fixed" && state != u"rejected")
            throw TUsageError{QStringLiteral("resolve needs --state fixed or --state rejected")};
        if (note.trimmed().isEmpty())
            throw TUsageError{QStringLiteral("resolve needs --note: what was done, or why not")};
        TComplaints complaints = open();
        // The complaint must exist even for a dry run, so a dry run reports exit code 4 just as
        // the real one would.
        if (!complaints.Find(id)) {
            Err(QStringLiteral("tavelko-bank: there is no complaint %1").arg(id));
            return NotFound;
        }
        if (dryRun) {
            Out(QStringLiteral("dry run, nothing written: complaint %1 would be %2").arg(id).arg(state));
        } else {
            complaints.Resolve(id, state, note);
            Out(QStringLiteral("complaint %1: %2").arg(id).arg(state));
        }
        return Done;
    }
    // Reached for an empty or unknown verb after complaints.
    throw TUsageError{QStringLiteral("complaints list, show, resolve or export")};
}

// After a restore: a new history of the bank, so that no client's index takes the restored bank
// for the one it followed (their revisions may come again with other changes).
int Restored(const TBankConfig &config, TArguments arguments)
{
    // The dry run still opens the connection, so the configuration and the server are checked
    // before it answers.
    const bool dryRun = arguments.Flag("--dry-run");
    arguments.Words(0);
    TSqlConnection connection(config.For(TBankConfig::Operator));
    connection.Open();
    if (dryRun) {
        Out(QStringLiteral("dry run, nothing written: every learner's index would be made anew at its next exam"));
        return Done;
    }
    // A single statement raises the revision and gives the bank a new Token together.
    TSqlStatement(connection, "UPDATE e_bank_state SET Revision = Revision + 1, Token = UUID() WHERE Id = 1").Execute();
    Out(QStringLiteral("a new history of the bank begins: every learner's index is made anew at its next exam"));
    return Done;
}

// Writes a report to a file (atomically) or, for "-", to the standard output.
void WriteReport(const QString &target, const QString &text)
{
    // Reports are written as UTF-8, whether to a file or to stdout.
    const QByteArray bytes = text.toUtf8();
    if (target == u"-")
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    else
        SaveFileAtomically(target, bytes);
}

int Stats(const TBankConfig &config, TArguments arguments)
{
    const bool noFold = arguments.Flag("--no-fold");
    TStatsFilter filter;
    filter.topic = arguments.Option("--topic").value_or(QString());
    const QString flag = arguments.Option("--flag").value_or(QStringLiteral("any"));
    // FlagByName returns an empty optional for an unknown name, so only any, all and the five flag
    // names pass.
    if (flag != u"any" && flag != u"all" && !FlagByName(flag))
        throw TUsageError{QStringLiteral("--flag is any, all, wrong-key, ambiguous, not-discriminating, too-easy or too-hard")};
    if (const auto min = arguments.Option("--min-answers"))
        filter.minAnswers = Number(*min, "--min-answers");
    if (const auto question = arguments.Option("--question"))
        filter.questionId = Number(*question, "--question");
    const std::optional<QString> csv = arguments.Option("--csv");
    const std::optional<QString> html = arguments.Option("--html");
    arguments.Words(0);

    TSqlConnection connection(config.For(TBankConfig::Operator));
    connection.Open();
    TItemStatsStore store(connection);
    // Folding happens unless --no-fold was given, before anything is read. Its summary goes to
    // stderr, so "--csv -" leaves stdout holding the CSV alone.
    if (const qint64 waiting = noFold ? 0 : store.Unfolded(); waiting > 0) {
        TProgress progress;
        progress.Begin(QStringLiteral("folding the answers sent"), waiting);
        const TFoldReport folded = store.Fold([&](qint64 done) { progress.Advance(done); });
        progress.End();
        if (folded.answers > 0)
            Err(QStringLiteral("folded %1 answers of %2 exams (%3 counted) into %4 questions' statistics")
                    .arg(folded.answers).arg(folded.exams).arg(folded.counted).arg(folded.questions));
    }
    // Flags need FlagFromAnswers answers: the questions with fewer are not read when only flagged ones are shown.
    TStatsFilter read = filter;
    // Without a single question or --flag all, only questions with at least FlagFromAnswers
    // answers are read, since no fewer can carry a flag. A larger --min-answers is kept as it is.
    if (filter.questionId == 0 && flag != u"all")
        read.minAnswers = std::max(read.minAnswers, FlagFromAnswers);
    const std::optional<TItemFlag> wanted = FlagByName(flag);
    qint64 analysed = 0;
    // The predicate keeps every item for a single question or --flag all. Otherwise it keeps items
    // with the flag named, or with any flag when no single flag was named. analysed counts what
    // was read.
    std::vector<TQualityItem> items = AnalyseStored(store, read, FlagFromAnswers, [&](const TQualityItem &item) {
        if (filter.questionId > 0 || flag == u"all")
            return true;
        return wanted ? item.stats.Has(*wanted) : !item.stats.flags.empty();
    }, &analysed);
    // The open complaints of the questions shown in full.
    QHash<qint64, QList<TComplaint>> complaints;
    TComplaints complaintTable(connection);
    for (const TQualityItem &item : items) {
        // Open complaints are fetched, one query per question, only for questions that are flagged
        // or asked for alone, since only those are shown in full.
        if (item.record.openComplaints == 0 || (item.stats.flags.empty() && filter.questionId == 0))
            continue;
        TComplaintFilter open;
        open.State = QStringLiteral("open");
        open.QuestionId = item.record.questionId;
        complaints.insert(item.record.questionId, complaintTable.List(open));
    }
    if (csv)
        WriteReport(*csv, QualityCsv(items));
    if (html)
        WriteReport(*html, QualityHtml(items, complaints, QStringLiteral("Question quality")));
    // When the CSV went to stdout, nothing else is printed there. An HTML file asked for as well
    // is still written.
    if (csv && *csv == u"-")
        return Done;
    // A single question is shown in full: its options with the share of upper and lower groups
    // choosing each, its flags, and its open complaints.
    if (filter.questionId > 0) {
        if (items.empty()) {
            Out(QStringLiteral("question %1: no answers counted yet").arg(filter.questionId));
            return Done;
        }
        const TQualityItem &item = items.front();
        Out(QStringLiteral("question %1  %2  format %3  key %4").arg(item.record.questionId).arg(VisibleText(item.record.path), item.record.format, item.record.key));
        Out(QualityLine(item));
        for (const TOptionStats &o : item.stats.options)
            Out(QStringLiteral("  %1%2  chosen %3, upper 27 % %4%, lower 27 % %5%")
                    .arg(o.label, o.key ? QStringLiteral(" (key)") : QStringLiteral("      ")).arg(o.chosen)
                    .arg(qRound(o.upper * 100)).arg(qRound(o.lower * 100)));
        for (const TFlagFinding &f : item.stats.flags)
            Out(QStringLiteral("%1 (confidence %2%): %3").arg(FlagTitle(f.flag)).arg(qRound(f.confidence * 100)).arg(f.evidence));
        for (const TComplaint &c : complaints.value(item.record.questionId))
            Out(QStringLiteral("open complaint %1 (%2): \"%3\"").arg(c.Id).arg(c.Created.toString("yyyy-MM-dd"), VisibleText(c.Message.simplified())));
        return Done;
    }
    // With a file written, the terminal gets the summary alone.
    if (!csv && !html)
        Out(QualityTable(items));
    // Reports read.minAnswers, the threshold actually used, which can be higher than the one the
    // operator typed.
    Out(QStringLiteral("%1 of %2 questions with %3 answers or more shown").arg(items.size()).arg(analysed).arg(read.minAnswers));
    return Done;
}

int FixKey(const TBankConfig &config, TArguments arguments)
{
    // The steps run in order: flags and arguments, the question, the answer's shape, the
    // complaint, then the dry run. Everything that can refuse happens before the writer lock is
    // taken and anything is written.
    const bool dryRun = arguments.Flag("--dry-run");
    const std::optional<QString> complaint = arguments.Option("--complaint");
    const QStringList words = arguments.Words(2);
    const qint64 question = Number(words.at(0), "the question");
    const qint64 complaintId = complaint ? Number(*complaint, "--complaint") : 0;
    const QString answer = words.at(1);
    const TServerConfig server = config.For(TBankConfig::Operator);
    TSqlConnection connection(server);
    connection.Open();
    QString format, old;
    {
        TSqlStatement find(connection, "SELECT Format, Answer FROM e_all_questions WHERE Id = ?");
        find.Bind({question});
        find.Execute();
        if (!find.Next()) {
            Err(QStringLiteral("tavelko-bank: there is no question %1").arg(question));
            return NotFound;
        }
        format = find.Text(0);
        old = find.Text(1);
    }
    // The new answer must fit the question's own format, which is read from the bank. A misfit is
    // a finding with exit code 1.
    if (const QString error = AnswerShapeError(format, answer); !error.isEmpty()) {
        Out(QStringLiteral("%1 is no answer of format %2: %3").arg(VisibleText(answer), format, error));
        return Findings;
    }
    if (complaintId > 0) {
        // An unknown complaint, or one about another question, stops it before anything is written.
        const TComplaint about = TComplaints(connection).Show(complaintId);
        if (about.QuestionId != question) {
            Err(QStringLiteral("tavelko-bank: complaint %1 is about question %2, not %3; nothing was changed")
                    .arg(complaintId).arg(about.QuestionId).arg(question));
            // The complaint names another question, so it is a command-line mistake, exit code 2.
            return BadUsage;
        }
    }
    const QString change = QStringLiteral("question %1: key %2 -> %3").arg(question).arg(old, answer);
    if (dryRun) {
        Out(QStringLiteral("dry run, nothing written: ") + change);
        return Done;
    }
    // Held on the same connection until FixKey returns, which covers the whole transaction below.
    const TWriterLock lock(server, connection);
    {
        // The answer, the restarted statistics, the fixed-key record and the complaint's
        // resolution are committed together. Commit is reached only when every write before it
        // succeeded.
        TBankTransaction transaction(connection);
        TSqlStatement update(connection, "UPDATE e_all_questions SET Answer = ? WHERE Id = ?");
        update.Bind({answer, question});
        update.Execute();
        TItemStatsStore(connection).Restart(question, answer);
        // A second fix of the same question updates its row, storing the newer key and stamping
        // the time anew.
        TSqlStatement remember(connection, "INSERT INTO e_fixed_keys (QID, KeyAnswer) VALUES (?, ?) "
                                           "ON DUPLICATE KEY UPDATE KeyAnswer = VALUES(KeyAnswer), Fixed = CURRENT_TIMESTAMP");
        remember.Bind({question, answer});
        remember.Execute();
        if (complaintId > 0)
            TComplaints(connection).Resolve(complaintId, QStringLiteral("fixed"), QStringLiteral("key %1 -> %2").arg(old, answer));
        transaction.Commit();
    }
    Out(change + QStringLiteral("; its statistics start afresh"));
    return Done;
}

int IndexCommand(const TBankConfig &config, TArguments arguments, const QString &verb)
{
    if (verb != u"publish")
        throw TUsageError{QStringLiteral("index takes publish")};
    const bool dryRun = arguments.Flag("--dry-run");
    arguments.Words(0);
    const TIndexPublisher publisher(config.For(TBankConfig::Operator));
    // The snapshot is made even for a dry run, so the sizes it reports are real. MB means 10^6
    // bytes with one decimal: 2,345,678 bytes shows as 2.3 MB.
    const TMadeSnapshot made = publisher.Make();
    const auto described = QStringLiteral("%1 (revision %2, %3 MB, %4 MB inflated)")
                               .arg(made.Record.Name)
                               .arg(made.Record.Revision)
                               .arg(double(made.Record.Size) / 1e6, 0, 'f', 1)
                               .arg(double(made.Record.Inflated) / 1e6, 0, 'f', 1);
    if (dryRun) {
        Out(QStringLiteral("dry run, nothing written: would publish %1").arg(described));
        return Done;
    }
    const TIndexPublication publication = publisher.Publish(made);
    for (const QString &name : publication.Removed)
        Out(QStringLiteral("removed the older %1").arg(name));
    Out(QStringLiteral("published %1").arg(described));
    return Done;
}

int PublishClientCommand(const TBankConfig &config, TArguments arguments)
{
    const bool dryRun = arguments.Flag("--dry-run");
    const bool unsignedUpdate = arguments.Flag("--unsigned");
    const auto key = arguments.Option("--key");
    const QString client = arguments.Words(1).first();
    // Exactly one of the two must be given: both, or neither, is a usage error.
    if (key.has_value() == unsignedUpdate)
        throw TUsageError{QStringLiteral("publish-client needs --key SECRET-KEY-FILE, or --unsigned for development builds")};
    // Packed before the dry-run check, so a dry run also proves that the client and the key can be
    // read.
    const TClientPackage package = PackClient(client, key.value_or(QString()));
    if (unsignedUpdate)
        Err(QStringLiteral("publishing UNSIGNED: only development builds take it"));
    if (dryRun) {
        Out(QStringLiteral("dry run, nothing written: would publish %1%2").arg(package.FileName(), key ? " (signed)" : ""));
        return Done;
    }
    TProgress progress;
    // Uses the publisher's accounts, not the operator's.
    PublishClient(config.For(TBankConfig::Publisher), package, progress);
    Out(QStringLiteral("published %1%2").arg(package.FileName(), key ? " (signed)" : ""));
    return Done;
}

// Declared ahead so that Run can wrap its TTavelkoError with the configuration's explanation.
int RunCommand(const TBankConfig &config, const QString &command, QStringList words);

int Run(QStringList words)
{
    // --help or -h anywhere shows help. The command is the first word, or the third after
    // "--config FILE": "--config x.conf import --help" shows the import help.
    if (words.isEmpty() || words.contains("--help") || words.contains("-h")) {
        // The help of the command named, when one is.
        const qsizetype at = words.size() > 2 && words.first() == u"--config" ? 2 : 0;
        const QString command = words.value(at);
        const auto help = std::find_if(std::begin(CommandHelp), std::end(CommandHelp),
                                       [&](const TCommandHelp &h) { return command == QLatin1String(h.Command); });
        static const QStringList Commands{"import", "check", "restored", "catalogue", "complaints", "publish-client", "stats",
                                          "fix-key", "index", "texts"};
        // A command word that is unknown is refused with exit code 2. A leading option, such as
        // "--help" alone, falls through to the general usage.
        if (!command.isEmpty() && !command.startsWith(u'-') && !Commands.contains(command)) {
            Err(QStringLiteral("tavelko-bank: unknown command \"%1\" (tavelko-bank --help tells more)").arg(command));
            return BadUsage;
        }
        std::fputs(help != std::end(CommandHelp) ? help->Text : Usage, words.isEmpty() ? stderr : stdout);
        return words.isEmpty() ? BadUsage : Done;
    }
    // --version anywhere answers without loading the configuration.
    if (words.contains("--version")) {
        Out(QStringLiteral("tavelko-bank " TAVELKO_VERSION_TEXT));
        return Done;
    }
    QString configFile;
    // --config is recognised only as the first word. Anywhere else it is left for the command,
    // whose Words check refuses it.
    if (words.first() == u"--config") {
        if (words.size() < 2)
            throw TUsageError{QStringLiteral("--config needs a file")};
        configFile = words.at(1);
        words.remove(0, 2);
    }
    if (words.isEmpty())
        throw TUsageError{QStringLiteral("no command")};
    // The configuration is loaded before the command is dispatched, so a broken configuration
    // fails with exit code 3 even for an unknown command.
    const TBankConfig config = TBankConfig::Load(configFile);
    const QString command = words.takeFirst();
    try {
        return RunCommand(config, command, words);
    } catch (const TTavelkoError &error) {
        // The message is explained against the account the command used: the publisher's for
        // publish-client, the operator's for every other command.
        throw TTavelkoError(config.Explain(error.Message(), command == u"publish-client" ? TBankConfig::Publisher : TBankConfig::Operator));
    }
}

int RunCommand(const TBankConfig &config, const QString &command, QStringList words)
{
    if (command == u"import")
        return Import(config, TArguments(words));
    if (command == u"check")
        return Check(config, TArguments(words));
    if (command == u"publish-client")
        return PublishClientCommand(config, TArguments(words));
    if (command == u"restored")
        return Restored(config, TArguments(words));
    if (command == u"stats")
        return Stats(config, TArguments(words));
    if (command == u"fix-key")
        return FixKey(config, TArguments(words));
    if (command == u"texts")
        return Texts(config, TArguments(words));
    // The commands that take no verb are handled above. The rest take their verb here, and an
    // empty one is passed on for the command to refuse.
    const QString verb = words.isEmpty() ? QString() : words.takeFirst();
    // Any other catalogue verb falls to the error below, which names both words: "catalogue show"
    // gives unknown command "catalogue show".
    if (command == u"catalogue" && (verb == u"build" || verb == u"publish"))
        return Catalogue(config, TArguments(words), verb);
    if (command == u"complaints")
        return Complaints(config, TArguments(words), verb);
    if (command == u"index")
        return IndexCommand(config, TArguments(words), verb);
    throw TUsageError{QStringLiteral("unknown command \"%1\"").arg(command + (verb.isEmpty() ? QString() : u' ' + verb))};
}

} // namespace

int main(int argc, char **argv)
{
    // Called before QCoreApplication exists, so that the output below reaches the console that
    // started the program.
    Platform::UseParentConsole();
    QCoreApplication app(argc, argv);
    try {
        return Run(Platform::ProgramArguments(argc, argv));
    } catch (const TUsageError &error) {
        Err(QStringLiteral("tavelko-bank: %1 (tavelko-bank --help tells more)").arg(error.Text));
        return BadUsage;
    } catch (const TTavelkoError &error) {
        Err(QStringLiteral("tavelko-bank: %1").arg(error.Message()));
        return Failed;
    } catch (const std::exception &error) {
        Err(QStringLiteral("tavelko-bank: %1").arg(QString::fromLocal8Bit(error.what())));
        return Failed;
    }
}
