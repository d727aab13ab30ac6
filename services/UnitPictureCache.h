#pragma once

#include "UnitConfig.h"
#include "UnitTavelkoCloud.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the bank recorded of a question's picture when it was imported: its SHA-256 (hex) and its
// size. Unknown for a picture put on the cloud by other means.
using TPictureRecord = TFileRecord;

// The pictures a learner fetched, kept in the data folder ("picture-cache") by the digest the bank
// recorded for them, so that a mistakes exam, a retake or another exam that draws a question again
// fetches its picture once. A kept file is used only when it is still exactly the recorded
// picture (size and digest, read again each time); a picture the bank has no record of, or that
// does not match its record, is never kept. Bounded: beyond the bound the least recently used go.
class TPictureCache
{
public:
    static constexpr qint64 DefaultBound = 256LL * 1024 * 1024;

    // folder: empty for "picture-cache" in the learner's data folder.
    explicit TPictureCache(const QString &folder = QString(), qint64 bound = DefaultBound);

    QString Folder() const { return fFolder; }
    // The recorded picture when it is kept whole; marked as used just now.
    std::optional<QByteArray> Take(const TPictureRecord &record);
    // Keeps bytes when they are the recorded picture; false when they are not, or cannot be kept.
    bool Keep(const TPictureRecord &record, const QByteArray &bytes);
    // The bytes kept now.
    qint64 Bytes();

private:
    QString FileOf(const TPictureRecord &record) const;
    void Trim();

    QString fFolder;
    qint64 fBound;
    qint64 fBytes = -1; // -1: not counted yet
};

// An exam's pictures: each one kept in the cache is taken from there, the others come from the
// file cloud (as TTavelkoCloud::DownLoadFiles fetches them, its callbacks told of those alone,
// the bytes counted on from those taken, a source whose copy does not match its record passed
// over) and are kept when they match their record. records runs beside names (a missing or
// unknown one: fetched, not kept). Empty, as DownLoadFiles, when
// the cloud had to be asked and could not be reached; nothing is asked of it when every picture
// was kept.
TDownloadFiles FetchPictures(TPictureCache &cache, const QString &dir, const QStringList &names, const QList<TPictureRecord> &records,
                             const TCloudCallbacks &callbacks, const TServerConfig &config = TServerConfig::Load());
