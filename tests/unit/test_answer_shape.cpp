// The shape a stored correct answer must have, and the question paths of the bank's tools.

#include "UnitAnswerShape.h"
#include "UnitQuestionPath.h"
#include "UnitScoring.h"

#include <gtest/gtest.h>

namespace {

// One table row: a part's format, a candidate stored answer, and whether AnswerShapeError should
// accept it.
struct TShapeCase
{
    const char *format;
    const char *answer;
    bool good;
};

// Found by gtest through argument-dependent lookup, because it shares the anonymous namespace with
// the struct, so a failing row prints as its format and answer.
void PrintTo(const TShapeCase &c, std::ostream *out)
{
    *out << c.format << " " << c.answer;
}

class AnswerShape : public ::testing::TestWithParam<TShapeCase>
{
};

TEST_P(AnswerShape, IsJudged)
{
    const TShapeCase &c = GetParam();
    // An empty error text means the answer was accepted; the text is streamed on failure, so a
    // good row that is refused shows its reason.
    const QString error = AnswerShapeError(QString::fromUtf8(c.format), QString::fromUtf8(c.answer));
    EXPECT_EQ(error.isEmpty(), c.good) << c.format << " " << c.answer << ": " << error.toStdString();
}

// Rows traced from the table: "#" takes one capital letter ("C" passes, while "c" and "F" do not).
// "(######)" takes an ASCII number that starts at the left and has no gaps ("(4#2###)" and
// "(-#####)" fail). In the three-bracket format, each letter sits in its own column, so "[#B###]"
// passes but "[B####]" does not, and no bracket may be all blank.
INSTANTIATE_TEST_SUITE_P(
    Table, AnswerShape,
    ::testing::Values(TShapeCase{"#", "C", true}, TShapeCase{"#", "c", false}, TShapeCase{"#", "F", false},
                      TShapeCase{"#", "#", false}, TShapeCase{"#", "AB", false}, TShapeCase{"(######)", "(42####)", true},
                      TShapeCase{"(######)", "(-1.5##)", true}, TShapeCase{"(######)", "(######)", false},
                      TShapeCase{"(######)", "(4#2###)", false}, TShapeCase{"(######)", "(1-2###)", false},
                      TShapeCase{"(######)", "(1.2.3#)", false}, TShapeCase{"(######)", "(-#####)", false},
                      TShapeCase{"(######)", "(12a###)", false}, TShapeCase{"(######)", "42######", false},
                      TShapeCase{"(######)", "(\xd9\xa4\xd9\xa2####)", false} /* Arabic-Indic 42 */,
                      TShapeCase{"(######)", "(\xef\xbc\x94\xef\xbc\x92####)", false} /* full-width 42 */,
                      TShapeCase{"[#####][#####][#####]", "[A####][#B###][##C##]", true},
                      TShapeCase{"[#####][#####][#####]", "[AB###][#B###][####E]", true},
                      TShapeCase{"[#####][#####][#####]", "[A####][#####][##C##]", false},
                      TShapeCase{"[#####][#####][#####]", "[B####][#B###][##C##]", false},
                      TShapeCase{"[#####][#####][#####]", "(A####)[#B###][##C##]", false},
                      TShapeCase{"?", "?", false}, TShapeCase{"", "", false}));

// A plain path reads as folder, subject, topic and name, and SubBranch stays 0; Path() rebuilds
// the text it was read from.
TEST(QuestionPath, ReadsAsTheDrawDoes)
{
    const auto plain = ParseQuestionPath("DataBase/4/2/q7", false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Subject, 4);
    EXPECT_EQ(plain->SubBranch, 0);
    EXPECT_EQ(plain->Topic, 2);
    EXPECT_EQ(plain->Name, "q7");
    EXPECT_EQ(plain->Path(), "DataBase/4/2/q7");

    // With branching, the number after the subject is the sub-branch, and everything after the
    // topic is the name, slashes included ("extra/q").
    const auto branched = ParseQuestionPath("DataBase/2/1/3/extra/q", true);
    ASSERT_TRUE(branched);
    EXPECT_EQ(branched->SubBranch, 1);
    EXPECT_EQ(branched->Topic, 3);
    EXPECT_EQ(branched->Name, "extra/q");

    // Refused here: a topic or subject that is not a number, a missing or empty name, and an empty
    // leading folder.
    for (const char *bad : {"DataBase/4/x/q", "DataBase/4/2", "DataBase/4/2/", "/4/2/q", "DataBase/y/2/q"})
        EXPECT_FALSE(ParseQuestionPath(bad, false)) << bad;
    // Read as branched, "DataBase/4/2/q" takes 2 as the branch and "q" as the topic, which is no
    // number, so the path is refused.
    EXPECT_FALSE(ParseQuestionPath("DataBase/4/2/q", true)) << "a branched subject needs its branch and topic";
}

TEST(QuestionPath, PicturesLieBesideEachOther)
{
    // The leading folder is dropped and the rest kept, with ".png" or ".solution.png" appended, so
    // both pictures share one folder.
    EXPECT_EQ(QuestionPictureName("DataBase/2/1/3/q9"), "2/1/3/q9.png");
    EXPECT_EQ(SolutionPictureName("DataBase/2/1/3/q9"), "2/1/3/q9.solution.png");
    // Names may hold non-ASCII letters, digits, hyphens and underscores; the refused rows show
    // that empty text, dots, slashes, blanks and "#" are not allowed.
    for (const char *good : {"q1001", "Ölçü-3", "a_b"})
        EXPECT_TRUE(IsQuestionName(QString::fromUtf8(good))) << good;
    for (const char *bad : {"", "q.solution", "a/b", "a b", "..", "q#1"})
        EXPECT_FALSE(IsQuestionName(QString::fromUtf8(bad))) << bad;
}

} // namespace
