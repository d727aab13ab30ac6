#include "UnitHistory.h"

#include "UnitLocalStore.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <tuple>

namespace {

// Runs a statement once per row of values, prepared once.
bool ExecuteBatch(QSqlQuery &query, const QString &statement, const std::vector<QVariantList> &rows)
{
    if (!query.prepare(statement))
        return false;
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i)
            query.bindValue(i, row.at(i));
        if (!query.exec())
            return false;
    }
    return true;
}

// Hands each row of a read to `row`; false where the store is not open or the read fails.
bool ForEachRow(const QSqlDatabase &db, const QString &statement, const std::function<void(const QSqlQuery &)> &row)
{
    if (!db.isValid())
        return false;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(statement))
        return false;
    while (query.next())
        row(query);
    return true;
}

// A text for a NOT NULL column: Qt binds a null string as NULL.
QString Text(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

bool THistory::RecordDrawn(const QHash<qint64, QString> &paths, const QDateTime &at)
{
    std::vector<QVariantList> rows;
    rows.reserve(size_t(paths.size()));
    for (auto it = paths.cbegin(); it != paths.cend(); ++it)
        rows.push_back({it.key(), it.value(), at.toMSecsSinceEpoch()});
    return fStore.InTransaction([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        return ExecuteBatch(query,
                            QStringLiteral("INSERT INTO questions_seen (question_id, path, last_seen) VALUES (?, ?, ?)"
                                           " ON CONFLICT (question_id) DO UPDATE SET path = excluded.path, last_seen = excluded.last_seen"),
                            rows);
    });
}

QHash<qint64, QString> THistory::Paths(const QList<qint64> &ids) const
{
    QHash<qint64, QString> paths;
    QSqlDatabase db = fStore.Database();
    if (!db.isValid())
        return paths;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT path FROM questions_seen WHERE question_id = ?"));
    for (qint64 id : ids) {
        query.bindValue(0, id);
        if (query.exec() && query.next())
            paths.insert(id, query.value(0).toString());
    }
    return paths;
}

QHash<qint64, qint64> THistory::SeenQuestions() const
{
    QHash<qint64, qint64> seen;
    ForEachRow(fStore.Database(), QStringLiteral("SELECT question_id, last_seen FROM questions_seen"),
               [&](const QSqlQuery &query) { seen.insert(query.value(0).toLongLong(), query.value(1).toLongLong()); });
    return seen;
}

bool THistory::RecordAttempt(const TAttempt &attempt)
{
    return fStore.InTransaction([&](QSqlDatabase &db) { return WriteAttempt(db, attempt); });
}

bool THistory::Recorded(const QString &attemptKey) const
{
    if (attemptKey.isEmpty() || !fStore.Usable())
        return false;
    QSqlQuery query(fStore.Database());
    query.prepare(QStringLiteral("SELECT 1 FROM attempts WHERE attempt_key = ?"));
    query.addBindValue(attemptKey);
    return query.exec() && query.next();
}

bool THistory::WriteAttempt(QSqlDatabase &db, const TAttempt &attempt)
{
    if (attempt.scores.empty())
        return false;
    QSqlQuery query(db);
    const TTotalResult &total = attempt.Total();
    query.prepare(QStringLiteral("INSERT INTO attempts (exam_guid, exam_key, model_name, finished_at, duration, score,"
                                 " correct, wrong, blank, max_score, kind, attempt_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant &value : QVariantList{attempt.examGuid, attempt.examKey, attempt.modelName,
                                              attempt.finishedAt.toMSecsSinceEpoch(), attempt.durationSeconds, total.Score,
                                              total.Correct, total.InCorrect, total.Unanswered, attempt.maxScore,
                                              int(attempt.kind),
                                              attempt.attemptKey.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(attempt.attemptKey)})
        query.addBindValue(value);
    if (!query.exec())
        return false;
    const qint64 id = query.lastInsertId().toLongLong();

    std::vector<QVariantList> scores;
    for (const TAttemptScore &score : attempt.scores)
        if (score.subjectIndex >= 0)
            scores.push_back({id, score.subjectIndex, score.part, score.name, score.result.Score, score.result.Correct,
                              score.result.InCorrect, score.result.Unanswered});
    std::vector<QVariantList> questions;
    questions.reserve(attempt.questions.size());
    // subject, base, sub, topic -> asked, answered, right
    std::map<std::tuple<QString, int, int, int>, std::array<int, 3>> topics;
    for (const TAttemptQuestion &q : attempt.questions) {
        questions.push_back({id, q.number, q.questionId, q.subjectIndex, Text(q.subject), q.subjectBase, q.sub, q.topic,
                             Text(q.format), Text(q.correct), Text(q.given), int(q.outcome), q.flagged ? 1 : 0,
                             Text(q.topicName), Text(q.subName)});
        std::array<int, 3> &sums = topics[{q.subject, q.subjectBase, q.sub, q.topic}];
        sums[0] += 1;
        sums[1] += q.outcome != TAnswerOutcome::Blank;
        sums[2] += q.outcome == TAnswerOutcome::Right;
    }
    std::vector<QVariantList> missed, answeredRight;
    for (const TAttemptQuestion &q : attempt.questions) {
        if (q.questionId <= 0)
            continue;
        if (q.outcome == TAnswerOutcome::Right)
            answeredRight.push_back({q.questionId});
        else
            missed.push_back({q.questionId, q.subjectBase, q.sub, q.topic, q.format, attempt.finishedAt.toMSecsSinceEpoch()});
    }
    std::vector<QVariantList> results, totals;
    for (const auto &[key, sums] : topics) {
        const auto &[subject, base, sub, topic] = key;
        results.push_back({subject, base, sub, topic, id, sums[0], sums[1], sums[2]});
        totals.push_back({subject, base, sub, topic, sums[0], sums[1], sums[2]});
    }
    return ExecuteBatch(query,
                        QStringLiteral("INSERT INTO attempt_scores (attempt_id, subject_index, part, name, score, correct,"
                                       " wrong, blank) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        scores)
           && ExecuteBatch(query,
                           QStringLiteral("INSERT INTO attempt_questions (attempt_id, number, question_id, subject_index,"
                                          " subject, subject_base, sub, topic, format, correct, given, outcome, flagged,"
                                          " topic_name, sub_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           questions)
           && ExecuteBatch(query,
                           QStringLiteral("INSERT INTO topic_results (subject, subject_base, sub, topic, attempt_id, asked,"
                                          " answered, right_) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                           results)
           && ExecuteBatch(query,
                           QStringLiteral("INSERT INTO topic_totals (subject, subject_base, sub, topic, asked, answered,"
                                          " right_) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO UPDATE SET"
                                          " asked = asked + excluded.asked, answered = answered + excluded.answered,"
                                          " right_ = right_ + excluded.right_"),
                           totals)
           && ExecuteBatch(query,
                           QStringLiteral("INSERT INTO mistakes (question_id, subject_base, sub, topic, format, rights,"
                                          " entered_at) VALUES (?, ?, ?, ?, ?, 0, ?) ON CONFLICT (question_id) DO UPDATE SET"
                                          " subject_base = excluded.subject_base, sub = excluded.sub, topic = excluded.topic,"
                                          " format = excluded.format, rights = 0, entered_at = excluded.entered_at"),
                           missed)
           && ExecuteBatch(query, QStringLiteral("UPDATE mistakes SET rights = rights + 1 WHERE question_id = ?"), answeredRight)
           && query.exec(QStringLiteral("DELETE FROM mistakes WHERE rights >= %1").arg(MistakeRightsToLeave))
           && (attempt.kind != TAttemptKind::Full || KeepShape(query, attempt));
}

bool THistory::KeepShape(QSqlQuery &query, const TAttempt &attempt)
{
    std::vector<QVariantList> rows;
    std::map<int, int> partOf; // the running part number in each subject
    for (const TPartShape &part : attempt.shape)
        rows.push_back({attempt.modelName, part.subjectIndex, partOf[part.subjectIndex]++, Text(part.subject), part.subjectBase,
                        Text(part.format), part.questions, part.rightPoints, part.wrongPoints});
    query.prepare(QStringLiteral("DELETE FROM model_shapes WHERE model_name = ?"));
    query.addBindValue(attempt.modelName);
    return query.exec()
           && ExecuteBatch(query,
                           QStringLiteral("INSERT INTO model_shapes (model_name, subject_index, part, subject, subject_base, format,"
                                          " questions, right_points, wrong_points) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           rows);
}

std::vector<TReadiness> THistory::Readiness(qint64 now) const
{
    std::vector<TReadiness> readiness;
    std::vector<std::pair<QString, std::vector<TPartShape>>> models;
    ForEachRow(fStore.Database(),
               QStringLiteral("SELECT s.model_name, s.subject_index, s.subject, s.subject_base, s.format, s.questions,"
                              " s.right_points, s.wrong_points FROM model_shapes s"
                              " LEFT JOIN (SELECT model_name, max(finished_at) AS last FROM attempts GROUP BY model_name) a"
                              " ON a.model_name = s.model_name ORDER BY a.last DESC, s.model_name, s.subject_index, s.part"),
               [&](const QSqlQuery &query) {
                   if (models.empty() || models.back().first != query.value(0).toString())
                       models.push_back({query.value(0).toString(), {}});
                   models.back().second.push_back({query.value(1).toInt(), query.value(2).toString(), query.value(3).toInt(),
                                                   query.value(4).toString(), query.value(5).toInt(), query.value(6).toDouble(),
                                                   query.value(7).toDouble()});
               });
    if (models.empty())
        return readiness;
    QHash<int, std::vector<std::vector<TTopicAnswer>>> bySubject;
    const QHash<TTopicPlace, std::vector<TTopicAnswer>> answers = TopicAnswers();
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        bySubject[it.key().subjectBase].push_back(it.value());
    for (const auto &[name, shape] : models)
        readiness.push_back(EstimateReadiness(name, shape, bySubject, now));
    return readiness;
}

std::vector<TMistake> THistory::Mistakes() const
{
    std::vector<TMistake> mistakes;
    ForEachRow(fStore.Database(),
               QStringLiteral("SELECT question_id, subject_base, sub, topic, format, rights, entered_at FROM mistakes ORDER BY entered_at, question_id"),
               [&](const QSqlQuery &query) {
                   mistakes.push_back({query.value(0).toLongLong(),
                                       {query.value(1).toInt(), query.value(2).toInt(), query.value(3).toInt()},
                                       query.value(4).toString(),
                                       query.value(5).toInt(),
                                       query.value(6).toLongLong()});
               });
    return mistakes;
}

QHash<TTopicPlace, std::vector<TTopicAnswer>> THistory::TopicAnswers() const
{
    // Read once and kept while the newest attempt stays the same (another window may add one).
    qint64 newest = 0;
    if (!ForEachRow(fStore.Database(), QStringLiteral("SELECT max(id) FROM attempts"),
                    [&](const QSqlQuery &query) { newest = query.value(0).toLongLong(); }))
        return {};
    if (fTopicAnswers && fTopicAnswersNewest == newest)
        return *fTopicAnswers;
    QHash<TTopicPlace, std::vector<TTopicAnswer>> answers;
    // From the sums kept per topic and attempt: a row per topic an attempt asked, not per question.
    ForEachRow(fStore.Database(),
               QStringLiteral("SELECT r.subject_base, r.sub, r.topic, a.finished_at, r.asked, r.answered, r.right_, a.kind"
                              " FROM topic_results r JOIN attempts a ON a.id = r.attempt_id WHERE r.topic >= 0"),
               [&](const QSqlQuery &query) {
                   std::vector<TTopicAnswer> &topic = answers[{query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt()}];
                   const qint64 at = query.value(3).toLongLong() / 1000;
                   const int asked = query.value(4).toInt(), answered = query.value(5).toInt(), right = query.value(6).toInt();
                   const bool full = query.value(7).toInt() == int(TAttemptKind::Full);
                   for (int i = 0; i < asked; ++i)
                       topic.push_back({at, i < right, i >= answered, full});
               });
    fTopicAnswers = answers;
    fTopicAnswersNewest = newest;
    return answers;
}

bool THistory::KeepTopicNames(const QHash<TTopicPlace, QString> &names)
{
    std::vector<QVariantList> rows;
    rows.reserve(size_t(names.size()));
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (!it.value().isEmpty())
            rows.push_back({it.key().subjectBase, it.key().sub, it.key().topic, it.value()});
    return fStore.InTransaction([&](QSqlDatabase &db) {
        QSqlQuery query(db);
        return ExecuteBatch(query,
                            QStringLiteral("INSERT INTO topic_names (subject_base, sub, topic, name) VALUES (?, ?, ?, ?)"
                                           " ON CONFLICT DO UPDATE SET name = excluded.name"),
                            rows);
    });
}

QHash<TTopicPlace, QString> THistory::TopicNames() const
{
    QHash<TTopicPlace, QString> names;
    ForEachRow(fStore.Database(), QStringLiteral("SELECT subject_base, sub, topic, name FROM topic_names"), [&](const QSqlQuery &query) {
        names.insert({query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt()}, query.value(3).toString());
    });
    return names;
}

int THistory::AttemptCount() const
{
    QSqlQuery query(fStore.Database());
    return fStore.Database().isValid() && query.exec(QStringLiteral("SELECT count(*) FROM attempts")) && query.next()
               ? query.value(0).toInt()
               : 0;
}

TProgress THistory::Progress(int recentAttempts) const
{
    TProgress progress;
    QSqlDatabase db = fStore.Database();
    if (!db.isValid())
        return progress;
    ForEachRow(db, QStringLiteral("SELECT id, finished_at, model_name, score, max_score, kind FROM attempts ORDER BY finished_at, id"),
               [&](const QSqlQuery &query) {
                   progress.attempts.push_back({query.value(0).toLongLong(),
                                                QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong(), Qt::UTC),
                                                query.value(2).toString(), query.value(3).toDouble(), query.value(4).toDouble(),
                                                TAttemptKind(std::clamp(query.value(5).toInt(), 0, 2))});
               });
    const QHash<TTopicPlace, QString> names = TopicNames();
    progress.readiness = Readiness(QDateTime::currentSecsSinceEpoch());

    // The sums kept per topic, then each topic's last attempts: a few rows per topic, however
    // long the history.
    std::map<QString, TSubjectProgress> subjects;
    ForEachRow(db, QStringLiteral("SELECT subject, subject_base, sub, topic, asked, answered, right_ FROM topic_totals"),
               [&](const QSqlQuery &query) {
                   TSubjectProgress &entry = subjects[query.value(0).toString()];
                   entry.subject = query.value(0).toString();
                   TTopicProgress topic;
                   topic.subject = entry.subject;
                   topic.subjectBase = query.value(1).toInt();
                   topic.sub = query.value(2).toInt();
                   topic.topic = query.value(3).toInt();
                   topic.asked = query.value(4).toInt();
                   topic.answered = query.value(5).toInt();
                   topic.right = query.value(6).toInt();
                   if (topic.topic > 0)
                       topic.name = names.value({topic.subjectBase, topic.sub, topic.topic});
                   if (topic.sub > 0)
                       topic.subName = names.value({topic.subjectBase, topic.sub, 0});
                   entry.topics.push_back(std::move(topic));
               });
    QSqlQuery recent(db);
    recent.prepare(QStringLiteral("SELECT asked, right_ FROM topic_results WHERE subject = ? AND subject_base = ? AND sub = ?"
                                  " AND topic = ? ORDER BY attempt_id DESC LIMIT ?"));
    for (auto &[name, subject] : subjects) {
        for (TTopicProgress &topic : subject.topics) {
            for (const QVariant &value : QVariantList{topic.subject, topic.subjectBase, topic.sub, topic.topic, recentAttempts})
                recent.addBindValue(value);
            if (recent.exec())
                while (recent.next()) {
                    const int asked = recent.value(0).toInt();
                    topic.recent.insert(topic.recent.begin(), asked > 0 ? recent.value(1).toDouble() / asked : 0);
                }
        }
    }
    // Each subject's last attempts, from the same sums.
    QSqlQuery subjectRecent(db);
    subjectRecent.prepare(QStringLiteral("SELECT sum(asked), sum(right_) FROM topic_results WHERE subject = ?"
                                         " GROUP BY attempt_id ORDER BY attempt_id DESC LIMIT ?"));
    for (auto &[name, subject] : subjects) {
        subjectRecent.addBindValue(subject.subject);
        subjectRecent.addBindValue(recentAttempts);
        if (subjectRecent.exec())
            while (subjectRecent.next()) {
                const int asked = subjectRecent.value(0).toInt();
                subject.recent.insert(subject.recent.begin(), asked > 0 ? subjectRecent.value(1).toDouble() / asked : 0);
            }
    }
    for (auto &[name, subject] : subjects) {
        for (const TTopicProgress &topic : subject.topics) {
            subject.asked += topic.asked;
            subject.answered += topic.answered;
            subject.right += topic.right;
            progress.weakest.push_back(topic);
        }
        progress.subjects.push_back(std::move(subject));
    }
    std::stable_sort(progress.weakest.begin(), progress.weakest.end(), [](const TTopicProgress &a, const TTopicProgress &b) {
        return a.ShareRight() != b.ShareRight() ? a.ShareRight() < b.ShareRight() : a.asked > b.asked;
    });
    return progress;
}
