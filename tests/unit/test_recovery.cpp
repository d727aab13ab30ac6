// The recovery copy and the worker that writes it.

#include "ExamFixtures.h"
#include "TavelkoError.h"
#include "UnitAutosaver.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Recovery, TheCopyHoldsTheExamAndWhatItsFileCannot)
{
    QTemporaryDir dir;
    // The store is given a folder that does not exist yet, and before any write it reports no
    // copy.
    const TRecoveryStore store(dir.filePath("data"));
    EXPECT_FALSE(store.Exists());
    const auto exam = MakeFullExam();
    // The saved time carries milliseconds and is compared exactly below, so the info must keep
    // them through a write and a read.
    const QDateTime at = QDateTime::fromString("2026-12-11T08:00:00.250Z", Qt::ISODateWithMs);
    store.Write(*exam, {"/home/learner/exam.qmvx", 2, at});
    const auto copy = store.ReadExam();
    EXPECT_EQ(copy->GUIDStr, exam->GUIDStr);
    EXPECT_EQ(copy->GetQuestion(0).UserAnswer, exam->GetQuestion(0).UserAnswer);
    // The info is read against an exam, and the exam's GUID decides whether it applies; the second
    // check below shows that.
    const TRecoveryInfo info = store.ReadInfo(*copy);
    EXPECT_EQ(info.FileName, "/home/learner/exam.qmvx");
    EXPECT_EQ(info.Page, 2);
    EXPECT_EQ(info.SavedAt, at);

    // Info of another exam (a kill between the two files) is not taken for this one's.
    TExamModel other("", 0, 0);
    other.GUIDStr = "{another}";
    EXPECT_TRUE(store.ReadInfo(other).FileName.isEmpty());

    // Cutting the exam file to 20 bytes leaves it unreadable, and reading it must throw rather
    // than return a partial exam.
    QFile::resize(store.ExamPath(), 20);
    EXPECT_THROW(store.ReadExam(), TTavelkoError);
    // Moving the damaged copy aside returns its new path; the copy itself then no longer exists.
    const QString aside = store.MoveAside();
    EXPECT_TRUE(QFile::exists(aside));
    EXPECT_FALSE(store.Exists());
}

TEST(Recovery, TheWorkerKeepsOrderAndOnlyTheNewestWaitingCopy)
{
    QTemporaryDir dir;
    const TRecoveryStore store(dir.filePath("data"));
    const auto exam = MakeFullExam();
    // Each snapshot is a clone with only question 0's answer changed, so the original exam keeps
    // its own answer.
    auto answered = [&](const QString &answer) {
        auto copy = exam->Clone();
        TSimpleQuestion question = copy->GetQuestion(0);
        question.UserAnswer = answer;
        copy->SetQuestion(0, question);
        return copy;
    };
    {
        TAutosaver saver{store};
        // Three copies are handed over before one flush; the one read back holds the newest
        // answer.
        for (const char *answer : {"A", "B", "C"})
            saver.Submit(answered(answer), {});
        saver.Flush();
        EXPECT_EQ(store.ReadExam()->GetQuestion(0).UserAnswer, "C");

        saver.Submit(answered("D"), {});
        saver.Discard();
        saver.Flush();
        EXPECT_FALSE(store.Exists()) << "a discard is never undone by a copy handed over before it";

        // Here the discard comes before the submit, so this copy is written again.
        saver.Discard();
        saver.Submit(answered("E"), {});
    } // the destructor finishes what was handed over
    EXPECT_EQ(store.ReadExam()->GetQuestion(0).UserAnswer, "E");
    EXPECT_EQ(exam->GetQuestion(0).UserAnswer, "A") << "snapshots share nothing the window changes";
}

// What killed writes left beside the copy goes at the next start; the copy and other files stay.
TEST(Recovery, LeftoversOfKilledWritesAreRemoved)
{
    QTemporaryDir dir;
    const TRecoveryStore store(dir.path());
    store.Write(*MakeFullExam(), {});
    // The leftovers are the copy's names with a six-character suffix; the kept names include a
    // damaged copy under both naming forms.
    const QStringList leftovers{"recovery.qmvx.aB3xYz", "recovery.qmvx.000001", "recovery.json.Q1w2E3"};
    const QStringList kept{"recovery.qmvx", "recovery.json", "learner.sqlite", "recovery.qmvx.damaged", "recovery-damaged-1.qmvx"};
    for (const QString &name : leftovers + kept) {
        QFile file(dir.filePath(name));
        // Files that already exist, such as the copy Write made, are not reopened, so they stay
        // whole for the final read.
        if (!file.exists())
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    store.RemoveLeftovers();
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << qPrintable(name);
    for (const QString &name : kept)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << qPrintable(name);
    EXPECT_NO_THROW(store.ReadExam());
}
