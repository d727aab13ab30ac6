/*
 * Turns a finished exam model into a TAttempt record and writes attempts as CSV. ExamKey
 * identifies the exam by its model GUID plus a hash of the questions it drew. MakeAttempt stores
 * that key, scores a clone with every answer right to get the maximum, then walks subjects and
 * parts in order. On that walk it emits score lines, part shapes and one entry per question,
 * numbered across the whole exam. AttemptCsv writes one row per entry of that question list
 * through CsvLine.
 */
#include "UnitAttempt.h"

#include "UnitCsv.h"
#include "UnitExamModel.h"
#include "UnitQuestionPath.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <map>

QString ExamKey(const TExamModel &exam)
{
    std::map<qint32, qint64> byIndex; // the drawn questions in exam order
    // IDS maps question id to exam index. Inverting it into an ordered map makes the hash follow
    // exam order rather than the hash table's iteration order.
    for (auto it = exam.IDS.cbegin(); it != exam.IDS.cend(); ++it)
        byIndex.emplace(it.value(), it.key());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const auto &[index, id] : byIndex) {
        hash.addData(QByteArray::number(index));
        hash.addData(":");
        hash.addData(QByteArray::number(id));
        hash.addData(";");
    }
    // The key is the GUID, then "/", then the first 16 hex digits of the SHA-1 over the
    // "index:id;" pairs. Two exams of one model with the same draw therefore share a key.
    return exam.GUIDStr + u'/' + QString::fromLatin1(hash.result().toHex().left(16));
}

TAttempt MakeAttempt(const TExamModel &exam, const QHash<qint64, QString> &paths, const QSet<int> &flags,
                     const QDateTime &finishedAt)
{
    TAttempt attempt;
    attempt.examGuid = exam.GUIDStr;
    attempt.examKey = ExamKey(exam);
    attempt.modelName = exam.Name;
    attempt.finishedAt = finishedAt.toUTC();
    // Time minus RestTime is the time used, clamped so that it is never negative.
    attempt.durationSeconds = std::max(0, exam.Time - exam.RestTime);
    {
        // The score of the same exam with every answer right.
        const std::unique_ptr<TExamModel> perfect = exam.Clone();
        for (const auto &predmet : perfect->Predmets)
            for (const auto &part : predmet->Parts)
                part->UserAnswer = part->Answer;
        // Only the clone gets each user answer set to the correct one; the exam itself is left as
        // it was.
        attempt.maxScore = perfect->TotalResult().Score;
    }
    attempt.scores.push_back({-1, -1, exam.Name, exam.TotalResult()});

    QHash<qint32, qint64> idOf;
    for (auto it = exam.IDS.cbegin(); it != exam.IDS.cend(); ++it)
        idOf.insert(it.value(), it.key());

    int number = 0;
    for (int s = 0; s < int(exam.Predmets.size()); ++s) {
        const TExamPredmet &predmet = *exam.Predmets[size_t(s)];
        attempt.scores.push_back({s, -1, predmet.Name, predmet.TotalResult()});
        for (int p = 0; p < int(predmet.Parts.size()); ++p) {
            const TPredmetPart &part = *predmet.Parts[size_t(p)];
            attempt.scores.push_back({s, p, predmet.Name, part.TotalResult()});
            // wrongPoints is Quotient/(WrongRightLeadCoef*Denominator): with 1/1 and a coefficient
            // of 4, a wrong answer costs 0.25. Without WrongRightLead it costs nothing.
            attempt.shape.push_back({s, predmet.Name, predmet.BaseIndex, part.Format, part.QuestionsCount(),
                                     double(part.Quotient) / double(part.Denominator),
                                     part.WrongRightLead ? double(part.Quotient) / (double(part.WrongRightLeadCoef) * part.Denominator) : 0});
            const qsizetype length = part.Format.size();
            // number runs from 0 across all parts. Question i of a part takes its slice of Answer
            // and UserAnswer at i times the format's length: a length of 8 and an i of 2 give
            // characters 16 to 23.
            for (qint32 i = 0; i < part.QuestionsCount(); ++i, ++number) {
                TAttemptQuestion question;
                question.number = number + 1;
                // When no id is recorded for this position, questionId stays 0.
                question.questionId = idOf.value(number, 0);
                question.subjectIndex = s;
                question.subject = predmet.Name;
                question.subjectBase = predmet.BaseIndex;
                if (const auto path = paths.constFind(question.questionId); path != paths.cend()) {
                    const TTopicPlace place = TopicPlaceOfPath(*path, predmet.SubExists);
                    question.sub = place.sub;
                    question.topic = place.topic;
                }
                question.format = part.Format;
                question.correct = part.Answer.mid(i * length, length);
                question.given = part.UserAnswer.mid(i * length, length);
                question.outcome = JudgeAnswer(part.Format, question.correct, question.given);
                // flags holds 0-based exam positions, unlike question.number, which starts at 1.
                question.flagged = flags.contains(number);
                attempt.questions.push_back(question);
            }
        }
    }
    return attempt;
}

QByteArray AttemptCsv(const TAttempt &attempt, const QStringList &header, const QStringList &outcomeWords,
                      const QStringList &topicNames)
{
    QStringList lines;
    lines.append(CsvLine(header));
    for (size_t i = 0; i < attempt.questions.size(); ++i) {
        const TAttemptQuestion &question = attempt.questions[i];
        const QString topic = topicNames.value(qsizetype(i));
        // The topic column prefers the given name, then the topic's number, and otherwise stays
        // empty. outcomeWords.value gives an empty word for an outcome past the end of the list.
        lines.append(CsvLine({QString::number(question.number), question.subject,
                              !topic.isEmpty() ? topic : question.topic >= 0 ? QString::number(question.topic) : QString(),
                              ReadableAnswer(question.format, question.correct), ReadableAnswer(question.format, question.given),
                              outcomeWords.value(int(question.outcome)), question.flagged ? QStringLiteral("1") : QStringLiteral("0")}));
    }
    // The UTF-8 byte-order mark comes first. Rows are joined by CR LF, and the last row also ends
    // with CR LF.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}
