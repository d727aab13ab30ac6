#pragma once

#include "UnitAttempt.h"

#include <QString>

#include <optional>
#include <vector>

class QSqlDatabase;
class TLocalStore;

// What a learner who agreed to share sends of one finished exam: per question its id, the answer
// given, whether it was blank and whether right; the exam's kind and the installation's number;
// never a name or a file path. The exam's own key lets the bank store it once however often it
// is sent.
struct TSharedAnswer
{
    qint32 position = 0; // the question's number in the exam, from 1
    qint64 questionId = 0;
    QString answer;      // as given; the format itself when blank
    bool blank = true;
    bool right = false;
};

struct TSharedExam
{
    QString key;          // 32 hex digits, made once for the exam
    TAttemptKind kind = TAttemptKind::Full;
    qint64 installation = -1; // -1 while unknown
    std::vector<TSharedAnswer> answers;
};

// The finished exam as it is shared, under the attempt's own key (a new one when it has none);
// its questions of unknown id are left out.
TSharedExam ShareOf(const TAttempt &attempt, qint64 installation);
// Whether a key is one this program makes: 32 hex digits.
bool IsAttemptKey(const QString &key);
// A new key for an attempt.
QString NewAttemptKey();

// A finished exam as the learner's store took it: the attempt, and what goes to the bank when the
// learner shares, queued in the outbox in the same step as the attempt was kept (or, where the
// store could keep neither, to be sent once as it is).
struct TFinishedExam
{
    TAttempt attempt;
    std::optional<TSharedExam> share;
    bool queued = false;
};

// The exams waiting to be sent, in the learner's store, so that none is lost when the bank is out
// of reach or the client stops on the way; one leaves only once the bank has it.
class TAnswerOutbox
{
public:
    explicit TAnswerOutbox(TLocalStore &store) : fStore(store) {}

    bool Queue(const TSharedExam &exam);
    // The same inside a transaction of the store's that the caller holds.
    static bool QueueIn(QSqlDatabase &db, const TSharedExam &exam);
    // Oldest first.
    std::vector<TSharedExam> Pending() const;
    bool Sent(const QString &key);
    // The learner withdrew consent: what was not sent yet is not sent.
    bool Clear();

private:
    TLocalStore &fStore;
};
