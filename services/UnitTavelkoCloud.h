#pragma once

#include "UnitConfig.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// One entry per requested file: its whole content, or nothing when its transfer failed.
using TDownloadFiles = std::vector<std::optional<QByteArray>>;

// What the bank recorded of a file on the cloud: its size and its SHA-256 (hex), each unknown
// when not recorded (a negative size, an empty digest).
struct TFileRecord
{
    QByteArray Sha256;
    qint64 Size = -1;

    // Both recorded: the bytes of the file are known exactly.
    bool Known() const { return Sha256.size() == 64 && Size > 0; }
    bool HasDigest() const { return !Sha256.isEmpty(); }
    // Of the recorded size, and of the recorded digest where there is one.
    bool Matches(QByteArrayView bytes) const;
};

enum TWorkMode { wmRead };

// The FTP connection of one call, handed to the progress callbacks so that the caller can ask
// for file sizes and abort the transfer.
class TFtpSession
{
public:
    virtual ~TFtpSession() = default;
    // The size of a file in the current folder, -1 when the server does not tell. Answers only
    // between transfers (in OnWorkBegin, say); during a transfer it gives -1.
    virtual qint64 Size(const QString &fileName) = 0;
    // Ends the running transfer as soon as possible; callable from inside a callback.
    virtual void Abort() = 0;
};

struct TCloudCallbacks
{
    // After login and change of folder, before the first transfer; countMax is 0.
    std::function<void(TFtpSession &sender, TWorkMode mode, qint64 countMax)> OnWorkBegin;
    // Data arrived: count is the number of bytes received so far in this call, all files together.
    std::function<void(TFtpSession &sender, TWorkMode mode, qint64 count)> OnWork;
    // After the last transfer, also when a transfer failed.
    std::function<void(TFtpSession &sender, TWorkMode mode)> OnWorkEnd;
    // Told about failed transfers: "Ошибка: " and the failure's message. DownLoadFile tells of
    // its one file; DownLoadFiles tells once per call, how many files failed and which first few.
    std::function<void(const QString &message)> ReportError;
    // From the first moment of a call to its end, while it waits on the network (connecting,
    // logging in, between bytes), at least every 50 ms: the caller serves its window here, and
    // may end the call at once through sender.Abort().
    std::function<void(TFtpSession &sender)> OnWait;
};

// The file cloud's abort flag: DownLoadFiles clears it when it starts and looks at it after each
// file. The client sets it from its Abort command.
extern bool DownLoadAborted;

// Downloads from the file cloud into memory, one FTP connection per call whatever the number of
// files. Folders: "/web/Tavelko" is absolute, the others are relative to the login folder.
// The callbacks run inside the call on the caller's thread; they may process pending events and
// abort from there. A call made from inside another call's callback is refused (empty result).
class TTavelkoCloud
{
public:
    TTavelkoCloud() = delete;

    // The most any download takes where the caller names no bound: four times the largest picture
    // an exam file may hold, far above any file of the cloud's folders.
    static constexpr qint64 DefaultMaxBytes = qint64(64) << 20;

    // One file; never fails: whatever goes wrong, what arrived (possibly nothing) is returned.
    // A file of more than maxBytes is cut off there and nothing is returned. With a record, only
    // a copy that matches it is taken (a source whose copy does not is passed over for the next),
    // and a record larger than maxBytes is refused before anything is asked.
    static QByteArray DownLoadFile(const QString &dir, const QString &_file, const TCloudCallbacks &callbacks,
                                   const TServerConfig &config = TServerConfig::Load(), qint64 maxBytes = DefaultMaxBytes,
                                   const TFileRecord &expected = {});

    // Every name of _files, in order. Empty when the connection, the login or the change of
    // folder failed (no callback, no message), or when the call was aborted. When the connection
    // is lost on the way and one reconnection fails, the files not yet fetched fail at once.
    // expected, beside _files (missing or unknown parts: not known): a source whose copy is not
    // of the recorded size and digest, or larger than the record or maxBytes, is passed over for
    // the next, for that file. With a recorded digest only a copy that matches is ever taken;
    // with a size alone, when no source has one of that size, the first copy is taken (the
    // record may be the stale one).
    static TDownloadFiles DownLoadFiles(const QString &dir, const QStringList &_files,
                                        const TCloudCallbacks &callbacks,
                                        const TServerConfig &config = TServerConfig::Load(),
                                        const QList<TFileRecord> &expected = {}, qint64 maxBytes = DefaultMaxBytes);

    static void FreeStreams(TDownloadFiles &files);

    // When this thread's last call could not connect over the TLS it was configured for: which
    // server refused and why; empty otherwise. Clear text is never tried instead.
    static QString ConnectionFailure();

    // The error prefix of a failed transfer, the same in every language.
    static inline const QString ErrorPrefix = QStringLiteral("Ошибка: ");
};
