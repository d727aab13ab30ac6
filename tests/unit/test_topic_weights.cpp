// Which topics weak-topic practice favours, on small histories.

#include "UnitReadiness.h"
#include "UnitTopicWeights.h"

#include <functional>
#include <gtest/gtest.h>

#include <numeric>

namespace {

constexpr qint64 Day = 86400;
constexpr qint64 Now = 1'800'000'000;

// n answers, right of them right, given daysAgo days before now.
std::vector<TTopicAnswer> Answers(int n, int right, double daysAgo = 1)
{
    std::vector<TTopicAnswer> answers;
    for (int i = 0; i < n; ++i)
        answers.push_back({Now - qint64(daysAgo * Day), i < right});
    return answers;
}

int Sum(const std::vector<int> &shares)
{
    return std::accumulate(shares.begin(), shares.end(), 0);
}

TEST(TopicWeights, TheWeakTopicGainsQuestions)
{
    const auto standings = JudgeTopics({Answers(10, 2), Answers(10, 10)}, Now);
    EXPECT_LT(standings[0].accuracy, standings[1].accuracy);
    EXPECT_GT(standings[0].weight, standings[1].weight);
    const std::vector<int> shares = ShareQuestions(standings, {100, 100}, 10);
    EXPECT_EQ(Sum(shares), 10);
    EXPECT_GT(shares[0], shares[1]);
    EXPECT_GE(shares[1], 1) << "every topic with history keeps one";
}

TEST(TopicWeights, FewAnswersArePulledTowardTheOverallAccuracy)
{
    // Overall nine of eleven right; one topic with a single wrong answer is not judged hopeless.
    const auto standings = JudgeTopics({Answers(1, 0), Answers(10, 9)}, Now);
    EXPECT_GT(standings[0].accuracy, 0.5);
    EXPECT_GT(standings[0].uncertainty, standings[1].uncertainty);
}

TEST(TopicWeights, OldAnswersCountLess)
{
    std::vector<TTopicAnswer> improved = Answers(10, 0, 60); // all wrong two months ago
    for (const TTopicAnswer &answer : Answers(10, 10, 1))     // all right yesterday
        improved.push_back(answer);
    const auto standings = JudgeTopics({improved}, Now);
    EXPECT_GT(standings[0].accuracy, 0.8);
    // An answer two weeks older counts half.
    const auto twoWeeks = JudgeTopics({Answers(1, 1, 14)}, Now);
    EXPECT_NEAR(twoWeeks[0].evidence, 0.5, 1e-9);
}

TEST(TopicWeights, ATopicWithoutHistoryIsUncertainNotStrong)
{
    const auto standings = JudgeTopics({Answers(20, 20), {}}, Now);
    EXPECT_EQ(standings[1].answers, 0);
    EXPECT_GT(standings[1].weight, standings[0].weight);
    EXPECT_EQ(standings[1].daysSincePractised, -1);
}

TEST(TopicWeights, TimeSincePractisedAddsWeight)
{
    const auto standings = JudgeTopics({Answers(10, 7, 1), Answers(10, 7, 40)}, Now);
    EXPECT_GT(standings[1].weight, standings[0].weight);
}

struct TShareCase
{
    const char *name;
    std::vector<std::vector<TTopicAnswer>> topics;
    std::vector<int> available;
    int count;
    std::vector<int> expected; // -1: not checked
    int total;
};

class Shares : public ::testing::TestWithParam<TShareCase>
{
};

void PrintTo(const TShareCase &c, std::ostream *out)
{
    *out << c.name;
}

TEST_P(Shares, KeepTheirRules)
{
    const TShareCase &c = GetParam();
    const std::vector<int> shares = ShareQuestions(JudgeTopics(c.topics, Now), c.available, c.count);
    EXPECT_EQ(Sum(shares), c.total);
    for (size_t i = 0; i < shares.size(); ++i) {
        EXPECT_LE(shares[i], c.available[i]) << i;
        if (c.expected[i] >= 0) {
            EXPECT_EQ(shares[i], c.expected[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Shares,
    ::testing::Values(
        // Three topics with history, three questions: one each, however weak one is.
        TShareCase{"floor of one", {Answers(10, 0), Answers(10, 10), Answers(10, 10)}, {9, 9, 9}, 3, {1, 1, 1}, 3},
        // Fewer questions than topics with history: the weakest get theirs.
        TShareCase{"the weakest first", {Answers(10, 10), Answers(10, 0), Answers(10, 9)}, {9, 9, 9}, 1, {0, 1, 0}, 1},
        // The weak topic holds one question only: the rest go elsewhere, the total kept.
        TShareCase{"a capped topic", {Answers(10, 0), Answers(10, 10)}, {1, 50}, 8, {1, 7}, 8},
        // The topics hold fewer than asked: all of them, and no more.
        TShareCase{"fewer qualify", {Answers(5, 1), {}}, {2, 1}, 10, {2, 1}, 3},
        // A topic without questions gets none, even with history.
        TShareCase{"an empty topic", {Answers(5, 0), Answers(5, 5)}, {0, 10}, 4, {0, 4}, 4},
        // No history at all: shared evenly.
        TShareCase{"no history", {{}, {}, {}, {}}, {10, 10, 10, 10}, 8, {2, 2, 2, 2}, 8}),
    [](const auto &info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace

// The readiness for the next full exam, on learners whose answers say what to expect.
TEST(Readiness, ExpectedScoresFollowTheAnswers)
{
    // Two subjects: ten classic questions at 1 point (a wrong one costs a quarter), five at 2.
    const std::vector<TPartShape> shape = {{0, "Algebra", 1, "#", 10, 1, 0.25}, {1, "Physics", 2, "#", 5, 2, 0}};
    auto answers = [](int n, int right, int blank) {
        std::vector<TTopicAnswer> list;
        for (int i = 0; i < n; ++i)
            list.push_back({Now - Day, i < right, i >= right && i < right + blank});
        return list;
    };
    struct TCase
    {
        const char *name;
        std::vector<TTopicAnswer> algebra, physics;
        bool enough;
        double algebraShare, physicsShare; // of the maximum, roughly
    };
    const std::vector<TCase> cases = {
        {"all right", answers(40, 40, 0), answers(40, 40, 0), true, 0.9, 0.9},
        {"all wrong: never below 0", answers(40, 0, 0), answers(40, 0, 0), true, 0.0, 0.0},
        {"all blank", answers(40, 0, 40), answers(40, 0, 40), true, 0.0, 0.0},
        {"strong algebra, weak physics", answers(40, 36, 0), answers(40, 8, 0), true, 0.8, 0.2},
        {"too few answers", answers(10, 8, 0), answers(10, 8, 0), false, 0.75, 0.8},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TReadiness r = EstimateReadiness("Model", shape, {{1, {c.algebra}}, {2, {c.physics}}}, Now);
        EXPECT_EQ(r.enough, c.enough);
        ASSERT_EQ(r.subjects.size(), 2u);
        EXPECT_DOUBLE_EQ(r.total.max, 20);
        EXPECT_NEAR(r.total.expected, r.subjects[0].expected + r.subjects[1].expected, 1e-9);
        for (const TReadinessFigure &figure : {r.total, r.subjects[0], r.subjects[1]}) {
            EXPECT_LE(0, figure.low);
            EXPECT_LE(figure.low, figure.expected);
            EXPECT_LE(figure.expected, figure.high);
            EXPECT_LE(figure.high, figure.max);
        }
        EXPECT_NEAR(r.subjects[0].expected / r.subjects[0].max, c.algebraShare, 0.12);
        EXPECT_NEAR(r.subjects[1].expected / r.subjects[1].max, c.physicsShare, 0.12);
    }
    // A subject never answered is as uncertain as can be, not strong.
    const TReadiness unseen = EstimateReadiness("Model", shape, {{1, {answers(40, 36, 0)}}}, Now);
    EXPECT_LT(unseen.subjects[1].expected / unseen.subjects[1].max, 0.95);
    EXPECT_GT(unseen.subjects[1].high - unseen.subjects[1].low, 0.2 * unseen.subjects[1].max);
}

// The learner's trend carries the estimate on to today where it is steady, and day-to-day noise
// is not taken for one.
TEST(Readiness, ATrendCountsWhereItIsSteady)
{
    const std::vector<TPartShape> shape = {{0, "Algebra", 1, "#", 10, 1, 0}};
    auto history = [](int days, const std::function<int(int)> &rightOnDay) {
        std::vector<TTopicAnswer> list;
        for (int day = 0; day < days; ++day)
            for (int i = 0; i < 10; ++i)
                list.push_back({Now - (days - day) * Day, i < rightOnDay(day), false});
        return list;
    };
    struct TCase
    {
        const char *name;
        std::vector<TTopicAnswer> answers;
        double low, high; // the expected share of the maximum
    };
    const std::vector<TCase> cases = {
        {"a month's steady rise from 2 to 8 right in 10", history(30, [](int day) { return 2 + day * 6 / 29; }), 0.72, 0.85},
        {"six days of 4 and 6 right in turn", history(6, [](int day) { return day % 2 == 0 ? 4 : 6; }), 0.46, 0.54},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TReadiness r = EstimateReadiness("Model", shape, {{1, {c.answers}}}, Now);
        EXPECT_GE(r.total.expected / r.total.max, c.low);
        EXPECT_LE(r.total.expected / r.total.max, c.high);
    }
}
