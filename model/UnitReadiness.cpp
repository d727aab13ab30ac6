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

// The learner's answers, every topic at once, so that each is pulled toward the learner's overall
// accuracy; and what the steps of the estimate read from them.
class TAnswerBase
{
public:
    TAnswerBase(const QHash<int, std::vector<std::vector<TTopicAnswer>>> &topicsBySubject, qint64 now) : fNow(now)
    {
        for (auto it = topicsBySubject.cbegin(); it != topicsBySubject.cend(); ++it) {
            fRange[it.key()] = {fAll.size(), fAll.size() + it.value().size()};
            fAll.insert(fAll.end(), it.value().begin(), it.value().end());
        }
        fStandings = JudgeTopics(fAll, now);
        int answers = 0, blanks = 0;
        for (const auto &topic : fAll)
            for (const TTopicAnswer &answer : topic) {
                ++answers;
                blanks += answer.blank;
            }
        fOverallBlank = answers > 0 ? double(blanks) / answers : 0;
        // A topic without answers stands at the learner's overall accuracy.
        std::vector<std::vector<TTopicAnswer>> withUnknown = fAll;
        withUnknown.emplace_back();
        fUnknown = JudgeTopics(withUnknown, now).back();
        fSlope = TrendSlope();
    }

    // A subject's topics as a next full exam meets them.
    std::vector<TTopicOdds> SubjectOdds(int subjectBase) const
    {
        // A full exam's questions fall on the topics as those of the full exams so far did (the
        // practice of chosen topics leans on the weak ones); without full exams, as all did.
        const auto found = fRange.find(subjectBase);
        std::vector<int> drawn;
        int asked = 0, askedFull = 0;
        if (found != fRange.end())
            for (size_t i = found->second.first; i < found->second.second; ++i) {
                drawn.push_back(int(std::count_if(fAll[i].begin(), fAll[i].end(), [](const TTopicAnswer &a) { return a.fullExam; })));
                askedFull += drawn.back();
                asked += fStandings[i].answers;
            }
        if (asked == 0) // a subject never answered: the learner's overall figures, as uncertain as can be
            return {{1, fUnknown.accuracy, std::min(fOverallBlank, 1 - fUnknown.accuracy), fUnknown.uncertainty}};
        std::vector<TTopicOdds> topics;
        for (size_t i = found->second.first; i < found->second.second; ++i) {
            const TTopicStanding &standing = fStandings[i];
            if (standing.answers == 0)
                continue;
            int blanks = 0;
            for (const TTopicAnswer &answer : fAll[i])
                blanks += answer.blank;
            const double blank = (blanks + TopicWeights::PriorAnswers * fOverallBlank) / (standing.answers + TopicWeights::PriorAnswers);
            const double accuracy = Carried(i, standing.accuracy);
            const double share = askedFull > 0 ? double(drawn[i - found->second.first]) / askedFull : double(standing.answers) / asked;
            topics.push_back({share, accuracy, std::min(blank, 1 - accuracy), standing.uncertainty});
        }
        return topics;
    }

    // The answers in the model's subjects, each subject counted once whatever its parts.
    int AnswersIn(const std::vector<TPartShape> &shape) const
    {
        int answers = 0;
        std::map<int, std::pair<size_t, size_t>> left = fRange;
        for (const TPartShape &part : shape) {
            if (const auto found = left.find(part.subjectBase); found != left.end()) {
                for (size_t i = found->second.first; i < found->second.second; ++i)
                    answers += fStandings[i].answers;
                left.erase(found);
            }
        }
        return answers;
    }

private:
    double Weight(const TTopicAnswer &answer) const { return AnswerWeight(answer.at, fNow); }

    // The learner's trend: the recency-weighted answers' share right against their day (a
    // weighted least-squares line), so that each topic's estimate, made of answers of some days
    // ago, is carried on to today.
    double TrendSlope() const
    {
        double sumW = 0, sumT = 0, sumY = 0;
        for (const auto &topic : fAll)
            for (const TTopicAnswer &answer : topic) {
                const double w = Weight(answer);
                sumW += w;
                sumT += w * double(answer.at) / 86400;
                sumY += w * (answer.right ? 1 : 0);
            }
        if (sumW <= 0)
            return 0;
        const double meanT = sumT / sumW, meanY = sumY / sumW;
        double sxy = 0, sxx = 0, sww = 0;
        for (const auto &topic : fAll)
            for (const TTopicAnswer &answer : topic) {
                const double w = Weight(answer), t = double(answer.at) / 86400 - meanT;
                sxy += w * t * ((answer.right ? 1 : 0) - meanY);
                sxx += w * t * t;
                sww += w * w * t * t;
            }
        if (sxx <= 0)
            return 0;
        // A line through a few days of answers is mostly noise: it counts by how far it stands
        // above its own standard error.
        double slope = sxy / sxx;
        const double error2 = meanY * (1 - meanY) * sww / (sxx * sxx);
        if (slope != 0)
            slope *= slope * slope / (slope * slope + TrendShrink * error2);
        return slope;
    }

    // A topic's accuracy carried on by the trend over its answers' weighted mean age.
    double Carried(size_t topic, double accuracy) const
    {
        const double day = double(fNow) / 86400;
        double w = 0, age = 0;
        for (const TTopicAnswer &answer : fAll[topic]) {
            const double weight = Weight(answer);
            w += weight;
            age += weight * std::max(0.0, day - double(answer.at) / 86400);
        }
        return w > 0 ? std::clamp(accuracy + fSlope * age / w, 0.0, 1.0) : accuracy;
    }

    qint64 fNow;
    std::vector<std::vector<TTopicAnswer>> fAll;
    std::map<int, std::pair<size_t, size_t>> fRange; // subject -> its topics in fAll
    std::vector<TTopicStanding> fStandings;
    TTopicStanding fUnknown;
    double fOverallBlank = 0;
    double fSlope = 0;
};

// Each subject's expected score and the variance around it: the outcome's own spread and that of
// the estimates it is made of.
struct TSubjectSum
{
    TReadinessFigure figure;
    double variance = 0;
};

std::map<int, TSubjectSum> SubjectSums(const std::vector<TPartShape> &shape, const TAnswerBase &base)
{
    std::map<int, TSubjectSum> subjects; // by subject index
    std::map<int, std::pair<double, double>> variances; // outcome, estimate
    for (const TPartShape &part : shape) {
        TReadinessFigure &figure = subjects[part.subjectIndex].figure;
        figure.name = part.subject;
        figure.max += part.questions * part.rightPoints;
        for (const TTopicOdds &topic : base.SubjectOdds(part.subjectBase)) {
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
    for (auto &[index, sum] : subjects)
        sum.variance = variances[index].first + variances[index].second;
    return subjects;
}

// The interval around an expected score, within what the score can be.
void SetInterval(TReadinessFigure &figure, double variance)
{
    const double sd = std::sqrt(variance);
    figure.low = std::clamp(figure.expected - IntervalZ * sd, 0.0, figure.max);
    figure.high = std::clamp(figure.expected + IntervalZ * sd, 0.0, figure.max);
}

} // namespace

TReadiness EstimateReadiness(const QString &modelName, const std::vector<TPartShape> &shape,
                             const QHash<int, std::vector<std::vector<TTopicAnswer>>> &topicsBySubject, qint64 now)
{
    TReadiness readiness;
    readiness.modelName = modelName;
    readiness.total.name = modelName;
    const TAnswerBase base(topicsBySubject, now);
    double totalVariance = 0;
    for (auto &[index, sum] : SubjectSums(shape, base)) {
        TReadinessFigure &figure = sum.figure;
        totalVariance += sum.variance;
        figure.expected = std::clamp(figure.expected, 0.0, figure.max); // a subject never scores below 0
        SetInterval(figure, sum.variance);
        readiness.total.expected += figure.expected;
        readiness.total.max += figure.max;
        readiness.subjects.push_back(figure);
    }
    SetInterval(readiness.total, totalVariance);
    readiness.answers = base.AnswersIn(shape);
    readiness.enough = readiness.answers >= MinAnswers && !shape.empty();
    return readiness;
}
