#pragma once

#include "UnitPictureCache.h"
#include "UnitQuestionIndex.h"
#include "UnitQuestionText.h"

#include <QHash>
#include <QString>

#include <vector>

class TExamModel;

// One drawn question.
struct TBaseQuestion
{
    qint64 Id = 0;
    QString Path;
    QString Answer;
    QString Format;
    TPictureRecord Picture; // as the bank recorded it; unknown when it keeps no record
    TQuestionText Text;     // its words, where the source keeps them
};
using TBaseQuestions = std::vector<TBaseQuestion>;

// Where one share of a draw comes from: the questions whose Path matches the LIKE pattern Token
// with a topic of at most MaxThemeIndex, Count of them.
struct TDrawPool
{
    QString Token;
    qint32 MaxThemeIndex = 0;
    qint32 Count = 0;
};

// Where an exam's questions come from: today the question bank through the learner's index of
// its candidates; a source held on this computer (offline practice, a question pack) is one more
// implementation and the assembly of exams does not change.
class TQuestionSource
{
public:
    virtual ~TQuestionSource() = default;

    // Before the questions of a fresh exam are drawn: the questions the learner has seen (id ->
    // when last seen), which a draw takes after those never seen (empty: no preference), and the
    // learner's index of the source's candidates, whose first sync tells its progress. A source
    // that holds its questions at hand needs no index and ignores it.
    virtual void PrepareDraw(const QHash<qint64, qint64> &seen, TQuestionIndex *index, TQuestionIndex::TProgress progress) = 0;

    // One draw from several pools, in order, up to Total questions of one format: each pool gives
    // its Count where it can (none the exam or an earlier pool has), the last makes up what the
    // others could not. Each drawn id enters the exam's IDS with the value -1, which keeps it out
    // of the exam's next draw; the result is sorted by id and is shorter than Total only when no
    // more qualify. IDS stays unchanged on any failure.
    virtual TBaseQuestions DrawFromPools(TExamModel &ExamModel, bool _SubExists, const QString &QFormat,
                                         const std::vector<TDrawPool> &pools, qint32 Total) = 0;

    // The questions of these ids that the source has, as it has them now, sorted by id.
    virtual TBaseQuestions GetQuestionsById(const std::vector<qint64> &ids) = 0;

    // Draws up to Count questions of one format among those whose Path matches the LIKE pattern
    // SelectToken and whose topic is at most MaxThemeIndex: a draw from that one pool.
    TBaseQuestions GetBaseQuestions(TExamModel &ExamModel, qint32 Count, qint32 MaxThemeIndex, bool _SubExists,
                                    const QString &SelectToken, const QString &QFormat)
    {
        return DrawFromPools(ExamModel, _SubExists, QFormat, {{SelectToken, MaxThemeIndex, Count}}, Count);
    }
};
