/*
 * Sends outbox exams to the bank from a worker object on a thread of low priority. Flush posts
 * each pending exam whose key is not in fInFlight to the worker as a queued call. The worker makes
 * the bank connection on first use, inserts the exam, and posts Done back to the owner's thread.
 * Done clears the in-flight mark, removes the exam from the outbox only when stored, and calls
 * OnSent. fInFlight keeps a key from being posted twice while its send is under way.
 */
#include "UnitAnswerSender.h"

#include "TavelkoError.h"
#include "UnitCrashPoints.h"
#include "UnitDataModule.h"

#include <QMetaObject>

TAnswerSender::TAnswerSender(TServerConfig config, TAnswerOutbox &outbox) : fConfig(std::move(config)), fOutbox(outbox)
{
    // Made without a parent so that it can move to the thread; deleteLater removes it once the
    // thread finishes.
    fWorker = new QObject;
    fWorker->moveToThread(&fThread);
    connect(&fThread, &QThread::finished, fWorker, &QObject::deleteLater);
    fThread.setObjectName(QStringLiteral("answer sender"));
    fThread.start(QThread::LowPriority);
}

TAnswerSender::~TAnswerSender()
{
    fThread.quit();
    // quit ends the event loop after the current event, and wait blocks until it has ended. A send
    // not yet begun leaves its exam in the outbox.
    fThread.wait();
    // The bank's connection was made on the thread; it is closed here, after the thread ended.
    fBank.reset();
}

void TAnswerSender::Share(const TSharedExam &exam)
{
    if (!fOutbox.Queue(exam)) {
        // A store that keeps nothing: sent once all the same, never retried.
        fInFlight.insert(exam.key);
        Send(exam);
        return;
    }
    Flush(exam.installation);
}

void TAnswerSender::Deliver(const TFinishedExam &finished)
{
    if (!finished.share)
        return;
    // Already in the outbox with the attempt, so only a flush is needed.
    if (finished.queued) {
        Flush(finished.share->installation);
        return;
    }
    Share(*finished.share);
}

void TAnswerSender::Flush(qint64 installation)
{
    // A positive number is remembered for later flushes; -1 keeps the one known.
    if (installation > 0)
        fInstallation = installation;
    for (TSharedExam &exam : fOutbox.Pending()) {
        if (fInFlight.contains(exam.key))
            continue;
        // An exam queued without a number takes the latest known, or stays -1.
        if (exam.installation <= 0)
            exam.installation = fInstallation;
        fInFlight.insert(exam.key);
        Send(std::move(exam));
    }
}

void TAnswerSender::Send(TSharedExam exam)
{
    QMetaObject::invokeMethod(fWorker, [this, exam = std::move(exam)] {
        bool stored = false;
        try {
            // Made on the first send, on this thread, and kept for later sends.
            if (!fBank)
                fBank = std::make_shared<TDataModuleMain>(fConfig);
            CrashPoints::Reach("inside-send");
            stored = fBank->InsertSharedAnswers(exam);
            if (stored)
                CrashPoints::Reach("bank-stored");
        } catch (const TTavelkoError &) {
            stored = false; // out of reach, or refused: it waits in the outbox for the next flush
        }
        // Posted back so that fInFlight, the outbox and OnSent are used only on the owner's
        // thread.
        QMetaObject::invokeMethod(this, [this, key = exam.key, stored] { Done(key, stored); }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void TAnswerSender::Done(const QString &key, bool stored)
{
    // Cleared on failure too, so the next Flush retries the exam.
    fInFlight.remove(key);
    if (stored) {
        CrashPoints::Reach("before-sent");
        fOutbox.Sent(key);
    }
    if (OnSent)
        OnSent(key, stored);
}
