#include "UnitWeakTopicDraw.h"

#include "UnitExamModel.h"

#include <algorithm>

TBaseQuestions DrawWeighted(TDataModuleMain &bank, TExamModel &exam, const QString &prefix, bool subExists, qint32 maxTheme,
                            const QString &format, const std::vector<int> &shares, qint32 count)
{
    TBaseQuestions drawn;
    auto take = [&](const TBaseQuestions &more) { drawn.insert(drawn.end(), more.begin(), more.end()); };
    for (qint32 topic = 1; topic <= maxTheme && topic <= qint32(shares.size()) && qint32(drawn.size()) < count; ++topic) {
        const qint32 share = std::min<qint32>(shares[size_t(topic - 1)], count - qint32(drawn.size()));
        if (share > 0)
            take(bank.GetBaseQuestions(exam, share, topic, subExists, prefix + QString::number(topic) + QStringLiteral("/%"), format));
    }
    if (qint32(drawn.size()) < count)
        take(bank.GetBaseQuestions(exam, count - qint32(drawn.size()), maxTheme, subExists, prefix + QStringLiteral("%"), format));
    std::sort(drawn.begin(), drawn.end(), [](const TBaseQuestion &a, const TBaseQuestion &b) { return a.Id < b.Id; });
    return drawn;
}
