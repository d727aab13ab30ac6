// A learner's run in the order the client takes it, for the test that kills it for real: at its
// start the recovery copy is offered (or dropped when its sitting was finished and kept) and what
// an earlier run could not send is sent; an exam not finished yet is finished with sharing on (its
// attempt and answers kept in one step, then the finished copy written, then the answers sent);
// then the run waits until the bank has every exam waiting.
//   share_probe DATA_DIR FIRST_QUESTION_ID [KILL_POINT]
// KILL_POINT names a crash point where the program kills itself (SIGKILL), as a machine that
// fails there would.

#include "ExamFixtures.h"
#include "UnitAnswerSender.h"
#include "UnitConfig.h"
#include "UnitCrashPoints.h"
#include "UnitLearnerData.h"
#include "UnitRecoveryStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const char *KillPoint = nullptr;

void KillAt(const char *point)
{
    if (KillPoint && std::strcmp(point, KillPoint) == 0)
        std::raise(SIGKILL);
}

constexpr qint64 Installation = 77;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const qint64 firstId = QByteArray(argv[2]).toLongLong();
    if (argc > 3) {
        KillPoint = argv[3];
        CrashPoints::Hook = &KillAt;
    }
    TLearnerData learner(QDir(folder).filePath("learner.sqlite"));
    const TRecoveryStore recovery(folder);
    TAnswerSender sender(TServerConfig::Load(), learner.Outbox());
    sender.Flush(Installation); // what an earlier run could not send

    std::unique_ptr<TExamModel> exam;
    TRecoveryInfo info;
    const QString begun = QDir(folder).filePath("begun");
    if (recovery.Exists()) {
        exam = recovery.ReadExam();
        info = recovery.ReadInfo(*exam);
        if (!exam->Finished && learner.AttemptFinished(info.AttemptKey)) {
            recovery.Remove(); // finished and kept before the finished copy was written
            exam.reset();
        } else {
            learner.UseFlags(info.FlagKey);
            learner.BeginAttempt(info.AttemptKey);
        }
    } else if (!QFile::exists(begun)) {
        exam = MakeFullExam();
        const QList<qint64> ids = exam->IDS.keys();
        exam->IDS.clear();
        for (qsizetype i = 0; i < ids.size(); ++i)
            exam->IDS.insert(firstId + i, qint32(i));
        learner.StartFreshFlags();
        learner.BeginAttempt();
        info = {QString(), 2, QDateTime::currentDateTimeUtc(), learner.FlagKey(), learner.AttemptKey()};
        recovery.Write(*exam, info);
        QFile(begun).open(QIODevice::WriteOnly);
    }
    if (exam && !exam->Finished) {
        exam->Finished = true;
        const TFinishedExam finished = learner.FinishAttempt(*exam, Installation);
        recovery.Write(*exam, info);
        sender.Deliver(finished);
    }
    const QDeadlineTimer deadline(60000);
    while ((sender.Busy() || !learner.Outbox().Pending().empty()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!sender.Busy())
            sender.Flush(Installation);
        QThread::msleep(10);
    }
    std::printf("%d\n", int(learner.Outbox().Pending().size()));
    return learner.Outbox().Pending().empty() ? 0 : 1;
}
