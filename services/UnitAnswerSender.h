#pragma once

#include "UnitAnswerSharing.h"
#include "UnitConfig.h"

#include <QObject>
#include <QSet>
#include <QThread>

#include <functional>
#include <memory>

class TDataModuleMain;

// Sends shared exams to the bank on a thread of its own, one at a time over its own connection,
// so that the window never waits for the bank; what it sent is told back on the owner's thread.
// Each exam waits in the outbox until then: on a failure it stays there for the next flush.
class TAnswerSender : public QObject
{
public:
    TAnswerSender(TServerConfig config, TAnswerOutbox &outbox);
    // Waits for a send under way (bounded by the connection's time-outs): its exam stays queued
    // when it did not finish.
    ~TAnswerSender() override;

    // Queues the exam in the outbox (the one step on the caller's thread), then sends every
    // exam waiting; an exam the outbox cannot keep is sent once as it is.
    void Share(const TSharedExam &exam);
    // A finished exam the learner shares: queued with its attempt already, so every exam
    // waiting is sent; where the store could not queue it, sent once as it is.
    void Deliver(const TFinishedExam &finished);
    // Sends every exam waiting that is not under way already. installation: the number to send
    // for exams queued before it was known.
    void Flush(qint64 installation = -1);

    // After each send: the exam's key and whether the bank has it (on the owner's thread).
    std::function<void(const QString &key, bool stored)> OnSent;
    bool Busy() const { return !fInFlight.isEmpty(); }

private:
    void Send(TSharedExam exam);
    void Done(const QString &key, bool stored);

    TServerConfig fConfig;
    TAnswerOutbox &fOutbox;
    QThread fThread;
    QObject *fWorker = nullptr;                   // lives on fThread
    std::shared_ptr<TDataModuleMain> fBank;       // made and used on fThread alone
    QSet<QString> fInFlight;
    qint64 fInstallation = -1;
};
