// The operating-system services that differ between systems: arguments arrive whole (paths in any
// script, spaces, quotes, backslashes), through the command line and through the shell, and a
// program's file can be given another name while the program runs, as the updater needs.

#include "UnitPlatform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The child's side: writes the arguments it was given, one per line in UTF-8, or waits a while.
int RunAsChild(const QStringList &arguments)
{
    if (arguments.value(0) == "--wait") {
        QThread::msleep(uint(arguments.value(1).toInt()));
        return 0;
    }
    QFile out(arguments.value(1));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(arguments.mid(2).join(u'\n').toUtf8());
    return 0;
}

QString ReadUtf8(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QStringList Awkward = {
    QString::fromUtf8("C:\\Users\\Ləman\\Sınaq imtahanı.qmvx"),
    QString::fromUtf8("/home/learner/экзамен 1.qmvx"),
    QStringLiteral("a \"quoted\" word"),
    QStringLiteral("C:\\folder with a trailing backslash\\"),
    QStringLiteral("tab\there"),
    QStringLiteral("\\\\server\\share\\exam.qmvx"),
};

TEST(Platform, ArgumentsArriveWhole)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("arguments.txt");
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--echo-arguments", out} + Awkward);
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0);
    EXPECT_EQ(ReadUtf8(out).split(u'\n'), Awkward);
}

TEST(Platform, AProgramStartedThroughTheShellGetsItsArgumentsWhole)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("arguments.txt");
    ASSERT_TRUE(Platform::StartProgram(QCoreApplication::applicationFilePath(), QStringList{"--echo-arguments", out} + Awkward));
    // Detached: the arguments are there once the child has written them all.
    QDeadlineTimer deadline(30000);
    while (ReadUtf8(out).split(u'\n') != Awkward && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(ReadUtf8(out).split(u'\n'), Awkward);
    EXPECT_FALSE(Platform::StartProgram(dir.filePath("no-such-program")));
}

TEST(Platform, ReplaceFileTakesTheNameOfAnExistingFile)
{
    QTemporaryDir dir;
    const QString from = dir.filePath("new"), to = dir.filePath("old");
    for (const auto &[path, bytes] : {std::pair{from, QByteArray("new")}, std::pair{to, QByteArray("old")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ASSERT_TRUE(Platform::RenameReplacing(from, to));
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(ReadUtf8(to), "new");
    EXPECT_FALSE(Platform::RenameReplacing(dir.filePath("missing"), to));
    EXPECT_EQ(errno, ENOENT);
}

// What the updater relies on: a running program's file may be renamed (on Windows it may be
// neither removed nor replaced while it runs).
TEST(Platform, ARunningProgramsFileCanBeRenamed)
{
    QTemporaryDir dir;
    const QString program = Platform::ProgramPath(dir.path(), "running");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QProcess child;
    child.start(program, {"--wait", "5000"});
    ASSERT_TRUE(child.waitForStarted(30000));
    QThread::msleep(300);
    const QString aside = dir.filePath("running.old");
    EXPECT_TRUE(Platform::RenameReplacing(program, aside));
    EXPECT_TRUE(QFileInfo::exists(aside));
    EXPECT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program)) << "the name is free again";
    child.kill();
    child.waitForFinished();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = Platform::ProgramArguments(argc, argv);
    if (arguments.value(0) == "--echo-arguments" || arguments.value(0) == "--wait")
        return RunAsChild(arguments);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
