/*
 * Builds a practice exam from queued mistakes. BuildMistakesExam fetches the queued questions from
 * the source and sorts each into the first part of its subject whose format matches. It has
 * SpreadOverTopics choose which ones fill each part's room, then rescales the exam's time and
 * rewrites every part's answers. AnyMistakeFits answers the fit question from the places stored in
 * the queue, without calling the source. Both use bound to get the highest marked topic for a
 * subject and sub-branch.
 */
#include "UnitMistakesExam.h"

#include "UnitAttempt.h"
#include "UnitExamModel.h"
#include "UnitQuestionPath.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <tuple>

TBaseQuestions BuildMistakesExam(TQuestionSource &source, TExamModel &exam, const QString &rootText,
                                 const std::vector<TMistake> &queue, const std::function<int(int subjectBase, int sub)> &bound)
{
    std::vector<qint64> ids;
    for (const TMistake &mistake : queue)
        ids.push_back(mistake.questionId);
    const TBaseQuestions found = source.GetQuestionsById(ids);

    // Keyed by question id. A question queued twice keeps its last entry, because insert replaces
    // the earlier one.
    QHash<qint64, const TMistake *> queued;
    for (const TMistake &mistake : queue)
        queued.insert(mistake.questionId, &mistake);

    // Each part's questions, in the exam's order of subjects and parts, no more than the model
    // asks of the part.
    std::vector<std::vector<const TBaseQuestion *>> byPart;
    // parts, room and byPart have one slot per part across all subjects, in the same order, so one
    // running index addresses all three.
    std::vector<TPredmetPart *> parts;
    std::vector<qint32> room;
    for (const auto &predmet : exam.Predmets)
        for (const auto &part : predmet->Parts) {
            parts.push_back(part.get());
            room.push_back(part->QuestionsCount());
            byPart.emplace_back();
        }
    QHash<qint64, TTopicPlace> placeOf; // as the source has it now
    for (const TBaseQuestion &question : found) {
        if (PathField(question.Path, 0) != rootText)
            continue;
        // index counts parts across subjects. A marked question stops both loops, so it lands in
        // at most one part. If no part of its subject has its format, it lands in none.
        size_t index = 0;
        for (const auto &predmet : exam.Predmets) {
            const TTopicPlace place = TopicPlaceOfPath(question.Path, predmet->SubExists);
            const bool ofSubject = PathField(question.Path, 1) == QString::number(predmet->BaseIndex);
            // A topic below 1, or above what bound gives for this subject and sub-branch, leaves
            // the question out.
            const bool marked = ofSubject && place.topic >= 1 && place.topic <= bound(predmet->BaseIndex, place.sub);
            for (const auto &part : predmet->Parts) {
                if (marked && part->Format == question.Format) {
                    byPart[index].push_back(&question);
                    placeOf.insert(question.Id, place);
                    break;
                }
                ++index;
            }
            if (marked)
                break;
        }
    }
    // Where more are queued than a part holds: spread over the part's topics as the source has
    // them now, never answered right first, then the oldest.
    size_t taken = 0;
    for (size_t i = 0; i < byPart.size(); ++i) {
        std::vector<TMistake> candidates;
        QHash<qint64, const TBaseQuestion *> byId;
        for (const TBaseQuestion *question : byPart[i]) {
            const TMistake *known = queued.value(question->Id);
            if (!known)
                continue;
            // The copy takes sub and topic from the source's current path, so the spread groups
            // each question by where it sits now, not where it was queued.
            TMistake mistake = *known;
            const TTopicPlace place = placeOf.value(question->Id);
            mistake.place.sub = place.sub;
            mistake.place.topic = place.topic;
            candidates.push_back(mistake);
            byId.insert(question->Id, question);
        }
        byPart[i].clear();
        for (const qint64 id : SpreadOverTopics(std::move(candidates), size_t(std::max(0, room[i]))))
            byPart[i].push_back(byId.value(id));
        taken += byPart[i].size();
    }
    // Returning before any field of exam is written is what leaves the exam unchanged when nothing
    // qualifies.
    if (taken == 0)
        return {};

    const qint32 modelCount = exam.QuestionsCount();
    // Example: Time 3000 over 40 model questions gives 75 per question. With 7 taken, Time becomes
    // 525, and a WarningTime of 750 (share 0.25) becomes floor(131.25) = 131. A model with no
    // questions falls back to 60 per question.
    const double perQuestion = modelCount > 0 ? double(exam.Time) / modelCount : 60;
    const double warningShare = exam.Time > 0 ? double(exam.WarningTime) / exam.Time : 0;
    exam.Time = std::max(1, qint32(std::ceil(perQuestion * double(taken))));
    exam.WarningTime = qint32(std::floor(warningShare * exam.Time));
    exam.RestTime = exam.Time;

    TBaseQuestions ordered;
    std::vector<qint64> order;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Every part is rewritten, so a part that got no question ends with an empty Answer and
        // UserAnswer.
        parts[i]->Answer.clear();
        parts[i]->UserAnswer = parts[i]->Format.repeated(qsizetype(byPart[i].size())); // nothing answered yet
        for (const TBaseQuestion *question : byPart[i]) {
            parts[i]->Answer += question->Answer;
            order.push_back(question->Id);
            ordered.push_back(*question);
        }
    }
    exam.NumberQuestions(order);
    return ordered;
}

std::vector<qint64> SpreadOverTopics(std::vector<TMistake> queued, size_t room)
{
    std::vector<qint64> chosen;
    // Oldest first, with ties broken by id, so the choice does not depend on the queue's order.
    std::stable_sort(queued.begin(), queued.end(), [](const TMistake &a, const TMistake &b) {
        return std::tie(a.enteredAt, a.questionId) < std::tie(b.enteredAt, b.questionId);
    });
    // The never-right tier fills the room first; the second tier gets only what room remains.
    for (const bool neverRight : {true, false}) {
        // Each topic's mistakes of this tier, oldest first; the topics in the order of their oldest.
        std::vector<std::pair<TTopicPlace, std::vector<qint64>>> topics;
        for (const TMistake &mistake : queued) {
            if ((mistake.rights == 0) != neverRight)
                continue;
            // Topics are kept in first-seen order, which after the sort is the order of each
            // topic's oldest mistake.
            auto topic = std::find_if(topics.begin(), topics.end(), [&](const auto &t) { return t.first == mistake.place; });
            if (topic == topics.end())
                topic = topics.insert(topics.end(), {mistake.place, {}});
            topic->second.push_back(mistake.questionId);
        }
        // Each round takes every topic's next id. Example: topics A [a1, a2, a3] and B [b1] with
        // room 3 give a1, b1, a2. A round in which no topic has an id left ends the tier.
        for (size_t round = 0; chosen.size() < room; ++round) {
            bool any = false;
            for (const auto &[place, ids] : topics) {
                if (round < ids.size() && chosen.size() < room) {
                    chosen.push_back(ids[round]);
                    any = true;
                }
            }
            if (!any)
                break;
        }
    }
    return chosen;
}

bool AnyMistakeFits(const TExamModel &exam, const std::vector<TMistake> &queue, const std::function<int(int subjectBase, int sub)> &bound)
{
    // Judges by the place stored with each mistake, so a question that has moved in the source can
    // count as fitting here and still be left out by BuildMistakesExam.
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
