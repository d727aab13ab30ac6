/*
 * Turns a finished attempt into an exam to share, and keeps such exams in the learner's store
 * until the bank has them. The answers go into one text column as one tab-separated line each.
 * Pending decodes each row and skips any whose answers, kind or key could not have been written
 * here. Sent removes one exam by key, and Clear removes all.
 */
#include "UnitAnswerSharing.h"

#include "UnitLocalStore.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace {

// One line per answer: position, question id, answer, blank, right (tab between). An answer is
// made of its format's characters alone, never a tab or a line break.
QString EncodeAnswers(const std::vector<TSharedAnswer> &answers)
{
    // For example, position 3, id 1207, answer B, not blank, right gives 3\t1207\tB\t0\t1.
    QStringList lines;
    for (const TSharedAnswer &a : answers)
        lines << QStringLiteral("%1\t%2\t%3\t%4\t%5").arg(a.position).arg(a.questionId).arg(a.answer).arg(a.blank ? 1 : 0).arg(a.right ? 1 : 0);
    return lines.join(u'\n');
}

std::optional<std::vector<TSharedAnswer>> DecodeAnswers(const QString &text)
{
    std::vector<TSharedAnswer> answers;
    // Empty text gives no answers rather than a failure.
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 5)
            return std::nullopt;
        TSharedAnswer a;
        bool positionOk = false, idOk = false;
        a.position = fields[0].toInt(&positionOk);
        a.questionId = fields[1].toLongLong(&idOk);
        a.answer = fields[2];
        // Only "1" reads as true.
        a.blank = fields[3] == u"1";
        a.right = fields[4] == u"1";
        // One bad line rejects the whole row: a non-number, an id or position of zero or less, or
        // an answer over 64 characters.
        if (!positionOk || !idOk || a.position <= 0 || a.questionId <= 0 || a.answer.size() > 64)
            return std::nullopt;
        answers.push_back(a);
    }
    return answers;
}

} // namespace

bool IsAttemptKey(const QString &key)
{
    // Only lowercase digits pass, as QUuid::Id128 writes them.
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

QString NewAttemptKey()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

TSharedExam ShareOf(const TAttempt &attempt, qint64 installation)
{
    TSharedExam exam;
    // A valid key is kept, so every send of this exam carries the same one.
    exam.key = IsAttemptKey(attempt.attemptKey) ? attempt.attemptKey : NewAttemptKey();
    exam.kind = attempt.kind;
    // Any number of zero or less becomes -1, unknown.
    exam.installation = installation > 0 ? installation : -1;
    for (const TAttemptQuestion &q : attempt.questions) {
        if (q.questionId <= 0)
            continue;
        exam.answers.push_back({q.number, q.questionId, q.given, q.outcome == TAnswerOutcome::Blank, q.outcome == TAnswerOutcome::Right});
    }
    return exam;
}

bool TAnswerOutbox::Queue(const TSharedExam &exam)
{
    // An exam with nothing to send counts as queued.
    if (exam.answers.empty())
        return true;
    return fStore.InTransaction([&](QSqlDatabase &db) { return QueueIn(db, exam); });
}

bool TAnswerOutbox::QueueIn(QSqlDatabase &db, const TSharedExam &exam)
{
    if (exam.answers.empty())
        return true;
    QSqlQuery query(db);
    // With OR IGNORE, a row that clashes with the table's constraints leaves the table as it is
    // and still succeeds.
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO answer_outbox (attempt_key, kind, installation, queued_at, answers)"
                                 " VALUES (?, ?, ?, ?, ?)"));
    // queued_at in seconds gives Pending its order.
    for (const QVariant &value : QVariantList{exam.key, int(exam.kind), exam.installation, QDateTime::currentSecsSinceEpoch(),
                                              EncodeAnswers(exam.answers)})
        query.addBindValue(value);
    return query.exec();
}

std::vector<TSharedExam> TAnswerOutbox::Pending() const
{
    std::vector<TSharedExam> pending;
    // A store that cannot be used has nothing pending.
    if (!fStore.Usable())
        return pending;
    QSqlQuery query(fStore.Database());
    query.setForwardOnly(true);
    // The key breaks ties between exams queued in the same second.
    if (!query.exec(QStringLiteral("SELECT attempt_key, kind, installation, answers FROM answer_outbox ORDER BY queued_at, attempt_key")))
        return pending;
    while (query.next()) {
        const int kind = query.value(1).toInt();
        const auto answers = DecodeAnswers(query.value(3).toString());
        // A row this program could not have written is no exam to send.
        if (!answers || kind < 0 || kind > int(TAttemptKind::Mistakes) || query.value(0).toString().size() != 32)
            continue;
        pending.push_back({query.value(0).toString(), TAttemptKind(kind), query.value(2).toLongLong(), *answers});
    }
    return pending;
}

bool TAnswerOutbox::Clear()
{
    return fStore.Execute(QStringLiteral("DELETE FROM answer_outbox"));
}

bool TAnswerOutbox::Sent(const QString &key)
{
    // A key with no row deletes nothing and still succeeds.
    return fStore.Execute(QStringLiteral("DELETE FROM answer_outbox WHERE attempt_key = ?"), {key});
}
