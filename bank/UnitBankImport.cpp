#include "UnitBankImport.h"

#include "TavelkoError.h"
#include "UnitAnswerShape.h"
#include "UnitBankJournal.h"
#include "UnitWriterLock.h"
#include "UnitBankTables.h"
#include "UnitCloudWriter.h"
#include "UnitCrashPoints.h"
#include "UnitImportSource.h"
#include "UnitPictureCheck.h"
#include "UnitPublishedCatalogue.h"
#include "UnitQuestionPath.h"
#include "UnitSourceFiles.h"
#include "UnitSqlConnection.h"
#include "UnitTerminalProgress.h"
#include "UnitTextLines.h"
#include "UnitTextRecognition.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>

#include <atomic>
#include <optional>
#include <functional>
#include <thread>

namespace {

constexpr qint64 MaxManifestBytes = qint64(64) << 20;

struct TPlanned
{
    int Line = 0;
    QString Path, Format, Answer;
    QString Picture, Solution;       // names in the import
    QString PictureName, SolutionName; // names on the file cloud, under PicturesFolder
    TPictureFacts PictureFacts, SolutionFacts;
    TQuestionText Text;              // the manifest's words; then what the bank keeps of them
    bool TextChanged = false;        // the bank's words of an unchanged question change
    // An unchanged question whose file on the cloud is not what the record says: uploaded again.
    bool MendPicture = false, MendSolution = false;
    bool DropsSolution = false;      // a replace without the solution the bank's version had
    QString TopicLabel;              // its topic's names in the structure
    qint64 ExistingId = 0;           // the bank's row of the same Path, when it has one
    enum { New, Replace, Unchanged } Action = New;
};

QString Cloud(const QString &name)
{
    return PicturesFolder + u'/' + name;
}

// The cheap checks of one line: its place in the structure, its name, its answer.
void CheckLine(const TManifestLine &line, const TPublishedCatalogue &catalogue, const QString &root, TPlanned &planned,
               QList<TManifestError> &errors)
{
    auto error = [&](const QString &text) { errors.append({line.Line, text}); };
    TQuestionPlace place;
    place.Root = root;
    place.Name = line.Question;
    const bool subject = ParseInt32(line.Subject, place.Subject) && place.Subject > 0;
    const bool topic = ParseInt32(line.Topic, place.Topic) && place.Topic > 0;
    if (!subject)
        error(QStringLiteral("subject \"%1\" is not a subject number").arg(line.Subject));
    if (!topic)
        error(QStringLiteral("topic \"%1\" is not a topic number").arg(line.Topic));
    if (subject && topic) {
        if (!FindStructureRec(catalogue.Structure, place.Subject, 0, 0)) {
            error(QStringLiteral("subject %1 is not in the published topic structure").arg(place.Subject));
        } else if (catalogue.HasSubBranches(place.Subject)) {
            if (!ParseInt32(line.SubBranch, place.SubBranch) || place.SubBranch < 1)
                error(QStringLiteral("subject %1 has sub-branches: sub_branch must name one").arg(place.Subject));
            else if (!FindStructureRec(catalogue.Structure, place.Subject, place.SubBranch, place.Topic))
                error(QStringLiteral("topic %1/%2/%3 is not in the published topic structure").arg(place.Subject).arg(place.SubBranch).arg(place.Topic));
        } else if (!line.SubBranch.isEmpty()) {
            error(QStringLiteral("subject %1 has no sub-branches: sub_branch must be empty").arg(place.Subject));
        } else if (!FindStructureRec(catalogue.Structure, place.Subject, 0, place.Topic)) {
            error(QStringLiteral("topic %1/%2 is not in the published topic structure").arg(place.Subject).arg(place.Topic));
        }
    }
    if (!IsQuestionName(line.Question))
        error(QStringLiteral("question \"%1\" is not a name of letters, digits, \"_\" and \"-\" (at most 64)").arg(line.Question));
    if (const QString shape = AnswerShapeError(line.Format, line.Answer); !shape.isEmpty())
        error(shape);
    if (line.Picture.isEmpty())
        error(QStringLiteral("no picture"));
    planned.Line = line.Line;
    planned.Path = place.Path();
    if (const TBaseRec *found = FindStructureRec(catalogue.Structure, place.Subject, place.SubBranch, place.Topic); found && place.Topic > 0) {
        QStringList names{FindStructureRec(catalogue.Structure, place.Subject, 0, 0)->Text};
        if (place.SubBranch > 0)
            names << FindStructureRec(catalogue.Structure, place.Subject, place.SubBranch, 0)->Text;
        planned.TopicLabel = (names << found->Text).join(QStringLiteral(" / "));
    }
    // One character of the bank's 255 is kept for the mark that hides a question while it changes.
    if (planned.Path.size() > 254)
        error(QStringLiteral("the Path %1 is longer than 254 characters").arg(planned.Path));
    planned.Format = line.Format;
    planned.Answer = line.Answer;
    planned.Picture = line.Picture;
    planned.Solution = line.Solution;
    planned.Text = {CleanQuestionWords(line.Text), false};
    planned.PictureName = QuestionPictureName(planned.Path);
    planned.SolutionName = line.Solution.isEmpty() ? QString() : SolutionPictureName(planned.Path);
}

// Runs work on count threads, this one among them: it alone is told true, to tell the progress.
void RunSideBySide(int count, const std::function<void(bool tells)> &work)
{
    std::vector<std::thread> workers;
    for (int i = 1; i < count; ++i)
        workers.emplace_back(work, false);
    work(true);
    for (std::thread &worker : workers)
        worker.join();
}

// Reads and examines every picture, on every core.
void ExaminePictures(const TImportSource &source, QList<TPlanned> &planned, TProgress &progress)
{
    // The picture decoders' plugins are found here, once, before threads look for them together
    // (several threads doing it first at once crashed Qt's plugin loader under Wine).
    QImageReader::supportedImageFormats();
    progress.Begin(QStringLiteral("Checking pictures"), planned.size());
    std::atomic<qsizetype> next = 0, done = 0;
    auto examine = [&](const QString &name) {
        if (name.isEmpty())
            return TPictureFacts{};
        if (const QString problem = source.Problem(name); !problem.isEmpty())
            return TPictureFacts{problem, {}, {}, {}};
        try {
            return ExaminePicture(source.Read(name, MaxPictureFileBytes));
        } catch (const TTavelkoError &error) {
            return TPictureFacts{error.Message(), {}, {}, {}};
        }
    };
    auto work = [&](bool tells) {
        for (qsizetype i; (i = next++) < planned.size();) {
            planned[i].PictureFacts = examine(planned[i].Picture);
            planned[i].SolutionFacts = examine(planned[i].Solution);
            ++done;
            if (tells)
                progress.Advance(done);
        }
    };
    RunSideBySide(int(std::max(1u, std::thread::hardware_concurrency())), work);
    progress.Advance(done);
    progress.End();
}

// Words read from the pictures of the questions that have none: new ones, ones whose picture
// changed, ones the bank keeps without words. Each is marked machine-made.
void ProposeTexts(const TImportSource &source, const QStringList &languages, QList<TPlanned> &planned, TProgress &progress,
                  TImportReport &report)
{
    const TTextRecognition recognition(languages.isEmpty() ? TTextRecognition::DefaultLanguages : languages);
    QList<qsizetype> wanted;
    for (qsizetype i = 0; i < planned.size(); ++i) {
        if (!planned[i].Text.Known() && planned[i].PictureFacts.Error.isEmpty())
            wanted.append(i);
    }
    constexpr qsizetype Round = 16; // pictures read at once: few in memory, progress told often
    progress.Begin(QStringLiteral("Reading words from pictures (%1)").arg(recognition.Languages().join(u'+')), wanted.size());
    for (qsizetype from = 0; from < wanted.size(); from += Round) {
        QList<QByteArray> pictures;
        for (qsizetype i = from; i < std::min(wanted.size(), from + Round); ++i)
            pictures.append(source.Read(planned[wanted[i]].Picture, MaxPictureFileBytes));
        const QStringList words = recognition.Recognise(pictures);
        for (qsizetype i = 0; i < words.size(); ++i) {
            TPlanned &question = planned[wanted[from + i]];
            if (words[i].isEmpty())
                continue;
            question.Text = {words[i], true};
            question.TextChanged = question.Action == TPlanned::Unchanged;
            ++report.TextsProposed;
            ++report.TextsGiven;
        }
        progress.Advance(from + words.size());
    }
    progress.End();
}

// The files of the questions an import leaves as they are, as the file cloud holds them: one that
// is missing or of another size than the import's (with deep, of other bytes) is uploaded again.
void FindFilesToMend(const TServerConfig &config, QList<TPlanned> &planned, bool deep, TProgress &progress, TImportReport &report)
{
    QSet<QString> folders;
    for (const TPlanned &question : planned) {
        if (question.Action == TPlanned::Unchanged)
            folders.insert(Cloud(question.PictureName).section(u'/', 0, -2));
    }
    if (folders.isEmpty())
        return;
    TCloudWriter cloud(config);
    QHash<QString, qint64> sizes;
    progress.Begin(QStringLiteral("Comparing the file cloud with the record"), folders.size());
    qsizetype listed = 0;
    for (const QString &folder : folders) {
        for (const TCloudEntry &entry : cloud.List(folder)) {
            if (!entry.Folder)
                sizes.insert(folder + u'/' + entry.Name, entry.Size);
        }
        progress.Advance(++listed);
    }
    progress.End();
    const auto differs = [&](const QString &name, const TPictureFacts &facts) {
        const auto size = sizes.constFind(Cloud(name));
        if (size == sizes.cend() || *size != facts.Size)
            return true;
        if (!deep)
            return false;
        try {
            return QCryptographicHash::hash(cloud.Get(Cloud(name)), QCryptographicHash::Sha256).toHex() != facts.Sha256;
        } catch (const TTavelkoError &) {
            return true; // listed but not readable: written again
        }
    };
    for (TPlanned &question : planned) {
        if (question.Action != TPlanned::Unchanged)
            continue;
        question.MendPicture = differs(question.PictureName, question.PictureFacts);
        question.MendSolution = !question.Solution.isEmpty() && differs(question.SolutionName, question.SolutionFacts);
        if (question.MendPicture)
            report.Mended.append(Cloud(question.PictureName));
        if (question.MendSolution)
            report.Mended.append(Cloud(question.SolutionName));
    }
}

// Uploads every file of the list over several connections; stops all at the first failure and
// tells it. done lists what reached its place (or its temporary name, for the aside ones).
struct TUpload
{
    QString Local;     // name in the import
    QString Remote;    // path on the file cloud
    QString Temporary; // the name it goes up under
    QByteArray Sha256;
    qint64 Size = 0;
};

QString UploadAll(const TServerConfig &config, const TImportSource &source, QList<TUpload> &uploads, int connections,
                  TProgress &progress)
{
    progress.Begin(QStringLiteral("Uploading pictures"), uploads.size());
    std::atomic<qsizetype> next = 0, done = 0;
    std::atomic<bool> failed = false;
    QMutex mutex;
    QString failure;
    // The calling thread uploads too, and tells the progress between its files.
    auto work = [&](bool tells) {
        try {
            TCloudWriter writer(config);
            for (qsizetype i; !failed && (i = next++) < uploads.size();) {
                TUpload &upload = uploads[i];
                const QByteArray bytes = source.Read(upload.Local, MaxPictureFileBytes);
                if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != upload.Sha256)
                    throw TTavelkoError(QStringLiteral("%1 changed while the import ran").arg(upload.Local));
                writer.PutAs(upload.Temporary, bytes);
                ++done;
                if (tells)
                    progress.Advance(done);
            }
        } catch (const TTavelkoError &error) {
            QMutexLocker lock(&mutex);
            if (!failed.exchange(true))
                failure = error.Message();
        }
    };
    RunSideBySide(connections, work);
    progress.Advance(done);
    progress.End(failure.isEmpty());
    return failure;
}

// Whether the change's rows were committed after all, by its journal entry: placing, it takes
// that entry's questions and goes on to put its pictures in place.
bool CommittedAfterAll(TSqlConnection &connection, TBankJournal &journal, TJournalEntry &change)
{
    try {
        TSqlStatement(connection, QStringLiteral("SET SESSION wsrep_sync_wait = 1")).Execute();
    } catch (const TTavelkoError &) {
        // a server without a cluster: what it answers is all it committed
    }
    for (const TJournalEntry &entry : journal.Pending(TJournalEntry::Import)) {
        if (entry.Id == change.Id && entry.State == TJournalEntry::Placing) {
            change = entry;
            return true;
        }
    }
    return false;
}

} // namespace

TImportReport ImportQuestions(const TServerConfig &config, const QString &sourceName, const TImportOptions &options,
                              TProgress &progress)
{
    TImportReport report;
    const TImportSource source(sourceName);
    TManifest manifest;
    if (const QString problem = source.Problem(ManifestName); !problem.isEmpty())
        manifest.Errors.append({0, problem});
    else
        manifest = ReadManifest(source.Read(ManifestName, MaxManifestBytes));
    report.Errors = manifest.Errors;

    // The bank first: a wrong password is told before the pictures are read.
    TSqlConnection connection(config);
    connection.Open();
    std::optional<TWriterLock> lock;
    if (!options.DryRun)
        lock.emplace(config, connection);
    // What an earlier run left unfinished is finished first, so that the plan sees the bank as
    // it stands; a dry run only tells of it.
    if (options.DryRun) {
        for (const TJournalEntry &entry : TBankJournal(connection).Pending(TJournalEntry::Import))
            report.Pending.append(entry.Describe());
    } else {
        // A change whose uploads are gone is completed with this import's own files, where it has them.
        TSourceFiles files(sourceName);
        report.Finished = FinishPendingChanges(config, connection, TJournalEntry::Import,
                                               [&](const QByteArray &sha256, qint64 size) { return files.Find(sha256, size); });
    }

    const TPublishedCatalogue catalogue = ReadPublishedCatalogue(config, false);
    const QString root = FindStructureRec(catalogue.Structure, 0, 0, 0)->Text;
    QList<TPlanned> planned(manifest.Lines.size());
    for (qsizetype i = 0; i < manifest.Lines.size(); ++i)
        CheckLine(manifest.Lines.at(i), catalogue, root, planned[i], report.Errors);
    ExaminePictures(source, planned, progress);

    TBankTables tables(connection);
    QStringList paths;
    for (const TPlanned &question : planned)
        paths.append(question.Path);
    const QHash<QString, TBankQuestion> existing = tables.QuestionsByPath(paths);
    QList<qint64> existingIds;
    for (const TBankQuestion &question : existing)
        existingIds.append(question.Id);
    const QHash<qint64, std::pair<QString, QDateTime>> fixedKeys = tables.FixedKeys(existingIds);
    QList<qint64> overwrittenKeys; // fix-key's corrections an import replaces, deliberately

    // Within the import: each Path once, each picture once (as bytes, and as pixels saved otherwise).
    QHash<QString, int> lineOfPath;
    QHash<QByteArray, int> lineOfPicture;
    for (qsizetype i = 0; i < planned.size(); ++i) {
        TPlanned &question = planned[i];
        auto error = [&](const QString &text) { report.Errors.append({question.Line, text}); };
        if (!question.PictureFacts.Error.isEmpty())
            error(QStringLiteral("picture %1: %2").arg(question.Picture, question.PictureFacts.Error));
        if (!question.SolutionFacts.Error.isEmpty())
            error(QStringLiteral("solution %1: %2").arg(question.Solution, question.SolutionFacts.Error));
        if (const int other = lineOfPath.value(question.Path); other)
            error(QStringLiteral("%1 is on line %2 already").arg(question.Path).arg(other));
        else
            lineOfPath.insert(question.Path, question.Line);
        if (question.PictureFacts.Error.isEmpty()) {
            if (const int other = lineOfPicture.value(question.PictureFacts.Sha256); other)
                error(QStringLiteral("picture %1 is the same file as line %2's").arg(question.Picture).arg(other));
            else if (const int same = lineOfPicture.value(question.PictureFacts.PixelHash); same)
                error(QStringLiteral("picture %1 is the same picture as line %2's, saved otherwise").arg(question.Picture).arg(same));
            for (const QByteArray &hash : {question.PictureFacts.Sha256, question.PictureFacts.PixelHash}) {
                if (!lineOfPicture.contains(hash))
                    lineOfPicture.insert(hash, question.Line);
            }
        }
        const auto found = existing.constFind(question.Path);
        if (found != existing.cend()) {
            question.ExistingId = found->Id;
            const bool same = found->Format == question.Format && found->Answer == question.Answer &&
                              found->PictureSha256 == question.PictureFacts.Sha256 &&
                              found->SolutionSha256 == question.SolutionFacts.Sha256;
            if (same)
                question.Action = TPlanned::Unchanged;
            else if (options.Replace)
                question.Action = TPlanned::Replace;
            else
                error(QStringLiteral("%1 is in the bank already, with another format, answer or picture (--replace replaces it)").arg(question.Path));
            question.DropsSolution = question.Action == TPlanned::Replace && question.Solution.isEmpty() && !found->SolutionSha256.isEmpty();
            // A key the operator corrected with fix-key is not taken back by a source made before.
            if (const auto fixed = fixedKeys.constFind(found->Id);
                question.Action == TPlanned::Replace && fixed != fixedKeys.cend() && question.Answer != fixed->first) {
                if (options.OverwriteFixedKeys)
                    overwrittenKeys.append(found->Id);
                else
                    error(QStringLiteral("%1: its key was corrected to %2 with fix-key (%3); this line would set %4 "
                                         "(--overwrite-fixed-keys sets it)")
                              .arg(question.Path, fixed->first, fixed->second.toString(Qt::ISODate), question.Answer));
            }
            // Words the manifest does not give stay while the picture they tell stays.
            if (!question.Text.Known() && found->PictureSha256 == question.PictureFacts.Sha256)
                question.Text = found->Text;
            else if (question.Action == TPlanned::Unchanged && question.Text != found->Text)
                question.TextChanged = true;
        }
    }

    // The bank's pictures, by bytes or pixels, belong to other questions.
    for (const auto &[hash, path] : tables.PathsOfPictures(lineOfPicture.keys()).asKeyValueRange()) {
        const int line = lineOfPicture.value(hash);
        const TPlanned &question = *std::find_if(planned.cbegin(), planned.cend(), [&](const TPlanned &p) { return p.Line == line; });
        if (path != question.Path)
            report.Errors.append({line, QStringLiteral("picture %1 is the bank's picture of %2 already").arg(question.Picture, path)});
    }
    // Pictures that look near-identical, within the import and against the bank's: a copy scaled
    // or recompressed, or a question made from the same template with other numbers. Told; with
    // --strict refused.
    QList<TManifestError> &lookAlikes = options.Strict ? report.Errors : report.Warnings;
    const QList<TBankLook> bankLooks = tables.PictureLooks();
    for (qsizetype i = 0; i < planned.size(); ++i) {
        const TPlanned &question = planned[i];
        if (!question.PictureFacts.Error.isEmpty() || question.Action == TPlanned::Unchanged)
            continue;
        const TPerceptualHash &look = question.PictureFacts.Look;
        for (qsizetype j = 0; j < i; ++j) {
            const TPlanned &other = planned[j];
            const int distance = look.Distance(other.PictureFacts.Look);
            if (other.PictureFacts.Error.isEmpty() && other.PictureFacts.PixelHash != question.PictureFacts.PixelHash &&
                distance <= NearDuplicateBits) {
                lookAlikes.append({question.Line, QStringLiteral("picture %1 looks near-identical to line %2's (%3 of 256 bits differ)")
                                                      .arg(question.Picture).arg(other.Line).arg(distance)});
                break;
            }
        }
        for (const TBankLook &bank : bankLooks) {
            if (bank.Id != question.ExistingId && look.Distance(bank.Look) <= NearDuplicateBits) {
                lookAlikes.append({question.Line, QStringLiteral("picture %1 looks near-identical to that of the bank's question %2 (%3)")
                                                      .arg(question.Picture).arg(bank.Id).arg(tables.PathOf(bank.Id))});
                break;
            }
        }
    }
    std::sort(report.Errors.begin(), report.Errors.end(), [](const TManifestError &a, const TManifestError &b) { return a.Line < b.Line; });
    for (const TPlanned &question : planned) {
        report.Added += question.Action == TPlanned::New;
        report.Replaced += question.Action == TPlanned::Replace;
        report.Unchanged += question.Action == TPlanned::Unchanged;
        TTopicPlan &topic = report.Topics[question.Path.section(u'/', 0, -2)];
        if (topic.Label.isEmpty())
            topic.Label = question.TopicLabel;
        (question.Action == TPlanned::New ? topic.Added : question.Action == TPlanned::Replace ? topic.Replaced : topic.Unchanged)
            .append(question.Path.section(u'/', -1));
    }
    for (const TPlanned &question : planned)
        report.TextsGiven += question.Text.Known() && (question.TextChanged || question.Action != TPlanned::Unchanged);
    if (report.Errors.isEmpty())
        FindFilesToMend(config, planned, options.Deep, progress, report);
    if (!report.Errors.isEmpty() || options.DryRun)
        return report;
    // Read only for an import that goes ahead: a second or two a picture.
    if (options.ProposeTexts)
        ProposeTexts(source, options.TextLanguages, planned, progress, report);

    // Pictures first, each under a temporary name and read back; then the rows, hidden from the
    // draw; then the pictures renamed into place and the rows shown. The journal of the change
    // lets a run that is cut short anywhere be completed or undone by the next.
    QList<TUpload> uploads;
    const auto upload = [&](const QString &local, const QString &name, const TPictureFacts &facts) {
        const QString remote = Cloud(name);
        uploads.append({local, remote, TCloudWriter::TemporaryName(remote), facts.Sha256, facts.Size});
    };
    for (const TPlanned &question : planned) {
        // An unchanged question's rows stay as they are: only what the cloud holds otherwise goes up.
        const bool changed = question.Action != TPlanned::Unchanged;
        if (changed || question.MendPicture)
            upload(question.Picture, question.PictureName, question.PictureFacts);
        if (!question.Solution.isEmpty() && (changed || question.MendSolution))
            upload(question.Solution, question.SolutionName, question.SolutionFacts);
    }
    TJournalEntry change;
    change.Kind = TJournalEntry::Import;
    for (const TUpload &upload : uploads)
        change.Files.append({upload.Temporary, upload.Remote, upload.Size, upload.Sha256});
    TBankJournal journal(connection);
    change.Id = journal.Begin(change.Kind, change.Files);
    auto undo = [&](const QString &failure) {
        report.Failure = failure;
        report.Added = report.Replaced = 0;
        try {
            FinishChange(config, connection, change);
        } catch (const TTavelkoError &error) {
            report.Leftovers.append(QStringLiteral("%1 (%2); a new run of tavelko-bank, or tavelko-bank check --repair, removes them")
                                        .arg(change.Describe(), error.Message()));
        }
        return report;
    };
    if (const QString failure = UploadAll(config, source, uploads, options.Connections, progress); !failure.isEmpty())
        return undo(QStringLiteral("The file cloud failed: %1. Nothing was imported: no question reached the question bank, "
                                   "so learners can draw none of it").arg(failure));

    try {
        progress.Begin(QStringLiteral("Writing the question bank"), planned.size());
        TBankTransaction transaction(connection);
        QList<TBankQuestion> rows;
        for (const TPlanned &question : planned) {
            if (question.Action == TPlanned::Unchanged)
                continue;
            TBankQuestion row{question.ExistingId, question.Path, question.Format, question.Answer, question.PictureFacts.Sha256,
                              question.PictureFacts.PixelHash, question.SolutionFacts.Sha256, question.PictureFacts.Look};
            row.Size = question.PictureFacts.Size;
            row.SolutionSize = question.Solution.isEmpty() ? -1 : question.SolutionFacts.Size;
            row.Text = question.Text;
            rows.append(row);
        }
        change.Questions = tables.WriteQuestions(rows, true, [&](qint64 done) { progress.Advance(done); });
        tables.ForgetFixedKeys(overwrittenKeys);
        QHash<qint64, TQuestionText> texts;
        for (const TPlanned &question : planned) {
            if (question.TextChanged)
                texts.insert(question.ExistingId, question.Text);
        }
        tables.WriteTexts(texts);
        journal.MarkPlacing(change.Id, change.Questions);
        transaction.Commit();
        change.State = TJournalEntry::Placing;
        progress.End();
    } catch (const TTavelkoError &error) {
        progress.End(false);
        if (!connection.IsOpen())
            connection.Open(); // the undo needs the bank again; failing that, the next run undoes it
        // A commit whose server was lost as it answered may have taken effect (a cluster commits
        // on every node before the one that was asked replies): the journal tells, read once this
        // server has applied all that the cluster committed.
        if (!CommittedAfterAll(connection, journal, change))
            return undo(QStringLiteral("The question bank failed: %1. Nothing was imported: the transaction was rolled back "
                                       "and the uploaded pictures removed").arg(error.Message()));
    }

    CrashPoints::Reach("import-rows-written");
    try {
        progress.Begin(QStringLiteral("Putting the pictures in place"), 0);
        FinishChange(config, connection, change, options.Connections, false);
        progress.End();
    } catch (const TTavelkoError &error) {
        progress.End(false);
        report.Failure = QStringLiteral("The questions were written, but not every picture reached its place: %1. They stay hidden "
                                        "from learners until a new run of tavelko-bank (or tavelko-bank check --repair) puts the rest "
                                        "in place").arg(error.Message());
        return report;
    }
    // A solution the new version no longer has goes, so that no learner is shown the old one.
    try {
        std::optional<TCloudWriter> cloud;
        for (const TPlanned &question : planned) {
            if (!question.DropsSolution)
                continue;
            if (!cloud)
                cloud.emplace(config);
            const QString solution = Cloud(SolutionPictureName(question.Path));
            cloud->Remove(solution);
            report.StaleSolutions.append(solution);
        }
    } catch (const TTavelkoError &error) {
        report.Leftovers.append(QStringLiteral("worked solutions of replaced questions (%1); tavelko-bank check lists them").arg(error.Message()));
    }
    return report;
}
