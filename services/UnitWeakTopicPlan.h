#pragma once

#include "UnitHistory.h"
#include "UnitTopicWeights.h"

#include <QHash>

#include <vector>

// The plan of one weak-topic exam: how many questions of each part go to each marked topic,
// from every answer the learner gave (so that a topic is measured against the learner's overall
// accuracy), and which topics it favoured, to tell the learner why.
class TWeakTopicPlan
{
public:
    TWeakTopicPlan(QHash<TTopicPlace, std::vector<TTopicAnswer>> answers, qint64 now);

    // How many of count questions each of the topics 1..bound of a subject (and sub-branch)
    // gets, index topic - 1; a topic without questions in the bank gives its share back to the
    // draw of the rest.
    std::vector<int> Shares(int subjectBase, int sub, int bound, int count);

    struct TFavoured
    {
        TTopicPlace place;
        TTopicStanding standing;
        int questions = 0; // given in this exam
    };
    // The topics given more questions than an even share, the most favoured first.
    std::vector<TFavoured> Favoured(size_t most) const;

private:
    QHash<TTopicPlace, std::vector<TTopicAnswer>> fAnswers;
    qint64 fNow;
    std::vector<std::pair<TFavoured, double>> fGiven; // with the even share it had
};
