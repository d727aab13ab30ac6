// Nothing the programs write follows a link: a link in the place of a file they write (the
// picture cache's, the index snapshot's, the recovery copy's, the settings', any atomic save's)
// is replaced by the file, and whatever it pointed at (another file, a missing path, a FIFO, a
// device) stays exactly as it was. The learner's folders are the learner's alone.

#include "ExamFixtures.h"
#include "TavelkoError.h"
#include "UnitAtomicSave.h"
#include "UnitDataFolder.h"
#include "UnitIndexSnapshot.h"
#include "UnitLocalStore.h"
#include "UnitPictureCache.h"
#include "UnitRecoveryStore.h"
#include "UnitRegistry.h"
#include "UnitZlib.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a link may point at, made in folder; what it looks like there, to be compared after.
struct TTarget
{
    const char *name;
    std::function<bool(const QString &path)> make; // false: this machine cannot make one
};

QString Describe(const QString &path)
{
    struct stat info{};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("fifo");
    if (S_ISCHR(info.st_mode))
        return QStringLiteral("char device %1,%2").arg(major(info.st_rdev)).arg(minor(info.st_rdev));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link");
    if (S_ISREG(info.st_mode))
        return QStringLiteral("file ") + QString::fromLatin1(QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex());
    return QStringLiteral("other");
}

const TTarget Targets[] = {
    {"another file", [](const QString &path) {
         QFile file(path);
         return file.open(QIODevice::WriteOnly) && file.write("the learner's other file") > 0;
     }},
    {"a missing path", [](const QString &) { return true; }},
    {"a FIFO", [](const QString &path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
    // The null device's numbers, on a node of the test's own (root alone may make one).
    {"a device", [](const QString &path) { return mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0; }},
};

QByteArray SnapshotOf(const QByteArray &inflated, TIndexSnapshot &record)
{
    const QByteArray compressed = ZlibCompress(inflated, 6);
    record = {1, "token", "index-1-token.sqlite.z", compressed.size(), inflated.size(),
              QCryptographicHash::hash(compressed, QCryptographicHash::Sha256).toHex()};
    return compressed;
}

struct TWriter
{
    const char *name;
    QString file; // in the data folder
    std::function<void(const QString &folder)> write;
    QByteArray expected; // what the file holds afterwards; empty: only that it is a file
};

} // namespace

TEST(LinkWrites, AWriteReplacesTheLinkAndLeavesItsTargetAlone)
{
    const QByteArray picture = "a picture the bank recorded";
    const TPictureRecord record{QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex(), picture.size()};
    const QString cacheName = "picture-cache/" + QString::fromLatin1(record.Sha256) + ".png";
    TIndexSnapshot snapshot;
    const QByteArray compressed = SnapshotOf("an index", snapshot);
    const TWriter writers[] = {
        {"an atomic save", "file.bin", [](const QString &folder) { SaveFileAtomically(folder + "/file.bin", "new"); }, "new"},
        {"the picture cache", cacheName,
         [&](const QString &folder) { EXPECT_TRUE(TPictureCache(folder + "/picture-cache").Keep(record, picture)); }, picture},
        {"the index snapshot", "question-index.sqlite",
         [&](const QString &folder) { EXPECT_TRUE(WriteIndexSnapshot(compressed, snapshot, folder + "/question-index.sqlite")); },
         "an index"},
        {"the recovery copy", "recovery.qmvx", [](const QString &folder) { TRecoveryStore(folder).Write(*MakeFullExam(), {}); }, {}},
        {"the recovery copy's notes", "recovery.json", [](const QString &folder) { TRecoveryStore(folder).Write(*MakeFullExam(), {}); }, {}},
        {"the settings", "settings.ini", [](const QString &folder) { TTavelkoRegistry(folder + "/settings.ini").SetLanguageIndex(2); }, {}},
    };
    for (const TWriter &writer : writers) {
        for (const TTarget &target : Targets) {
            const std::string what = std::string(writer.name) + ", a link to " + target.name;
            QTemporaryDir dir;
            const QString folder = dir.filePath("data");
            const QString path = folder + '/' + writer.file;
            const QString pointedAt = dir.filePath("elsewhere");
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << what;
            if (!target.make(pointedAt)) {
                std::cout << "skipped (this process may not make it): " << what << '\n';
                continue;
            }
            ASSERT_EQ(symlink(QFile::encodeName(pointedAt).constData(), QFile::encodeName(path).constData()), 0) << what;
            const QString before = Describe(pointedAt);
            try {
                writer.write(folder);
            } catch (const TTavelkoError &error) {
                ADD_FAILURE() << what << ": " << error.Message().toStdString();
            }
            EXPECT_EQ(Describe(pointedAt), before) << what << ": the link's target changed";
            EXPECT_TRUE(Describe(path).startsWith("file ")) << what << ": " << Describe(path).toStdString();
            if (!writer.expected.isEmpty())
                EXPECT_EQ(ReadFile(path), writer.expected) << what;
        }
    }
}

// A FIFO in the file's own place is replaced too, never opened (which would wait for a reader).
TEST(LinkWrites, AFifoInTheFilesPlaceIsReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("exam.qmvx");
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    MakeFullExam()->SaveToFile(path);
    EXPECT_TRUE(Describe(path).startsWith("file ")) << Describe(path).toStdString();
}

// The settings a link showed are kept in the file that replaces it.
TEST(LinkWrites, SettingsBehindALinkAreKeptInTheFileThatReplacesIt)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath("elsewhere.ini");
    {
        TTavelkoRegistry(elsewhere).SetLastFolder("/home/learner/exams");
    }
    const QString before = Describe(elsewhere);
    const QString path = dir.filePath("settings.ini");
    ASSERT_EQ(symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
    TTavelkoRegistry settings(path);
    settings.SetLanguageIndex(3);
    EXPECT_EQ(TTavelkoRegistry(path).GetLastFolder(), "/home/learner/exams");
    EXPECT_EQ(TTavelkoRegistry(path).GetLanguageIndex(), 3);
    EXPECT_EQ(Describe(elsewhere), before);
}

// The learner's store is never opened through a link: it is refused and left as it is.
TEST(LinkWrites, TheLearnersStoreBehindALinkIsRefused)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath("elsewhere.sqlite");
    const QString path = dir.filePath("learner.sqlite");
    ASSERT_EQ(symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
    TLocalStore store(path);
    EXPECT_FALSE(store.Usable());
    EXPECT_NE(store.Error().indexOf("link"), -1) << store.Error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "nothing made where the link points";
}

TEST(LinkWrites, TheLearnersFoldersAreTheLearnersAlone)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("data/picture-cache");
    ASSERT_TRUE(MakeLearnerFolder(folder));
    for (const QString &made : {dir.filePath("data"), folder}) {
        struct stat info{};
        ASSERT_EQ(stat(QFile::encodeName(made).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made.toStdString();
    }
    EXPECT_TRUE(MakeLearnerFolder(folder)) << "there already";
}
