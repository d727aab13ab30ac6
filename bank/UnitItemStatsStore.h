#pragma once

#include "UnitItemStats.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TSqlConnection;

// What one fold did.
struct TFoldReport
{
    qint64 answers = 0;   // rows folded
    qint64 exams = 0;     // exams they came from
    qint64 counted = 0;   // answers that went into the statistics
    qint64 questions = 0; // questions whose statistics changed (summed over batches)
};

struct TStatsFilter
{
    QString topic;          // a path prefix ("R/1/2/"); empty: every question
    qint64 minAnswers = 0;
    qint64 questionId = 0;  // 0: any
};

// One question's statistics as the bank keeps them, with the question as it is now.
struct TItemRecord
{
    qint64 questionId = 0;
    QString path, format, key;
    QDateTime since; // counted from then on
    // The sums in their stored form, read by the analysis (which may run on other threads);
    // empty when they were gathered under another key, and count for nothing.
    QByteArray tally;
    qint64 openComplaints = 0;

    TItemTally Tally() const { return TItemTally::Decode(tally).value_or(TItemTally()); }
};

// The statistics of the questions in the bank (e_item_stats), fed by the answers learners share
// (e_answers). Folding takes the answers not folded yet, whole exams at a time: each answer is
// judged against the question's key as it stands, seen against how its learner did on the rest
// of the exam, and added to its question's sums; the answers are marked folded in the same
// transaction, so that two runs at once (on one server or on two nodes of a cluster) never count
// an answer twice. An exam of the mistakes queue, or of fewer than MinExamAnswers known
// questions, says too little of its learner and is folded without being counted.
class TItemStatsStore
{
public:
    explicit TItemStatsStore(TSqlConnection &connection) : fConnection(connection) {}

    // The answers waiting to be folded.
    qint64 Unfolded();
    TFoldReport Fold(const std::function<void(qint64 folded)> &progress = {}, qint64 batchRows = 200000);
    std::vector<TItemRecord> Read(const TStatsFilter &filter);
    // The same, each record handed over as it is read.
    void Read(const TStatsFilter &filter, const std::function<void(TItemRecord &&record)> &take);
    std::optional<TItemRecord> Find(qint64 questionId);
    // The question's key changed: its statistics start afresh, from now.
    void Restart(qint64 questionId, const QString &key);

private:
    TFoldReport FoldBatch(qint64 batchRows, bool &more);

    TSqlConnection &fConnection;
};
