#pragma once

#include "UnitAttempt.h"
#include "UnitQuestionPath.h"
#include "UnitReadiness.h"
#include "UnitTopicWeights.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class QSqlDatabase;
class QSqlQuery;
class TLocalStore;

// How the learner did in one topic of one subject, over every attempt kept.
struct TTopicProgress
{
    QString subject;
    int subjectBase = 0; // where subject, sub-branch and topic sit in the topic structure
    int sub = 0;
    int topic = -1; // -1: questions whose topic is unknown
    QString name;    // the topic's name as last known here; empty when never known
    QString subName; // its sub-branch's
    int asked = 0;
    int answered = 0;
    int right = 0;
    std::vector<double> recent; // the share right in each of the last attempts that asked it, oldest first

    double ShareRight() const { return asked > 0 ? double(right) / asked : 0; }
};

struct TSubjectProgress
{
    QString subject;
    int asked = 0;
    int answered = 0;
    int right = 0;
    std::vector<TTopicProgress> topics; // by topic number
    std::vector<double> recent;         // the share right in each of its last attempts, oldest first

    double ShareRight() const { return asked > 0 ? double(right) / asked : 0; }
};

struct TAttemptPoint
{
    qint64 id = 0;
    QDateTime finishedAt;
    QString modelName;
    double score = 0;
    double maxScore = 0; // 0 when the attempt did not keep it
    TAttemptKind kind = TAttemptKind::Full;
};

// A question in the learner's mistakes queue: answered wrong or left blank, and answered right
// rights times since (it leaves at MistakeRightsToLeave).
struct TMistake
{
    qint64 questionId = 0;
    TTopicPlace place;
    QString format;
    int rights = 0;
    qint64 enteredAt = 0; // when it was queued (seconds since the epoch)
};
inline constexpr int MistakeRightsToLeave = 2;

struct TProgress
{
    std::vector<TSubjectProgress> subjects; // by name
    std::vector<TTopicProgress> weakest;     // every topic, the lowest share right first
    std::vector<TAttemptPoint> attempts;     // oldest first
    std::vector<TReadiness> readiness;       // each model with a full exam kept, the most recent first
};

// The learner's history in the local store: every finished attempt, and every question drawn
// for this installation (its path, and when it was last seen). Each write is one transaction.
class THistory
{
public:
    explicit THistory(TLocalStore &store) : fStore(store) {}

    // The questions of a newly drawn exam (id -> path), seen at the given moment.
    bool RecordDrawn(const QHash<qint64, QString> &paths, const QDateTime &at);
    // Paths of the questions with these ids, as far as they were drawn here.
    QHash<qint64, QString> Paths(const QList<qint64> &ids) const;
    // Every question seen here: id -> when it was last seen (ms since the epoch).
    QHash<qint64, qint64> SeenQuestions() const;

    // The attempt, and what it does to the mistakes queue: a question answered wrong or left
    // blank enters it (or starts again at no rights); one answered right counts toward leaving.
    bool RecordAttempt(const TAttempt &attempt);
    // The same inside a transaction of the store's that the caller holds. False, with nothing
    // written, also when an attempt of the same attempt key is kept already.
    bool WriteAttempt(QSqlDatabase &db, const TAttempt &attempt);
    // Whether an attempt of this key is kept.
    bool Recorded(const QString &attemptKey) const;
    std::vector<TMistake> Mistakes() const;
    // How ready the learner is for the next full exam of each model taken in full here.
    std::vector<TReadiness> Readiness(qint64 now) const;
    // Every answer of every attempt by topic (those of unknown topic left out), in no order.
    QHash<TTopicPlace, std::vector<TTopicAnswer>> TopicAnswers() const;
    // The names of the topic structure, kept for later runs (the newest win).
    bool KeepTopicNames(const QHash<TTopicPlace, QString> &names);
    QHash<TTopicPlace, QString> TopicNames() const;
    int AttemptCount() const;
    // recentAttempts: how many of each topic's last attempts make its trend.
    TProgress Progress(int recentAttempts = 5) const;

private:
    static bool KeepShape(QSqlQuery &query, const TAttempt &attempt);

    TLocalStore &fStore;
    mutable std::optional<QHash<TTopicPlace, std::vector<TTopicAnswer>>> fTopicAnswers;
    mutable qint64 fTopicAnswersNewest = 0;
};
