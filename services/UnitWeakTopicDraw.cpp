/*
 * Turns each topic's share into a draw pool, adds one last pool over the whole part, and leaves
 * the drawing itself to the question source.
 */
#include "UnitWeakTopicDraw.h"

TBaseQuestions DrawWeighted(TQuestionSource &source, TExamModel &exam, const QString &prefix, bool subExists, qint32 maxTheme,
                            const QString &format, const std::vector<int> &shares, qint32 count)
{
    std::vector<TDrawPool> pools;
    // Topics beyond the shares or maxTheme get no pool, so maxTheme 5 with three shares stops at
    // topic 3.
    for (qint32 topic = 1; topic <= maxTheme && topic <= qint32(shares.size()); ++topic)
        if (shares[size_t(topic - 1)] > 0)
            pools.push_back({prefix + QString::number(topic) + QStringLiteral("/%"), topic, shares[size_t(topic - 1)]});
    pools.push_back({prefix + QStringLiteral("%"), maxTheme, 0}); // whatever the topics could not give
    return source.DrawFromPools(exam, subExists, format, pools, count);
}
