#pragma once

#include "UnitConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// One entry of a file cloud folder.
struct TCloudEntry
{
    QString Name;
    bool Folder = false;
    qint64 Size = -1;
};

// Writes to the file cloud over one FTP connection, with the account of its configuration (an
// operator's or a publisher's; learners' accounts only read). Paths are relative to the login
// folder, or absolute ("/web/Tavelko/..."); missing folders are made. Every failure raises
// TTavelkoError with the server's word.
class TCloudWriter
{
public:
    explicit TCloudWriter(const TServerConfig &config);
    ~TCloudWriter();
    TCloudWriter(const TCloudWriter &) = delete;
    TCloudWriter &operator=(const TCloudWriter &) = delete;

    // Writes bytes under a temporary name beside path and renames it into place, so that a
    // reader finds the old file or the whole new one, never a part. Every file written is read
    // back (its size as the server stored it) before it counts: a short one is written again,
    // twice at most, then the write fails.
    void Put(const QString &path, QByteArrayView bytes);
    // Writes bytes, read back as Put does, under a temporary name beside path and tells that
    // name, for a later Rename into place.
    QString PutAside(const QString &path, QByteArrayView bytes);
    // The same under a temporary name of the caller's (one that TemporaryName made).
    void PutAs(const QString &temporary, QByteArrayView bytes);
    void Rename(const QString &from, const QString &to);
    // The file's bytes; raises TTavelkoError when it cannot be read.
    QByteArray Get(const QString &path);
    // The size of the file as the server stores it; -1 when there is no such file.
    qint64 Size(const QString &path);
    // False when there was no such file.
    bool Remove(const QString &path);
    // The folder's entries; none when it does not exist.
    QList<TCloudEntry> List(const QString &folder);

    // The temporary names of Put and PutAside hold this, so that leftovers of an interrupted
    // writer can be told from content.
    static inline const QString TemporaryMark = QStringLiteral(".part-");
    // A temporary name beside path that no other writer picks at the same time.
    static QString TemporaryName(const QString &path);

private:
    class TConnection;
    std::unique_ptr<TConnection> fConnection;
};
