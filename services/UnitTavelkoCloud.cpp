#include "UnitTavelkoCloud.h"

#include "UnitFtpSetup.h"
#include "UnitTranslate.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <curl/curl.h>

bool DownLoadAborted = false;
thread_local QString sConnectionFailure;

namespace {

// One FTP connection (a libcurl easy handle reused for every request of the call, so that one
// control connection serves them all).
class TCurlSession final : public TFtpSession
{
public:
    TCurlSession(const TServerConfig &config, const QString &dir, const TCloudCallbacks &callbacks, bool noDelay)
        : fCallbacks(callbacks)
    {
        FtpSetup::EnsureCurlInitialised();
        fMulti = curl_multi_init();
        fCurl = curl_easy_init();
        fBaseUrls = FtpSetup::BaseUrls(config, dir, true);
        fBaseUrl = fBaseUrls.value(0);
        if (!fCurl || !fMulti)
            return;
        FtpSetup::ApplyOptions(fCurl, config, fError);
        fConfig = config;
        if (noDelay)
            curl_easy_setopt(fCurl, CURLOPT_TCP_NODELAY, 1L);
        fTls = config.FtpTls;
        curl_easy_setopt(fCurl, CURLOPT_WRITEFUNCTION, &TCurlSession::Write);
        curl_easy_setopt(fCurl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(fCurl, CURLOPT_XFERINFOFUNCTION, &TCurlSession::Progress);
        curl_easy_setopt(fCurl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(fCurl, CURLOPT_NOPROGRESS, 0L);
    }

    ~TCurlSession() override
    {
        if (fCurl)
            curl_easy_cleanup(fCurl);
        if (fMulti)
            curl_multi_cleanup(fMulti); // closes the cached control connection
    }

    TCurlSession(const TCurlSession &) = delete;
    TCurlSession &operator=(const TCurlSession &) = delete;

    // Connects, logs in and changes into the folder, with no transfer: on the first server of
    // the list that answers, in order.
    bool Enter()
    {
        if (!fCurl || !fMulti)
            return false;
        curl_easy_setopt(fCurl, CURLOPT_NOBODY, 1L);
        CURLcode rc = CURLE_COULDNT_CONNECT;
        for (const QByteArray &base : std::as_const(fBaseUrls)) {
            fBaseUrl = base;
            Aim(fCurl, base, base + '/');
            rc = Perform(nullptr);
            if (rc == CURLE_HTTP_RETURNED_ERROR && FtpSetup::IsMirrorUrl(base))
                rc = CURLE_OK; // a mirror answered (it need not list its folders)
            if (rc == CURLE_OK || fAbort)
                break;
            if (fTls != TTlsMode::Off)
                fFailure = QStringLiteral("The file cloud at %1 could not be reached over TLS: %2")
                               .arg(FtpSetup::Shown(base).section(u'/', 2, 2), ErrorText(rc));
        }
        curl_easy_setopt(fCurl, CURLOPT_NOBODY, 0L);
        if (rc == CURLE_OK)
            fFailure.clear();
        return rc == CURLE_OK;
    }

    // Why the last Enter failed, when TLS was asked for; empty otherwise.
    QString Failure() const { return fFailure; }

    // Fetches one file of the folder into target, at most maxBytes of it; the failure's code when
    // it fails. A source that lacks the file, whose copy is not whole, larger than the bound or
    // not the recorded one is passed over for the other sources of the list, in order, for this
    // file alone. Where the record has a size alone and no source has a copy of that size, the
    // first copy that came is taken (the record may be the stale one); a recorded digest is never
    // given up so.
    CURLcode Fetch(const QString &fileName, QByteArray &target, qint64 maxBytes, const TFileRecord &expected = {})
    {
        // A record is bounded before anything is asked or allocated for it.
        if (expected.Size > maxBytes)
            return CURLE_FILESIZE_EXCEEDED;
        const qint64 bound = expected.Size >= 0 ? expected.Size : maxBytes;
        std::optional<QByteArray> otherSize;
        auto fetchFrom = [&](const QByteArray &base) {
            CURLcode rc = FetchFrom(base, fileName, target, bound, expected.Size >= 0);
            if (rc == CURLE_OK && !expected.Matches(target)) {
                if (!otherSize && !expected.HasDigest())
                    otherSize = target;
                rc = CURLE_HTTP_RETURNED_ERROR; // as a copy this source lacks
            }
            return rc;
        };
        CURLcode rc = fetchFrom(fBaseUrl);
        for (const QByteArray &base : std::as_const(fBaseUrls)) {
            if (rc == CURLE_OK || fAbort || !FileMissing(rc))
                break;
            if (base == fBaseUrl)
                continue;
            target.clear();
            rc = fetchFrom(base);
        }
        if (rc != CURLE_OK && otherSize && !fAbort) {
            target = *otherSize;
            rc = CURLE_OK;
        }
        if (rc != CURLE_OK)
            target.clear(); // no part of a copy that was refused is ever handed on
        return rc;
    }

    // Failures of one file at one source, which another source may not share: it lacks it, or
    // sends more of it than is taken.
    static bool FileMissing(CURLcode rc)
    {
        return rc == CURLE_REMOTE_FILE_NOT_FOUND || rc == CURLE_FTP_COULDNT_RETR_FILE || rc == CURLE_REMOTE_ACCESS_DENIED
               || rc == CURLE_HTTP_RETURNED_ERROR || rc == CURLE_FILESIZE_EXCEEDED;
    }

    // One copy from one source, at most bound bytes; room for the whole of it made at once where
    // its size is recorded (bounded already), or for the bound of a call for one file (the
    // updater's client), so that the buffer is never copied into a larger one on the way (which
    // held old and new at once). A batch of files of no recorded size grows each as it comes:
    // room for a bound per file would be committed memory of its own on some systems.
    CURLcode FetchFrom(const QByteArray &base, const QString &fileName, QByteArray &target, qint64 bound, bool sizeRecorded)
    {
        Aim(fCurl, base, base + '/' + FtpSetup::EncodePath(fileName));
        fMaxBytes = bound;
        curl_easy_setopt(fCurl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(bound));
        if (sizeRecorded || (fReserveBound && bound <= ReserveAtOnce))
            target.reserve(qsizetype(bound));
        CURLcode rc = Perform(&target);
        curl_easy_setopt(fCurl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(0)); // a size asked for later is not a download
        if (rc == CURLE_WRITE_ERROR && !fAbort)
            rc = CURLE_FILESIZE_EXCEEDED; // the write refused what went beyond the bound
        return MirrorChecked(base, fileName, target, rc);
    }

    // Points a request at url of the source base, with that source's account and TLS checks
    // (never another source's).
    void Aim(CURL *curl, const QByteArray &base, const QByteArray &url)
    {
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        if (curl != fCurl || base != fAimedAt) {
            FtpSetup::ApplySourceOptions(curl, fConfig, base);
            if (curl == fCurl)
                fAimedAt = base;
        }
    }

    // A mirror is a plain web server: a copy it holds cut short (one that stopped half way) or
    // sends cut short counts as one it lacks; a picture tells by the PNG's missing end.
    static CURLcode MirrorChecked(const QByteArray &base, const QString &fileName, const QByteArray &target, CURLcode rc)
    {
        if (FtpSetup::IsMirrorUrl(base)
            && (rc == CURLE_PARTIAL_FILE
                || (rc == CURLE_OK && fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
                    && !target.endsWith(QByteArrayView("IEND\xAE\x42\x60\x82", 8)))))
            rc = CURLE_HTTP_RETURNED_ERROR;
        return rc;
    }

    // From a mirror (a web server, which serves several requests at once where an FTP server's
    // one control connection serves one after another): the files of names that it holds whole,
    // of the recorded size and digest where they are given and within maxBytes, fetched Parallel
    // at a time, each into its place in result. What it fails to give is left empty, for the
    // caller to fetch one by one (from the next source when this one lacks it). False when the
    // call was aborted.
    bool FetchSeveral(const QStringList &names, const QList<TFileRecord> &expected, qint64 maxBytes, TDownloadFiles &result)
    {
        if (!FtpSetup::IsMirrorUrl(fBaseUrl) || names.size() < 2)
            return true;
        std::vector<std::unique_ptr<TTransfer>> running;
        qsizetype next = 0;
        auto start = [&] {
            auto transfer = std::make_unique<TTransfer>();
            transfer->session = this;
            transfer->index = next++;
            const TFileRecord record = expected.value(transfer->index);
            if (record.Size > maxBytes)
                return true; // refused as it is: left to the one-by-one fetch, which says so
            transfer->bound = record.Size >= 0 ? record.Size : maxBytes;
            transfer->easy = curl_easy_duphandle(fCurl);
            if (!transfer->easy)
                return false;
            Aim(transfer->easy, fBaseUrl, fBaseUrl + '/' + FtpSetup::EncodePath(names[transfer->index]));
            curl_easy_setopt(transfer->easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(transfer->bound));
            curl_easy_setopt(transfer->easy, CURLOPT_WRITEFUNCTION, &TCurlSession::WriteOne);
            curl_easy_setopt(transfer->easy, CURLOPT_WRITEDATA, transfer.get());
            curl_easy_setopt(transfer->easy, CURLOPT_ERRORBUFFER, nullptr);
            if (curl_multi_add_handle(fMulti, transfer->easy) != CURLM_OK) {
                curl_easy_cleanup(transfer->easy);
                return false;
            }
            running.push_back(std::move(transfer));
            return true;
        };
        auto finish = [&](CURL *easy, CURLcode rc) {
            const auto found = std::find_if(running.begin(), running.end(), [&](const auto &t) { return t->easy == easy; });
            if (found == running.end())
                return;
            TTransfer &transfer = **found;
            rc = MirrorChecked(fBaseUrl, names[transfer.index], transfer.data, rc);
            if (rc == CURLE_OK && expected.value(transfer.index).Matches(transfer.data))
                result[size_t(transfer.index)] = std::move(transfer.data);
            curl_multi_remove_handle(fMulti, easy);
            curl_easy_cleanup(easy);
            running.erase(found);
        };
        fInTransfer = true;
        curl_multi_setopt(fMulti, CURLMOPT_MAX_HOST_CONNECTIONS, long(Parallel));
        while (!fAbort && (next < names.size() || !running.empty())) {
            while (next < names.size() && qsizetype(running.size()) < Parallel && start()) {
            }
            if (running.empty())
                break; // no handle could be made: one by one, as before
            int active = 0;
            if (curl_multi_perform(fMulti, &active) != CURLM_OK)
                break;
            int left = 0;
            while (CURLMsg *message = curl_multi_info_read(fMulti, &left)) {
                if (message->msg == CURLMSG_DONE)
                    finish(message->easy_handle, message->data.result);
            }
            if (active > 0)
                curl_multi_poll(fMulti, nullptr, 0, 10, nullptr);
            ReportWork(false);
            Wait();
        }
        while (!running.empty()) { // aborted, or stopped half way: what is running goes
            curl_multi_remove_handle(fMulti, running.back()->easy);
            curl_easy_cleanup(running.back()->easy);
            running.pop_back();
        }
        fInTransfer = false;
        return !fAbort;
    }

    QString ErrorText(CURLcode rc) const
    {
        return fError[0] ? QString::fromUtf8(fError) : QString::fromUtf8(curl_easy_strerror(rc));
    }

    qint64 Size(const QString &fileName) override
    {
        if (!fCurl || fInTransfer)
            return -1;
        curl_easy_setopt(fCurl, CURLOPT_NOBODY, 1L);
        Aim(fCurl, fBaseUrl, fBaseUrl + '/' + FtpSetup::EncodePath(fileName));
        curl_off_t size = -1;
        if (Perform(nullptr) != CURLE_OK || curl_easy_getinfo(fCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK)
            size = -1;
        curl_easy_setopt(fCurl, CURLOPT_NOBODY, 0L);
        return qint64(size);
    }

    void Abort() override { fAbort = true; }
    // A call for one file: its bound is reserved at once (see FetchFrom).
    void ReserveBound() { fReserveBound = true; }
    bool AbortRequested() const { return fAbort; }

    void WorkBegin()
    {
        if (fCallbacks.OnWorkBegin)
            fCallbacks.OnWorkBegin(*this, wmRead, 0);
    }

    void WorkEnd()
    {
        ReportWork(false);
        if (fCallbacks.OnWorkEnd)
            fCallbacks.OnWorkEnd(*this, wmRead);
    }

    // Tells the caller the bytes received so far: when that changed, or whenever forced.
    void ReportWork(bool force)
    {
        if (!force && fReported == fReceived)
            return;
        fReported = fReceived;
        fSinceReport.start();
        if (fCallbacks.OnWork)
            fCallbacks.OnWork(*this, wmRead, fReceived);
    }

private:
    // Runs one request through the session's multi handle, whose connection cache keeps the one
    // control connection between requests. The wait for socket activity is short: the easy
    // interface waits up to a second when a server's final reply came in with an earlier one,
    // which with small files happens often.
    CURLcode Perform(QByteArray *target)
    {
        fError[0] = 0;
        fTarget = target;
        fInTransfer = true;
        CURLcode rc = CURLE_OK;
        if (curl_multi_add_handle(fMulti, fCurl) != CURLM_OK) {
            rc = CURLE_FAILED_INIT;
        } else {
            int running = 1;
            bool aborted = false;
            while (running > 0) {
                if (curl_multi_perform(fMulti, &running) != CURLM_OK)
                    break;
                if (running > 0)
                    curl_multi_poll(fMulti, nullptr, 0, 10, nullptr);
                Wait();
                if (fAbort) { // ended at once, in whatever phase the request is
                    aborted = true;
                    break;
                }
            }
            int left = 0;
            rc = aborted ? CURLE_ABORTED_BY_CALLBACK : CURLE_RECV_ERROR;
            while (CURLMsg *message = curl_multi_info_read(fMulti, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == fCurl)
                    rc = message->data.result;
            }
            curl_multi_remove_handle(fMulti, fCurl);
        }
        fInTransfer = false;
        fTarget = nullptr;
        return rc;
    }

    // Lets the caller serve its window while the request waits, every 25 ms or so.
    void Wait()
    {
        if (!fCallbacks.OnWait || (fSinceWait.isValid() && fSinceWait.elapsed() < 25))
            return;
        fSinceWait.start();
        fCallbacks.OnWait(*this);
    }

    // One of the transfers of FetchSeveral: into its own buffer, counted with the call's bytes.
    struct TTransfer
    {
        TCurlSession *session = nullptr;
        CURL *easy = nullptr;
        qsizetype index = 0;
        qint64 bound = -1;
        QByteArray data;
    };
    static size_t WriteOne(char *data, size_t size, size_t count, void *user)
    {
        auto *transfer = static_cast<TTransfer *>(user);
        const size_t bytes = size * count;
        if (transfer->session->fAbort || transfer->data.size() + qint64(bytes) > transfer->bound)
            return 0; // aborted, or more than is taken: the transfer fails
        transfer->data.append(data, qsizetype(bytes));
        transfer->session->fReceived += qint64(bytes);
        return bytes;
    }

    static size_t Write(char *data, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<TCurlSession *>(user);
        const size_t bytes = size * count;
        if (self->fAbort)
            return 0;
        if (!self->fTarget)
            return bytes; // the lines libcurl makes up for a request without a transfer
        if (self->fTarget->size() + qint64(bytes) > self->fMaxBytes)
            return 0; // larger than the caller takes: the transfer fails
        self->fTarget->append(data, qsizetype(bytes));
        self->fReceived += qint64(bytes);
        return bytes;
    }

    // Called by libcurl often during a transfer and about once a second while it waits: report
    // progress (which lets the caller keep its window alive) and honour an abort.
    static int Progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto *self = static_cast<TCurlSession *>(user);
        if (self->fAbort)
            return 1;
        // Even when nothing new came, report now and then to keep the caller responsive.
        const bool quiet = !self->fSinceReport.isValid() || self->fSinceReport.elapsed() >= 200;
        if (self->fReported != self->fReceived || quiet)
            self->ReportWork(true);
        return self->fAbort ? 1 : 0;
    }

    static constexpr qsizetype Parallel = 4; // transfers at once from a mirror
    // The bound of a call for one file is reserved at once up to this much.
    static constexpr qint64 ReserveAtOnce = qint64(32) << 20;

    CURLM *fMulti = nullptr;
    CURL *fCurl = nullptr;
    QList<QByteArray> fBaseUrls; // one per server of the list
    QByteArray fBaseUrl;         // the one that answered
    QByteArray fAimedAt;         // the source whose account and TLS checks fCurl carries now
    TServerConfig fConfig;
    const TCloudCallbacks &fCallbacks;
    QByteArray *fTarget = nullptr;
    qint64 fMaxBytes = 0;
    qint64 fReceived = 0;
    qint64 fReported = 0;
    QElapsedTimer fSinceReport;
    QElapsedTimer fSinceWait;
    bool fAbort = false;
    bool fInTransfer = false;
    bool fReserveBound = false;
    TTlsMode fTls = TTlsMode::Off;
    QString fFailure;
    char fError[CURL_ERROR_SIZE] = {};
};

// Whether a request failed because the connection is gone, rather than because of its file.
bool ConnectionLost(CURLcode rc)
{
    switch (rc) {
    case CURLE_OK:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
        return false;
    default:
        return true;
    }
}

// Refuses a download started from inside another download's callback.
class TCallGuard
{
public:
    TCallGuard() : fEntered(!sBusy) { sBusy = true; }
    ~TCallGuard()
    {
        if (fEntered)
            sBusy = false;
    }
    bool Entered() const { return fEntered; }

private:
    static inline thread_local bool sBusy = false; // a call inside a callback runs on the caller's thread
    bool fEntered;
};

} // namespace

QByteArray TTavelkoCloud::DownLoadFile(const QString &dir, const QString &_file, const TCloudCallbacks &callbacks,
                                       const TServerConfig &config, qint64 maxBytes, const TFileRecord &expected)
{
    QByteArray result;
    TCallGuard guard;
    if (!guard.Entered())
        return result;
    TCurlSession session(config, dir, callbacks, false);
    const bool entered = session.Enter();
    sConnectionFailure = session.Failure();
    if (!entered)
        return result;
    session.WorkBegin();
    session.ReserveBound();
    session.Fetch(_file, result, maxBytes, expected); // what failed leaves nothing behind
    session.WorkEnd();
    return result;
}

TDownloadFiles TTavelkoCloud::DownLoadFiles(const QString &dir, const QStringList &_files,
                                            const TCloudCallbacks &callbacks, const TServerConfig &config,
                                            const QList<TFileRecord> &expected, qint64 maxBytes)
{
    TCallGuard guard;
    if (!guard.Entered())
        return {};
    DownLoadAborted = false;
    TDownloadFiles result(size_t(_files.size()));
    TCurlSession session(config, dir, callbacks, true);
    const bool entered = session.Enter();
    sConnectionFailure = session.Failure();
    if (!entered)
        return {};
    session.WorkBegin();
    // From a mirror several at once; what it did not give whole, one by one below.
    if (!session.FetchSeveral(_files, expected, maxBytes, result) && DownLoadAborted) {
        session.WorkEnd();
        FreeStreams(result);
        return result;
    }
    QStringList failed;
    QString firstError;
    bool connected = true;
    for (qsizetype i = 0; i < _files.size(); ++i) {
        if (result[size_t(i)])
            continue;
        QByteArray stream;
        CURLcode rc = CURLE_COULDNT_CONNECT;
        if (connected) {
            rc = session.Fetch(_files.at(i), stream, maxBytes, expected.value(i));
            // A lost connection gets one more chance; when that fails too, the rest fail at once.
            if (ConnectionLost(rc) && !DownLoadAborted) {
                connected = session.Enter();
                if (connected) {
                    stream.clear();
                    rc = session.Fetch(_files.at(i), stream, maxBytes, expected.value(i));
                }
            }
        }
        // A transfer cut short by the abort counts as having returned; the flag decides.
        const bool returned = rc == CURLE_OK || (DownLoadAborted && session.AbortRequested());
        if (returned && DownLoadAborted) {
            FreeStreams(result);
            break;
        }
        if (returned) {
            result[size_t(i)] = std::move(stream);
        } else {
            if (firstError.isEmpty())
                firstError = connected ? session.ErrorText(rc) : session.ErrorText(CURLE_COULDNT_CONNECT);
            failed.append(_files.at(i));
        }
    }
    session.WorkEnd();
    if (!failed.isEmpty() && callbacks.ReportError && !DownLoadAborted)
        callbacks.ReportError(ErrorPrefix + TrFormat(156, {qint32(failed.size()), failed.mid(0, 3).join(QStringLiteral(", ")) +
                                                                                       (failed.size() > 3 ? QStringLiteral(", ...") : QString()),
                                                           firstError}));
    return result;
}

bool TFileRecord::Matches(QByteArrayView bytes) const
{
    if (Size >= 0 && bytes.size() != Size)
        return false;
    return Sha256.isEmpty() || QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() == Sha256.toLower();
}

QString TTavelkoCloud::ConnectionFailure()
{
    return sConnectionFailure;
}

void TTavelkoCloud::FreeStreams(TDownloadFiles &files)
{
    files.clear();
}
