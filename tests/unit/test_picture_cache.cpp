// The learner's picture cache: a picture is used again only while it is exactly the one the bank
// recorded, nothing else is kept, and the cache stays within its bound by dropping the least
// recently used.

#include "UnitPictureCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QByteArray Picture(int seed, int size = 1000)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((seed * 31 + i * 7) & 0xff);
    return bytes;
}

TPictureRecord RecordOf(const QByteArray &bytes)
{
    return {QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), bytes.size()};
}

} // namespace

TEST(PictureCache, KeepsOnlyTheRecordedPictureAndGivesItBackWhileItIsWhole)
{
    QTemporaryDir folder;
    TPictureCache cache(folder.filePath("cache"));
    const QByteArray picture = Picture(1);
    const TPictureRecord record = RecordOf(picture);

    struct
    {
        const char *name;
        TPictureRecord record;
        QByteArray bytes;
    } refused[] = {
        {"no record", {}, picture},
        {"other bytes than recorded", record, Picture(2)},
        {"the recorded size but another digest", {record.Sha256, picture.size() - 1}, picture.left(picture.size() - 1)},
        {"a digest that is no hex", {QByteArray(62, 'a') + "/x", picture.size()}, picture},
        {"a digest that names a path", {QByteArray("../../") + QByteArray(58, '0'), picture.size()}, picture},
    };
    for (const auto &c : refused) {
        EXPECT_FALSE(cache.Keep(c.record, c.bytes)) << c.name;
        EXPECT_FALSE(cache.Take(c.record)) << c.name;
    }
    EXPECT_EQ(cache.Bytes(), 0);

    ASSERT_TRUE(cache.Keep(record, picture));
    EXPECT_EQ(cache.Take(record).value_or("-"), picture);
    EXPECT_EQ(cache.Bytes(), picture.size());

    // Damaged on the disk (same size): not used, and gone.
    const QStringList files = QDir(cache.Folder()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(QDir(cache.Folder()).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(10);
    file.write("X");
    file.close();
    EXPECT_FALSE(cache.Take(record));
    EXPECT_TRUE(QDir(cache.Folder()).entryList(QDir::Files).isEmpty());
}

TEST(PictureCache, BeyondItsBoundTheLeastRecentlyUsedGo)
{
    QTemporaryDir folder;
    TPictureCache cache(folder.filePath("cache"), 10 * 1000);
    QList<QByteArray> pictures;
    for (int i = 0; i < 10; ++i) {
        pictures.append(Picture(i));
        ASSERT_TRUE(cache.Keep(RecordOf(pictures[i]), pictures[i]));
        QThread::msleep(15); // apart in time, as pictures of separate exams are
    }
    EXPECT_EQ(cache.Bytes(), 10 * 1000);
    ASSERT_TRUE(cache.Take(RecordOf(pictures[0]))) << "used again just now";
    QThread::msleep(15);

    const QByteArray eleventh = Picture(10);
    ASSERT_TRUE(cache.Keep(RecordOf(eleventh), eleventh));
    EXPECT_LE(cache.Bytes(), 9 * 1000) << "trimmed to nine tenths";
    EXPECT_TRUE(cache.Take(RecordOf(eleventh)));
    EXPECT_TRUE(cache.Take(RecordOf(pictures[0]))) << "the one used again stays";
    EXPECT_FALSE(cache.Take(RecordOf(pictures[1]))) << "the least recently used went";
    EXPECT_FALSE(cache.Take(RecordOf(pictures[2])));
    EXPECT_TRUE(cache.Take(RecordOf(pictures[9])));

    // A picture over the whole bound is used but never kept.
    TPictureCache small(folder.filePath("small"), 500);
    EXPECT_FALSE(small.Keep(RecordOf(pictures[3]), pictures[3]));
    EXPECT_EQ(small.Bytes(), 0);
}
