/*
 * Keeps the learner's own record on top of one local store: flags grouped under a flag key, how
 * each exam was built, the questions drawn and the finished attempts. Exam kinds live both in an
 * in-memory map for this run and in the store's exam_kinds table, and Kind reads the map first. A
 * sitting's key comes from BeginAttempt, or from FinishAttempt when none was begun. FinishAttempt
 * then writes the attempt and any shared answers in one store transaction, and a key already
 * recorded is never written twice.
 */
#include "UnitLearnerData.h"

#include "UnitCrashPoints.h"
#include "UnitQuestionSource.h"
#include "UnitExamModel.h"
#include "UnitTranslate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

// fStore is declared before fIndex and fPictures, so its Path() is ready here; the index file and
// picture cache go in the store file's folder.
TLearnerData::TLearnerData(const QString &storePath)
    : fStore(storePath), fHistory(fStore),
      fIndex(QFileInfo(fStore.Path()).dir().filePath(QStringLiteral("question-index.sqlite"))),
      fPictures(QFileInfo(fStore.Path()).dir().filePath(QStringLiteral("picture-cache")))
{
}

void TLearnerData::TellWriteFailures(std::function<void(const QString &message)> tell)
{
    // The store stops calling this after its first failed write once it is usable, so the learner
    // hears of one failure per run.
    fStore.OnWriteFailure = [this, tell = std::move(tell)](const QString &error) {
        if (tell)
            tell(TrFormat(158, {fStore.Path(), error}));
    };
}

QString TLearnerData::StartMessage() const
{
    switch (fStore.Outcome()) {
    case TLocalStore::TOutcome::MovedAside:
        return TrFormat(104, {fStore.Path(), fStore.MovedTo()});
    case TLocalStore::TOutcome::RefusedNewer:
        return TrFormat(105, {fStore.Path()});
    case TLocalStore::TOutcome::Failed:
        return TrFormat(157, {fStore.Path(), fStore.Error()});
    default:
        return QString();
    }
}

void TLearnerData::StartFreshFlags()
{
    // The "exam:" prefix keeps these keys apart from the "file:" keys of saved files, and a new
    // UUID gives each exam a set of its own with no flags.
    fFlagKey = QStringLiteral("exam:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString TLearnerData::FileFlagKey(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A missing path, a directory, or a file that cannot be opened or read gives an empty key, and
    // the store then reads no flags and writes none.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QString();
    return QStringLiteral("file:") + QString::fromLatin1(hash.result().toHex());
}

void TLearnerData::KeepFlagsWithFile(const QString &path)
{
    const QString fileKey = FileFlagKey(path);
    if (fileKey.isEmpty())
        return;
    // The flags are read under the current key before the file's set is replaced.
    const QSet<int> flags = Flags();
    // Clearing and copying happen in one transaction: if any insert fails, it returns false and
    // rolls back, so the file keeps the set it had.
    fStore.InTransaction([&](QSqlDatabase &) {
        fStore.ClearFlags(fileKey);
        for (int question : flags)
            if (!fStore.SetFlagged(fileKey, question, true))
                return false;
        return true;
    });
}

QSet<int> TLearnerData::Flags() const
{
    return fStore.Flags(fFlagKey);
}

void TLearnerData::SetFlagged(int question, bool flagged)
{
    fStore.SetFlagged(fFlagKey, question, flagged);
}

void TLearnerData::BeforeDraw(TQuestionSource &source, bool preferUnseen, TQuestionIndex::TProgress indexProgress)
{
    // Without preferUnseen, the source gets an empty seen-map and no question counts as seen.
    source.PrepareDraw(preferUnseen ? fHistory.SeenQuestions() : QHash<qint64, qint64>(), &fIndex, std::move(indexProgress));
}

void TLearnerData::Drawn(const TExamModel &exam, const QHash<qint64, QString> &paths, TAttemptKind kind)
{
    const QString key = ExamKey(exam);
    fKinds.insert(key, kind);
    if (fStore.Usable()) {
        // Full is what Kind returns when no row exists, so a full exam's row is deleted rather
        // than stored. The in-memory kind above is kept even when the store cannot be used.
        if (kind == TAttemptKind::Full)
            fStore.Execute(QStringLiteral("DELETE FROM exam_kinds WHERE exam_key = ?"), {key});
        else
            fStore.Execute(QStringLiteral("INSERT OR REPLACE INTO exam_kinds (exam_key, kind) VALUES (?, ?)"), {key, int(kind)});
    }
    fHistory.RecordDrawn(paths, QDateTime::currentDateTimeUtc());
}

TAttemptKind TLearnerData::Kind(const TExamModel &exam) const
{
    const QString key = ExamKey(exam);
    if (const auto known = fKinds.constFind(key); known != fKinds.cend())
        return *known;
    // Built in an earlier run: continued from the recovery copy, or opened from its file.
    if (fStore.Usable()) {
        QSqlQuery query(fStore.Database());
        query.prepare(QStringLiteral("SELECT kind FROM exam_kinds WHERE exam_key = ?"));
        query.addBindValue(key);
        if (query.exec() && query.next()) {
            const int kind = query.value(0).toInt();
            // Only the two non-full kinds are taken from the store; any other stored number falls
            // back to Full.
            if (kind == int(TAttemptKind::WeakTopics) || kind == int(TAttemptKind::Mistakes))
                return TAttemptKind(kind);
        }
    }
    return TAttemptKind::Full;
}

void TLearnerData::KeepTopicNames(const TStructureList &structure)
{
    QHash<TTopicPlace, QString> names;
    // For example, (3,0,0) names a subject and is skipped, (3,2,0) is kept as a sub-branch name
    // and (3,2,5) as a topic name.
    for (const TStructureItem &item : structure)
        if (item.Rec.PredmetIndex > 0 && item.Rec.SubIndex + item.Rec.ThemeIndex > 0)
            names.insert({item.Rec.PredmetIndex, item.Rec.SubIndex, item.Rec.ThemeIndex}, item.Rec.Text);
    fHistory.KeepTopicNames(names);
}

TAttempt TLearnerData::Attempt(const TExamModel &exam) const
{
    TAttempt attempt = MakeAttempt(exam, fHistory.Paths(exam.IDS.keys()), Flags(), QDateTime::currentDateTimeUtc());
    attempt.kind = Kind(exam);
    // The names as they stand now: kept with the attempt, so that it reads the same later.
    const QHash<TTopicPlace, QString> names = fHistory.TopicNames();
    // A question with topic 0 keeps an empty topic name, and one with sub 0 keeps an empty
    // sub-branch name.
    for (TAttemptQuestion &question : attempt.questions) {
        if (question.topic > 0)
            question.topicName = names.value({question.subjectBase, question.sub, question.topic});
        if (question.sub > 0)
            question.subName = names.value({question.subjectBase, question.sub, 0});
    }
    return attempt;
}

void TLearnerData::BeginAttempt(const QString &resumedKey)
{
    // An empty or malformed resumed key starts a new sitting.
    fAttemptKey = IsAttemptKey(resumedKey) ? resumedKey : NewAttemptKey();
}

bool TLearnerData::AttemptFinished(const QString &attemptKey) const
{
    return IsAttemptKey(attemptKey) && fHistory.Recorded(attemptKey);
}

TFinishedExam TLearnerData::FinishAttempt(const TExamModel &exam, std::optional<qint64> shareInstallation)
{
    if (!IsAttemptKey(fAttemptKey))
        BeginAttempt();
    TFinishedExam finished;
    finished.attempt = Attempt(exam);
    finished.attempt.attemptKey = fAttemptKey;
    // The attempt is still built and returned, but its share stays unset and nothing is written
    // again.
    if (AttemptFinished(fAttemptKey))
        return finished; // kept, and queued where it was shared, when it was finished first
    if (shareInstallation)
        finished.share = ShareOf(finished.attempt, *shareInstallation);
    CrashPoints::Reach("before-queue");
    // A failed queue rolls back the attempt too; queued is false when the store is not open.
    finished.queued = fStore.InTransaction([&](QSqlDatabase &db) {
        return fHistory.WriteAttempt(db, finished.attempt) && (!finished.share || TAnswerOutbox::QueueIn(db, *finished.share));
    });
    CrashPoints::Reach("after-queue");
    return finished;
}
