#include "UnitItemStats.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct TGiven
{
    const char *answer;
    double rest;
};

// Ten answers to a "#" question keyed C, each in a band of its own, so that the 27 % groups are
// exactly the textbook's (2.7 answers: two whole and 70 % of the third from each end).
const std::vector<TGiven> HandTable = {
    {"C", 0.95}, {"B", 0.85}, {"C", 0.75}, {"C", 0.65}, {"C", 0.55},
    {"A", 0.45}, {"C", 0.35}, {"#", 0.25}, {"B", 0.15}, {"A", 0.05},
};

TItemTally Tally(const std::vector<TGiven> &answers, const QString &format = "#", const QString &key = "C")
{
    TItemTally tally;
    for (const TGiven &g : answers)
        tally.Add(format, key, QString::fromLatin1(g.answer), g.rest);
    return tally;
}

const TOptionStats &Option(const TItemStats &stats, const QString &label)
{
    for (const TOptionStats &o : stats.options)
        if (o.label == label)
            return o;
    throw std::runtime_error("no such option");
}

} // namespace

TEST(ItemStats, HandComputedTableIsExact)
{
    const TItemStats stats = AnalyseItem(Tally(HandTable), "#", "C");
    EXPECT_EQ(stats.answers, 10);
    EXPECT_EQ(stats.right, 5);
    EXPECT_EQ(stats.blank, 1);
    EXPECT_DOUBLE_EQ(stats.facility, 0.5);
    // Point-biserial as the textbook writes it: (mean rest of the right - of the others) / sd * sqrt(pq);
    // means 0.65 and 0.35, population variance of the rest scores 0.0825.
    EXPECT_NEAR(stats.pointBiserial, (0.65 - 0.35) / std::sqrt(0.0825) * std::sqrt(0.5 * 0.5), 1e-12);
    // Upper group: C, B and 0.7 of C; lower: A, B and 0.7 of the blank.
    EXPECT_NEAR(stats.upperRight, 1.7 / 2.7, 1e-12);
    EXPECT_NEAR(stats.lowerRight, 0.0, 1e-12);
    EXPECT_NEAR(stats.discrimination, 1.7 / 2.7, 1e-12);
    EXPECT_NEAR(Option(stats, "B").upper, 1 / 2.7, 1e-12);
    EXPECT_NEAR(Option(stats, "B").lower, 1 / 2.7, 1e-12);
    EXPECT_NEAR(Option(stats, "A").upper, 0.0, 1e-12);
    EXPECT_NEAR(Option(stats, "A").lower, 1 / 2.7, 1e-12);
    EXPECT_TRUE(Option(stats, "C").key);
    EXPECT_EQ(Option(stats, "C").chosen, 5);
    // Score groups of the curves: 0-20 % holds the B at 0.15 and the A at 0.05.
    EXPECT_EQ(stats.groupAnswers[0], 2);
    EXPECT_DOUBLE_EQ(Option(stats, "B").curve[0], 0.5);
    EXPECT_TRUE(stats.flags.empty()) << "ten answers are too few for any flag";
}

TEST(ItemStats, RestScoreLeavesTheQuestionItselfOut)
{
    EXPECT_EQ(RestScores({true, true, false, true}), (std::vector<double>{2.0 / 3, 2.0 / 3, 1.0, 2.0 / 3}));
    EXPECT_EQ(RestScores({true}), (std::vector<double>{0.0}));
}

TEST(ItemStats, OptionsOfEachFormat)
{
    EXPECT_EQ(ChosenOptions("#", "d"), (std::vector<int>{3}));
    EXPECT_TRUE(ChosenOptions("#", "#").empty());
    // The three groups in any order or case: each chosen letter is an option of its group.
    EXPECT_EQ(ChosenOptions("[#####][#####][#####]", "[A####][#B###][##C##]"), (std::vector<int>{0, 6, 12}));
    EXPECT_EQ(ChosenOptions("[#####][#####][#####]", "[CA###][#####][####E]"), (std::vector<int>{0, 2, 14}));
    EXPECT_TRUE(ChosenOptions("(######)", "(12####)").empty());
    EXPECT_EQ(AnswerOptions("[#####][#####][#####]").size(), 15);
    EXPECT_DOUBLE_EQ(GuessingRate("#"), 0.2);
}

TEST(ItemStats, FoldingInPartsGivesTheWholeAndTheFormRoundTrips)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> rest(0, 1);
    const QStringList answers = {"A", "B", "C", "D", "E", "#"};
    TItemTally whole, first, second;
    for (int i = 0; i < 400; ++i) {
        const QString given = answers.at(int(random() % 6));
        const double r = rest(random);
        whole.Add("#", "B", given, r);
        (i % 3 == 0 ? first : second).Add("#", "B", given, r);
    }
    first.Merge(second);
    EXPECT_TRUE(first == whole);
    const std::optional<TItemTally> decoded = TItemTally::Decode(whole.Encode());
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(*decoded == whole);
    const TItemStats a = AnalyseItem(whole, "#", "B"), b = AnalyseItem(*decoded, "#", "B");
    EXPECT_DOUBLE_EQ(a.pointBiserial, b.pointBiserial);
    EXPECT_DOUBLE_EQ(a.discrimination, b.discrimination);
}

TEST(ItemStats, BytesItDidNotMakeDecodeToNothing)
{
    const QByteArray good = Tally(HandTable).Encode();
    QByteArray wrongVersion = good;
    wrongVersion[0] = 9;
    QByteArray trailing = good + QByteArray("x");
    QByteArray moreRightThanAnswers = good;
    moreRightThanAnswers[9] = char(0x7f); // fRight's low byte: right beyond answers
    const std::vector<std::pair<const char *, QByteArray>> broken = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() - 3)},
        {"another version", wrongVersion},
        {"bytes after the end", trailing},
        {"more right than answers", moreRightThanAnswers},
        {"a cell count beyond every cell", TItemTally().Encode().chopped(4) + QByteArray("\xff\xff\xff\x7f", 4)},
    };
    for (const auto &[what, bytes] : broken)
        EXPECT_FALSE(TItemTally::Decode(bytes)) << what;
}

// Bytes another program wrote (found by fuzzing the decoder, kept as files): counts that
// overflow when summed, negative ones, more right in a band than answers in it, a form the
// encoder never writes. None decodes, and nothing undefined happens on the way (the sanitized
// run of these tests watches).
TEST(ItemStats, TalliesFromElsewhereAreRefused)
{
    const QDir fixtures(QStringLiteral(TAVELKO_FIXTURES "/tally"));
    const QStringList names = fixtures.entryList({"*.bin"}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 3);
    for (const QString &name : names) {
        QFile file(fixtures.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_FALSE(TItemTally::Decode(file.readAll())) << name.toStdString();
    }
}

// The clearest wrong key there is: every strong learner chooses another option, none the key.
TEST(ItemStats, APerfectSplitAgainstTheKeyIsFlaggedAsAWrongKey)
{
    for (const int learners : {40, 400}) {
        TItemTally tally;
        for (int l = 0; l < learners; ++l) {
            const double rest = (l + 0.5) / learners;
            // The upper half all choose C; the lower half spread over the others and the key.
            const char *given = rest >= 0.5 ? "C" : (l % 4 == 0 ? "A" : l % 4 == 1 ? "B" : l % 4 == 2 ? "D" : "#");
            tally.Add("#", "A", given, rest);
        }
        const TItemStats stats = AnalyseItem(tally, "#", "A");
        ASSERT_TRUE(stats.Has(TItemFlag::WrongKey)) << learners;
        EXPECT_GE(stats.flags.front().confidence, 0.99) << learners;
        EXPECT_EQ(Option(stats, "C").upper, 1.0) << learners;
        EXPECT_EQ(Option(stats, "A").upper, 0.0) << learners;
        EXPECT_FALSE(stats.Has(TItemFlag::NotDiscriminating)) << "the wrong key explains it";
    }
}

// A population of learners of spread ability takes exams of 30 questions; each question is known
// with the logistic chance of ability less difficulty, else left blank (one in ten) or guessed.
TEST(ItemStats, ASeededWrongKeyIsFlaggedAndSoundQuestionsAreNot)
{
    constexpr int Questions = 30, Learners = 400;
    std::mt19937 random(2024);
    std::normal_distribution<double> ability(0, 1);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> difficulty(Questions);
    for (int q = 0; q < Questions; ++q)
        difficulty[size_t(q)] = -1.5 + 3.0 * q / Questions;
    // Question 0 is keyed A though C is right; question 15, of middle difficulty, has two right
    // answers, C and D.
    constexpr int Ambiguous = 15;
    const QStringList letters = {"A", "B", "C", "D", "E"};
    std::vector<QString> key(Questions, "C");
    key[0] = "A";
    std::vector<TItemTally> tallies(Questions);
    for (int l = 0; l < Learners; ++l) {
        const double theta = ability(random);
        std::vector<QString> given(Questions);
        for (int q = 0; q < Questions; ++q) {
            const bool knows = unit(random) < 1 / (1 + std::exp(difficulty[size_t(q)] - theta));
            if (knows)
                given[size_t(q)] = q == Ambiguous && unit(random) < 0.5 ? "D" : "C";
            else
                given[size_t(q)] = unit(random) < 0.1 ? "#" : letters.at(int(random() % 5));
        }
        std::vector<bool> right;
        for (int q = 0; q < Questions; ++q)
            right.push_back(given[size_t(q)] == key[size_t(q)]);
        const std::vector<double> rest = RestScores(right);
        for (int q = 0; q < Questions; ++q)
            tallies[size_t(q)].Add("#", key[size_t(q)], given[size_t(q)], rest[size_t(q)]);
    }
    const TItemStats wrong = AnalyseItem(tallies[0], "#", key[0]);
    ASSERT_TRUE(wrong.Has(TItemFlag::WrongKey));
    EXPECT_GE(wrong.flags.front().confidence, 0.9);
    EXPECT_NE(wrong.flags.front().evidence.indexOf("C chosen by"), -1) << wrong.flags.front().evidence.toStdString();
    EXPECT_FALSE(wrong.Has(TItemFlag::NotDiscriminating)) << "the wrong key explains it";
    const TItemStats ambiguous = AnalyseItem(tallies[Ambiguous], "#", key[Ambiguous]);
    EXPECT_FALSE(ambiguous.Has(TItemFlag::WrongKey));
    EXPECT_TRUE(ambiguous.Has(TItemFlag::Ambiguous)) << [&] {
        std::string text = "r " + std::to_string(ambiguous.pointBiserial);
        for (const TOptionStats &o : ambiguous.options)
            text += " " + o.label.toStdString() + " " + std::to_string(o.upper) + "/" + std::to_string(o.lower) + " r " + std::to_string(o.pointBiserial);
        return text;
    }();
    for (int q = 1; q < Questions; ++q) {
        if (q == Ambiguous)
            continue;
        const TItemStats sound = AnalyseItem(tallies[size_t(q)], "#", key[size_t(q)]);
        EXPECT_FALSE(sound.Has(TItemFlag::WrongKey)) << q;
        EXPECT_FALSE(sound.Has(TItemFlag::Ambiguous)) << q;
        EXPECT_FALSE(sound.Has(TItemFlag::NotDiscriminating)) << q;
        EXPECT_GT(sound.pointBiserial, 0.1) << q;
    }
}

TEST(ItemStats, FacilityFlagsAgainstTheFormatsGuessingRate)
{
    std::vector<TGiven> easy, hard;
    for (int i = 0; i < 200; ++i) {
        easy.push_back({i < 198 ? "C" : "A", (i % 20) / 20.0 + 0.01});
        hard.push_back({i < 20 ? "C" : ((i / 20) % 2 ? "A" : "B"), (i % 20) / 20.0 + 0.01}); // A and B alike in every band
    }
    EXPECT_TRUE(AnalyseItem(Tally(easy), "#", "C").Has(TItemFlag::TooEasy));
    EXPECT_TRUE(AnalyseItem(Tally(hard), "#", "C").Has(TItemFlag::TooHard));
    // 10 % right is hard for a letter (guessing gives 20 %) but not for a typed number.
    std::vector<TGiven> typed;
    for (int i = 0; i < 200; ++i)
        typed.push_back({i < 40 ? "(42####)" : "(7#####)", (i % 20) / 20.0 + 0.01});
    EXPECT_FALSE(AnalyseItem(Tally(typed, "(######)", "(42####)"), "(######)", "(42####)").Has(TItemFlag::TooHard));
}
