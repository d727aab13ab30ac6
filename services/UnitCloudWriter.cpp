#include "UnitCloudWriter.h"

#include "TavelkoError.h"
#include "UnitFtpSetup.h"

#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <curl/curl.h>

namespace {

QString Folder(const QString &path)
{
    return path.section(u'/', 0, -2);
}

// How often a file that the server did not store whole is written again.
constexpr int WriteAttempts = 3;

} // namespace

// One easy handle, driven through a multi handle so that a reply that came in with an earlier
// one is read at once (the easy interface may sit on it for a second), and whose connection cache
// keeps the one control connection between requests.
class TCloudWriter::TConnection
{
public:
    explicit TConnection(const TServerConfig &config)
    {
        FtpSetup::EnsureCurlInitialised();
        fMulti = curl_multi_init();
        fCurl = curl_easy_init();
        fBase = FtpSetup::BaseUrls(config, QString()).value(0);
        const TEndpoint endpoint = config.FtpEndpoints().value(0);
        fWhere = QStringLiteral("%1:%2").arg(endpoint.host).arg(endpoint.port);
        if (!fMulti || !fCurl || fBase.isEmpty())
            throw TTavelkoError(QStringLiteral("The file cloud's address is not configured"));
        FtpSetup::ApplyOptions(fCurl, config, fError);
        FtpSetup::ApplySourceOptions(fCurl, config, fBase);
        curl_easy_setopt(fCurl, CURLOPT_TCP_NODELAY, 1L);
        // Every command names its file by its whole path: no change of folder between files, so
        // that a file costs its transfer and two renaming commands and nothing more.
        curl_easy_setopt(fCurl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(fCurl, CURLOPT_WRITEFUNCTION, &TConnection::Write);
        curl_easy_setopt(fCurl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(fCurl, CURLOPT_READFUNCTION, &TConnection::Read);
        curl_easy_setopt(fCurl, CURLOPT_READDATA, this);
    }

    ~TConnection()
    {
        if (fCurl)
            curl_easy_cleanup(fCurl);
        if (fMulti)
            curl_multi_cleanup(fMulti);
    }

    // Uploads bytes to path, its folders made as needed.
    void Upload(const QString &path, QByteArrayView bytes)
    {
        MakeFolders(Folder(path));
        Request request(this, path, {}, {});
        curl_easy_setopt(fCurl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(fCurl, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
        fSource = bytes;
        const CURLcode rc = Perform();
        fSource = {};
        curl_easy_setopt(fCurl, CURLOPT_UPLOAD, 0L);
        if (rc != CURLE_OK)
            Fail(QStringLiteral("Could not write %1").arg(path), rc);
    }

    // Runs FTP commands; false when the server refused one of them.
    bool Commands(const QStringList &commands, bool refusalFails, const QString &what)
    {
        Request request(this, QString(), commands, {});
        curl_easy_setopt(fCurl, CURLOPT_NOBODY, 1L);
        const CURLcode rc = Perform();
        curl_easy_setopt(fCurl, CURLOPT_NOBODY, 0L);
        if (rc == CURLE_OK)
            return true;
        if (!refusalFails && (rc == CURLE_QUOTE_ERROR || rc == CURLE_REMOTE_ACCESS_DENIED))
            return false;
        Fail(what, rc);
    }

    QByteArray Download(const QString &path)
    {
        Request request(this, path, {}, {});
        QByteArray bytes;
        fTarget = &bytes;
        const CURLcode rc = Perform();
        fTarget = nullptr;
        if (rc != CURLE_OK)
            Fail(QStringLiteral("Could not read %1").arg(path), rc);
        return bytes;
    }

    // SIZE of the file; -1 when the server has no such file.
    qint64 Size(const QString &path)
    {
        Request request(this, path, {}, {});
        curl_easy_setopt(fCurl, CURLOPT_NOBODY, 1L);
        const CURLcode rc = Perform();
        curl_easy_setopt(fCurl, CURLOPT_NOBODY, 0L);
        if (rc == CURLE_REMOTE_FILE_NOT_FOUND)
            return -1;
        if (rc != CURLE_OK)
            Fail(QStringLiteral("Could not read back the size of %1").arg(path), rc);
        curl_off_t size = -1;
        curl_easy_getinfo(fCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        if (size < 0)
            throw TTavelkoError(QStringLiteral("The file cloud does not tell the size of %1 (it needs the SIZE command)").arg(path));
        return qint64(size);
    }

    QByteArray Listing(const QString &folder, bool &exists)
    {
        // Named in the listing command itself ("MLSD folder"), as every command here names its path.
        Request request(this, folder.isEmpty() ? QString() : folder + u'/', {}, {});
        curl_easy_setopt(fCurl, CURLOPT_CUSTOMREQUEST, "MLSD");
        QByteArray listing;
        fTarget = &listing;
        const CURLcode rc = Perform();
        fTarget = nullptr;
        curl_easy_setopt(fCurl, CURLOPT_CUSTOMREQUEST, nullptr);
        long response = 0;
        curl_easy_getinfo(fCurl, CURLINFO_RESPONSE_CODE, &response);
        // A folder that is not there is refused by some servers at the listing's transfer (501 or
        // 550 to the MLSD), not at the change of folder.
        const bool missing = rc == CURLE_REMOTE_ACCESS_DENIED || rc == CURLE_REMOTE_FILE_NOT_FOUND ||
                             (rc == CURLE_FTP_COULDNT_RETR_FILE && (response == 501 || response == 550));
        exists = rc == CURLE_OK;
        if (rc != CURLE_OK && !missing)
            Fail(QStringLiteral("Could not list %1").arg(folder), rc);
        return listing;
    }

private:
    // Each level of the folder that this connection has not made or seen yet; a level that
    // exists already is no failure ("*": libcurl goes on).
    void MakeFolders(const QString &folder)
    {
        if (folder.isEmpty() || fFolders.contains(folder))
            return;
        QStringList commands;
        const QStringList levels = folder.split(u'/');
        for (qsizetype i = 0; i < levels.size(); ++i) {
            const QString level = levels.mid(0, i + 1).join(u'/');
            if (!level.isEmpty() && !fFolders.contains(level))
                commands.append("*MKD " + level);
        }
        Request request(this, QString(), commands, {});
        curl_easy_setopt(fCurl, CURLOPT_NOBODY, 1L);
        const CURLcode rc = Perform();
        curl_easy_setopt(fCurl, CURLOPT_NOBODY, 0L);
        if (rc != CURLE_OK)
            Fail(QStringLiteral("Could not make the folder %1").arg(folder), rc);
        for (qsizetype i = 0; i < levels.size(); ++i)
            fFolders.insert(levels.mid(0, i + 1).join(u'/'));
    }

    // The URL and the FTP commands before and after the transfer of one request, taken back when
    // it ends.
    class Request
    {
    public:
        Request(TConnection *connection, const QString &path, const QStringList &before, const QStringList &after)
            : fCurl(connection->fCurl), fBefore(List(before)), fAfter(List(after))
        {
            const QByteArray url = connection->fBase + FtpSetup::EncodePath(path);
            curl_easy_setopt(fCurl, CURLOPT_URL, url.constData());
            curl_easy_setopt(fCurl, CURLOPT_QUOTE, fBefore);
            curl_easy_setopt(fCurl, CURLOPT_POSTQUOTE, fAfter);
        }
        ~Request()
        {
            curl_easy_setopt(fCurl, CURLOPT_QUOTE, nullptr);
            curl_easy_setopt(fCurl, CURLOPT_POSTQUOTE, nullptr);
            curl_slist_free_all(fBefore);
            curl_slist_free_all(fAfter);
        }
        Request(const Request &) = delete;
        Request &operator=(const Request &) = delete;

    private:
        static curl_slist *List(const QStringList &commands)
        {
            curl_slist *list = nullptr;
            for (const QString &command : commands)
                list = curl_slist_append(list, command.toUtf8().constData());
            return list;
        }

        CURL *fCurl;
        curl_slist *fBefore;
        curl_slist *fAfter;
    };

    [[noreturn]] void Fail(const QString &what, CURLcode rc) const
    {
        long reply = 0;
        curl_easy_getinfo(fCurl, CURLINFO_RESPONSE_CODE, &reply);
        QString detail = fError[0] ? QString::fromUtf8(fError) : QString::fromUtf8(curl_easy_strerror(rc));
        if (reply >= 400)
            detail += QStringLiteral(" (server reply %1)").arg(reply);
        throw TTavelkoError(QStringLiteral("The file cloud at %1: %2: %3").arg(fWhere, what, detail));
    }

    CURLcode Perform()
    {
        fError[0] = 0;
        if (curl_multi_add_handle(fMulti, fCurl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(fMulti, &running) != CURLM_OK)
                break;
            if (running > 0)
                curl_multi_poll(fMulti, nullptr, 0, 10, nullptr);
        }
        CURLcode rc = CURLE_RECV_ERROR;
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(fMulti, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == fCurl)
                rc = message->data.result;
        }
        curl_multi_remove_handle(fMulti, fCurl);
        return rc;
    }

    static size_t Write(char *data, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<TConnection *>(user);
        if (self->fTarget)
            self->fTarget->append(data, qsizetype(size * count));
        return size * count;
    }

    static size_t Read(char *buffer, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<TConnection *>(user);
        const size_t n = std::min(size * count, size_t(self->fSource.size()));
        memcpy(buffer, self->fSource.data(), n);
        self->fSource = self->fSource.sliced(qsizetype(n));
        return n;
    }

    CURLM *fMulti = nullptr;
    CURL *fCurl = nullptr;
    QByteArray fBase;
    QSet<QString> fFolders; // made or found by this connection
    QByteArrayView fSource;
    QByteArray *fTarget = nullptr;
    char fError[CURL_ERROR_SIZE] = {};
    QString fWhere; // host:port, for the errors
};

TCloudWriter::TCloudWriter(const TServerConfig &config) : fConnection(std::make_unique<TConnection>(config)) {}

TCloudWriter::~TCloudWriter() = default;

QString TCloudWriter::TemporaryName(const QString &path)
{
    return path + TemporaryMark + QString::number(QRandomGenerator::global()->generate64(), 36);
}

void TCloudWriter::Put(const QString &path, QByteArrayView bytes)
{
    const QString temporary = PutAside(path, bytes);
    try {
        Rename(temporary, path);
    } catch (const TTavelkoError &) {
        try {
            Remove(temporary);
        } catch (const TTavelkoError &) {
            // the connection is gone: what is left has a temporary name that no reader asks for
        }
        throw;
    }
}

QString TCloudWriter::PutAside(const QString &path, QByteArrayView bytes)
{
    const QString temporary = TemporaryName(path);
    PutAs(temporary, bytes);
    return temporary;
}

void TCloudWriter::PutAs(const QString &temporary, QByteArrayView bytes)
{
    // A server may answer "transfer complete" for a file it cut short (some lose the end of an
    // upload on a resumed TLS session): only the size it tells afterwards counts.
    qint64 stored = -1;
    for (int attempt = 1; attempt <= WriteAttempts; ++attempt) {
        try {
            fConnection->Upload(temporary, bytes);
            stored = fConnection->Size(temporary);
            if (stored == bytes.size())
                return;
        } catch (const TTavelkoError &) {
            try {
                Remove(temporary);
            } catch (const TTavelkoError &) {
                // as in Put
            }
            throw;
        }
    }
    try {
        Remove(temporary);
    } catch (const TTavelkoError &) {
        // as in Put
    }
    throw TTavelkoError(QStringLiteral("The file cloud stored %1 of the %2 bytes of %3, %4 times; nothing was counted as written")
                            .arg(stored).arg(bytes.size()).arg(temporary.section(TemporaryMark, 0, 0)).arg(WriteAttempts));
}

QByteArray TCloudWriter::Get(const QString &path)
{
    return fConnection->Download(path);
}

qint64 TCloudWriter::Size(const QString &path)
{
    return fConnection->Size(path);
}

void TCloudWriter::Rename(const QString &from, const QString &to)
{
    fConnection->Commands({"RNFR " + from, "RNTO " + to}, true, QStringLiteral("Could not rename %1 to %2").arg(from, to));
}

bool TCloudWriter::Remove(const QString &path)
{
    return fConnection->Commands({"DELE " + path}, false, QStringLiteral("Could not remove %1").arg(path));
}

QList<TCloudEntry> TCloudWriter::List(const QString &folder)
{
    bool exists = false;
    const QByteArray listing = fConnection->Listing(folder, exists);
    QList<TCloudEntry> entries;
    // MLSD: "fact=value;fact=value; name" per line.
    for (const QByteArray &line : listing.split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype space = trimmed.indexOf(' ');
        if (space < 0)
            continue;
        TCloudEntry entry;
        entry.Name = QString::fromUtf8(trimmed.mid(space + 1));
        QByteArray type;
        for (const QByteArray &fact : trimmed.left(space).split(';')) {
            const qsizetype equals = fact.indexOf('=');
            const QByteArray key = fact.left(equals).toLower();
            if (key == "type")
                type = fact.mid(equals + 1).toLower();
            else if (key == "size")
                entry.Size = fact.mid(equals + 1).toLongLong();
        }
        if (type == "cdir" || type == "pdir" || entry.Name == u"." || entry.Name == u"..")
            continue;
        entry.Folder = type == "dir";
        entries.append(entry);
    }
    return entries;
}
