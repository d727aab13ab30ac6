#include "UnitMistakesExam.h"

#include "UnitAttempt.h"
#include "UnitExamModel.h"

#include <QHash>

#include <algorithm>
#include <cmath>

TBaseQuestions BuildMistakesExam(TDataModuleMain &bank, TExamModel &exam, const QString &rootText,
                                 const std::vector<TMistake> &queue, const std::function<int(int subjectBase, int sub)> &bound)
{
    std::vector<qint64> ids;
    for (const TMistake &mistake : queue)
        ids.push_back(mistake.questionId);
    const TBaseQuestions found = bank.GetQuestionsById(ids);

    QHash<qint64, int> rights;
    for (const TMistake &mistake : queue)
        rights.insert(mistake.questionId, mistake.rights);

    // Each part's questions, in the exam's order of subjects and parts, no more than the model
    // asks of the part.
    std::vector<std::vector<const TBaseQuestion *>> byPart;
    std::vector<TPredmetPart *> parts;
    std::vector<qint32> room;
    for (const auto &predmet : exam.Predmets)
        for (const auto &part : predmet->Parts) {
            parts.push_back(part.get());
            room.push_back(part->QuestionsCount());
            byPart.emplace_back();
        }
    for (const TBaseQuestion &question : found) {
        if (question.Path.section(u'/', 0, 0) != rootText)
            continue;
        size_t index = 0;
        for (const auto &predmet : exam.Predmets) {
            const bool ofSubject = question.Path.section(u'/', 1, 1) == QString::number(predmet->BaseIndex);
            const TPathPlace place = PlaceOfPath(question.Path, predmet->SubExists);
            const bool marked = ofSubject && place.topic >= 1 && place.topic <= bound(predmet->BaseIndex, place.sub);
            for (const auto &part : predmet->Parts) {
                if (marked && part->Format == question.Format) {
                    byPart[index].push_back(&question);
                    break;
                }
                ++index;
            }
            if (marked)
                break;
        }
    }
    // Where more are queued than a part holds: those not yet answered right since go first.
    size_t taken = 0;
    for (size_t i = 0; i < byPart.size(); ++i) {
        std::stable_sort(byPart[i].begin(), byPart[i].end(),
                         [&rights](const TBaseQuestion *a, const TBaseQuestion *b) { return rights.value(a->Id) < rights.value(b->Id); });
        if (byPart[i].size() > size_t(std::max(0, room[i])))
            byPart[i].resize(size_t(std::max(0, room[i])));
        taken += byPart[i].size();
    }
    if (taken == 0)
        return {};

    const qint32 modelCount = exam.QuestionsCount();
    const double perQuestion = modelCount > 0 ? double(exam.Time) / modelCount : 60;
    const double warningShare = exam.Time > 0 ? double(exam.WarningTime) / exam.Time : 0;
    exam.Time = std::max(1, qint32(std::ceil(perQuestion * double(taken))));
    exam.WarningTime = qint32(std::floor(warningShare * exam.Time));
    exam.RestTime = exam.Time;
    exam.IDS.clear();

    TBaseQuestions ordered;
    qint32 running = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        parts[i]->Answer.clear();
        parts[i]->UserAnswer = parts[i]->Format.repeated(qsizetype(byPart[i].size())); // nothing answered yet
        for (const TBaseQuestion *question : byPart[i]) {
            parts[i]->Answer += question->Answer;
            exam.IDS.insert(question->Id, running++);
            ordered.push_back(*question);
        }
    }
    return ordered;
}

bool AnyMistakeFits(const TExamModel &exam, const std::vector<TMistake> &queue, const std::function<int(int subjectBase, int sub)> &bound)
{
    return std::any_of(queue.begin(), queue.end(), [&](const TMistake &mistake) {
        const TTopicPlace &place = mistake.place;
        for (const auto &predmet : exam.Predmets)
            for (const auto &part : predmet->Parts)
                if (predmet->BaseIndex == place.subjectBase && part->Format == mistake.format && place.topic >= 1
                    && place.topic <= bound(place.subjectBase, place.sub))
                    return true;
        return false;
    });
}
