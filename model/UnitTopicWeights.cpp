/*
 * Turns a learner's timed answers into a standing for each topic, and shares practice questions
 * among the topics by those standings. Answers weigh less as they age. JudgeTopics pulls each
 * topic's accuracy toward the learner's overall accuracy and scores how much the topic needs
 * practice. ShareQuestions takes standings in the same order as the caps in available.
 */
#include "UnitTopicWeights.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

using namespace TopicWeights;

namespace {

constexpr double SecondsPerDay = 86400;

double HalfLives(double days, double halfLife)
{
    // The weight halves every halfLife days: one half-life old weighs 0.5, two weigh 0.25, and a
    // moment after now counts as now, weighing 1.
    return std::pow(0.5, std::max(0.0, days) / halfLife);
}

} // namespace

double AnswerWeight(qint64 at, qint64 now)
{
    return HalfLives(double(now - at) / SecondsPerDay, HalfLifeDays);
}

std::vector<TTopicStanding> JudgeTopics(const std::vector<std::vector<TTopicAnswer>> &topics, qint64 now)
{
    std::vector<const std::vector<TTopicAnswer> *> pointers;
    for (const auto &topic : topics)
        pointers.push_back(&topic);
    return JudgeTopics(pointers, now);
}

std::vector<TTopicStanding> JudgeTopics(const std::vector<const std::vector<TTopicAnswer> *> &topics, qint64 now)
{
    std::vector<TTopicStanding> standings(topics.size());
    std::vector<double> right(topics.size(), 0);
    double allRight = 0, allEvidence = 0;
    // The answers of one exam share their moment: its weight is worked out once.
    qint64 weighedAt = std::numeric_limits<qint64>::min();
    double weighed = 0;
    for (size_t i = 0; i < topics.size(); ++i) {
        TTopicStanding &standing = standings[i];
        qint64 last = -1;
        for (const TTopicAnswer &answer : *topics[i]) {
            if (answer.at != weighedAt) {
                weighedAt = answer.at;
                weighed = AnswerWeight(answer.at, now);
            }
            const double weight = weighed;
            standing.evidence += weight;
            right[i] += answer.right ? weight : 0;
            standing.rightAnswers += answer.right ? 1 : 0;
            last = std::max(last, answer.at);
        }
        standing.answers = int(topics[i]->size());
        standing.daysSincePractised = last < 0 ? -1 : std::max(0.0, double(now - last) / SecondsPerDay);
        allRight += right[i];
        allEvidence += standing.evidence;
    }
    const double overall = allEvidence > 0 ? allRight / allEvidence : NoHistoryAccuracy;
    for (size_t i = 0; i < standings.size(); ++i) {
        TTopicStanding &standing = standings[i];
        const double strength = standing.evidence + PriorAnswers;
        // Shrinks toward the overall share: a topic with no answers takes it exactly, and one with
        // evidence 3, all right, and overall 0.5 gets (3 + 0.5·PriorAnswers) / (3 + PriorAnswers).
        standing.accuracy = (right[i] + PriorAnswers * overall) / strength;
        standing.uncertainty = std::sqrt(standing.accuracy * (1 - standing.accuracy) / strength);
        // A topic never practised is fully stale; otherwise staleness rises from 0 toward 1 as its
        // last answer ages. The larger the weight, the more the topic calls for practice.
        const double staleness = standing.daysSincePractised < 0 ? 1 : 1 - HalfLives(standing.daysSincePractised, StaleHalfLifeDays);
        standing.weight = (1 - standing.accuracy) + standing.uncertainty + StalenessWeight * staleness;
    }
    return standings;
}

std::vector<int> ShareQuestions(const std::vector<TTopicStanding> &standings, const std::vector<int> &available, int count)
{
    const size_t n = standings.size();
    std::vector<int> shares(n, 0);
    // Topics past the end of available have no room and get nothing.
    auto room = [&](size_t i) { return i < available.size() ? std::max(0, available[i] - shares[i]) : 0; };
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return standings[a].weight > standings[b].weight; });

    // One for every topic with answers, the most favoured first.
    int left = std::max(0, count);
    // Topics without answers get nothing here, only in the weighted rounds below.
    for (const size_t i : order) {
        if (left > 0 && standings[i].answers > 0 && room(i) > 0) {
            ++shares[i];
            --left;
        }
    }
    // The rest by weight, among the topics with room; again while caps leave some over.
    while (left > 0) {
        double total = 0;
        for (size_t i = 0; i < n; ++i)
            total += room(i) > 0 ? standings[i].weight : 0;
        // When no topic with room has any weight, the shares may total less than count.
        if (total <= 0)
            break;
        std::vector<std::pair<double, size_t>> remainders;
        int given = 0;
        for (size_t i = 0; i < n; ++i) {
            if (room(i) == 0)
                continue;
            const double ideal = left * standings[i].weight / total;
            const int whole = std::min(room(i), int(std::floor(ideal)));
            shares[i] += whole;
            given += whole;
            remainders.push_back({ideal - whole, i});
        }
        std::stable_sort(remainders.begin(), remainders.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (const auto &[fraction, i] : remainders) {
            if (given == left)
                break;
            if (room(i) > 0) {
                ++shares[i];
                ++given;
            }
        }
        // The loop ends once a round places nothing or nothing is left, since each other round
        // lowers left by at least one.
        if (given == 0)
            break;
        left -= given;
    }
    return shares;
}
