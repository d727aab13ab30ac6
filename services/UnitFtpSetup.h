#pragma once

#include "UnitConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>

typedef void CURL;

// What every FTP connection of the programs shares, reading or writing: libcurl's one-time
// set-up, the URLs of the configured servers, and the account, TLS and timeout options.
namespace FtpSetup {

// libcurl wants one global initialisation before any handle exists.
void EnsureCurlInitialised();

// A folder or file path as a URL path: "/web/Tavelko" is absolute (its first slash is written
// %2F), every segment percent-encoded so that blanks and non-Latin letters travel intact.
QByteArray EncodePath(const QString &path);

// "ftp://host:port/" + the encoded dir, one per configured server, in the configured order; with
// mirrors, each HTTPS mirror of the list in its place too, as its URL + "/" + the dir (absolute
// or relative alike: a mirror serves the tree from the login folder down).
QList<QByteArray> BaseUrls(const TServerConfig &config, const QString &dir, bool withMirrors = false);
bool IsMirrorUrl(const QByteArray &base);

// What every request of the handle shares: binary transfers with one CWD per folder, timeouts
// (a short connect timeout when there are mirrors to try next), failing on a mirror's refusal.
// errorBuffer must outlive the handle's requests (CURL_ERROR_SIZE bytes). No account and no TLS
// yet: those belong to a source, set by ApplySourceOptions before its first request.
void ApplyOptions(CURL *curl, const TServerConfig &config, char *errorBuffer);

// What the source at base (a URL of BaseUrls) gets, and nothing of the others':
// - an FTP server the account of config, and explicit TLS on both channels when configured,
//   checked as configured, never falling back to clear text;
// - an HTTPS mirror, run by somebody else, no credential of ours at all (only one written into
//   its own URL, "https://user:password@host/..."), and its certificate always checked, against
//   the configured CA when one is given, else the system's, whatever the FTP servers' mode.
void ApplySourceOptions(CURL *curl, const TServerConfig &config, const QByteArray &base);

// A source's URL as it may be shown: without an account written into it.
QString Shown(const QByteArray &base);

} // namespace FtpSetup
