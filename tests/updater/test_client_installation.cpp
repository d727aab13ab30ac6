// The steps that replace the client, on their own: what an interrupted update leaves is put
// right, and nothing but a complete client of the published version takes the client's name.

#include "UnitClientInstallation.h"
#include "UnitFileVersion.h"
#include "UnitZlib.h"
#include "Restamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing client compares equal to
    // QByteArray().
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ClientInstallationTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    TClientInstallation installation{folder.path()};
    const QByteArray oldClient = ReadAll(QStringLiteral(STANDIN_CLIENT));
    const QByteArray newClient = Restamped(oldClient, 1, 1);

    // Hidden files are listed too, so a left-over temporary file would show up in the comparisons.
    QStringList Files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(ClientInstallationTest, RepairPutsRightWhatAnInterruptedRunLeft)
{
    struct Case
    {
        const char *name;
        bool client, aside, download, saveTemp;
        QByteArray expected; // the client afterwards
    };
    // For example, in "killed between the two renames" the client name is missing, the old client
    // is aside and the new one is downloaded. Repair puts the old client back. In "killed after
    // both renames" the new client already has the name, so only the aside copy is removed.
    const Case cases[] = {
        {"killed between the two renames", false, true, true, false, oldClient},
        {"killed after both renames", true, true, false, false, newClient},
        {"killed while writing the download", true, false, false, true, oldClient},
        {"killed after the download was written", true, false, true, false, oldClient},
        {"nothing to put right", true, false, false, false, oldClient},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All the cases share one folder, so it is emptied before each case is set up.
        for (const QString &file : Files())
            QFile::remove(QDir(folder.path()).filePath(file));
        if (c.client)
            WriteAll(installation.ClientPath(), c.expected);
        if (c.aside)
            WriteAll(installation.AsidePath(), oldClient);
        if (c.download)
            WriteAll(installation.DownloadPath(), newClient);
        // A partly written save file with a suffix, as an interrupted write of the download would
        // leave.
        if (c.saveTemp)
            WriteAll(installation.DownloadPath() + ".aBc123", newClient.left(100));
        installation.Repair();
        EXPECT_EQ(ReadAll(installation.ClientPath()), c.expected);
        EXPECT_FALSE(QFile::exists(installation.DownloadPath()));
        EXPECT_FALSE(QFile::exists(installation.DownloadPath() + ".aBc123"));
        // No old client stays aside once a client carries the name.
        EXPECT_FALSE(QFile::exists(installation.AsidePath()));
    }
}

TEST_F(ClientInstallationTest, OnlyACompleteClientOfThePublishedVersionIsPrepared)
{
    WriteAll(installation.ClientPath(), oldClient);
    // The compressed stream loses its last 10 bytes, so it cannot inflate to a whole client.
    QByteArray truncated = ZlibCompress(newClient);
    truncated.chop(10);
    const struct { const char *name; QByteArray compressed; quint32 version; bool ready; } cases[] = {
        {"the published client", ZlibCompress(newClient), 65537, true},
        {"another version", ZlibCompress(newClient), 65538, false},
        {"empty stream", ZlibCompress(QByteArray()), 65537, false},
        {"junk that inflates", ZlibCompress("MZ junk"), 65537, false},
        {"truncated", truncated, 65537, false},
        {"not zlib", QByteArray("TAVELKO_FILE_VERSION=1.1;"), 65537, false},
        {"nothing", QByteArray(), 65537, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case must leave the client untouched: only a stream that inflates to a client with
        // exactly the given version is prepared.
        EXPECT_EQ(installation.Prepare(c.compressed, c.version), c.ready);
        EXPECT_EQ(ReadAll(installation.ClientPath()), oldClient) << "the old client keeps its place";
        if (c.ready) {
            EXPECT_EQ(ReadAll(installation.DownloadPath()), newClient);
#if !defined(Q_OS_WIN) // Windows runs a program by its name, not a mode
            EXPECT_TRUE(QFileInfo(installation.DownloadPath()).isExecutable());
#endif
            // Removes the prepared download, so the next case starts with only the client in the
            // folder.
            installation.Discard();
        }
        EXPECT_EQ(Files(), QStringList{QFileInfo(installation.ClientPath()).fileName()});
    }
}

TEST_F(ClientInstallationTest, InstallReplacesTheClientInTwoRenames)
{
    WriteAll(installation.ClientPath(), oldClient);
    // An aside file from an earlier run must not stop the install, and it must not be left behind.
    WriteAll(installation.AsidePath(), "stale copy of an earlier run");
    ASSERT_TRUE(installation.Prepare(ZlibCompress(newClient), 65537));
    installation.Install();
    EXPECT_EQ(ReadAll(installation.ClientPath()), newClient);
    EXPECT_EQ(Platform::FileVersion(installation.ClientPath()), 65537u);
    EXPECT_EQ(Files(), QStringList{QFileInfo(installation.ClientPath()).fileName()});

    // Without a prepared client the old one stays.
    EXPECT_ANY_THROW(installation.Install());
    EXPECT_EQ(ReadAll(installation.ClientPath()), newClient);
    EXPECT_EQ(Files(), QStringList{QFileInfo(installation.ClientPath()).fileName()});
}

// An old client still in use when the new one takes its name: Windows lets its file be renamed,
// not removed, so it is parked under a name of its own and removed once it has ended.
TEST_F(ClientInstallationTest, AnOldClientStillRunningIsParkedAndRemovedLater)
{
    WriteAll(installation.ClientPath(), oldClient);
    // The client is made executable so that it can be started as a running program.
    QFile::setPermissions(installation.ClientPath(), QFile::permissions(installation.ClientPath()) | QFileDevice::ExeOwner);
    QTemporaryDir logFolder;
    QProcess running;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TAVELKO_STANDIN_LOG", logFolder.filePath("starts.log"));
    environment.insert("TAVELKO_STANDIN_WAIT_MS", "20000");
    running.setProcessEnvironment(environment);
    running.start(installation.ClientPath());
    ASSERT_TRUE(running.waitForStarted(30000));
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(logFolder.filePath("starts.log")) && !deadline.hasExpired())
        QThread::msleep(20);

    ASSERT_TRUE(installation.Prepare(ZlibCompress(newClient), 65537));
    installation.Install();
    EXPECT_EQ(ReadAll(installation.ClientPath()), newClient);
    EXPECT_FALSE(QFileInfo::exists(installation.AsidePath())) << "the aside name is free for the next update";
    ASSERT_TRUE(installation.Prepare(ZlibCompress(oldClient), 65536)) << "a second update while it still runs";
    installation.Install();
    EXPECT_EQ(ReadAll(installation.ClientPath()), oldClient);

    running.kill();
    running.waitForFinished();
    installation.Repair();
    EXPECT_EQ(Files(), QStringList{QFileInfo(installation.ClientPath()).fileName()});
}

} // namespace
