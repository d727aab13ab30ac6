#include "UnitReadiness.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace ReadinessRules;

namespace {

// What one subject's topics give a question: the chance it falls on each topic, and the
// chances of a right, a wrong and a blank answer there, with the uncertainty of the first.
struct TTopicOdds
{
    double share = 0;
    double right = 0;
    double blank = 0;
    double uncertainty = 0;
};

} // namespace

TReadiness EstimateReadiness(const QString &modelName, const std::vector<TPartShape> &shape,
                             const QHash<int, std::vector<std::vector<TTopicAnswer>>> &topicsBySubject, qint64 now)
{
    TReadiness readiness;
    readiness.modelName = modelName;
    readiness.total.name = modelName;

    // Every topic at once, so that each is pulled toward the learner's overall accuracy.
    std::vector<std::vector<TTopicAnswer>> all;
    std::map<int, std::pair<size_t, size_t>> range; // subject -> its topics in all
    for (auto it = topicsBySubject.cbegin(); it != topicsBySubject.cend(); ++it) {
        range[it.key()] = {all.size(), all.size() + it.value().size()};
        all.insert(all.end(), it.value().begin(), it.value().end());
    }
    const std::vector<TTopicStanding> standings = JudgeTopics(all, now);
    int answersAll = 0, blanksAll = 0;
    for (const auto &topic : all)
        for (const TTopicAnswer &answer : topic) {
            ++answersAll;
            blanksAll += answer.blank;
        }
    const double overallBlank = answersAll > 0 ? double(blanksAll) / answersAll : 0;
    // A topic without answers stands at the learner's overall accuracy.
    std::vector<std::vector<TTopicAnswer>> withUnknown = all;
    withUnknown.emplace_back();
    const TTopicStanding unknown = JudgeTopics(withUnknown, now).back();

    // The learner's trend: the recency-weighted answers' share right against their day (a
    // weighted least-squares line), so that each topic's estimate, made of answers of some days
    // ago, is carried on to today.
    const double day = double(now) / 86400;
    auto weightOf = [now](const TTopicAnswer &answer) { return AnswerWeight(answer.at, now); };
    double sumW = 0, sumT = 0, sumY = 0;
    for (const auto &topic : all)
        for (const TTopicAnswer &answer : topic) {
            const double w = weightOf(answer);
            sumW += w;
            sumT += w * double(answer.at) / 86400;
            sumY += w * (answer.right ? 1 : 0);
        }
    double slope = 0;
    if (sumW > 0) {
        const double meanT = sumT / sumW, meanY = sumY / sumW;
        double sxy = 0, sxx = 0, sww = 0;
        for (const auto &topic : all)
            for (const TTopicAnswer &answer : topic) {
                const double w = weightOf(answer), t = double(answer.at) / 86400 - meanT;
                sxy += w * t * ((answer.right ? 1 : 0) - meanY);
                sxx += w * t * t;
                sww += w * w * t * t;
            }
        if (sxx > 0) {
            // A line through a few days of answers is mostly noise: it counts by how far it
            // stands above its own standard error.
            slope = sxy / sxx;
            const double error2 = meanY * (1 - meanY) * sww / (sxx * sxx);
            if (slope != 0)
                slope *= slope * slope / (slope * slope + TrendShrink * error2);
        }
    }
    // Where each topic's answers stand in time, by the same weights: their weighted mean age.
    auto carried = [&](size_t i, double accuracy) {
        double w = 0, age = 0;
        for (const TTopicAnswer &answer : all[i]) {
            const double weight = weightOf(answer);
            w += weight;
            age += weight * std::max(0.0, day - double(answer.at) / 86400);
        }
        return w > 0 ? std::clamp(accuracy + slope * age / w, 0.0, 1.0) : accuracy;
    };

    auto odds = [&](int subjectBase) {
        std::vector<TTopicOdds> topics;
        // A full exam's questions fall on the topics as those of the full exams so far did (the
        // practice of chosen topics leans on the weak ones); without full exams, as all did.
        const auto found = range.find(subjectBase);
        std::vector<int> drawn;
        int asked = 0, askedFull = 0;
        if (found != range.end())
            for (size_t i = found->second.first; i < found->second.second; ++i) {
                drawn.push_back(int(std::count_if(all[i].begin(), all[i].end(), [](const TTopicAnswer &a) { return a.fullExam; })));
                askedFull += drawn.back();
                asked += standings[i].answers;
            }
        if (asked == 0) // a subject never answered: the learner's overall figures, as uncertain as can be
            return std::vector<TTopicOdds>{{1, unknown.accuracy, std::min(overallBlank, 1 - unknown.accuracy), unknown.uncertainty}};
        for (size_t i = found->second.first; i < found->second.second; ++i) {
            const TTopicStanding &standing = standings[i];
            if (standing.answers == 0)
                continue;
            int blanks = 0;
            for (const TTopicAnswer &answer : all[i])
                blanks += answer.blank;
            const double blank = (blanks + TopicWeights::PriorAnswers * overallBlank) / (standing.answers + TopicWeights::PriorAnswers);
            const double accuracy = carried(i, standing.accuracy);
            const double share = askedFull > 0 ? double(drawn[i - found->second.first]) / askedFull : double(standing.answers) / asked;
            topics.push_back({share, accuracy, std::min(blank, 1 - accuracy), standing.uncertainty});
        }
        return topics;
    };

    std::map<int, TReadinessFigure> subjects; // by subject index
    std::map<int, std::pair<double, double>> variances; // outcome, estimate
    for (const TPartShape &part : shape) {
        TReadinessFigure &figure = subjects[part.subjectIndex];
        figure.name = part.subject;
        figure.max += part.questions * part.rightPoints;
        for (const TTopicOdds &topic : odds(part.subjectBase)) {
            const double n = part.questions * topic.share;
            const double wrong = std::max(0.0, 1 - topic.right - topic.blank);
            const double mean = topic.right * part.rightPoints - wrong * part.wrongPoints;
            const double square = topic.right * part.rightPoints * part.rightPoints + wrong * part.wrongPoints * part.wrongPoints;
            figure.expected += n * mean;
            variances[part.subjectIndex].first += n * (square - mean * mean);
            const double spread = n * (part.rightPoints + part.wrongPoints) * topic.uncertainty;
            variances[part.subjectIndex].second += spread * spread;
        }
    }
    double totalVariance = 0;
    for (auto &[index, figure] : subjects) {
        const double variance = variances[index].first + variances[index].second;
        totalVariance += variance;
        const double sd = std::sqrt(variance);
        figure.expected = std::clamp(figure.expected, 0.0, figure.max); // a subject never scores below 0
        figure.low = std::clamp(figure.expected - IntervalZ * sd, 0.0, figure.max);
        figure.high = std::clamp(figure.expected + IntervalZ * sd, 0.0, figure.max);
        readiness.total.expected += figure.expected;
        readiness.total.max += figure.max;
        readiness.subjects.push_back(figure);
    }
    const double sd = std::sqrt(totalVariance);
    readiness.total.low = std::clamp(readiness.total.expected - IntervalZ * sd, 0.0, readiness.total.max);
    readiness.total.high = std::clamp(readiness.total.expected + IntervalZ * sd, 0.0, readiness.total.max);

    for (const TPartShape &part : shape) {
        if (const auto found = range.find(part.subjectBase); found != range.end()) {
            for (size_t i = found->second.first; i < found->second.second; ++i)
                readiness.answers += standings[i].answers;
            range.erase(found); // each subject counted once, whatever its parts
        }
    }
    readiness.enough = readiness.answers >= MinAnswers && !shape.empty();
    return readiness;
}
