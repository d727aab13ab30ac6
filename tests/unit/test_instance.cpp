// The single-window channel: a folder of the user's own, peers of the same user only, a bound on
// connections and no idle one kept.

#include "UnitInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

// Serves the listener's events until done() holds or ms pass.
bool Spin(int ms, const std::function<bool()> &done)
{
    // The loop handles pending events for at most 10 ms a pass and sleeps 1 ms so it does not spin
    // hot; done() is checked once more after the deadline, so a condition met on the last pass
    // still counts as success.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

// A request from another thread (the request waits for the answer that this thread's listener gives).
bool RequestOpenServed(const QString &path, const QString &channel)
{
    // RequestOpen waits for an answer that only this thread's listener can give, so it runs on
    // another thread while this one handles events; capturing by reference holds because get() is
    // called before the locals go away.
    auto request = std::async(std::launch::async, [&] { return Platform::RequestOpen(path, channel); });
    // If the request is still not ready after 15 s, get() below still blocks until it finishes.
    Spin(15000, [&] { return request.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return request.get();
}

} // namespace

#if defined(Q_OS_UNIX)
// The channel's folder must belong to the effective user and carry no group or other permission
// bits.
TEST(Instance, TheChannelLivesInAFolderOfTheUsersOwn)
{
    const QString channel = Platform::MainWindowChannel();
    ASSERT_FALSE(channel.isEmpty());
    const QFileInfo folder(QFileInfo(channel).absolutePath());
    EXPECT_EQ(folder.ownerId(), geteuid());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_FALSE(channel.startsWith(QDir::tempPath() + "/Tavelko")) << "not a name in /tmp anyone can work out";
}
#else
// Elsewhere the channel is a named pipe, and its name must be stable across calls for the same
// user.
TEST(Instance, TheChannelIsAPipeOfThisUsersOwn)
{
    const QString channel = Platform::MainWindowChannel();
    EXPECT_TRUE(channel.startsWith("Tavelko-TFormMain-"));
    EXPECT_EQ(channel, Platform::MainWindowChannel()) << "the same for every program of this user";
}
#endif

// Thirty clients connect and never write anything, so any connection the listener keeps is an idle
// one.
TEST(Instance, IdleConnectionsAreBoundedAndDropped)
{
    QTemporaryDir dir;
    const QString channel = dir.filePath("channel");
    QStringList opened;
    Platform::TInstanceListener listener({}, [&](const QString &path) { opened.append(path); }, channel);
    ASSERT_TRUE(listener.Listening());

    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 30; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(channel);
    }
    const auto connected = [&] {
        int count = 0;
        for (const auto &socket : idle)
            count += socket->state() == QLocalSocket::ConnectedState ? 1 : 0;
        return count;
    };
    // The condition is always false, so this waits the full 500 ms and gives the listener time to
    // accept or refuse the clients.
    Spin(500, [] { return false; });
    EXPECT_LE(connected(), Platform::MaxChannelConnections) << "more kept than the bound";
    // After the idle time plus a 2 s margin, every silent client must have been disconnected.
    EXPECT_TRUE(Spin(Platform::ChannelIdleMs + 2000, [&] { return connected() == 0; })) << "silent ones are dropped";

    // A real request must still be served once the idle clients are gone.
    EXPECT_TRUE(RequestOpenServed("/home/learner/exam.qmvx", channel));
    EXPECT_TRUE(Spin(2000, [&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{"/home/learner/exam.qmvx"});
}

#if defined(Q_OS_UNIX)
// Another user's listener on the channel learns nothing of ours, and the window takes its
// channel back. Needs root to be another user.
TEST(Instance, AnotherUsersListenerIsNeitherToldNorKept)
{
    if (geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to listen as another user";
    QTemporaryDir dir;
    // Opens the folder to every user, so that the process running as another user can create its
    // socket there.
    QFile::setPermissions(dir.path(), QFile::Permissions(0x7777));
    const QString channel = dir.filePath("channel");
    QProcess squatter;
    // Runs as user and group 65534 with no groups, binds a socket at the channel path, and prints
    // every chunk it receives.
    squatter.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c",
                               "import socket, sys\n"
                               "s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(8)\n"
                               "print('listening', flush=True)\n"
                               "while True:\n"
                               "    c, _ = s.accept(); c.settimeout(3)\n"
                               "    try: print(c.recv(4096), flush=True)\n"
                               "    except Exception: pass\n",
                               channel});
    // Waits for the "listening" line, so the probes below run only once the foreign socket exists.
    ASSERT_TRUE(squatter.waitForReadyRead(10000));
    ASSERT_EQ(squatter.readLine().trimmed(), QByteArray("listening"));

    // All three calls must fail against a listener that belongs to another user.
    EXPECT_FALSE(Platform::MainWindowOpen(channel));
    EXPECT_FALSE(Platform::RequestOpen("/home/learner/secret exam.qmvx", channel));
    EXPECT_FALSE(Platform::RequestClose(channel));
    // Gives the foreign process time to print anything it was sent before its output is checked.
    QThread::msleep(300);
    EXPECT_FALSE(squatter.readAllStandardOutput().contains("open")) << "the path went to another user";

    QStringList opened;
    // Listening must succeed even though the foreign socket still holds the path.
    Platform::TInstanceListener listener({}, [&](const QString &path) { opened.append(path); }, channel);
    EXPECT_TRUE(listener.Listening()) << "the window takes its channel back";
    EXPECT_TRUE(RequestOpenServed("/home/learner/exam.qmvx", channel));
    // The script loops forever, so it must be killed.
    squatter.kill();
    squatter.waitForFinished();
}
#endif

int main(int argc, char **argv)
{
    // The listener and the sockets need an application object for event processing, so it is
    // created before any test runs.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
