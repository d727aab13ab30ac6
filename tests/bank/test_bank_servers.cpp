// tavelko-bank against the real question bank and file cloud: what it writes is what the client
// draws and downloads, what it refuses leaves everything as it was, and what check finds.

#include "AdminAccount.h"
#include "BankFixtures.h"
#include "HostileMirror.h"
#include "SecondServers.h"
#include "ServerEnv.h"
#include "TavelkoError.h"
#include "UnitBankCheck.h"
#include "UnitBankImport.h"
#include "UnitBankJournal.h"
#include "UnitBankTables.h"
#include "UnitCatalogueChange.h"
#include "UnitCatalogueSource.h"
#include "UnitCloudLayout.h"
#include "UnitComplaints.h"
#include "UnitCrashPoints.h"
#include "UnitCsv.h"
#include "UnitDataModule.h"
#include "UnitExamModel.h"
#include "UnitIndexPublisher.h"
#include "UnitPictureCache.h"
#include "UnitQuestionIndex.h"
#include "UnitQuestionPath.h"
#include "UnitManifest.h"
#include "UnitSqlConnection.h"
#include "UnitTavelkoCloud.h"
#include "UnitTerminalProgress.h"
#include "UnitTextLines.h"
#include "UnitWriterLock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#if defined(Q_OS_UNIX)
#include <signal.h>
#endif

#include <atomic>
#include <set>
#include <thread>
#include <tuple>

namespace {

// Subject 1 without branches (topics 1, 2), subject 2 with two (one topic, two topics); one model
// of three "#" questions of subject 1 and two of each branch of subject 2.
const QByteArray Catalogue = R"json({
  "subjects": [ { "name": "Algebra", "topics": ["Sets", "Powers"] },
                { "name": "Physics", "branches": [ { "name": "Mechanics", "topics": ["Speed"] },
                                                   { "name": "Waves", "topics": ["Sound", "Light"] } ] } ],
  "models": [ { "index": 1, "guid": "{G-BANK}", "name": "Bank test", "seconds": 600, "warning": 60,
                "subjects": [ { "subject": 1, "parts": [ { "format": "#", "count": 3, "quotient": 1, "denominator": 1,
                                                           "wrongRightLead": false, "wrongRightLeadCoef": 1 } ] },
                              { "subject": 2, "parts": [ { "format": "(######)", "count": 4, "quotient": 1, "denominator": 1,
                                                           "wrongRightLead": false, "wrongRightLeadCoef": 1,
                                                           "subProportion": 0.5 } ] } ] } ] })json";

TServerConfig Operator()
{
    return OperatorConfig();
}

void Sql(const QString &statement, const QList<QVariant> &values = {})
{
    AdminSql(statement, values);
}

QStringList Rows(const QString &select)
{
    return AdminRows(select);
}

// Every file under a folder of the file cloud, with its size and time: what a learner could find.
QStringList CloudFiles(const QString &ftpRoot)
{
    QStringList files;
    QDirIterator it(ftpRoot + "/web", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.append(QStringLiteral("%1 %2 %3").arg(it.filePath().mid(ftpRoot.size())).arg(it.fileInfo().size())
                         .arg(it.fileInfo().lastModified().toMSecsSinceEpoch()));
    }
    files.sort();
    return files;
}

// An import folder of its own: the manifest's lines and the pictures they name.
class TImportFolder
{
public:
    // texts: with the optional column of the questions' words.
    explicit TImportFolder(bool texts = false) : fTexts(texts) { Line(ManifestHeader() + (texts ? ",text" : "")); }

    void Line(const QString &line) { fManifest += line + "\r\n"; }
    void Picture(const QString &name, const QByteArray &bytes)
    {
        const QString path = fDir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A question with a picture of its own.
    void Question(int subject, int branch, int topic, const QString &name, const QString &format, const QString &answer,
                  quint32 seed, bool solution = false, const QString &text = {}, const QByteArray &png = {})
    {
        const QString picture = QStringLiteral("p/%1.png").arg(name);
        Picture(picture, png.isEmpty() ? DistinctPng(seed) : png);
        QString solutionName;
        if (solution) {
            solutionName = QStringLiteral("s/%1.png").arg(name);
            Picture(solutionName, DistinctPng(seed + 100000));
        }
        Line(QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8").arg(subject).arg(branch ? QString::number(branch) : QString()).arg(topic)
                 .arg(name, format, answer, picture, solutionName) + (fTexts ? u',' + CsvLine({text}) : QString()));
    }
    QString Path()
    {
        QFile file(fDir.filePath("manifest.csv"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fManifest.toUtf8());
        return fDir.path();
    }
    QString FilePath(const QString &name) const { return fDir.filePath(name); }

private:
    QTemporaryDir fDir;
    QString fManifest;
    bool fTexts = false;
};

// The questions every import test starts from: enough for the model at every topic bound.
void FillModel(TImportFolder &folder, int seedBase = 0)
{
    for (int i = 0; i < 3; ++i)
        folder.Question(1, 0, 1, QStringLiteral("a%1").arg(i), "#", QString(QChar(u'A' + i)), seedBase + 10 + i, i == 0);
    folder.Question(1, 0, 2, "a9", "#", "E", seedBase + 19);
    for (int i = 0; i < 2; ++i) {
        folder.Question(2, 1, 1, QStringLiteral("m%1").arg(i), "(######)", QStringLiteral("(%1#####)").arg(i + 1), seedBase + 20 + i);
        folder.Question(2, 2, 1, QStringLiteral("w%1").arg(i), "(######)", QStringLiteral("(-%1.5##)").arg(i), seedBase + 30 + i);
    }
}

class BankTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadServerEnvironment()) << "run through CTest, which starts the servers"; }

    void SetUp() override
    {
        for (const char *table : {"e_all_questions", "e_question_pictures", "e_question_texts", "e_messages", "e_complaint_states",
                                  "e_bank_journal", "e_fixed_keys"})
            Sql(QStringLiteral("DELETE FROM %1").arg(table));
        QDir(FtpRoot() + "/web/DataBase").removeRecursively();
        QDir(FtpRoot() + "/web/Tavelko").removeRecursively();
        TProgress progress;
        PublishCatalogue(Operator(), BuildCatalogue(Catalogue), progress);
    }

    // The tables go back to empty; the file cloud's folders stay, as the other suites find them.
    static void TearDownTestSuite()
    {
        for (const char *table : {"e_all_questions", "e_question_pictures", "e_question_texts", "e_messages", "e_complaint_states"})
            Sql(QStringLiteral("DELETE FROM %1").arg(table));
    }

    static TImportReport Import(const QString &folder, TImportOptions options = {}, const TServerConfig &config = Operator())
    {
        TProgress progress;
        return ImportQuestions(config, folder, options, progress);
    }

    static std::string Errors(const TImportReport &report)
    {
        QStringList lines;
        for (const TManifestError &error : report.Errors)
            lines << QStringLiteral("%1: %2").arg(error.Line).arg(error.Text);
        return lines.join(u'\n').toStdString() + report.Failure.toStdString();
    }
};

TEST_F(BankTest, AnImportIsWhatTheClientDrawsAndDownloads)
{
    TImportFolder folder;
    FillModel(folder);
    const QString path = folder.Path();
    const TImportReport report = Import(path);
    ASSERT_TRUE(report.Errors.isEmpty() && report.Failure.isEmpty()) << Errors(report);
    EXPECT_EQ(report.Added, 8);

    // As the client draws: the learner's account, the model's patterns, every topic marked.
    TDataModuleMain module;
    TExamModel exam(QString(), 0, 0);
    const TBaseQuestions algebra = module.GetBaseQuestions(exam, 4, 2, false, "DataBase/1/%", "#");
    ASSERT_EQ(algebra.size(), 4u);
    const TBaseQuestions waves = module.GetBaseQuestions(exam, 2, 2, true, "DataBase/2/2/%", "(######)");
    ASSERT_EQ(waves.size(), 2u);
    EXPECT_EQ(waves[0].Answer, "(-0.5##)");
    EXPECT_EQ(waves[0].Path, "DataBase/2/2/1/w0");

    // And downloads: the very bytes of the import, and the solution beside the picture.
    QStringList names;
    for (const TBaseQuestion &question : algebra)
        names << question.Path.section(u'/', 1) + ".png";
    const TDownloadFiles pictures = TTavelkoCloud::DownLoadFiles("web/DataBase", names, {});
    ASSERT_EQ(pictures.size(), 4u);
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile original(folder.FilePath("p/" + names[i].section(u'/', -1)));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        ASSERT_TRUE(pictures[size_t(i)].has_value()) << names[i].toStdString();
        EXPECT_EQ(*pictures[size_t(i)], original.readAll());
    }
    EXPECT_TRUE(QFile::exists(FtpRoot() + "/web/DataBase/1/1/a0.solution.png"));

    // Importing the same again changes nothing, in the bank or on the file cloud.
    const QStringList rows = Rows("SELECT Id, Format, Path, Answer FROM e_all_questions ORDER BY Id");
    const QStringList files = CloudFiles(FtpRoot());
    const TImportReport again = Import(path);
    ASSERT_TRUE(again.Errors.isEmpty()) << Errors(again);
    EXPECT_EQ(again.Added, 0);
    EXPECT_EQ(again.Unchanged, 8);
    EXPECT_EQ(Rows("SELECT Id, Format, Path, Answer FROM e_all_questions ORDER BY Id"), rows);
    EXPECT_EQ(CloudFiles(FtpRoot()), files);

    // A consistent bank checks clean.
    TProgress progress;
    const TCheckReport check = CheckBank(Operator(), {}, progress);
    EXPECT_TRUE(check.Clean()) << check.Errors.firstKey().toStdString() << ": "
                               << check.Errors.first().Examples.join("; ").toStdString();
    EXPECT_EQ(check.Questions, 8);
}

// What the file cloud holds otherwise than recorded (a picture emptied, one byte changed, a
// solution deleted) is uploaded again by the next import of the same source (the changed byte
// with --deep, which reads back); a replace that drops a solution removes it, and check names a
// solution that no question's record has.
TEST_F(BankTest, AnImportMendsWhatTheCloudHoldsOtherwiseAndDropsStaleSolutions)
{
    TImportFolder folder;
    FillModel(folder);
    const QString path = folder.Path();
    ASSERT_TRUE(Import(path).Errors.isEmpty());
    const QString cloud = FtpRoot() + "/web/DataBase/1/1/";
    auto bytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto write = [](const QString &file, const QByteArray &content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    };
    const QByteArray a1 = bytes(folder.FilePath("p/a1.png")), a2 = bytes(folder.FilePath("p/a2.png"));
    const QByteArray solution = bytes(folder.FilePath("s/a0.png"));
    write(cloud + "a1.png", {});
    QByteArray changed = a2;
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x55);
    write(cloud + "a2.png", changed);
    ASSERT_TRUE(QFile::remove(cloud + "a0.solution.png"));
    TProgress progress;
    EXPECT_FALSE(CheckBank(Operator(), {}, progress).Clean());

    // By size: the emptied picture and the missing solution; the rows stay as they are.
    const QStringList rows = Rows("SELECT Id, Format, Path, Answer FROM e_all_questions ORDER BY Id");
    const TImportReport bySize = Import(path);
    ASSERT_TRUE(bySize.Errors.isEmpty() && bySize.Failure.isEmpty()) << Errors(bySize);
    EXPECT_EQ(bySize.Unchanged, 8);
    EXPECT_EQ(QStringList(bySize.Mended), (QStringList{"web/DataBase/1/1/a0.solution.png", "web/DataBase/1/1/a1.png"}))
        << bySize.Mended.join(", ").toStdString();
    EXPECT_EQ(bytes(cloud + "a1.png"), a1);
    EXPECT_EQ(bytes(cloud + "a0.solution.png"), solution);
    EXPECT_EQ(bytes(cloud + "a2.png"), changed); // the same size: only its bytes tell
    EXPECT_EQ(Rows("SELECT Id, Format, Path, Answer FROM e_all_questions ORDER BY Id"), rows);

    // By digest.
    TImportOptions deep;
    deep.Deep = true;
    const TImportReport byDigest = Import(path, deep);
    ASSERT_TRUE(byDigest.Errors.isEmpty() && byDigest.Failure.isEmpty()) << Errors(byDigest);
    EXPECT_EQ(byDigest.Mended, QStringList{"web/DataBase/1/1/a2.png"});
    EXPECT_EQ(bytes(cloud + "a2.png"), a2);
    TCheckOptions deepCheck;
    deepCheck.Deep = true;
    EXPECT_TRUE(CheckBank(Operator(), deepCheck, progress).Clean());

    // A replace without the solution removes it; one put back by hand is named by check.
    TImportFolder without;
    for (int i = 0; i < 3; ++i)
        without.Question(1, 0, 1, QStringLiteral("a%1").arg(i), "#", QString(QChar(u'A' + i)), 10 + i, false);
    TImportOptions replace;
    replace.Replace = true;
    const TImportReport replaced = Import(without.Path(), replace);
    ASSERT_TRUE(replaced.Errors.isEmpty() && replaced.Failure.isEmpty()) << Errors(replaced);
    EXPECT_EQ(replaced.StaleSolutions, QStringList{"web/DataBase/1/1/a0.solution.png"});
    EXPECT_FALSE(QFile::exists(cloud + "a0.solution.png"));
    EXPECT_TRUE(CheckBank(Operator(), {}, progress).Clean());
    write(cloud + "a0.solution.png", solution);
    const TCheckReport stale = CheckBank(Operator(), {}, progress);
    ASSERT_TRUE(stale.Errors.contains("orphan"));
    EXPECT_TRUE(stale.Errors["orphan"].Examples.join(" ").contains("a0.solution.png")) << stale.Errors["orphan"].Examples.join("; ").toStdString();
}

// A replace cut short after its rows were written, whose uploads an operator then removed, is
// completed from its source: by check --repair --from SOURCE, or by the same import run again;
// without the source, check --repair says which command mends it.
TEST_F(BankTest, AChangeWhoseUploadsAreGoneIsCompletedFromItsSource)
{
    TImportFolder first, second;
    FillModel(first);
    FillModel(second, 1000);
    ASSERT_TRUE(Import(first.Path()).Errors.isEmpty());
    const QString secondPath = second.Path();
    struct TKilled
    {
    };
    // The tool stops for good where its rows are written and its uploads wait to be renamed; the
    // operator removes what it left on the cloud.
    auto cutShort = [&] {
        CrashPoints::Hook = [](const char *point) {
            if (QLatin1String(point) == QLatin1String("import-rows-written"))
                throw TKilled{};
        };
        const auto unhook = qScopeGuard([] { CrashPoints::Hook = nullptr; });
        TImportOptions replace;
        replace.Replace = true;
        EXPECT_THROW(Import(secondPath, replace), TKilled);
        QDirIterator parts(FtpRoot() + "/web/DataBase", {QStringLiteral("*.part-*")}, QDir::Files, QDirIterator::Subdirectories);
        int removed = 0;
        while (parts.hasNext())
            removed += QFile::remove(parts.next());
        EXPECT_EQ(removed, 9) << "8 pictures and a solution went up";
        EXPECT_EQ(Rows("SELECT Id FROM e_all_questions WHERE Path LIKE '~%'").size(), 8);
    };
    auto expectSecond = [&](const char *when) {
        SCOPED_TRACE(when);
        TProgress progress;
        TCheckOptions deep;
        deep.Deep = true;
        const TCheckReport check = CheckBank(Operator(), deep, progress);
        EXPECT_TRUE(check.Clean()) << (check.Clean() ? "" : (check.Errors.firstKey() + ": " + check.Errors.first().Examples.join("; ")).toStdString());
        EXPECT_TRUE(Rows("SELECT Id FROM e_all_questions WHERE Path LIKE '~%'").isEmpty());
        EXPECT_TRUE(Rows("SELECT Id FROM e_bank_journal").isEmpty());
        QFile picture(FtpRoot() + "/web/DataBase/1/1/a1.png"), source(second.FilePath("p/a1.png"));
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        EXPECT_EQ(picture.readAll(), source.readAll());
    };

    cutShort();
    TProgress progress;
    try {
        RepairBank(Operator(), false, progress);
        ADD_FAILURE() << "a change whose files are gone cannot be completed without them";
    } catch (const TTavelkoError &error) {
        EXPECT_TRUE(error.Message().contains("check --repair --from SOURCE")) << error.Message().toStdString();
    }
    const QStringList steps = RepairBank(Operator(), false, progress, secondPath);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_TRUE(steps.first().contains("completed")) << steps.first().toStdString();
    expectSecond("repaired from its source");

    ASSERT_TRUE(Import(first.Path(), [] { TImportOptions o; o.Replace = true; return o; }()).Errors.isEmpty());
    cutShort();
    const TImportReport again = Import(secondPath, [] { TImportOptions o; o.Replace = true; return o; }());
    ASSERT_TRUE(again.Errors.isEmpty() && again.Failure.isEmpty()) << Errors(again);
    ASSERT_EQ(again.Finished.size(), 1);
    EXPECT_TRUE(again.Finished.first().contains("completed")) << again.Finished.first().toStdString();
    EXPECT_EQ(again.Unchanged, 8);
    expectSecond("completed by the same import");
}

// A key corrected with fix-key is not taken back by a routine replace from the old source: that
// line is an error until --overwrite-fixed-keys says so.
TEST_F(BankTest, AFixedKeyIsNotRevertedByAnOlderSource)
{
    TImportFolder folder;
    FillModel(folder);
    const QString path = folder.Path();
    ASSERT_TRUE(Import(path).Errors.isEmpty());
    const QString id = Rows("SELECT Id FROM e_all_questions WHERE Path = 'DataBase/1/1/a0'").value(0);
    QProcess fix;
    fix.start(QStringLiteral(TAVELKO_BANK), {"fix-key", id, "D"});
    ASSERT_TRUE(fix.waitForFinished(120000));
    ASSERT_EQ(fix.exitCode(), 0) << fix.readAllStandardError().toStdString();
    TImportOptions replace;
    replace.Replace = true;
    const TImportReport refused = Import(path, replace);
    ASSERT_EQ(refused.Errors.size(), 1) << Errors(refused);
    EXPECT_TRUE(refused.Errors.first().Text.contains("fix-key")) << Errors(refused);
    EXPECT_EQ(Rows("SELECT Answer FROM e_all_questions WHERE Path = 'DataBase/1/1/a0'"), QStringList{"D"});
    replace.OverwriteFixedKeys = true;
    const TImportReport overwritten = Import(path, replace);
    ASSERT_TRUE(overwritten.Errors.isEmpty() && overwritten.Failure.isEmpty()) << Errors(overwritten);
    EXPECT_EQ(Rows("SELECT Answer FROM e_all_questions WHERE Path = 'DataBase/1/1/a0'"), QStringList{"A"});
    EXPECT_TRUE(Rows("SELECT QID FROM e_fixed_keys").isEmpty());
}

// A question's words go from the manifest, or from its picture by text recognition (marked for
// the operator to check), to the learner's client; a picture that stays keeps its words, the
// operator's words replace the machine's, and nobody's markup or controls reach the learner.
TEST_F(BankTest, AQuestionsWordsGoFromTheManifestOrItsPictureToTheLearner)
{
    QFile words(QStringLiteral(TAVELKO_SOURCE_DIR "/tests/bank/fixtures/words-az.png"));
    ASSERT_TRUE(words.open(QIODevice::ReadOnly));
    const QByteArray wordsPng = words.readAll();
    const QString given = QStringLiteral("  Which <b>set</b>\r\nis\u202e empty?\t");
    auto fill = [&](TImportFolder &folder, const QString &recognisedOnes) {
        FillModel(folder);
        folder.Question(1, 0, 2, "t1", "#", "B", 41, false, given);
        folder.Question(1, 0, 2, "t2", "#", "C", 42, false, recognisedOnes, wordsPng);
    };
    TImportFolder folder(true);
    fill(folder, {});
    TImportOptions propose;
    propose.ProposeTexts = true;
    const TImportReport report = Import(folder.Path(), propose);
    ASSERT_TRUE(report.Errors.isEmpty() && report.Failure.isEmpty()) << Errors(report);
    EXPECT_EQ(report.TextsProposed, 1); // the coloured boxes of the others read as no words
    EXPECT_EQ(report.TextsGiven, 2);
    const QStringList kept = Rows("SELECT q.Path, t.Words, t.MachineMade FROM e_question_texts t JOIN e_all_questions q ON q.Id = t.QID ORDER BY q.Path");
    ASSERT_EQ(kept.size(), 2) << kept.join("; ").toStdString();
    EXPECT_EQ(kept[0], "DataBase/1/2/t1|Which <b>set</b> is empty?|0");
    EXPECT_TRUE(kept[1].startsWith("DataBase/1/2/t2|") && kept[1].contains(QStringLiteral("neçə tərəfi var")) && kept[1].endsWith("|1"))
        << kept[1].toStdString();

    // The learner's account reads them with the drawn questions.
    const QHash<QString, qint64> ids = [] {
        QHash<QString, qint64> found;
        for (const QString &row : Rows("SELECT Path, Id FROM e_all_questions"))
            found.insert(row.section(u'|', 0, 0), row.section(u'|', 1).toLongLong());
        return found;
    }();
    TDataModuleMain module;
    const TBaseQuestions questions = module.GetQuestionsById({ids["DataBase/1/1/a0"], ids["DataBase/1/2/t1"], ids["DataBase/1/2/t2"]});
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_FALSE(questions[0].Text.Known());
    EXPECT_EQ(questions[1].Text, (TQuestionText{QStringLiteral("Which <b>set</b> is empty?"), false}));
    EXPECT_TRUE(questions[2].Text.MachineMade && questions[2].Text.Words.contains(QStringLiteral("tərəfi")));
    // Whatever the bank holds is cleaned and bounded on the way in.
    Sql("UPDATE e_question_texts SET Words = ? WHERE QID = ?", {QStringLiteral("x\x1b[2J\n") + QString(5000, u'y'), ids["DataBase/1/2/t1"]});
    const TBaseQuestions again = module.GetQuestionsById({ids["DataBase/1/2/t1"]});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0].Text.Words.startsWith("x[2J y")) << again[0].Text.Words.left(20).toStdString();
    EXPECT_LE(again[0].Text.Words.size(), MaxQuestionWords + 1);
    Sql("UPDATE e_question_texts SET Words = 'Which <b>set</b> is empty?' WHERE QID = ?", {ids["DataBase/1/2/t1"]});

    // The same import again: the words stay, the machine's among them, and nothing is read again.
    const TImportReport same = Import(folder.Path());
    ASSERT_TRUE(same.Errors.isEmpty()) << Errors(same);
    EXPECT_EQ(same.Unchanged, 10);
    EXPECT_EQ(same.TextsGiven, 0);
    EXPECT_EQ(Rows("SELECT q.Path, t.Words, t.MachineMade FROM e_question_texts t JOIN e_all_questions q ON q.Id = t.QID ORDER BY q.Path"), kept);

    // The operator's check: the machine's words listed, then replaced by the operator's own.
    TSqlConnection connection(Operator());
    connection.Open();
    const auto machineMade = TBankTables(connection).Texts(true);
    ASSERT_EQ(machineMade.size(), 1);
    EXPECT_EQ(machineMade[0].first, "DataBase/1/2/t2");
    TImportFolder checked(true);
    fill(checked, QStringLiteral("Altıbucaqlının neçə tərəfi var?"));
    const TImportReport confirmed = Import(checked.Path());
    ASSERT_TRUE(confirmed.Errors.isEmpty()) << Errors(confirmed);
    EXPECT_EQ(confirmed.Unchanged, 10);
    EXPECT_EQ(confirmed.TextsGiven, 1);
    EXPECT_TRUE(TBankTables(connection).Texts(true).isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT Words, MachineMade FROM e_question_texts WHERE QID = %1").arg(ids["DataBase/1/2/t2"])),
              QStringList{QStringLiteral("Altıbucaqlının neçə tərəfi var?|0")});

    // A new picture drops the words of the old one, unless new words come with it.
    TImportFolder replaced(true);
    FillModel(replaced);
    replaced.Question(1, 0, 2, "t1", "#", "B", 43);
    replaced.Question(1, 0, 2, "t2", "#", "C", 44, false, QStringLiteral("Draw a hexagon."));
    TImportOptions replace;
    replace.Replace = true;
    const TImportReport after = Import(replaced.Path(), replace);
    ASSERT_TRUE(after.Errors.isEmpty()) << Errors(after);
    EXPECT_EQ(after.Replaced, 2);
    EXPECT_EQ(Rows("SELECT q.Path, t.Words, t.MachineMade FROM e_question_texts t JOIN e_all_questions q ON q.Id = t.QID ORDER BY q.Path"),
              QStringList{"DataBase/1/2/t2|Draw a hexagon.|0"});
}

TEST_F(BankTest, ALearnerFetchesAnImportedPictureOnceAndThenTakesItFromItsCache)
{
    TImportFolder folder;
    FillModel(folder);
    const TImportReport report = Import(folder.Path());
    ASSERT_TRUE(report.Errors.isEmpty() && report.Failure.isEmpty()) << Errors(report);

    // The learner's account reads what the import recorded of each drawn picture.
    TDataModuleMain module;
    TExamModel exam(QString(), 0, 0);
    const TBaseQuestions drawn = module.GetBaseQuestions(exam, 4, 2, false, "DataBase/1/%", "#");
    ASSERT_EQ(drawn.size(), 4u);
    QStringList names;
    QList<TPictureRecord> records;
    QList<QByteArray> originals;
    for (const TBaseQuestion &question : drawn) {
        ASSERT_TRUE(question.Picture.Known()) << question.Path.toStdString();
        names << QuestionPictureName(question.Path);
        records << question.Picture;
        QFile original(folder.FilePath("p/" + question.Path.section(u'/', -1) + ".png"));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        originals << original.readAll();
    }

    QTemporaryDir data;
    TPictureCache cache(data.filePath("picture-cache"));
    TServerConfig gone = TServerConfig::Load();
    gone.FtpHost = QStringLiteral("127.0.0.1:1");
    auto fetch = [&](const TServerConfig &config) {
        QList<QByteArray> files;
        for (const std::optional<QByteArray> &file : FetchPictures(cache, CloudLayout::PicturesFolder, names, records, {}, config))
            files << file.value_or("-");
        return files;
    };
    EXPECT_EQ(fetch(TServerConfig::Load()), originals);
    // A retake, a review or a mistakes exam of those questions: nothing asked of the file cloud.
    EXPECT_EQ(fetch(gone), originals);

    // A picture replaced in the bank has another record: the kept one is not taken for it.
    records[0] = {QByteArray(64, 'a'), records[0].Size};
    EXPECT_TRUE(fetch(gone).isEmpty()) << "the file cloud had to be asked";
    // Nor is the cloud's copy, which is not the recorded picture either: nothing shown of it, and
    // nothing kept under a record it does not match; the others as before.
    QList<QByteArray> expected = originals;
    expected[0] = "-";
    EXPECT_EQ(fetch(TServerConfig::Load()), expected);
    EXPECT_TRUE(fetch(gone).isEmpty());
}

TEST_F(BankTest, APublishedIndexSnapshotIsWhereALearnersFirstSyncStarts)
{
    TImportFolder folder;
    FillModel(folder);
    const TImportReport report = Import(folder.Path());
    ASSERT_TRUE(report.Errors.isEmpty() && report.Failure.isEmpty()) << Errors(report);
    Sql("DELETE FROM e_index_snapshots");
    QDir(FtpRoot() + "/web/Index").removeRecursively();
    const auto clean = qScopeGuard([] {
        Sql("DELETE FROM e_index_snapshots");
        QDir(FtpRoot() + "/web/Index").removeRecursively();
    });

    const TIndexPublisher publisher(Operator());
    const TIndexPublication first = publisher.Publish(publisher.Make());
    EXPECT_TRUE(first.Removed.isEmpty());
    EXPECT_EQ(Rows("SELECT Name, Size FROM e_index_snapshots"),
              QStringList{QStringLiteral("%1|%2").arg(first.Snapshot.Name).arg(first.Snapshot.Size)});
    EXPECT_EQ(QFileInfo(FtpRoot() + "/web/Index/" + first.Snapshot.Name).size(), first.Snapshot.Size);

    // The bank changes after the snapshot: one question added, one moved, one gone.
    Sql("INSERT INTO e_all_questions (Id, Format, Path, Answer) VALUES (990001, '#', 'DataBase/1/2/late', 'B')");
    Sql("UPDATE e_all_questions SET Path = 'DataBase/1/2/moved' WHERE Path = 'DataBase/1/1/a1'");
    Sql("DELETE FROM e_all_questions WHERE Path = 'DataBase/1/1/a2'");

    // What a full sync of the bank makes, to compare with.
    QTemporaryDir data;
    auto candidates = [](TQuestionIndex &index, TSqlConnection &bank) {
        std::vector<qint64> ids = index.Candidates(bank, "#", "DataBase/1/", false, 2);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    TSqlConnection bank(TServerConfig::Load());
    bank.Open();
    TQuestionIndex full(data.filePath("full.sqlite"));
    ASSERT_EQ(full.Sync(bank), TQuestionIndex::TSync::Full);
    const std::vector<qint64> expected = candidates(full, bank);
    ASSERT_EQ(expected.size(), 4u);

    struct
    {
        const char *name;
        std::function<void()> arrange;
        TQuestionIndex::TSnapshotFetch fetch;
        TQuestionIndex::TSync sync;
    } cases[] = {
        {"the snapshot from the file cloud, then the changes after it", [] {}, SnapshotFetchFromCloud(TServerConfig::Load()),
         TQuestionIndex::TSync::FromSnapshot},
        {"the file cloud out of reach: from the bank", [] {}, [](const TIndexSnapshot &, const TQuestionIndex::TProgress &) { return std::optional<QByteArray>(); },
         TQuestionIndex::TSync::Full},
        {"the file damaged on the cloud: from the bank",
         [&] {
             QFile file(FtpRoot() + "/web/Index/" + first.Snapshot.Name);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(file.size() / 2);
             file.write("damage");
         },
         SnapshotFetchFromCloud(TServerConfig::Load()), TQuestionIndex::TSync::Full},
        {"a snapshot of another history (the bank restored since): from the bank",
         [&] { Sql("UPDATE e_bank_state SET Revision = Revision + 1, Token = UUID() WHERE Id = 1"); },
         [](const TIndexSnapshot &, const TQuestionIndex::TProgress &) -> std::optional<QByteArray> {
             ADD_FAILURE() << "a snapshot of another history is not fetched";
             return std::nullopt;
         },
         TQuestionIndex::TSync::Full},
    };
    int k = 0;
    for (const auto &c : cases) {
        c.arrange();
        TQuestionIndex index(data.filePath(QStringLiteral("learner-%1.sqlite").arg(++k)));
        EXPECT_EQ(index.Sync(bank, {}, c.fetch), c.sync) << c.name;
        EXPECT_EQ(candidates(index, bank), expected) << c.name;
        EXPECT_TRUE(bank.IsOpen()) << c.name;
    }

    // Publishing on: the two newest stay, the oldest goes, its record first and then its file.
    const TIndexPublication second = publisher.Publish(publisher.Make());
    Sql("INSERT INTO e_all_questions (Id, Format, Path, Answer) VALUES (990002, '#', 'DataBase/1/2/later', 'C')");
    const TIndexPublication third = publisher.Publish(publisher.Make());
    EXPECT_EQ(third.Removed, QStringList{first.Snapshot.Name});
    EXPECT_FALSE(QFile::exists(FtpRoot() + "/web/Index/" + first.Snapshot.Name));
    EXPECT_EQ(Rows("SELECT Name FROM e_index_snapshots ORDER BY Revision").size(), 2);
    TQuestionIndex newest(data.filePath("newest.sqlite"));
    EXPECT_EQ(newest.Sync(bank, {}, SnapshotFetchFromCloud(TServerConfig::Load())), TQuestionIndex::TSync::FromSnapshot);
    EXPECT_EQ(newest.Revision(), third.Snapshot.Revision);
    EXPECT_EQ(newest.Count(), 9);
}

// One writer at a time across every server of the bank: the lease in e_bank_writer, which every
// node of a cluster holds, beside the server's own lock.
TEST_F(BankTest, TheBanksOneWriterIsOneRunAcrossItsServers)
{
    const auto free = qScopeGuard([] { Sql("UPDATE e_bank_writer SET Holder = '', Node = '', Until = '1970-01-01' WHERE Id = 1"); });
    auto tryLock = [] {
        TSqlConnection connection(Operator());
        connection.Open();
        try {
            const TWriterLock lock(Operator(), connection);
            return true;
        } catch (const TTavelkoError &) {
            return false;
        }
    };
    const struct
    {
        const char *name;
        const char *lease; // the row as a run left it
        bool taken;
    } cases[] = {
        {"free", "Holder = '', Node = '', Until = '1970-01-01'", true},
        {"held by a run on another server", "Holder = 'other', Node = 'elsewhere:3306', Until = NOW(3) + INTERVAL 20 SECOND", false},
        {"left by a run on another server, run out", "Holder = 'other', Node = 'elsewhere:3306', Until = NOW(3) - INTERVAL 1 SECOND", true},
        {"left by a run on this server that died", "Holder = 'dead', Node = CONCAT(@@hostname, ':', @@port), Until = NOW(3) + INTERVAL 20 SECOND", true},
    };
    for (const auto &c : cases) {
        Sql(QStringLiteral("UPDATE e_bank_writer SET %1 WHERE Id = 1").arg(QLatin1String(c.lease)));
        EXPECT_EQ(tryLock(), c.taken) << c.name;
        if (c.taken)
            EXPECT_EQ(Rows("SELECT Holder FROM e_bank_writer"), QStringList{""}) << c.name << ": released at its end";
    }

    // A run that holds it: the next is refused until it ends.
    Sql("UPDATE e_bank_writer SET Holder = '', Until = '1970-01-01' WHERE Id = 1");
    TSqlConnection holding(Operator());
    holding.Open();
    {
        const TWriterLock lock(Operator(), holding);
        EXPECT_FALSE(tryLock());
        EXPECT_EQ(Rows("SELECT Holder <> '', Until > NOW(3) FROM e_bank_writer"), QStringList{"1|1"});
    }
    EXPECT_TRUE(tryLock());
}

TEST_F(BankTest, ReplacingKeepsTheQuestionsId)
{
    TImportFolder first;
    FillModel(first);
    ASSERT_TRUE(Import(first.Path()).Errors.isEmpty());
    const QString id = Rows("SELECT Id FROM e_all_questions WHERE Path = 'DataBase/1/1/a1'").value(0);

    TImportFolder second;
    second.Question(1, 0, 1, "a1", "#", "E", 500);
    const TImportReport refused = Import(second.Path());
    ASSERT_EQ(refused.Errors.size(), 1u);
    EXPECT_TRUE(refused.Errors[0].Text.contains("--replace"));

    TImportOptions replace;
    replace.Replace = true;
    const TImportReport replaced = Import(second.Path(), replace);
    ASSERT_TRUE(replaced.Errors.isEmpty() && replaced.Failure.isEmpty()) << Errors(replaced);
    EXPECT_EQ(replaced.Replaced, 1);
    EXPECT_EQ(Rows("SELECT Id, Answer FROM e_all_questions WHERE Path = 'DataBase/1/1/a1'"), QStringList({id + "|E"}));
    QFile picture(FtpRoot() + "/web/DataBase/1/1/a1.png");
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(picture.readAll(), DistinctPng(500));
    EXPECT_TRUE(QDir(FtpRoot() + "/web/DataBase/1/1").entryList({"*.part-*"}, QDir::Files).isEmpty()) << "nothing left aside";
}

TEST_F(BankTest, AManifestWithEveryKindOfErrorIsRefusedWhole)
{
    TImportFolder seed;
    FillModel(seed);
    ASSERT_TRUE(Import(seed.Path()).Errors.isEmpty());
    const QStringList rows = Rows("SELECT Id, Format, Path, Answer FROM e_all_questions ORDER BY Id");
    const QStringList files = CloudFiles(FtpRoot());

    TImportFolder folder;
    folder.Question(1, 0, 2, "good", "#", "B", 900);                     // line 2: fine on its own
    folder.Line("1,,2,short,#,A");                                       // 3: too few fields
    folder.Question(1, 0, 2, "fmt", "##", "AB", 901);                   // 4: no such format
    folder.Question(1, 0, 2, "shape", "(######)", "(1#2###)", 902);     // 5: answer's shape
    folder.Line("1,,2,nofile,#,A,p/missing.png,");                       // 6: picture missing
    folder.Picture("p/text.png", "not a picture");
    folder.Line("1,,2,notpng,#,A,p/text.png,");                          // 7: not a PNG
    folder.Picture("p/wide.png", DistinctPng(903, {5000, 30}));
    folder.Line("1,,2,wide,#,A,p/wide.png,");                            // 8: too large
    folder.Question(1, 0, 7, "notopic", "#", "A", 904);                 // 9: topic not in the structure
    folder.Question(1, 1, 1, "nobranch", "#", "A", 905);                // 10: subject 1 has no branches
    folder.Question(1, 0, 1, "a1", "#", "E", 906);                      // 11: in the bank with another answer
    folder.Question(1, 0, 2, "good", "#", "B", 907);                    // 12: twice in the import
    folder.Line("1,,2,copy,#,C,p/good.png,");                            // 13: the same picture as line 2's
    folder.Picture("p/banks.png", DistinctPng(11));
    folder.Line("1,,2,banks,#,C,p/banks.png,");                          // 14: the bank's picture of a1
    folder.Question(1, 0, 2, "bad name", "#", "A", 908);                // 15: not a question name
    folder.Line("1,,2,escape,#,A,../../etc/passwd,");                    // 16: outside the import
    folder.Question(9, 0, 1, "nosubject", "#", "A", 909);               // 17: no subject 9
    const TImportReport report = Import(folder.Path());

    std::set<int> lines;
    for (const TManifestError &error : report.Errors)
        lines.insert(error.Line);
    EXPECT_EQ(lines, std::set<int>({3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})) << Errors(report);
    EXPECT_EQ(Rows("SELECT Id, Format, Path, Answer FROM e_all_questions ORDER BY Id"), rows);
    EXPECT_EQ(CloudFiles(FtpRoot()), files);

    // A dry run of a good import writes nothing either.
    TImportFolder good;
    good.Question(1, 0, 2, "fresh", "#", "D", 910);
    TImportOptions dry;
    dry.DryRun = true;
    const TImportReport planned = Import(good.Path(), dry);
    EXPECT_EQ(planned.Added, 1);
    EXPECT_EQ(Rows("SELECT Id, Format, Path, Answer FROM e_all_questions ORDER BY Id"), rows);
    EXPECT_EQ(CloudFiles(FtpRoot()), files);
}

TEST_F(BankTest, NearIdenticalPicturesAreToldAndRefusedWhenStrict)
{
    TImportFolder folder;
    folder.Question(1, 0, 1, "big", "#", "A", 950);
    QImage image;
    ASSERT_TRUE(image.loadFromData(DistinctPng(950)));
    folder.Picture("p/half.png", PngBytes(image.scaled(image.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    folder.Line("1,,1,half,#,B,p/half.png,");
    const QString path = folder.Path();
    TImportOptions strict;
    strict.Strict = true;
    strict.DryRun = true;
    const TImportReport refused = Import(path, strict);
    ASSERT_EQ(refused.Errors.size(), 1u) << Errors(refused);
    EXPECT_EQ(refused.Errors[0].Line, 3);
    const TImportReport told = Import(path);
    EXPECT_TRUE(told.Errors.isEmpty()) << Errors(told);
    ASSERT_EQ(told.Warnings.size(), 1u);
    EXPECT_TRUE(told.Warnings[0].Text.contains("near-identical"));
}

// A fresh file cloud (the catalogue published, nothing imported yet) is something check reports,
// not a listing that fails.
TEST_F(BankTest, CheckOfACloudWithNoQuestionsYetReportsIt)
{
    ASSERT_FALSE(QFileInfo::exists(FtpRoot() + "/web/DataBase"));
    TProgress progress;
    TCheckReport report;
    ASSERT_NO_THROW(report = CheckBank(Operator(), {}, progress));
    EXPECT_EQ(report.Questions, 0);
    EXPECT_EQ(report.Files, 0);
    EXPECT_TRUE(report.Errors.contains("draw")) << "the model cannot be drawn from an empty bank";

    // A server that refuses the account fails the check, naming it: not a finding of the bank's.
    TServerConfig wrongFtp = Operator();
    wrongFtp.FtpPassword += "-wrong";
    EXPECT_THROW(CheckBank(wrongFtp, {}, progress), TTavelkoError);
    TServerConfig wrongDb = Operator();
    wrongDb.DbPassword += "-wrong";
    EXPECT_THROW(CheckBank(wrongDb, {}, progress), TTavelkoError);
}

TEST_F(BankTest, CheckFindsWhatDoesNotAgree)
{
    TImportFolder folder;
    FillModel(folder);
    ASSERT_TRUE(Import(folder.Path()).Errors.isEmpty());
    // Seeded faults, one of each kind, made by hand as a careless operator would.
    ASSERT_TRUE(QFile::remove(FtpRoot() + "/web/DataBase/1/1/a2.png"));          // a picture gone
    QFile orphan(FtpRoot() + "/web/DataBase/1/2/stray.png");                      // a picture of no question
    ASSERT_TRUE(orphan.open(QIODevice::WriteOnly));
    orphan.write(DistinctPng(77));
    orphan.close();
    QFile::copy(FtpRoot() + "/web/DataBase/1/2/stray.png", FtpRoot() + "/web/DataBase/1/2/x.png.part-1");
    Sql("INSERT INTO e_all_questions (Format, Path, Answer) VALUES ('#', 'DataBase/1/2/bad', 'Z')");   // answer
    Sql("INSERT INTO e_all_questions (Format, Path, Answer) VALUES ('#', 'DataBase/1/5/far', 'A')");   // topic
    Sql("INSERT INTO e_all_questions (Format, Path, Answer) VALUES ('#', 'Other/1/1/root', 'A')");     // root
    Sql("DELETE FROM e_all_questions WHERE Path LIKE 'DataBase/2/2/%'");                               // the draw
    QFile(FtpRoot() + "/web/DataBase/1/1/a1.png").resize(0);                                         // emptied
    ASSERT_TRUE(QFile::remove(FtpRoot() + "/web/DataBase/1/1/a0.solution.png"));                     // a solution gone
    QFile(FtpRoot() + "/web/DataBase/2/1/1/m1.png").resize(100);                                     // short
    // Overwritten by another question's picture of the very same size: only its digest tells.
    const QByteArray m0 = [] { QFile f(FtpRoot() + "/web/DataBase/2/1/1/m0.png"); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    {
        QFile a9(FtpRoot() + "/web/DataBase/1/2/a9.png");
        ASSERT_TRUE(a9.open(QIODevice::ReadWrite));
        QByteArray swapped = m0.left(a9.size());
        swapped.append(QByteArray(a9.size() - swapped.size(), '\0'));
        a9.write(swapped);
    }
    Sql("INSERT INTO e_bank_journal (Kind, State, Files, Questions) VALUES ('import', 'uploading', "
        "'web/DataBase/1/1/z.png.part-9\tweb/DataBase/1/1/z.png\t10\tabc', '')");                  // an interrupted change

    TProgress progress;
    const TCheckReport shallow = CheckBank(Operator(), {}, progress);
    EXPECT_FALSE(shallow.Errors.contains("content")) << "digests are read with --deep only";
    TCheckOptions deep;
    deep.Deep = true;
    const TCheckReport report = CheckBank(Operator(), deep, progress);
    EXPECT_FALSE(report.Clean());
    for (const char *kind : {"picture", "orphan", "answer", "path", "draw"})
        EXPECT_TRUE(report.Errors.contains(kind)) << kind;
    EXPECT_TRUE(report.Warnings.contains("leftover"));
    auto all = [&](const char *kind) { return report.Errors.value(kind).Examples.join(u'\n'); };
    EXPECT_TRUE(all("picture").contains("1/1/a2.png"));
    EXPECT_TRUE(all("orphan").contains("1/2/stray.png"));
    EXPECT_TRUE(all("orphan").contains("2/2/1/w0.png")) << "the pictures of the removed questions";
    EXPECT_TRUE(all("path").contains("DataBase/1/5/far"));
    EXPECT_TRUE(all("path").contains("Other/1/1/root"));
    EXPECT_TRUE(all("draw").contains("branch 2")) << all("draw").toStdString();
    EXPECT_FALSE(all("orphan").contains("solution")) << "a solution beside its question belongs to it";
    for (const char *kind : {"size", "solution", "content", "interrupted"})
        EXPECT_TRUE(report.Errors.contains(kind)) << kind;
    EXPECT_TRUE(all("size").contains("1/1/a1.png")) << all("size").toStdString();
    EXPECT_TRUE(all("size").contains("2/1/1/m1.png")) << all("size").toStdString();
    EXPECT_TRUE(all("solution").contains("1/1/a0.solution.png")) << all("solution").toStdString();
    EXPECT_TRUE(all("content").contains("1/2/a9.png")) << all("content").toStdString();

    // Repair finishes the interrupted change and removes the leftover; what it cannot mend stays told.
    const QStringList wouldDo = RepairBank(Operator(), true, progress);
    EXPECT_EQ(wouldDo.size(), 2) << wouldDo.join('\n').toStdString();
    EXPECT_EQ(Rows("SELECT Id FROM e_bank_journal").size(), 1) << "a dry run writes nothing";
    EXPECT_EQ(RepairBank(Operator(), false, progress).size(), 2);
    const TCheckReport repaired = CheckBank(Operator(), {}, progress);
    EXPECT_FALSE(repaired.Errors.contains("interrupted"));
    EXPECT_FALSE(repaired.Warnings.contains("leftover"));
    EXPECT_TRUE(Rows("SELECT Id FROM e_bank_journal").isEmpty());
}

TEST_F(BankTest, AComplaintTheClientSentIsListedResolvedAndExported)
{
    TImportFolder folder;
    FillModel(folder);
    ASSERT_TRUE(Import(folder.Path()).Errors.isEmpty());
    const qint64 question = Rows("SELECT Id FROM e_all_questions WHERE Path = 'DataBase/1/1/a1'").value(0).toLongLong();
    const QString text = QStringLiteral("It's \"B\", not A; see C:\\notes\nsecond line, ünïcode");
    TDataModuleMain module;
    ASSERT_TRUE(module.InsertComplaint(question, -1, text));

    TSqlConnection connection(Operator());
    connection.Open();
    TComplaints complaints(connection);
    const QList<TComplaint> open = complaints.List({"open", 0, {}, {}});
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].Message, text);
    EXPECT_EQ(open[0].Path, "DataBase/1/1/a1");
    EXPECT_EQ(open[0].Picture(), "1/1/a1.png");
    EXPECT_EQ(open[0].Answer, "B");
    EXPECT_EQ(complaints.List({"", question + 1, {}, {}}).size(), 0);
    EXPECT_EQ(complaints.List({"", 0, QDate::currentDate().addDays(1), {}}).size(), 0);
    EXPECT_EQ(complaints.List({"", 0, {}, QDate::currentDate()}).size(), 1);

    complaints.Resolve(open[0].Id, "rejected", "The answer key is right");
    EXPECT_TRUE(complaints.List({"open", 0, {}, {}}).isEmpty());
    const QList<TComplaint> rejected = complaints.List({"rejected", 0, {}, {}});
    ASSERT_EQ(rejected.size(), 1);
    EXPECT_EQ(rejected[0].Note, "The answer key is right");
    EXPECT_TRUE(rejected[0].Resolved.isValid());
    EXPECT_THROW(complaints.Resolve(open[0].Id + 1000, "fixed", "x"), TTavelkoError);

    // The export reads back as CSV, the message whole, after a byte-order mark; to a terminal
    // without one, a learner's control characters written out.
    EXPECT_TRUE(TComplaints::Csv(rejected).startsWith(QChar(0xFEFF)));
    ASSERT_TRUE(module.InsertComplaint(question, -1, QStringLiteral("\x1b]0;owned\x07\u0085\u202e")));
    const QString shown = TComplaints::Csv(complaints.List({"open", 0, {}, {}}), true);
    EXPECT_FALSE(shown.startsWith(QChar(0xFEFF)));
    EXPECT_TRUE(shown.contains("\\x1b]0;owned\\x07\\x85\\u202e")) << shown.toStdString();
    complaints.Resolve(complaints.List({"open", 0, {}, {}}).value(0).Id, "rejected", "noise");
    const QList<TCsvRecord> csv = ReadCsv(TComplaints::Csv(rejected).toUtf8());
    ASSERT_EQ(csv.size(), 2);
    EXPECT_EQ(csv[0].Fields.value(8), "message");
    EXPECT_EQ(csv[1].Fields.value(8), text);
    EXPECT_EQ(csv[1].Fields.value(2), "rejected");

    // A learner's (or the operator's) text is never a live formula in the operator's spreadsheet.
    ASSERT_TRUE(module.InsertComplaint(question, -1, "=HYPERLINK(\"http://evil\",\"x\")"));
    complaints.Resolve(complaints.List({"open", 0, {}, {}}).value(0).Id, "fixed", "@SUM(1,2)");
    const QList<TCsvRecord> formulas = ReadCsv(TComplaints::Csv(complaints.List({"fixed", 0, {}, {}})).toUtf8());
    ASSERT_EQ(formulas.size(), 2);
    EXPECT_EQ(formulas[1].Fields.value(8), "'=HYPERLINK(\"http://evil\",\"x\")");
    EXPECT_EQ(formulas[1].Fields.value(9), "'@SUM(1,2)");
}

TEST_F(BankTest, APublishedCatalogueIsWhatTheClientReads)
{
    const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("/web/Tavelko", {"ModelList.txt", "DB_Structure.dbstf"}, {});
    ASSERT_EQ(files.size(), 2u);
    const TModelList models = ParseModelList(TextToLines(files[0].value_or(QByteArray())));
    ASSERT_EQ(models.size(), 1);
    EXPECT_EQ(models[0].Rec.GUID, "{G-BANK}");
    const TStructureList structure = ParseStructure(TextToLines(files[1].value_or(QByteArray())));
    EXPECT_EQ(FindStructureRec(structure, 2, 2, 2)->Text, "Light");
    const auto model = TExamModel::CreateFromTextStream(TTavelkoCloud::DownLoadFile("web/Tavelko/Models", "1.ttprf", {}));
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->AdaptToModelList(models, true));
    EXPECT_EQ(model->QuestionsCount(), 7);
    EXPECT_TRUE(QDir(FtpRoot() + "/web/Tavelko").entryList({"*.part-*"}, QDir::Files).isEmpty());
}

// A new topic structure against the questions already in the bank: what would leave questions
// without their topic or show them under another name is refused; the rest is only told.
TEST_F(BankTest, APublishThatStrandsOrRelabelsQuestionsIsRefused)
{
    TImportFolder folder;
    FillModel(folder); // 3 questions in 1/1 "Sets", 1 in 1/2 "Powers", 2 in 2/1/1, 2 in 2/2/1
    ASSERT_TRUE(Import(folder.Path()).Errors.isEmpty());
    auto variant = [](const char *from, const char *to) { return QByteArray(Catalogue).replace(from, to); };
    auto structure = [](const QByteArray &source) { return ParseStructure(TextToLines(BuildCatalogue(source).Structure)); };
    struct TCase
    {
        const char *name;
        QByteArray source;
        QStringList orphaned, relabeled, other; // "numbers:questions" of the harmful, lines of the rest
    };
    const QList<TCase> cases{
        {"the same", Catalogue, {}, {}, {}},
        {"a topic added, a bare one renamed", variant(R"("Sound", "Light")", R"("Sound", "Optics", "Heat")"), {}, {},
         {"renamed: topic 2/2/2 \"Physics / Waves / Light\" becomes \"Physics / Waves / Optics\" (no questions)",
          "added: topic 2/2/3 \"Physics / Waves / Heat\""}},
        {"a topic with questions dropped", variant(R"(["Sets", "Powers"])", R"(["Sets"])"), {"1/2:1"}, {}, {}},
        {"two topics swapped", variant(R"(["Sets", "Powers"])", R"(["Powers", "Sets"])"), {}, {"1/1:3", "1/2:1"}, {}},
        {"a subject renamed", variant(R"("name": "Algebra")", R"("name": "Algebra II")"), {}, {"1/1:3", "1/2:1"}, {}},
        {"a subject given branches", variant(R"({ "name": "Algebra", "topics": ["Sets", "Powers"] })",
                                             R"({ "name": "Algebra", "branches": [ { "name": "A", "topics": ["Sets"] }, { "name": "B", "topics": ["Powers"] } ] })"),
         {"1/1:3", "1/2:1"}, {}, {}},
    };
    auto numbers = [](const QList<TCatalogueChange::TTopic> &topics) {
        QStringList out;
        for (const TCatalogueChange::TTopic &t : topics)
            out << QStringLiteral("%1%2/%3:%4").arg(t.Place.subjectBase).arg(t.Place.sub ? QStringLiteral("/%1").arg(t.Place.sub) : QString())
                       .arg(t.Place.topic).arg(t.Questions);
        return out;
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TCatalogueChange change = CompareWithBank(Operator(), structure(c.source));
        EXPECT_EQ(numbers(change.Orphaned), c.orphaned);
        EXPECT_EQ(numbers(change.Relabeled), c.relabeled);
        EXPECT_EQ(change.Harmful(), !c.orphaned.isEmpty() || !c.relabeled.isEmpty());
        for (const QString &line : c.other)
            EXPECT_TRUE(change.Lines().contains(line)) << change.Lines().join('\n').toStdString();
    }

    // The program: a dry run tells, a publish is refused with nothing written, unless forced.
    QTemporaryDir dir;
    const QString source = dir.filePath("catalogue.json");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cases[3].source);
    file.close();
    auto run = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral(TAVELKO_BANK), arguments);
        process.waitForFinished(120000);
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()));
    };
    const QByteArray before = TTavelkoCloud::DownLoadFile("/web/Tavelko", "DB_Structure.dbstf", {});
    const auto dry = run({"catalogue", "publish", source, "--dry-run"});
    EXPECT_EQ(dry.first, 0);
    EXPECT_TRUE(dry.second.contains("relabeled: topic 1/1 \"Algebra / Sets\" becomes \"Algebra / Powers\": its 3 questions")) << dry.second.toStdString();
    const auto refused = run({"catalogue", "publish", source});
    EXPECT_EQ(refused.first, 1) << refused.second.toStdString();
    EXPECT_TRUE(refused.second.contains("4 questions would be drawn under another topic's name")) << refused.second.toStdString();
    EXPECT_EQ(TTavelkoCloud::DownLoadFile("/web/Tavelko", "DB_Structure.dbstf", {}), before);
    const auto forced = run({"catalogue", "publish", source, "--force-relabel"});
    EXPECT_EQ(forced.first, 0) << forced.second.toStdString();
    EXPECT_EQ(FindStructureRec(ParseStructure(TextToLines(TTavelkoCloud::DownLoadFile("/web/Tavelko", "DB_Structure.dbstf", {}))), 1, 0, 1)->Text, "Powers");
}

// The program itself: its exit codes, and its refusal of the learners' account.
TEST_F(BankTest, TheProgramAnswersScripts)
{
    auto run = [](const QStringList &arguments, const QStringList &environment = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TAVELKO_BANK), arguments);
        process.waitForFinished(120000);
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()));
    };
    EXPECT_EQ(run({"--help"}).first, 0);
    EXPECT_EQ(run({"frobnicate"}).first, 2);
    EXPECT_EQ(run({"frobnicate", "--help"}).first, 2);
    EXPECT_EQ(run({"check", "--help"}).first, 0);
    EXPECT_EQ(run({"complaints", "resolve", "987654", "--state", "fixed", "--note", "x"}).first, 4);
    EXPECT_EQ(run({"import"}).first, 2);
    EXPECT_EQ(run({"import", "/no/such/folder"}).first, 3);
    EXPECT_EQ(run({"complaints", "list"}).first, 0);
    EXPECT_EQ(run({"complaints", "show", "987654"}).first, 4);
    EXPECT_EQ(run({"--config", "/no/such/tavelko-bank.conf", "check"}).first, 3);
    const auto learner = run({"check"}, {"TAVELKO_OPERATOR_DB_USER=" + qEnvironmentVariable("TAVELKO_DB_USER"),
                                         "TAVELKO_OPERATOR_DB_PASSWORD=" + qEnvironmentVariable("TAVELKO_DB_PASSWORD")});
    EXPECT_EQ(learner.first, 3);
    EXPECT_TRUE(learner.second.contains("learners' account")) << learner.second.toStdString();

    TImportFolder folder;
    FillModel(folder);
    folder.Line("1,,2,broken,#,Q,p/a0.png,");
    // A picture whose bytes end early: told once as the import's error, with no word of the decoder's.
    QByteArray cut = DistinctPng(77);
    cut.truncate(cut.size() / 2);
    folder.Picture("p/cut.png", cut);
    folder.Line("1,,2,cut,#,A,p/cut.png,");
    const auto refused = run({"import", folder.Path()});
    EXPECT_EQ(refused.first, 1) << refused.second.toStdString();
    EXPECT_TRUE(refused.second.contains("line 10:")) << refused.second.toStdString();
    EXPECT_TRUE(refused.second.contains("line 11:")) << refused.second.toStdString();
    EXPECT_FALSE(refused.second.contains("libpng")) << refused.second.toStdString();
    EXPECT_TRUE(Rows("SELECT Id FROM e_all_questions").isEmpty());

    // What it tells on the way has no count of an unknown total ("400 of 0") and no change without
    // its date ("import 82 of  (").
    TImportFolder good;
    FillModel(good);
    const auto imported = run({"import", good.Path()});
    const auto checked = run({"check"});
    EXPECT_EQ(imported.first, 0) << imported.second.toStdString();
    EXPECT_EQ(checked.first, 0) << checked.second.toStdString();
    for (const QString &said : {imported.second, checked.second}) {
        EXPECT_FALSE(said.contains(QRegularExpression(" of 0\\b"))) << said.toStdString();
        EXPECT_FALSE(said.contains(" of  (")) << said.toStdString();
    }
}

// A mirror is somebody else's server: the operator's account never goes to one. The tool reads
// the published catalogue through the cloud's list (the mirror first) and every picture back
// through the FTP servers; the mirror sees requests, none of them with an account.
TEST_F(BankTest, TheOperatorsAccountNeverGoesToAMirror)
{
    THostileMirror mirror;
    ASSERT_TRUE(mirror.Running());
    TImportFolder folder;
    FillModel(folder);
    ASSERT_TRUE(Import(folder.Path()).Errors.isEmpty());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVELKO_FTP_HOST", mirror.Url("honest") + ",127.0.0.1");
    env.insert("TAVELKO_FTP_TLS_CA", qEnvironmentVariable("TAVELKO_SERVERS_CA"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TAVELKO_BANK), {"check", "--deep"});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    const QStringList headers = mirror.Authorizations();
    EXPECT_FALSE(headers.isEmpty()) << "the tool read nothing through the mirror";
    EXPECT_EQ(headers.count("-"), headers.size()) << headers.join(u' ').toStdString();
}

// A picture of noise: large (over a hundred KiB), as scanned question pictures are.
QByteArray NoisyPng(quint32 seed, int side = 220)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000);
    return PngBytes(image);
}

// Every picture of the import is on the file cloud byte for byte.
void ExpectEveryPictureWhole(const TImportFolder &folder, const QStringList &names)
{
    for (const QString &name : names) {
        QFile original(folder.FilePath("p/" + name.section(u'/', -1)));
        QFile stored(FtpRoot() + "/web/DataBase/" + name);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly) && stored.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(original.readAll() == stored.readAll()) << name.toStdString() << " is not whole";
    }
}

TEST_F(BankTest, AnImportOverTlsIsStoredWhole)
{
    TServerConfig config = Operator();
    config.FtpTls = TTlsMode::Verify;
    config.FtpTlsCa = qEnvironmentVariable("TAVELKO_TEST_STATE") + "/tls/ca.pem";
    TImportFolder folder;
    QStringList names;
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("t%1").arg(i);
        folder.Picture("p/" + name + ".png", NoisyPng(900 + i));
        folder.Line(QStringLiteral("1,,1,%1,#,A,p/%1.png,").arg(name));
        names << "1/1/" + name + ".png";
    }
    TImportOptions options;
    options.Connections = 4;
    const TImportReport report = Import(folder.Path(), options, config);
    ASSERT_TRUE(report.Errors.isEmpty() && report.Failure.isEmpty()) << Errors(report);
    EXPECT_EQ(report.Added, 20);
    ExpectEveryPictureWhole(folder, names);
}

// An FTP server of the test's own over the same file cloud, which cuts uploads short while it
// answers that they arrived.
class TCuttingServer
{
public:
    explicit TCuttingServer(const QString &which)
    {
        fProcess.start("/usr/bin/python3", {TAVELKO_SOURCE_DIR "/scripts/ftp_server.py", "--root", FtpRoot(), "--user", "reader",
                                            "--password", "reader", "--operator",
                                            Operator().FtpUser + ":" + Operator().FtpPassword, "--port-file",
                                            fDir.filePath("port"), "--cut-upload", which});
        for (int i = 0; i < 200 && !QFile::exists(fDir.filePath("port")); ++i)
            QThread::msleep(25);
        QFile port(fDir.filePath("port"));
        if (port.open(QIODevice::ReadOnly))
            fPort = quint16(port.readAll().trimmed().toUInt());
    }
    ~TCuttingServer()
    {
        fProcess.terminate();
        fProcess.waitForFinished(5000);
    }
    TServerConfig Config() const
    {
        TServerConfig config = Operator();
        config.FtpHost = "127.0.0.1";
        config.FtpPort = fPort;
        config.FtpTls = TTlsMode::Off;
        return config;
    }
    quint16 Port() const { return fPort; }

private:
    QTemporaryDir fDir;
    QProcess fProcess;
    quint16 fPort = 0;
};

TEST_F(BankTest, AnUploadCutShortIsWrittenAgainOrFailsTheImport)
{
    TImportFolder folder;
    FillModel(folder);
    const QString path = folder.Path();
    {
        // One upload cut: written again, and the import is whole.
        TCuttingServer once("3");
        ASSERT_NE(once.Port(), 0);
        TImportOptions options;
        options.Connections = 1;
        const TImportReport report = Import(path, options, once.Config());
        ASSERT_TRUE(report.Errors.isEmpty() && report.Failure.isEmpty()) << Errors(report);
        EXPECT_EQ(report.Added, 8);
        ExpectEveryPictureWhole(folder, {"1/1/a0.png", "1/1/a1.png", "1/1/a2.png", "1/2/a9.png", "2/1/1/m0.png", "2/2/1/w1.png"});
        TProgress progress;
        TCheckOptions deep;
        deep.Deep = true;
        const TCheckReport check = CheckBank(Operator(), deep, progress);
        EXPECT_TRUE(check.Clean()) << (check.Clean() ? "" : check.Errors.first().Examples.join("; ").toStdString());
    }
    SetUp();
    {
        // Every upload from the second on cut: the import fails whole, nothing drawable, nothing left.
        TCuttingServer always("2+");
        const TImportReport report = Import(path, {}, always.Config());
        EXPECT_EQ(report.Added, 0);
        EXPECT_TRUE(report.Failure.contains("stored")) << report.Failure.toStdString();
        EXPECT_TRUE(Rows("SELECT Id FROM e_all_questions").isEmpty());
        EXPECT_TRUE(Rows("SELECT Id FROM e_bank_journal").isEmpty()) << "the undone change is forgotten";
        EXPECT_TRUE(CloudFiles(FtpRoot()).filter("/web/DataBase/").isEmpty()) << CloudFiles(FtpRoot()).join('\n').toStdString();
    }
}

// What the running tool said until it told that the step began (or ended, or nothing when
// no step is named).
QByteArray WaitForStep(QProcess &process, const QString &step)
{
    QByteArray said;
    process.setReadChannel(QProcess::StandardError); // the tool tells its steps there: woken as each arrives
    while (!step.isEmpty() && process.state() == QProcess::Running && !said.contains(step.toUtf8())) {
        process.waitForReadyRead(100);
        said += process.readAllStandardError();
    }
    return said;
}

// Stops a running program where it is, or lets it go on: at once, so that it is caught in the
// step it is in (the tests that use it run where signals are).
void HoldStill(qint64 pid, bool hold)
{
#if defined(Q_OS_UNIX)
    ::kill(pid_t(pid), hold ? SIGSTOP : SIGCONT);
#else
    QProcess::execute("kill", {hold ? "-STOP" : "-CONT", QString::number(pid)});
#endif
}

// The same questions in two versions, answer A with one set of pictures and E with another, and
// what answer each picture belongs to: a drawn question's picture is checked against its own answer.
class TTwoVersions
{
public:
    TTwoVersions(int questions, quint32 seed) : fQuestions(questions)
    {
        for (int i = 0; i < questions; ++i) {
            const QString name = QStringLiteral("v%1").arg(i);
            for (const auto &[folder, answer, picture] :
                 {std::tuple{&fFirst, "A", DistinctPng(seed + quint32(i))}, {&fSecond, "E", DistinctPng(seed + 1000 + quint32(i))}}) {
                folder->Picture("p/" + name + ".png", picture);
                folder->Line(QStringLiteral("1,,1,%1,#,%2,p/%1.png,").arg(name, answer));
                fAnswerOfPicture.insert(Sha(picture), answer);
            }
        }
        fFirstPath = fFirst.Path();
        fSecondPath = fSecond.Path();
    }
    QString First() const { return fFirstPath; }
    QString Second() const { return fSecondPath; }

    // Every question a learner could draw now (expected: how many, when told) has its own picture.
    void ExpectConsistent(const TServerConfig &learner, const QString &ftpRoot, const char *when, int expected = -1) const
    {
        TDataModuleMain module(learner);
        TExamModel exam(QString(), 0, 0);
        const TBaseQuestions drawn = module.GetBaseQuestions(exam, fQuestions, 2, false, "DataBase/1/%", "#");
        if (expected >= 0)
            EXPECT_EQ(int(drawn.size()), expected) << when;
        for (const TBaseQuestion &question : drawn) {
            QFile picture(ftpRoot + "/web/" + question.Path + ".png");
            ASSERT_TRUE(picture.open(QIODevice::ReadOnly)) << when << ": " << question.Path.toStdString() << " has no picture";
            EXPECT_EQ(fAnswerOfPicture.value(Sha(picture.readAll())), question.Answer) << when << ": " << question.Path.toStdString();
        }
    }

private:
    static QByteArray Sha(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

    int fQuestions;
    TImportFolder fFirst, fSecond;
    QString fFirstPath, fSecondPath;
    QHash<QByteArray, QString> fAnswerOfPicture;
};

// The tool killed at any moment of an import or a replace: the next run finishes what was cut
// short, and at no moment does a learner draw a question whose answer and picture disagree.
TEST_F(BankTest, AnImportKilledAnywhereIsFinishedByTheNextRun)
{
    constexpr int Questions = 40;
    const TTwoVersions versions(Questions, 4000);
    const QString firstPath = versions.First(), secondPath = versions.Second();
    int finished = 0; // runs that found a change cut short by the kill before
    // Runs the tool; with a step named, kills it that many milliseconds after it says the step
    // began (none: lets it end). Tells how long it ran on after the step began.
    auto run = [&](const QStringList &arguments, const QString &step = QString(), int killAfterMs = -1) {
        QProcess process;
        process.start(QStringLiteral(TAVELKO_BANK), arguments);
        process.waitForStarted();
        QByteArray said = WaitForStep(process, step);
        QElapsedTimer sinceStep;
        sinceStep.start();
        if (!step.isEmpty() && killAfterMs >= 0 && !process.waitForFinished(killAfterMs))
            process.kill();
        process.waitForFinished(120000);
        said += process.readAllStandardError();
        finished += int(said.count("finished first:"));
        return sinceStep.elapsed();
    };
    auto expectConsistent = [&](const char *when) { versions.ExpectConsistent(TServerConfig::Load(), FtpRoot(), when); };
    const QStringList steps = {"Uploading pictures", "Writing the question bank", "Putting the pictures in place"};
    run({"import", firstPath});
    // How long a change takes here from its first step on, both ways: the kills are spread over
    // that time, so that they land within the change on a fast machine and a slow one alike.
    const qint64 there = run({"import", secondPath, "--replace"}, steps.at(0));
    const qint64 span = std::min(there, run({"import", firstPath, "--replace"}, steps.at(0)));
    // Each kill comes at a random moment of a random step of the writing.
    QRandomGenerator random(31);
    for (int round = 0; round < 20; ++round) {
        const bool replace = round % 2 == 0;
        run(replace ? QStringList{"import", secondPath, "--replace"} : QStringList{"import", firstPath, "--replace"},
            steps.at(round % 3), int(random.bounded(qint64(0), std::max<qint64>(2, span))));
        expectConsistent("after a kill");
    }
    run({"import", secondPath, "--replace"});
    expectConsistent("after the last run");
    EXPECT_GE(finished, 5) << "the kills came at moments that left changes to finish";
    TProgress progress;
    TCheckOptions deep;
    deep.Deep = true;
    TCheckReport check = CheckBank(Operator(), deep, progress);
    check.Errors.remove("draw"); // these questions alone do not fill the model
    EXPECT_TRUE(check.Clean()) << (check.Clean() ? "" : (check.Errors.firstKey() + ": " + check.Errors.first().Examples.join("; ")).toStdString());
    EXPECT_TRUE(check.Warnings.isEmpty()) << check.Warnings.firstKey().toStdString();
    EXPECT_EQ(Rows("SELECT Answer FROM e_all_questions WHERE Answer = 'E'").size(), Questions);
    EXPECT_TRUE(Rows("SELECT Id FROM e_bank_journal").isEmpty());
}

// The file cloud goes away halfway through the uploads: learners can draw nothing of the import.
TEST(BankFailureTest, AFileCloudThatStopsMidImportLeavesNothingToDraw)
{
    QTemporaryDir state;
    TSecondServers servers(state.path());
    ASSERT_TRUE(servers.Start(true));
    auto stop = qScopeGuard([&] { servers.Stop(); });
    TServerConfig config = Operator();
    config.DbPort = quint16(servers.Value("TAVELKO_DB_PORT").toUInt());
    config.FtpPort = quint16(servers.Value("TAVELKO_FTP_PORT").toUInt());
    config.DbTls = config.FtpTls = TTlsMode::Off;
    TServerConfig learner = TServerConfig::Load();
    learner.DbPort = config.DbPort;
    learner.DbTls = TTlsMode::Off;
    {
        TProgress progress;
        PublishCatalogue(config, BuildCatalogue(Catalogue), progress);
    }
    TImportFolder folder;
    for (int i = 0; i < 400; ++i)
        folder.Question(1, 0, 1 + i % 2, QStringLiteral("q%1").arg(i), "#", "A", 2000 + i);
    const QString path = folder.Path();

    // Once the first pictures are there, the FTP server is killed.
    std::atomic<bool> killed = false;
    std::thread killer([&] {
        const QString pid = [&] {
            QFile file(state.filePath("ftp.pid"));
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
        }();
        for (int i = 0; i < 6000 && !killed; ++i) {
            QDirIterator it(servers.FtpRoot() + "/web/DataBase", QDir::Files, QDirIterator::Subdirectories);
            int count = 0;
            while (it.hasNext() && count < 20) {
                it.next();
                ++count;
            }
            if (count >= 20) {
                QProcess::execute("kill", {"-9", pid});
                killed = true;
            }
            QThread::msleep(5);
        }
    });
    TProgress progress;
    const TImportReport report = ImportQuestions(config, path, {}, progress);
    killed = true;
    killer.join();

    EXPECT_TRUE(report.Errors.isEmpty());
    EXPECT_TRUE(report.Failure.contains("file cloud")) << report.Failure.toStdString();
    EXPECT_TRUE(report.Failure.contains("Nothing was imported")) << report.Failure.toStdString();
    EXPECT_EQ(report.Added, 0);
    EXPECT_FALSE(report.Leftovers.isEmpty()) << "the server was gone: the pictures already up could not be removed";
    TDataModuleMain module(learner);
    TExamModel exam(QString(), 0, 0);
    EXPECT_TRUE(module.GetBaseQuestions(exam, 5, 2, false, "DataBase/1/%", "#").empty());
}

// A replace cut short by either server going away at a chosen step: the tool fails and says so,
// learners meanwhile draw no question whose picture is not its own, and once the servers are back
// the next run finishes it, after which check --deep finds nothing.
TEST(BankFailureTest, AReplaceCutShortByEitherServerIsFinishedByTheNextRun)
{
    struct TCase
    {
        const char *name;
        const char *step;   // the step at whose beginning the server goes (what follows it fails)
        const char *server; // its pid file
    };
    const QList<TCase> cases{
        {"the file cloud gone after the commit", "Writing the question bank", "ftp.pid"},
        {"the database gone while uploading", "Uploading pictures", "mariadb.pid"},
        {"the database gone while writing", "Writing the question bank", "mariadb.pid"},
    };
    constexpr int Questions = 300; // enough that each step lasts a while
    const TTwoVersions versions(Questions, 7000);
    const QString firstPath = versions.First(), secondPath = versions.Second();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir state;
        TSecondServers servers(state.path());
        ASSERT_TRUE(servers.Start(true));
        auto stop = qScopeGuard([&] { servers.Stop(); });
        auto environment = [&] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char *name : {"TAVELKO_DB_PORT", "TAVELKO_FTP_PORT"})
                env.insert(name, servers.Value(name));
            env.insert("TAVELKO_DB_TLS", "off");
            env.insert("TAVELKO_FTP_TLS", "off");
            return env;
        };
        auto config = [&] {
            TServerConfig operatorConfig = Operator();
            operatorConfig.DbPort = quint16(servers.Value("TAVELKO_DB_PORT").toUInt());
            operatorConfig.FtpPort = quint16(servers.Value("TAVELKO_FTP_PORT").toUInt());
            operatorConfig.DbTls = operatorConfig.FtpTls = TTlsMode::Off;
            return operatorConfig;
        };
        // The tool, with the server killed as the step begins (the tool held still meanwhile, so
        // that the step has begun and not ended).
        auto run = [&](const QStringList &arguments, const QString &step = QString()) {
            QProcess process;
            process.setProcessEnvironment(environment());
            process.start(QStringLiteral(TAVELKO_BANK), arguments);
            process.waitForStarted();
            QByteArray said = WaitForStep(process, step);
            if (!step.isEmpty() && process.state() == QProcess::Running) {
                HoldStill(process.processId(), true);
                QFile pid(state.filePath(c.server));
                EXPECT_TRUE(pid.open(QIODevice::ReadOnly));
                QProcess::execute("kill", {"-9", QString::fromLatin1(pid.readAll().trimmed())});
                HoldStill(process.processId(), false);
            }
            process.waitForFinished(300000);
            said += process.readAllStandardError() + process.readAllStandardOutput();
            return std::make_pair(process.exitCode(), QString::fromUtf8(said));
        };
        auto expectConsistent = [&](const char *when, int expected) {
            TServerConfig learner = TServerConfig::Load();
            learner.DbPort = config().DbPort;
            learner.DbTls = TTlsMode::Off;
            versions.ExpectConsistent(learner, servers.FtpRoot(), when, expected);
        };
        {
            TProgress progress;
            PublishCatalogue(config(), BuildCatalogue(Catalogue), progress);
        }
        ASSERT_EQ(run({"import", firstPath}).first, 0);
        // The server goes as the step begins; should the tool have run through the step before
        // it went (a busy machine), the other version is imported the same way, three times at most.
        QString source = secondPath;
        std::pair<int, QString> cut;
        for (int attempt = 0; attempt < 3; ++attempt) {
            cut = run({"import", source, "--replace"}, c.step);
            if (cut.first != 0)
                break;
            source = source == secondPath ? firstPath : secondPath;
        }
        EXPECT_EQ(cut.first, 3) << cut.second.toStdString();
        EXPECT_TRUE(cut.second.contains(", failed (")) << "the step that failed is told so: " << cut.second.toStdString();
        if (QString(c.server) == "ftp.pid")
            expectConsistent("with the file cloud gone", -1); // the pictures are not there to compare: the rows tell
        ASSERT_TRUE(servers.Start(false)) << "the servers come back with their content";
        expectConsistent("with the change unfinished", -1);
        const auto again = run({"import", source, "--replace"});
        EXPECT_EQ(again.first, 0) << again.second.toStdString();
        EXPECT_TRUE(again.second.contains("finished first:")) << again.second.toStdString();
        expectConsistent("after the next run", Questions);
        TProgress progress;
        TCheckOptions deep;
        deep.Deep = true;
        TCheckReport check = CheckBank(config(), deep, progress);
        check.Errors.remove("draw");
        EXPECT_TRUE(check.Clean()) << (check.Clean() ? "" : (check.Errors.firstKey() + ": " + check.Errors.first().Examples.join("; ")).toStdString());
        EXPECT_TRUE(check.Warnings.isEmpty()) << (check.Warnings.isEmpty() ? "" : check.Warnings.firstKey().toStdString());
    }
}

} // namespace
