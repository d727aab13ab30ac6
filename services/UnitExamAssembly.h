#pragma once

#include "UnitAttempt.h"
#include "UnitCatalogue.h"
#include "UnitPictureCache.h"
#include "UnitQuestionIndex.h"
#include "UnitQuestionText.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TExamModel;
class TLearnerData;
class TQuestionSource;
struct TBaseQuestion;

// A newly built exam's questions, as the window downloads and shows them.
struct TAssembledExam
{
    bool Built = false;
    // Why no exam was built, in the learner's words; empty when there is nothing to tell.
    QString Refusal;
    TAttemptKind Kind = TAttemptKind::Full;
    std::vector<qint64> Ids;      // in the exam's order, as its IDS numbers them
    QHash<qint64, QString> Paths; // id -> path, as the learner's history keeps them
    QHash<qint64, TPictureRecord> Records; // id -> what the bank recorded of its picture
    QHash<qint64, TQuestionText> Texts;    // id -> its words, where the source keeps them
    QStringList Pictures;         // each question's picture under the cloud's question folder, in order
    QList<TPictureRecord> PictureRecords; // beside Pictures: what the bank recorded of each
    QStringList Reasons;          // why its topics were favoured, under a heading; empty when none were
};

// The one way an exam's question set is built: from the exam model and the topics the learner
// marked in the catalogue's structure, of one kind (the model's draw, weak-topic practice, a
// retake of the learner's queued mistakes), with questions from the source it is given. It
// writes the exam's answers and id table (a mistakes retake also its time), and records the draw
// in the learner's data with a fresh set of flags.
class TExamAssembly
{
public:
    struct TOptions
    {
        bool preferUnseen = false;                   // the learner's setting
        TQuestionIndex::TProgress indexProgress = {}; // the first sync of the learner's index
    };

    TExamAssembly(TQuestionSource &source, TLearnerData &learner) : fSource(source), fLearner(learner) {}

    // Asked before the build page shows, of what is at hand, so that an exam that cannot be built
    // costs the source nothing: the refusal, in the learner's words (empty: nothing to tell), or
    // nullopt when the build may be tried.
    std::optional<QString> Refusal(const TExamModel *exam, const TStructureList &structure, TAttemptKind kind) const;
    // Draws the exam's questions. When it is not built, the exam is left as far as the draw came
    // and should be closed.
    TAssembledExam Build(TExamModel *exam, const TStructureList &structure, TAttemptKind kind, const TOptions &options);
    // A retake of an exam already built (on its result page, or opened from its file): the same
    // questions from the start, with the whole time, no answers and nothing flagged.
    void Retake(TExamModel &exam);

private:
    bool DrawModel(TExamModel &exam, const QString &rootText, const TStructureList &structure, TAttemptKind kind,
                   TAssembledExam &assembled);
    bool DrawMistakes(TExamModel &exam, const QString &rootText, const TStructureList &structure, TAssembledExam &assembled);
    static void Add(const TBaseQuestion &question, TAssembledExam &assembled);

    TQuestionSource &fSource;
    TLearnerData &fLearner;
};
