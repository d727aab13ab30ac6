/*
 * Keeps fetched pictures on disk, one file per recorded digest, and fills an exam's picture list
 * from there before asking the cloud. Take and Keep both check bytes against the record. Take also
 * stamps the file's modification time, which Trim uses to drop the least recently used files once
 * Keep pushes the total past the bound. fBytes is a lazily counted total, reset to -1 when it may
 * no longer match the disk.
 */
#include "UnitPictureCache.h"

#include "TavelkoError.h"
#include "UnitAtomicSave.h"
#include "UnitDataFolder.h"
#include "UnitExamFileLimits.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

bool IsRecordOf(const TPictureRecord &record, const QByteArray &bytes)
{
    return record.Known() && record.Matches(bytes);
}

} // namespace

TPictureCache::TPictureCache(const QString &folder, qint64 bound)
    : fFolder(!folder.isEmpty() ? folder : QDir(LearnerDataFolder()).filePath(QStringLiteral("picture-cache"))), fBound(bound)
{
}

QString TPictureCache::FileOf(const TPictureRecord &record) const
{
    // Only the digest's hex digits name a file: a record never reaches outside the folder.
    const QByteArray digest = record.Sha256.toLower();
    const bool hex = std::all_of(digest.begin(), digest.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    return record.Known() && hex ? QDir(fFolder).filePath(QString::fromLatin1(digest) + QStringLiteral(".png")) : QString();
}

std::optional<QByteArray> TPictureCache::Take(const TPictureRecord &record)
{
    const QString path = FileOf(record);
    if (path.isEmpty())
        return std::nullopt;
    if (IsFileSystemLink(path)) {
        RemoveLinkInPlace(path); // not a picture this cache kept: read nothing through it
        return std::nullopt;
    }
    QFile file(path);
    // Comparing sizes first avoids reading a file that cannot match.
    if (file.size() != record.Size || !file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    file.close();
    if (!IsRecordOf(record, bytes)) {
        QFile::remove(path); // damaged on the disk: fetched again, and kept anew
        // The count no longer matches the folder, so Bytes recounts on its next call.
        fBytes = -1;
        return std::nullopt;
    }
    // Used just now: the last to go when the cache is trimmed.
    QFile touched(path);
    if (touched.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        touched.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return bytes;
}

bool TPictureCache::Keep(const TPictureRecord &record, const QByteArray &bytes)
{
    const QString path = FileOf(record);
    // A picture larger than the whole bound is never kept.
    if (path.isEmpty() || !IsRecordOf(record, bytes) || bytes.size() > fBound)
        return false;
    // Only the size is compared here; a same-size file with other bytes is removed by the next
    // Take.
    if (!IsFileSystemLink(path) && QFileInfo(path).size() == bytes.size())
        return true; // kept already
    try {
        if (!MakeLearnerFolder(fFolder))
            return false;
        SaveFileAtomically(path, bytes);
    } catch (const TTavelkoError &) {
        return false; // a full or read-only disk: the picture is used without being kept
    }
    // With no count yet, Bytes below counts the folder, the new file included.
    if (fBytes >= 0)
        fBytes += bytes.size();
    if (Bytes() > fBound)
        Trim();
    return true;
}

qint64 TPictureCache::Bytes()
{
    if (fBytes < 0) {
        fBytes = 0;
        for (const QFileInfo &file : QDir(fFolder).entryInfoList({QStringLiteral("*.png")}, QDir::Files))
            fBytes += file.size();
    }
    return fBytes;
}

void TPictureCache::Trim()
{
    // The least recently used first, down to nine tenths of the bound, so that the next few
    // pictures kept do not each trim again.
    QFileInfoList files = QDir(fFolder).entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Time | QDir::Reversed);
    qint64 bytes = 0;
    for (const QFileInfo &file : files)
        bytes += file.size();
    // Example: the default bound 268435456 gives a goal of 26843545 * 9 = 241591905.
    const qint64 goal = fBound / 10 * 9;
    for (const QFileInfo &file : files) {
        if (bytes <= goal)
            break;
        // A file that cannot be removed still counts toward the stored total.
        if (QFile::remove(file.filePath()))
            bytes -= file.size();
    }
    fBytes = bytes;
}

TDownloadFiles FetchPictures(TPictureCache &cache, const QString &dir, const QStringList &names, const QList<TPictureRecord> &records,
                             const TCloudCallbacks &callbacks, const TServerConfig &config)
{
    TDownloadFiles files(size_t(names.size()));
    QStringList missing;
    QList<TFileRecord> expected;
    std::vector<size_t> missingAt;
    qint64 taken = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (std::optional<QByteArray> kept = cache.Take(records.value(i))) {
            taken += kept->size();
            files[size_t(i)] = std::move(kept);
            continue;
        }
        missing.append(names[i]);
        expected.append(records.value(i));
        missingAt.push_back(size_t(i));
    }
    if (missing.isEmpty())
        return files;
    TCloudCallbacks counted = callbacks;
    if (callbacks.OnWork) {
        // Progress counts on from the cached bytes. With 120000 bytes taken from the cache and
        // 5000 fetched so far, OnWork hears 125000.
        counted.OnWork = [&](TFtpSession &sender, TWorkMode mode, qint64 count) { callbacks.OnWork(sender, mode, taken + count); };
    }
    TDownloadFiles fetched = TTavelkoCloud::DownLoadFiles(dir, missing, counted, config, expected, ExamFileLimits::MaxPictureBytes);
    if (fetched.empty())
        return {};
    // missingAt puts each fetched result back at its name's position, and a null result stays null
    // there. Keep's result is ignored, because a picture that cannot be kept is still returned.
    for (size_t k = 0; k < fetched.size() && k < missingAt.size(); ++k) {
        const qsizetype at = qsizetype(missingAt[k]);
        if (fetched[k])
            cache.Keep(records.value(at), *fetched[k]);
        files[missingAt[k]] = std::move(fetched[k]);
    }
    return files;
}
