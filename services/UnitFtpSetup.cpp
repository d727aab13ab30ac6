#include "UnitFtpSetup.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

namespace FtpSetup {

void EnsureCurlInitialised()
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
}

QByteArray EncodePath(const QString &path)
{
    QByteArray encoded;
    const QStringList segments = path.split(u'/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0)
            encoded += (i == 1 && segments.first().isEmpty()) ? "%2F" : "/";
        encoded += QUrl::toPercentEncoding(segments.at(i));
    }
    return encoded;
}

QList<QByteArray> BaseUrls(const TServerConfig &config, const QString &dir, bool withMirrors)
{
    QList<QByteArray> urls;
    for (const QString &entry : config.FtpHost.split(u',', Qt::SkipEmptyParts)) {
        if (IsMirror(entry)) {
            if (withMirrors) {
                QByteArray base = entry.trimmed().toUtf8();
                while (base.endsWith('/'))
                    base.chop(1);
                QString relative = dir;
                while (relative.startsWith(u'/'))
                    relative.remove(0, 1);
                urls.append(relative.isEmpty() ? base : base + '/' + EncodePath(relative));
            }
            continue;
        }
        for (const TEndpoint &endpoint : ParseEndpoints(entry, config.FtpPort)) {
            const QByteArray host = endpoint.host.contains(u':') ? '[' + endpoint.host.toUtf8() + ']'
                                                                 : QUrl::toPercentEncoding(endpoint.host);
            urls.append("ftp://" + host + ':' + QByteArray::number(endpoint.port) + '/' + EncodePath(dir));
        }
    }
    return urls;
}

bool IsMirrorUrl(const QByteArray &base)
{
    return base.left(8).toLower() == "https://";
}

void ApplyOptions(CURL *curl, const TServerConfig &config, char *errorBuffer)
{
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // With mirrors, each gets a short while to answer before the next is tried.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, config.FtpSourceCount() > 1 ? 3L : 15L);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 30L);
    // A transfer that stalls for a minute is given up rather than waited for forever.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    // A mirror's refusal (a missing file) fails its request rather than passing for the file;
    // a mirror's redirection is never followed to another host.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp,https");
}

void ApplySourceOptions(CURL *curl, const TServerConfig &config, const QByteArray &base)
{
    const QByteArray ca = QFile::encodeName(config.FtpTlsCa);
    if (IsMirrorUrl(base)) {
        // libcurl copies every string option; a null one is the default: none set.
        curl_easy_setopt(curl, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
        return;
    }
    curl_easy_setopt(curl, CURLOPT_USERNAME, config.FtpUser.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, config.FtpPassword.toUtf8().constData());
    const bool tls = config.FtpTls != TTlsMode::Off;
    const bool verify = config.FtpTls == TTlsMode::Verify;
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
    if (verify && !ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
}

QString Shown(const QByteArray &base)
{
    QUrl url(QString::fromUtf8(base));
    url.setUserInfo(QString());
    return url.toString(QUrl::RemoveUserInfo);
}

} // namespace FtpSetup
