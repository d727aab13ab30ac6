/*
 * Reads the first packet a database server sends on connecting and reports whether it offers TLS
 * or sent an error instead. Read opens a plain TCP connection through libcurl, gathers bytes until
 * a whole packet, the byte cap or the timeout, then hands them to Parse. Parse decodes the header
 * and the capability flags. Nothing is ever sent to the server.
 */
#include "UnitServerGreeting.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <curl/curl.h>

namespace {

// The TLS bit, tested within the lower 16 bits of the capability flags.
constexpr quint32 ClientSsl = 0x800;
constexpr int MaxGreeting = 1024;

// A packet's payload length, from the three bytes before its sequence number.
qsizetype PayloadLength(const QByteArray &packet)
{
    // The length is little-endian: bytes 01 02 00 give 0x0201 = 513. Callers check that at least
    // three bytes are there.
    return quint8(packet.at(0)) | quint8(packet.at(1)) << 8 | quint8(packet.at(2)) << 16;
}

} // namespace

TServerGreeting TServerGreeting::Parse(const QByteArray &packet)
{
    TServerGreeting greeting;
    if (packet.size() < 5)
        return greeting;
    const qsizetype length = PayloadLength(packet);
    const QByteArray payload = packet.mid(4, length);
    // A payload shorter than its header says reads as no greeting.
    if (payload.size() < length || payload.isEmpty())
        return greeting;
    if (quint8(payload.at(0)) == 0xFF) { // an error: code, and "#" with the state before the text
        // The error code takes two bytes after 0xFF. When present, "#" and a five-character state
        // follow, which mid(6) drops.
        QByteArray text = payload.mid(3);
        if (text.startsWith('#'))
            text = text.mid(6);
        greeting.read = true;
        greeting.refusal = QString::fromUtf8(text);
        return greeting;
    }
    // Protocol 10: the version's text, the connection's id, 8 bytes of scramble, a filler, then
    // the lower half of the capabilities.
    if (quint8(payload.at(0)) != 10)
        return greeting;
    const qsizetype versionEnd = payload.indexOf('\0', 1);
    // For example, with version "5.7" ending at index 4, the capabilities start at 4+1+4+8+1 = 18.
    const qsizetype capabilities = versionEnd + 1 + 4 + 8 + 1;
    if (versionEnd < 0 || capabilities + 2 > payload.size())
        return greeting;
    greeting.read = true;
    greeting.offersTls = (quint8(payload.at(capabilities)) | quint8(payload.at(capabilities + 1)) << 8) & ClientSsl;
    return greeting;
}

TServerGreeting TServerGreeting::Read(const TEndpoint &endpoint, int timeoutSeconds)
{
    CURL *curl = curl_easy_init();
    CURLM *multi = curl_multi_init();
    const auto release = qScopeGuard([&] {
        curl_multi_cleanup(multi);
        curl_easy_cleanup(curl);
    });
    if (!curl || !multi)
        return {};
    // libcurl as a plain TCP connection on every platform: connect, then read raw bytes.
    const QString host = endpoint.host.contains(u':') ? u'[' + endpoint.host + u']' : endpoint.host;
    // The http scheme only makes libcurl open a TCP connection; CONNECT_ONLY stops it from sending
    // any request.
    const QByteArray url = QStringLiteral("http://%1:%2/").arg(host).arg(endpoint.port).toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (curl_easy_perform(curl) != CURLE_OK)
        return {};
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return {};
    QByteArray packet;
    QElapsedTimer clock;
    clock.start();
    while (packet.size() < MaxGreeting && clock.elapsed() < timeoutSeconds * 1000) {
        char buffer[MaxGreeting];
        size_t received = 0;
        const CURLcode code = curl_easy_recv(curl, buffer, sizeof buffer, &received);
        // Nothing has arrived yet, so it waits up to 100 ms for the socket to become readable,
        // then tries again.
        if (code == CURLE_AGAIN) {
            curl_waitfd wait{socket, CURL_WAIT_POLLIN, 0};
            curl_multi_wait(multi, &wait, 1, 100, nullptr);
            continue;
        }
        if (code != CURLE_OK || received == 0)
            break;
        packet.append(buffer, qsizetype(received));
        // It stops as soon as one whole packet is in, rather than waiting out the timeout.
        if (packet.size() >= 4 && packet.size() >= 4 + PayloadLength(packet))
            break;
    }
    return Parse(packet);
}
