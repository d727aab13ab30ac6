/*
 * Checks that the question bank, the file cloud and the published catalogue agree, and repairs
 * changes that were cut short. CheckBank opens both servers and reads the pending journal entries.
 * It then reads every question row once, checking its Path and answer shape and counting it into
 * topic pools by subject, branch and format. Next it lists the pictures' folder and matches files
 * to questions in both directions, optionally reads every picture back over several threads, and
 * last checks each model's demand against the pools. Every finding goes into one TCheckReport
 * under a kind. RepairBank takes the writer lock unless dry-running, finishes or describes each
 * pending change, then removes temporary files that no pending change names.
 */
#include "UnitBankCheck.h"

#include "UnitSourceFiles.h"

#include "TavelkoError.h"
#include "UnitAnswerShape.h"
#include "UnitBankJournal.h"
#include "UnitWriterLock.h"
#include "UnitCloudWriter.h"
#include "UnitExamModel.h"
#include "UnitPublishedCatalogue.h"
#include "UnitQuestionPath.h"
#include "UnitSqlConnection.h"
#include "UnitTerminalProgress.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

// Count keeps rising while only the first 20 texts are kept: a kind found 25 times reports Count
// 25 with 20 examples.
void TCheckReport::Add(TCheckFindings &findings, const QString &text)
{
    if (++findings.Count <= 20)
        findings.Examples.append(text);
}

namespace {

using TPoolKey = std::tuple<qint32, qint32, QString>; // subject, branch (0: none), format

// Questions per topic of each subject, branch and format.
using TPools = std::map<TPoolKey, std::map<qint32, qint64>>;

// Each model's definition must exist and parse, match the model list and name subjects of the
// topic structure. Its parts' question counts are summed per pool key and compared with the
// questions the pools hold, topic by topic.
void CheckModels(const TPublishedCatalogue &catalogue, const TPools &pools, TCheckReport &report)
{
    for (const TModelListItem &item : catalogue.Models) {
        ++report.Models;
        const QString name = QStringLiteral("model %1 \"%2\"").arg(item.Rec.Index).arg(item.Name);
        if (!catalogue.Definitions.contains(item.Rec.Index)) {
            report.Error("catalogue", QStringLiteral("%1: its definition %2.ttprf is not on the file cloud").arg(name).arg(item.Rec.Index));
            continue;
        }
        const auto model = TExamModel::CreateFromTextStream(catalogue.Definitions.value(item.Rec.Index));
        if (!model) {
            report.Error("catalogue", QStringLiteral("%1: the client does not read its definition").arg(name));
            continue;
        }
        // The true argument is passed through as given; a false result is reported as a GUID
        // mismatch with the model list.
        if (!model->AdaptToModelList(catalogue.Models, true))
            report.Error("catalogue", QStringLiteral("%1: its definition's GUID is not the model list's").arg(name));
        // Summed demand of this model alone, keyed like the pools, so several parts of one subject
        // and format add up before the comparison.
        std::map<TPoolKey, qint64> demand;
        for (const auto &predmet : model->Predmets) {
            if (!FindStructureRec(catalogue.Structure, predmet->BaseIndex, 0, 0)) {
                report.Error("catalogue", QStringLiteral("%1: subject %2 is not in the topic structure").arg(name).arg(predmet->BaseIndex));
                continue;
            }
            if (predmet->SubExists != catalogue.HasSubBranches(predmet->BaseIndex))
                report.Error("catalogue", QStringLiteral("%1: subject %2 says SubExists = %3, the topic structure says otherwise")
                                              .arg(name).arg(predmet->BaseIndex).arg(predmet->SubExists));
            for (const auto &part : predmet->Parts) {
                if (const QString broken = part->InvariantError(); !broken.isEmpty())
                    report.Error("catalogue", QStringLiteral("%1, subject %2: %3").arg(name).arg(predmet->BaseIndex).arg(broken));
                // As the assembly splits a part between the branches.
                const qint32 n = part->QuestionsCount();
                // The part's count is split by SubProportion and rounded to the nearest integer,
                // ties going to the even value under the default rounding mode. For example, n = 5
                // and SubProportion 0.5 give nearbyint(2.5) = 2, so branch 1 needs 2 and branch 2
                // needs the other 3.
                const qint32 first = qint32(std::nearbyint(double(n) * part->SubProportion));
                if (predmet->SubExists) {
                    demand[{predmet->BaseIndex, 1, part->Format}] += first;
                    demand[{predmet->BaseIndex, 2, part->Format}] += n - first;
                } else {
                    // A subject without branches records the rounded share under branch 0, the key
                    // the question rows use when their Path has no branch.
                    demand[{predmet->BaseIndex, 0, part->Format}] += first;
                }
            }
        }
        for (const auto &[key, needed] : demand) {
            if (needed <= 0)
                continue;
            const auto &[subject, branch, format] = key;
            const qint32 last = GetMaxThemeIndex(catalogue.Structure, subject, branch);
            const auto pool = pools.find(key);
            qint64 offered = 0;
            // Topics are summed cumulatively, since a learner may mark any topic as the last one
            // known. For example, with 10 needed, topic 1 holding 4 and topic 2 holding 8, bound 1
            // already falls short (4 < 10), so one error reports topics 1 to 1 holding 4. When
            // last is below 1, the loop does not run and nothing is reported.
            for (qint32 bound = 1; bound <= last; ++bound) {
                if (pool != pools.end()) {
                    const auto topic = pool->second.find(bound);
                    offered += topic == pool->second.end() ? 0 : topic->second;
                }
                if (offered < needed) {
                    report.Error("draw", QStringLiteral("%1: subject %2%3, format \"%4\": %5 questions needed, topics 1 to %6 hold %7")
                                             .arg(name).arg(subject).arg(branch ? QStringLiteral(" branch %1").arg(branch) : QString())
                                             .arg(format).arg(needed).arg(bound).arg(offered));
                    break; // the first bound that falls short tells it
                }
            }
        }
    }
}

// Every file under the pictures' folder, relative to it, with its size.
QHash<QString, qint64> ListPictures(const TServerConfig &config, TProgress &progress)
{
    // Walks the folder tree depth-first with an explicit stack of relative folder names; the empty
    // name stands for PicturesFolder itself, so keys come out relative to it.
    TCloudWriter cloud(config);
    QHash<QString, qint64> files;
    QStringList folders{QString()};
    progress.Begin(QStringLiteral("Listing the file cloud"), 0);
    while (!folders.isEmpty()) {
        const QString folder = folders.takeLast();
        for (const TCloudEntry &entry : cloud.List(folder.isEmpty() ? PicturesFolder : PicturesFolder + u'/' + folder)) {
            const QString name = folder.isEmpty() ? entry.Name : folder + u'/' + entry.Name;
            if (entry.Folder)
                folders.append(name);
            else
                files.insert(name, entry.Size);
        }
        // Progress is advanced with the number of files found so far, once per folder listed.
        progress.Advance(files.size());
    }
    progress.End();
    return files;
}

// What the import recorded of a question's pictures.
struct TRecorded
{
    QByteArray Sha256, SolutionSha256; // hex; SolutionSha256 empty: no solution
    qint64 Size = -1, SolutionSize = -1; // -1: not recorded
};

// Maps question id to the digests and sizes recorded at import. The reserve uses the total
// question count as a size hint only.
QHash<qint64, TRecorded> ReadRecorded(TSqlConnection &connection, qint64 total)
{
    QHash<qint64, TRecorded> recorded;
    recorded.reserve(total);
    TSqlStatement query(connection, "SELECT QID, Sha256, SolutionSha256, Size, SolutionSize FROM e_question_pictures");
    query.Execute();
    while (query.Next())
        recorded.insert(query.Integer(0), {query.Utf8(1).toByteArray(), query.Utf8(2).toByteArray(), query.Integer(3), query.Integer(4)});
    return recorded;
}

// A file to read back in a deep check, and the digest it must have.
struct TDeepFile
{
    QString Name;
    QByteArray Sha256;
    qint64 Question = 0;
};

// Workers claim files through the shared atomic next, so each file is read exactly once. With
// connections = 4 the caller and three spawned threads run; values below 2 leave only the caller.
// Only the caller, passed true, advances the progress.
void CheckDigests(const TServerConfig &config, const QList<TDeepFile> &files, int connections, TCheckReport &report,
                  TProgress &progress)
{
    progress.Begin(QStringLiteral("Reading every picture back"), files.size());
    std::atomic<qsizetype> next = 0, done = 0;
    QMutex mutex;
    auto work = [&](bool tells) {
        // Each worker opens its own cloud connection lazily, at its first file.
        std::unique_ptr<TCloudWriter> cloud;
        for (qsizetype i; (i = next++) < files.size();) {
            const TDeepFile &file = files.at(i);
            QString problem;
            try {
                if (!cloud)
                    cloud = std::make_unique<TCloudWriter>(config);
                const QByteArray bytes = cloud->Get(PicturesFolder + u'/' + file.Name);
                if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != file.Sha256)
                    problem = QStringLiteral("question %1: %2/%3 is not the picture the import stored (its SHA-256 differs)")
                                  .arg(file.Question).arg(PicturesFolder, file.Name);
            } catch (const TTavelkoError &error) {
                problem = QStringLiteral("question %1: %2").arg(file.Question).arg(error.Message());
                // The connection is dropped after a failure so that the worker's next file opens a
                // fresh one instead of reusing a broken session.
                cloud.reset();
            }
            if (!problem.isEmpty()) {
                // The report is shared by every worker, so writes to it are serialised.
                QMutexLocker lock(&mutex);
                report.Error("content", problem);
            }
            ++done;
            if (tells)
                progress.Advance(done);
        }
    };
    std::vector<std::thread> workers;
    for (int i = 1; i < std::max(1, connections); ++i)
        workers.emplace_back(work, false);
    work(true);
    for (std::thread &worker : workers)
        worker.join();
    // Once all workers have joined, the final count is reported, covering files that finished
    // after the caller's last advance.
    progress.Advance(done);
    progress.End();
}

} // namespace

TCheckReport CheckBank(const TServerConfig &config, const TCheckOptions &options, TProgress &progress)
{
    TCheckReport report;
    // The servers first: one out of reach, or refusing the account, fails the check (naming the
    // server) rather than being told as what the bank holds.
    TCloudWriter(config).List(CatalogueFolder);
    TSqlConnection connection(config);
    connection.Open();
    TPublishedCatalogue catalogue;
    try {
        catalogue = ReadPublishedCatalogue(config, true);
    } catch (const TTavelkoError &error) {
        report.Error("catalogue", error.Message());
        return report;
    }
    // The Path root is the text of the structure's record (0, 0, 0); every question Path must
    // begin with it.
    const QString root = FindStructureRec(catalogue.Structure, 0, 0, 0)->Text;
    QHash<qint32, bool> subExists;
    for (const TStructureItem &item : catalogue.Structure) {
        // Only subject-level records (no branch, no topic) are taken; the map later serves both to
        // look up subjects and to tell ParseQuestionPath whether a branch field is expected.
        if (item.Rec.SubIndex == 0 && item.Rec.ThemeIndex == 0 && item.Rec.PredmetIndex > 0)
            subExists.insert(item.Rec.PredmetIndex, catalogue.HasSubBranches(item.Rec.PredmetIndex));
    }

    qint64 total = 0;
    {
        TSqlStatement count(connection, "SELECT COUNT(*) FROM e_all_questions");
        count.Execute();
        total = count.Next() ? count.Integer(0) : 0;
    }
    // Each question's picture on the file cloud (a solution beside it is known by its name).
    QHash<QString, qint64> pictureOwner;
    // total is only a size hint here and the progress total; rows are read until the query ends.
    pictureOwner.reserve(total);
    TPools pools;
    QHash<QString, qint64> idOfPath;
    idOfPath.reserve(total);
    // Changes cut short: their questions are hidden and their files aside, for --repair.
    QSet<qint64> hiddenByChange;
    QSet<QString> filesOfChanges;
    for (const TJournalEntry &entry : TBankJournal(connection).Pending()) {
        report.Error("interrupted", entry.Describe() + QStringLiteral("; tavelko-bank check --repair finishes it"));
        for (const qint64 id : entry.Questions)
            hiddenByChange.insert(id);
        for (const TJournalFile &file : entry.Files)
            filesOfChanges.insert(file.Temporary.mid(PicturesFolder.size() + 1));
    }
    const QHash<qint64, TRecorded> recorded = ReadRecorded(connection, total);

    progress.Begin(QStringLiteral("Reading the questions"), total);
    TSqlStatement query(connection, "SELECT Id, Format, Path, Answer FROM e_all_questions");
    query.Execute();
    while (query.Next()) {
        const qint64 id = query.Integer(0);
        const QString format = query.Text(1), path = query.Text(2), answer = query.Text(3);
        const QString who = QStringLiteral("question %1 (%2)").arg(id).arg(path);
        // Progress is told only every 65536 rows (when the low 16 bits wrap to zero). Rows hidden
        // by a change are still counted.
        if ((++report.Questions & 0xFFFF) == 0)
            progress.Advance(report.Questions);
        if (hiddenByChange.contains(id))
            continue; // told with its change
        // For a duplicated Path the first id seen is kept and named in each later row's error.
        if (const auto other = idOfPath.constFind(path); other != idOfPath.cend())
            report.Error("path", QStringLiteral("%1: question %2 has the same Path").arg(who).arg(*other));
        else
            idOfPath.insert(path, id);
        if (const QString shape = AnswerShapeError(format, answer); !shape.isEmpty())
            report.Error("answer", QStringLiteral("%1: %2").arg(who, shape));
        // Picture names come from the Path, so a duplicated Path maps to one name and its owner is
        // the last row read.
        pictureOwner.insert(QuestionPictureName(path), id);
        // The subject is the Path's second field; a missing one becomes -1, which no subject
        // matches.
        const auto sub = subExists.constFind(PathNumber(path, 1).value_or(-1));
        const auto place = sub == subExists.cend() ? std::nullopt : ParseQuestionPath(path, *sub);
        // The checks run in order and only the first failure is reported; a question enters the
        // pools only when every check passes.
        if (!path.startsWith(root + u'/'))
            report.Error("path", QStringLiteral("%1: does not start with the root \"%2\"").arg(who, root));
        else if (sub == subExists.cend())
            report.Error("path", QStringLiteral("%1: subject \"%2\" is not in the topic structure").arg(who, PathField(path, 1)));
        else if (!place)
            report.Error("path", QStringLiteral("%1: does not read as %2/subject/%3topic/name").arg(who, root, *sub ? "branch/" : ""));
        else if (!FindStructureRec(catalogue.Structure, place->Subject, place->SubBranch, place->Topic))
            report.Error("path", QStringLiteral("%1: topic %2 is not in the topic structure").arg(who).arg(place->Topic));
        else
            ++pools[{place->Subject, place->SubBranch, format}][place->Topic];
    }
    progress.Advance(report.Questions);
    progress.End();

    const QHash<QString, qint64> files = ListPictures(config, progress);
    report.Files = files.size();
    QList<TDeepFile> deep;
    // A missing file is reported under the kind given by what. A size mismatch is reported only
    // when both sizes are known (neither is -1). Only files that pass both checks and have a
    // recorded digest are queued for the deep read.
    auto checkFile = [&](qint64 id, const QString &name, const char *what, qint64 size, const QByteArray &sha256) {
        const auto file = files.constFind(name);
        if (file == files.cend()) {
            report.Error(what, QStringLiteral("question %1: its %2 %3/%4 is not on the file cloud").arg(id).arg(what, PicturesFolder, name));
            return;
        }
        if (size >= 0 && *file >= 0 && *file != size) {
            report.Error("size", QStringLiteral("question %1: its %2 %3/%4 holds %5 bytes, the import stored %6")
                                     .arg(id).arg(what, PicturesFolder, name).arg(*file).arg(size));
            return;
        }
        if (options.Deep && !sha256.isEmpty())
            deep.append({name, sha256, id});
    };
    for (const auto &[picture, id] : pictureOwner.asKeyValueRange()) {
        if (hiddenByChange.contains(id))
            continue;
        const auto record = recorded.constFind(id);
        // A question without a record gets a default TRecorded: size -1 skips the size check, and
        // the empty digests skip the deep read and the solution.
        const TRecorded known = record == recorded.cend() ? TRecorded{} : *record;
        checkFile(id, picture, "picture", known.Size, known.Sha256);
        if (!known.SolutionSha256.isEmpty()) {
            // chopped(4) drops the last four characters of the picture name, its extension, before
            // the solution suffix is appended.
            const QString solution = picture.chopped(4) + QLatin1String(SolutionPictureSuffix);
            checkFile(id, solution, "solution", known.SolutionSize, known.SolutionSha256);
        }
    }
    const QString solutionSuffix = QLatin1String(SolutionPictureSuffix);
    for (const QString &file : files.keys()) {
        // Files owned by a question and files named by a pending change are not reported here; the
        // pending changes are already reported as interrupted.
        if (pictureOwner.contains(file) || filesOfChanges.contains(file))
            continue;
        if (file.contains(TCloudWriter::TemporaryMark))
            report.Warning("leftover", QStringLiteral("%1/%2 was left by a write that did not finish; nothing uses it (check --repair removes it)").arg(PicturesFolder, file));
        else if (file.endsWith(solutionSuffix) && pictureOwner.contains(file.chopped(solutionSuffix.size()) + QStringLiteral(".png"))) {
            // A solution belongs to its question only where the record has one (a bank of questions
            // the tool did not import keeps no record: its solutions are taken as they are).
            const qint64 owner = pictureOwner.value(file.chopped(solutionSuffix.size()) + QStringLiteral(".png"));
            const auto record = recorded.constFind(owner);
            // When the record exists but has no solution digest, the solution is an error. When
            // there is no record at all, the solution is accepted as it is.
            if (record != recorded.cend() && record->SolutionSha256.isEmpty())
                report.Error("orphan", QStringLiteral("%1/%2: question %3 has no worked solution recorded (a replace left it); learners "
                                                      "could be shown it: a new import of the question removes it")
                                           .arg(PicturesFolder, file).arg(owner));
        } else
            report.Error("orphan", QStringLiteral("%1/%2 belongs to no question").arg(PicturesFolder, file));
    }
    // The deep read comes after every cheaper check, and its list holds only files whose size
    // already matched.
    if (options.Deep)
        CheckDigests(config, deep, options.Connections, report, progress);
    // The model check runs last because it needs the pools completed over all question rows.
    CheckModels(catalogue, pools, report);
    return report;
}

QStringList RepairBank(const TServerConfig &config, bool dryRun, TProgress &progress, const QString &from)
{
    QStringList steps;
    std::optional<TSourceFiles> files;
    if (!from.isEmpty())
        files.emplace(from);
    // The lambda captures files by reference; files outlives source within this function, and
    // without from the default TUploadSource is used.
    const TUploadSource source = files ? TUploadSource([&](const QByteArray &sha256, qint64 size) { return files->Find(sha256, size); })
                                       : TUploadSource();
    TSqlConnection connection(config);
    connection.Open();
    std::optional<TWriterLock> lock;
    // Only a real repair takes the writer lock; a dry run reads and describes without locking.
    if (!dryRun)
        lock.emplace(config, connection);
    QSet<QString> named;
    for (const TJournalEntry &entry : TBankJournal(connection).Pending()) {
        for (const TJournalFile &file : entry.Files)
            named.insert(file.Temporary);
        if (entry.Kind == TJournalEntry::Client) {
            steps.append(entry.Describe() + QStringLiteral(": a client publish, finished by the publisher's next publish-client"));
            continue;
        }
        // A dry run infers the outcome from the state: an entry still Uploading would be undone,
        // any later state would be completed.
        steps.append(dryRun ? entry.Describe() + (entry.State == TJournalEntry::Uploading ? QStringLiteral(": would be undone")
                                                                                          : QStringLiteral(": would be completed"))
                            : FinishChange(config, connection, entry, 1, true, source));
    }
    std::unique_ptr<TCloudWriter> cloud;
    for (const QString &file : ListPictures(config, progress).keys()) {
        const QString path = PicturesFolder + u'/' + file;
        // Here the full path is compared, since the journal records temporary names with
        // PicturesFolder included.
        if (!file.contains(TCloudWriter::TemporaryMark) || named.contains(path))
            continue;
        if (!dryRun) {
            // The writer is opened only if a leftover is actually removed.
            if (!cloud)
                cloud = std::make_unique<TCloudWriter>(config);
            cloud->Remove(path);
        }
        steps.append(QStringLiteral("%1 %2, left by a write that did not finish").arg(dryRun ? "would remove" : "removed", path));
    }
    return steps;
}
