// A finished exam as an attempt: outcomes, readable answers, topics, the exam's key, and CSV.

#include "ExamFixtures.h"
#include "UnitAttempt.h"
#include "UnitQuestionPath.h"

#include <gtest/gtest.h>

TEST(Attempt, OutcomesAndReadableAnswers)
{
    // One answer case: the part's format, the stored correct answer, the learner's answer, the
    // verdict expected, and the readable text expected.
    struct TCase
    {
        QString format, correct, given;
        TAnswerOutcome outcome;
        QString readable; // of the given answer
    };
    // Letters are judged without regard to case and read back as capitals. A number is judged by
    // its value, so "(##4.2#)" matches "(4.2###)", and its readable form drops the "#" filler. In
    // the bracket format, brackets are joined with "-", an empty bracket shows as "_", and the
    // letters of one bracket run together ("AC").
    const TCase cases[] = {
        {"#", "B", "B", TAnswerOutcome::Right, "B"},
        {"#", "B", "b", TAnswerOutcome::Right, "B"},
        {"#", "B", "C", TAnswerOutcome::Wrong, "C"},
        {"#", "B", "#", TAnswerOutcome::Blank, ""},
        {"(######)", "(4.2###)", "(4.2###)", TAnswerOutcome::Right, "4.2"},
        {"(######)", "(4.2###)", "(##4.2#)", TAnswerOutcome::Right, "4.2"}, // the same number, written further right
        {"(######)", "(-12###)", "(12####)", TAnswerOutcome::Wrong, "12"},
        {"(######)", "(1#####)", "(######)", TAnswerOutcome::Blank, ""},
        {"[#####][#####][#####]", "[A####][##C##][#B###]", "[A####][##C##][#B###]", TAnswerOutcome::Right, "A-C-B"},
        {"[#####][#####][#####]", "[A####][##C##][#B###]", "[A#C##][#####][#B###]", TAnswerOutcome::Wrong, "AC-_-B"},
        {"[#####][#####][#####]", "[A####][##C##][#B###]", "[#####][#####][#####]", TAnswerOutcome::Blank, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        EXPECT_EQ(JudgeAnswer(c.format, c.correct, c.given), c.outcome);
        EXPECT_EQ(ReadableAnswer(c.format, c.given), c.readable);
        // An answer counts as blank exactly when its readable text is empty, so the judge and the
        // display cannot disagree.
        EXPECT_EQ(ReadableAnswer(c.format, c.given).isEmpty(), IsBlankAnswer(c.format, c.given)); // one blank rule
    }
}

TEST(Attempt, PlacesOfPathsAsTheDrawReadsThem)
{
    struct TCase
    {
        QString path;
        bool subExists;
        int sub, topic;
    };
    // Without branching, sub is always 0, and a topic that cannot be read gives -1. An empty path
    // with branching gives -1 for both.
    const TCase cases[] = {
        {"DataBase/3/7/1234", false, 0, 7},
        {"DataBase/3/2/7/1234", true, 2, 7},
        {"DataBase/3/x/1234", false, 0, -1},
        {"DataBase/3", false, 0, -1},
        {"", true, -1, -1},
        {"DataBase/3/ 7/1234", false, 0, -1}, // one rule with the draw, which fails on it
        {"DataBase/3/+7/1234", false, 0, 7}, // a sign, as the draw takes it
    };
    for (const TCase &c : cases) {
        const TTopicPlace place = TopicPlaceOfPath(c.path, c.subExists);
        EXPECT_EQ(place.sub, c.sub) << c.path.toStdString();
        EXPECT_EQ(place.topic, c.topic) << c.path.toStdString();
    }
}

// IDS maps a question id to its place in the draw. The two exams keep one GUID, but a different
// first question must give a different key, so attempts of one model stay apart.
TEST(Attempt, TwoExamsOfOneModelHaveTheirOwnKey)
{
    const auto exam = MakeFullExam();
    const auto same = exam->Clone();
    auto other = exam->Clone();
    other->IDS.remove(7);
    other->IDS.insert(8, 0); // another question drawn first
    EXPECT_EQ(exam->GUIDStr, other->GUIDStr);
    EXPECT_EQ(ExamKey(*exam), ExamKey(*same));
    EXPECT_NE(ExamKey(*exam), ExamKey(*other));
    EXPECT_TRUE(ExamKey(*exam).startsWith(exam->GUIDStr + "/"));
}

TEST(Attempt, MadeFromTheExamWithItsTopicsFlagsAndScores)
{
    const auto exam = MakeFullExam();
    // One id lies above the 32-bit range, so the path lookup must keep 64-bit ids.
    const QHash<qint64, QString> paths{{7, "DataBase/1/1/4/q7"}, {5000000000LL, "DataBase/1/1/5/q"}};
    // The third argument holds zero-based question indexes to flag, as questions[1] being flagged
    // shows.
    const TAttempt attempt = MakeAttempt(*exam, paths, {1, 9}, QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC));
    ASSERT_EQ(int(attempt.questions.size()), exam->QuestionsCount());
    // The duration is the fixture's full time less its remaining time: 10800 - 4321 = 6479
    // seconds.
    EXPECT_EQ(attempt.durationSeconds, 10800 - 4321);
    EXPECT_EQ(attempt.Total().Correct, exam->TotalResult().Correct);
    // One score for the exam, one for each subject and one for each part: 1 + 2 + 3 = 6.
    EXPECT_EQ(attempt.scores.size(), size_t(1 + 2 + 3)); // the exam, two subjects, three parts
    const TAttemptQuestion &first = attempt.questions[0];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.questionId, 7);
    EXPECT_EQ(first.sub, 1);
    // Read from "DataBase/1/1/4/q7" with the subject's branching: sub 1, topic 4.
    EXPECT_EQ(first.topic, 4);
    EXPECT_EQ(first.outcome, TAnswerOutcome::Right); // "A" for "A"
    EXPECT_TRUE(attempt.questions[1].flagged);
    EXPECT_EQ(attempt.questions[2].outcome, TAnswerOutcome::Blank);
    // A question whose id is missing from the path map gets topic -1.
    EXPECT_EQ(attempt.questions[3].topic, -1); // its path is not known here
    EXPECT_EQ(attempt.questions.back().subject, "Русский язык");
}

TEST(Attempt, CsvIsUtf8WithAHeaderAndQuotedFields)
{
    auto exam = MakeFullExam();
    exam->Predmets[0]->Name = "Math, \"advanced\"";
    const TAttempt attempt = MakeAttempt(*exam, {}, {0}, QDateTime::currentDateTimeUtc());
    // The column titles, the three verdict words in the order right, wrong, blank, and the topic
    // names are all passed in by the caller.
    const QByteArray csv = AttemptCsv(attempt, {"No", "Subject", "Topic", "Correct", "Given", "Result", "Flagged"},
                                      {"right", "wrong", "no answer"}, {"Fractions"});
    // A UTF-8 byte order mark leads the file.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // mid(3) skips the mark, and lines split on CRLF.
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + exam->QuestionsCount());
    EXPECT_EQ(lines[0], "No,Subject,Topic,Correct,Given,Result,Flagged");
    // A field with a comma or quotes is wrapped in quotes, and its own quotes are doubled. The
    // flag is written as 1 or 0.
    EXPECT_EQ(lines[1], "1,\"Math, \"\"advanced\"\"\",Fractions,A,A,right,1");
    EXPECT_EQ(lines[3], "3,\"Math, \"\"advanced\"\"\",,C,,no answer,0");
    // The last question has nothing given, so its Given field is empty, while its correct answer
    // appears in readable form as "A-B-C".
    EXPECT_EQ(lines.last(), "8,Русский язык,,A-B-C,,no answer,0");
}

// A field that a spreadsheet would run as a formula is kept as text; a plain number stays a number.
TEST(Attempt, CsvNeutralisesFormulaLeaders)
{
    struct Case
    {
        const char *subject;
        const char *written;
    };
    // A leading "=", "+", "-", "@", tab or carriage return gains a "'" prefix. Text that reads as
    // a signed number ("-1.5", "+42", "-.5") is left as it is. A field holding quotes or a
    // carriage return is also wrapped in quotes.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tTab", "'\tTab"},
        {"\rReturn", "\"'\rReturn\""},
        {"-1.5", "-1.5"},
        {"+42", "+42"},
        {"-.5", "-.5"},
        {"Math = fun", "Math = fun"},
    };
    auto exam = MakeFullExam();
    // Each row renames the first subject and builds a new attempt, so only the Subject field
    // changes between rounds.
    for (const Case &c : cases) {
        exam->Predmets[0]->Name = QString::fromUtf8(c.subject);
        const TAttempt attempt = MakeAttempt(*exam, {}, {}, QDateTime::currentDateTimeUtc());
        const QString csv = QString::fromUtf8(AttemptCsv(attempt, {"No", "Subject"}, {"right", "wrong", "no answer"}, {}).mid(3));
        // The match starts after a line break and "1," and ends at a comma, so the field is
        // matched whole on the first question's line.
        EXPECT_TRUE(csv.contains("\r\n1," + QString::fromUtf8(c.written) + ",")) << c.subject << "\n" << qPrintable(csv.left(200));
    }
}
