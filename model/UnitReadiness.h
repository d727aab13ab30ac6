#pragma once

#include "UnitAttempt.h"
#include "UnitTopicWeights.h"

#include <QHash>
#include <QString>

#include <vector>

// How ready the learner is for the next full exam of a model: its expected score with an
// interval, in total and per subject, from the same per-topic estimates that weak-topic practice
// uses. The constants are here; the README gives the formula.
namespace ReadinessRules {

// Fewer answers than this in the model's subjects: "not enough history yet".
inline constexpr int MinAnswers = 30;
// The interval: the expected score plus and minus this many standard deviations (about 95 %).
inline constexpr double IntervalZ = 1.96;
// The learner's trend is taken times z² / (z² + TrendShrink), z being the slope over its
// standard error: a trend read from few days counts little.
inline constexpr double TrendShrink = 2;

} // namespace ReadinessRules

struct TReadinessFigure
{
    QString name;
    double expected = 0;
    double low = 0;
    double high = 0;
    double max = 0; // every answer right
};

struct TReadiness
{
    QString modelName;
    int answers = 0; // in the model's subjects
    bool enough = false;
    TReadinessFigure total;
    std::vector<TReadinessFigure> subjects; // in the model's order
};

// shape: the model's parts; topicsBySubject: for each subject (by its place in the topic
// structure) the answers of each of its topics; every topic of every subject given counts toward
// the learner's overall accuracy. A next exam's questions fall on a subject's topics as the
// learner's questions have so far; each topic's answers are right, wrong or blank in the shares
// estimated for it.
TReadiness EstimateReadiness(const QString &modelName, const std::vector<TPartShape> &shape,
                             const QHash<int, std::vector<std::vector<TTopicAnswer>>> &topicsBySubject, qint64 now);
