#include "UnitWeakTopicPlan.h"

#include <algorithm>

TWeakTopicPlan::TWeakTopicPlan(QHash<TTopicPlace, std::vector<TTopicAnswer>> answers, qint64 now)
    : fAnswers(std::move(answers)), fNow(now)
{
}

std::vector<int> TWeakTopicPlan::Shares(int subjectBase, int sub, int bound, int count)
{
    if (bound <= 0 || count <= 0)
        return {};
    // The part's topics first, then every other topic answered, for the overall accuracy.
    static const std::vector<TTopicAnswer> None;
    std::vector<const std::vector<TTopicAnswer> *> topics;
    for (int topic = 1; topic <= bound; ++topic) {
        const auto found = fAnswers.constFind({subjectBase, sub, topic});
        topics.push_back(found != fAnswers.cend() ? &*found : &None);
    }
    for (auto it = fAnswers.cbegin(); it != fAnswers.cend(); ++it)
        if (!(it.key().subjectBase == subjectBase && it.key().sub == sub && it.key().topic >= 1 && it.key().topic <= bound))
            topics.push_back(&it.value());
    std::vector<TTopicStanding> standings = JudgeTopics(topics, fNow);
    standings.resize(size_t(bound));
    // The bank's draw of each topic tells what it holds; here any topic may take the whole part.
    const std::vector<int> shares = ShareQuestions(standings, std::vector<int>(size_t(bound), count), count);
    const double even = double(count) / bound;
    for (int topic = 1; topic <= bound; ++topic) {
        const TTopicPlace place{subjectBase, sub, topic};
        // A topic in several parts of its subject: its questions and even shares summed.
        auto known = std::find_if(fGiven.begin(), fGiven.end(), [&](const auto &given) { return given.first.place == place; });
        if (known == fGiven.end())
            known = fGiven.insert(fGiven.end(), {{place, standings[size_t(topic - 1)], 0}, 0.0});
        known->first.questions += shares[size_t(topic - 1)];
        known->second += even;
    }
    return shares;
}

std::vector<TWeakTopicPlan::TFavoured> TWeakTopicPlan::Favoured(size_t most) const
{
    std::vector<std::pair<TFavoured, double>> given = fGiven;
    std::stable_sort(given.begin(), given.end(), [](const auto &a, const auto &b) {
        return a.first.questions - a.second > b.first.questions - b.second;
    });
    std::vector<TFavoured> favoured;
    for (const auto &[topic, even] : given)
        if (favoured.size() < most && topic.questions > even)
            favoured.push_back(topic);
    return favoured;
}
