#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <optional>
#include <utility>

// Runs work on a thread of its own and returns its result, while the calling thread's events
// go on (the window is drawn, its clock ticks) but not the user's input: a server that does not
// answer leaves a window that shows and waits, not one that is frozen or not there at all. work
// must not touch the caller's objects; exceptions stay inside it.
template <class Work>
auto RunAside(Work work) -> decltype(work())
{
    using TResult = decltype(work());
    std::optional<TResult> result;
    QEventLoop loop;
    QThread *thread = QThread::create([&] {
        result.emplace(work());
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    thread->start();
    // The thread may have finished before the loop runs: its quit is queued, so it is not lost.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
    return std::move(*result);
}
