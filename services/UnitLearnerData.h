#pragma once

#include "UnitAnswerSharing.h"
#include "UnitAttempt.h"
#include "UnitCatalogue.h"
#include "UnitHistory.h"
#include "UnitLocalStore.h"
#include "UnitPictureCache.h"
#include "UnitQuestionIndex.h"
#include "UnitQuestionTextStore.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class TQuestionSource;
class TExamModel;

// The learner's own record as the window uses it, kept in the local store: the flags of an
// exam, the questions drawn here (for the draw's preference and for the topics of the history)
// and the finished attempts. Nothing here ever stops an exam: a store that cannot be used
// keeps nothing.
class TLearnerData
{
public:
    // storePath: empty for the learner's data folder.
    explicit TLearnerData(const QString &storePath = QString());

    TLocalStore &Store() { return fStore; }
    THistory &History() { return fHistory; }
    // The pictures fetched before (beside the store), for the exams that show them again.
    TPictureCache &Pictures() { return fPictures; }
    // The shared answers of finished exams on their way to the bank.
    TAnswerOutbox &Outbox() { return fOutbox; }
    // The words of the questions given.
    TQuestionTextStore &Texts() { return fTexts; }
    // What the learner should hear about the store at start; empty when all is well.
    QString StartMessage() const;
    // The first failed write of the run, in the learner's words; the exam goes on.
    void TellWriteFailures(std::function<void(const QString &message)> tell);

    // The flags of the exam being worked on. They belong to one exam as the learner met it, not
    // to its questions: a newly built exam and a retake start a set of their own; an exam file
    // keeps the set it was saved with (by the file's bytes, the one thing a file tells apart:
    // two files of the very same bytes share one set); the recovery copy names its set.
    QString FlagKey() const { return fFlagKey; }
    void UseFlags(const QString &key) { fFlagKey = key; }
    void StartFreshFlags();
    // The set an exam file was saved with.
    static QString FileFlagKey(const QString &path);
    // After the exam was saved to path: its flags go with the file.
    void KeepFlagsWithFile(const QString &path);

    QSet<int> Flags() const;
    void SetFlagged(int question, bool flagged);

    // Before the questions of a new exam are drawn: the source prefers unseen ones, or not, and
    // draws through the learner's index of its candidates (beside the store), whose first sync
    // tells its progress.
    void BeforeDraw(TQuestionSource &source, bool preferUnseen, TQuestionIndex::TProgress indexProgress = {});
    // The questions drawn for the exam (id -> path), and how it was built: its attempts, its
    // retakes' too, are kept as that kind.
    void Drawn(const TExamModel &exam, const QHash<qint64, QString> &paths, TAttemptKind kind = TAttemptKind::Full);
    // The names of the topic structure just downloaded, for the attempts, pages and exports of
    // this and later runs.
    void KeepTopicNames(const TStructureList &structure);

    // How the exam was built, as Drawn was told in this run or an earlier one; in full when
    // nothing was told of it.
    TAttemptKind Kind(const TExamModel &exam) const;
    // The exam as an attempt, finished now, with its flags and the topics that are known here.
    TAttempt Attempt(const TExamModel &exam) const;

    // The exam being worked on is one sitting of the learner's, under a key of its own from its
    // start to its finish: a new exam, a retake or an opened file begins one; the recovery copy
    // keeps the key, and continuing the copy goes on with it (resumedKey).
    void BeginAttempt(const QString &resumedKey = QString());
    QString AttemptKey() const { return fAttemptKey; }
    // Whether the sitting of this key was finished and kept.
    bool AttemptFinished(const QString &attemptKey) const;
    // Finishes the sitting: the attempt kept in the history and, when shareInstallation is given
    // (the learner shares), its answers queued for the bank, both in one step of the store, so
    // that a kill leaves either both or neither. A sitting kept already is not kept again.
    TFinishedExam FinishAttempt(const TExamModel &exam, std::optional<qint64> shareInstallation);

private:
    TLocalStore fStore;
    THistory fHistory;
    TQuestionIndex fIndex;
    TPictureCache fPictures;
    TAnswerOutbox fOutbox{fStore};
    TQuestionTextStore fTexts{fStore};
    QString fFlagKey;
    QString fAttemptKey;
    QHash<QString, TAttemptKind> fKinds; // by exam key, for the exams built in this run (kept in the store too)
};
