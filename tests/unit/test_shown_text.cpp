// Text that crosses from one person to another: into a spreadsheet, onto a terminal.

#include "UnitCsv.h"
#include "UnitQuestionText.h"
#include "UnitVisibleText.h"

#include <gtest/gtest.h>

namespace {

// An input and its expected output, shared by all three parameterised suites below.
struct TCase
{
    const char *given;
    const char *written;
};

class CsvFieldTest : public testing::TestWithParam<TCase>
{
};

TEST_P(CsvFieldTest, NeutralisesFormulasKeepsNumbers)
{
    EXPECT_EQ(CsvField(QString::fromUtf8(GetParam().given)), QString::fromUtf8(GetParam().written));
}

// A field that starts with =, +, @, a tab, a carriage return or - gets a leading apostrophe. A
// field is wrapped in double quotes when it holds a comma, quote, newline or carriage return, and
// any quotes inside are doubled. A tab alone does not cause quoting. Numbers such as "-1.5", "+3"
// and ".5" are left alone, and so is an "=" that is not the first character.
INSTANTIATE_TEST_SUITE_P(Fields, CsvFieldTest,
                         testing::Values(TCase{"plain", "plain"}, TCase{"", ""},
                                         TCase{"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
                                         TCase{"+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0"},
                                         TCase{"@SUM(1,2)", "\"'@SUM(1,2)\""}, TCase{"\tlead", "'\tlead"},
                                         TCase{"\rlead", "\"'\rlead\""}, TCase{"-cmd", "'-cmd"},
                                         TCase{"-1.5", "-1.5"}, TCase{"+3", "+3"}, TCase{".5", ".5"}, TCase{"42", "42"},
                                         TCase{"with, comma", "\"with, comma\""}, TCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                                         TCase{"two\nlines", "\"two\nlines\""}, TCase{"a=b", "a=b"}));

TEST(CsvLine, JoinsNeutralisedFields)
{
    // Each field goes through CsvField and the results are joined with commas: "=1+1" gains its
    // apostrophe and "x,y" is quoted.
    EXPECT_EQ(CsvLine({"1", "=1+1", "x,y"}), "1,'=1+1,\"x,y\"");
}

class VisibleTextTest : public testing::TestWithParam<TCase>
{
};

TEST_P(VisibleTextTest, ShowsControlsAsEscapes)
{
    EXPECT_EQ(VisibleText(QString::fromUtf8(GetParam().given)), QString::fromUtf8(GetParam().written));
}

INSTANTIATE_TEST_SUITE_P(Texts, VisibleTextTest,
                         testing::Values(TCase{"plain text, ünïcode", "plain text, ünïcode"},
                                         TCase{"\x1b]0;owned\x07title", "\\x1b]0;owned\\x07title"},
                                         TCase{"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
                                         TCase{"overwrite\rme", "overwrite\\x0dme"}, TCase{"tab\there", "tab\\x09here"},
                                         TCase{"del\x7f", "del\\x7f"}, TCase{"c1 \xc2\x9b" "31m", "c1 \\x9b31m"},
                                         TCase{"rtl \xe2\x80\xae" "gnp.exe", "rtl \\u202egnp.exe"},
                                         TCase{"back\\x1b", "back\\\\x1b"}, TCase{"two\nlines", "two\\x0alines"}));

TEST(VisibleText, KeepsLineBreaksWhenAsked)
{
    // With true, "\n" stays a real line break, but a carriage return is still escaped.
    EXPECT_EQ(VisibleText("two\nlines\r\n", true), "two\nlines\\x0d\n");
}

class QuestionWordsTest : public testing::TestWithParam<TCase>
{
};

// A question's words, spoken by a screen reader: one line of words, nothing that moves or
// colours text, whoever wrote them.
TEST_P(QuestionWordsTest, AreOneLineOfWordsAndNothingElse)
{
    EXPECT_EQ(CleanQuestionWords(QString::fromUtf8(GetParam().given)), QString::fromUtf8(GetParam().written));
}

// Runs of whitespace, including no-break spaces and line breaks, become one space and the ends are
// trimmed. The escape character is dropped but the "[2J" that follows it is kept. Bidirectional
// controls are removed.
INSTANTIATE_TEST_SUITE_P(Words, QuestionWordsTest,
                         testing::Values(TCase{"", ""}, TCase{" \t\r\n ", ""}, TCase{"How many?", "How many?"},
                                         TCase{"  two\r\n\r\nlines\t ", "two lines"}, TCase{"a\x1b[2Jb", "a[2Jb"},
                                         TCase{"left\u202eright\u2066x\u2069", "leftrightx"}, TCase{"\u00a0nbsp\u00a0", "nbsp"},
                                         TCase{"Altıbucaqlının neçə tərəfi?", "Altıbucaqlının neçə tərəfi?"}));

TEST(QuestionWords, LongWordsAreCutAtAWordsEnd)
{
    QString words;
    // Builds numbered words until the text is three times the limit, so it has to be cut.
    while (words.size() < 3 * MaxQuestionWords)
        words += QStringLiteral("word%1 ").arg(words.size());
    const QString cut = CleanQuestionWords(words);
    EXPECT_LE(cut.size(), MaxQuestionWords + 1);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("\u2026")));
    // The kept text, without the ellipsis, is followed by a space in the original, which shows the
    // cut fell at the end of a word.
    EXPECT_TRUE(words.startsWith(cut.chopped(1) + u' '));
    // A single word with no space in it is cut to exactly the limit, plus the ellipsis.
    EXPECT_EQ(CleanQuestionWords(QString(MaxQuestionWords * 2, u'x')).size(), MaxQuestionWords + 1);
}

} // namespace
