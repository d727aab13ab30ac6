// Work run aside from the window's thread: the caller's events go on while it runs, its result
// comes back, and work that is already done before the wait begins is not waited for forever.

#include "UnitRunAside.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(RunAside, TheCallersEventsGoOnWhileItWaits)
{
    int argc = 1;
    char name[] = "run_aside_tests";
    char *argv[] = {name};
    QCoreApplication app(argc, argv);

    // The work waits for the caller's timer to tick three times: it can only if events go on.
    std::atomic<int> ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    const bool ticked = RunAside([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ticks < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ticks >= 3;
    });
    EXPECT_TRUE(ticked);

    // Done at once: its answer, without a wait.
    EXPECT_EQ(RunAside([] { return QStringLiteral("at once"); }), QStringLiteral("at once"));
}
