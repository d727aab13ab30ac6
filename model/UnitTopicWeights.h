#pragma once

#include <QtGlobal>

#include <vector>

// Weak-topic practice: how strongly each topic a learner marked is favoured when an exam's
// questions are drawn, from the learner's own answers. The constants are all here; the README
// gives the formula.
namespace TopicWeights {

// An answer counts half after this many days, a quarter after twice as many.
inline constexpr double HalfLifeDays = 14;
// A topic's accuracy is pulled toward the learner's overall accuracy as if by this many answers,
// so that two lucky answers do not make a topic strong.
inline constexpr double PriorAnswers = 5;
// Time since a topic was last practised adds up to this much to its weight (half of it after
// StaleHalfLifeDays).
inline constexpr double StalenessWeight = 0.5;
inline constexpr double StaleHalfLifeDays = 14;
// The overall accuracy taken when the learner has answered nothing yet.
inline constexpr double NoHistoryAccuracy = 0.5;

} // namespace TopicWeights

// One answer the learner gave to a question of a topic: when (seconds since the epoch) and
// whether it was right (a blank one is not), or left blank.
struct TTopicAnswer
{
    qint64 at = 0;
    bool right = false;
    bool blank = false;
    bool fullExam = true; // asked by an exam as its model draws it, not by a practice of chosen topics
};

// Where a topic stands for the learner.
struct TTopicStanding
{
    int answers = 0;           // how many
    int rightAnswers = 0;      // how many of them right
    double evidence = 0;       // the answers weighted by their age
    double accuracy = 0;       // the share right, by age, pulled toward the overall accuracy
    double uncertainty = 0;    // the standard error of that share
    double daysSincePractised = -1; // -1: never
    double weight = 0;         // how strongly the draw favours it
};

// What an answer given at `at` counts for at `now` (seconds since the epoch): 1 when fresh, half
// after HalfLifeDays.
double AnswerWeight(qint64 at, qint64 now);

// The standing of each topic, in the order given; now in seconds since the epoch. A topic without
// answers stands at the overall accuracy with the largest uncertainty and full staleness: it is
// uncertain, not strong.
std::vector<TTopicStanding> JudgeTopics(const std::vector<std::vector<TTopicAnswer>> &topics, qint64 now);
// The same over answers kept elsewhere (none is null).
std::vector<TTopicStanding> JudgeTopics(const std::vector<const std::vector<TTopicAnswer> *> &topics, qint64 now);

// How many of count questions each topic gets: first one for every topic with answers, the most
// favoured first while the count lasts; the rest in proportion to the weights (largest
// remainders); never more than a topic's available questions, so that fewer come in all only when
// the topics hold fewer.
std::vector<int> ShareQuestions(const std::vector<TTopicStanding> &standings, const std::vector<int> &available, int count);
