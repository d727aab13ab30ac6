#pragma once

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

// The one way the programs write a file: into a temporary file beside it, flushed to disk, then
// renamed into place by Commit, so that the file is either the old one or the whole new one,
// whatever happens in between. Without Commit (a failure raised on the way) nothing changes.
// A link in the file's place is replaced by the file, never written through: what it points at
// (another file, a device, a FIFO, a missing path) stays as it was. Commit returns once the file
// in place is read back as a file of all the bytes written.
// Failures raise TTavelkoError saying what happened: "Could not save "<file>": the disk is full."
class TAtomicFile
{
public:
    explicit TAtomicFile(const QString &fileName);
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    void Write(QByteArrayView bytes);
    void Commit();

private:
    [[noreturn]] void Fail() const;

    QSaveFile fFile;
    qint64 fWritten = 0;
};

// A whole file at once.
void SaveFileAtomically(const QString &fileName, QByteArrayView bytes);

// What a failed write in folder most likely met, in words for the learner: the disk is full, the
// disk is read-only, no permission; else the system's own text (fallback).
QString DescribeWriteFailure(int errorNumber, const QString &folder, const QString &fallback);

// Whether path names a link of the file system (a symbolic link, a junction) rather than a file.
bool IsFileSystemLink(const QString &path);

// Removes a link found in path's place, the link itself and never what it points at, so that what
// is made there next is a file of its own. False when a link is there still.
bool RemoveLinkInPlace(const QString &path);
