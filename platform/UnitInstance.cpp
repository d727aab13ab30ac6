#include "UnitInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>

#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace Platform {

namespace {
// One request per line: "close", or "open " and the path in base64 (a path may hold any
// character but NUL). An open request is answered "ok".
const QByteArray CloseRequest = "close\n";
const QByteArray OpenRequest = "open ";
const QByteArray Acknowledged = "ok\n";
constexpr int TimeoutMs = 2000;
constexpr qsizetype MaxRequestBytes = 64 * 1024;
}

namespace {

#if defined(Q_OS_WIN)
// The account a process runs under is this process's account.
bool ProcessIsThisUser(ULONG processId)
{
    const auto userOf = [](HANDLE process, std::vector<char> &buffer) -> PSID {
        HANDLE token = nullptr;
        if (!OpenProcessToken(process, TOKEN_QUERY, &token))
            return nullptr;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        buffer.resize(size);
        const bool read = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
        CloseHandle(token);
        return read ? reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid : nullptr;
    };
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    std::vector<char> theirs, ours;
    const PSID theirUser = userOf(process, theirs);
    CloseHandle(process);
    const PSID ourUser = userOf(GetCurrentProcess(), ours);
    return theirUser && ourUser && EqualSid(theirUser, ourUser);
}
#endif

// The other end of a connected local socket runs as this user: the listener when peerListens,
// else the caller.
bool PeerIsThisUser(qintptr descriptor, bool peerListens)
{
#if defined(Q_OS_LINUX)
    Q_UNUSED(peerListens);
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == geteuid();
#elif defined(Q_OS_UNIX)
    Q_UNUSED(peerListens);
    uid_t uid = 0;
    gid_t gid = 0;
    return getpeereid(int(descriptor), &uid, &gid) == 0 && uid == geteuid();
#elif defined(Q_OS_WIN)
    // A pipe's name is anyone's to take first; who holds the other end tells.
    const auto pipe = reinterpret_cast<HANDLE>(descriptor);
    ULONG processId = 0;
    const bool known = peerListens ? GetNamedPipeServerProcessId(pipe, &processId) : GetNamedPipeClientProcessId(pipe, &processId);
    return known && ProcessIsThisUser(processId);
#else
    // A system where who holds the other end cannot be told: nobody is trusted.
    Q_UNUSED(descriptor);
    Q_UNUSED(peerListens);
    return false;
#endif
}

// Connects to the client window on the channel, if one of this user's listens there.
bool ConnectToWindow(QLocalSocket &socket, const QString &channel)
{
    if (channel.isEmpty())
        return false;
    socket.connectToServer(channel);
    if (!socket.waitForConnected(TimeoutMs))
        return false;
    if (!PeerIsThisUser(socket.socketDescriptor(), true)) {
        socket.abort(); // someone else's listener: it hears nothing of ours
        return false;
    }
    return true;
}

// Whether what was written has gone out. On Windows a pipe's write completes only once the
// listener has taken the connection, which it does in its event loop; the wait serves events so
// that a listener in this very thread (the tests') is not kept from it.
bool Sent(QLocalSocket &socket)
{
    socket.flush();
    if (socket.bytesToWrite() == 0)
        return true;
    QEventLoop loop;
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::bytesWritten, &loop, [&] {
        if (socket.bytesToWrite() == 0)
            loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    loop.exec();
    return socket.bytesToWrite() == 0;
}

#if defined(Q_OS_UNIX)
// The user's runtime folder, when no one else can enter it.
QString PrivateFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QString();
    struct stat status{};
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != geteuid() || (status.st_mode & 077) != 0)
        return QString();
    return folder;
}
#endif

} // namespace

QString MainWindowChannel()
{
    QString name = qEnvironmentVariable("TAVELKO_INSTANCE_CHANNEL");
#if defined(Q_OS_UNIX)
    if (name.isEmpty())
        name = QStringLiteral("Tavelko-TFormMain");
    if (name.contains(u'/'))
        return name;
    const QString folder = PrivateFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
#else
    if (!name.isEmpty())
        return name;
    // One pipe per user account.
    const QByteArray user = QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("Tavelko-TFormMain-") + QString::fromLatin1(user);
#endif
}

bool MainWindowOpen(const QString &channel)
{
    QLocalSocket socket;
    return ConnectToWindow(socket, channel);
}

bool RequestClose(const QString &channel)
{
    QLocalSocket socket;
    if (!ConnectToWindow(socket, channel))
        return false;
    socket.write(CloseRequest);
    const bool written = Sent(socket);
    socket.disconnectFromServer();
    return written;
}

bool RequestOpen(const QString &path, const QString &channel)
{
    QLocalSocket socket;
    if (!ConnectToWindow(socket, channel))
        return false;
    socket.write(OpenRequest + path.toUtf8().toBase64() + '\n');
    if (!Sent(socket))
        return false;
    // The window may be busy with a dialog for a while; it answers once it has the path.
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(10 * TimeoutMs))
        answer += socket.readAll();
    return answer == Acknowledged;
}

TInstanceListener::TInstanceListener(std::function<void()> OnCloseRequest, std::function<void(const QString &path)> OnOpenRequest,
                                     const QString &channel, QObject *parent)
    : QObject(parent), fServer(new QLocalServer(this)), fOnCloseRequest(std::move(OnCloseRequest)),
      fOnOpenRequest(std::move(OnOpenRequest))
{
    if (channel.isEmpty())
        return; // no private place for a channel: this window listens on none
    // A channel left behind by a client that ended abruptly, or one that is not this user's,
    // answers us nothing; take it over.
    if (!MainWindowOpen(channel))
        QLocalServer::removeServer(channel);
    fServer->setSocketOptions(QLocalServer::UserAccessOption);
    fServer->setMaxPendingConnections(MaxChannelConnections);
    fServer->listen(channel);
    connect(fServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = fServer->nextPendingConnection()) {
            socket->setParent(this);
            if (fConnections >= MaxChannelConnections || !PeerIsThisUser(socket->socketDescriptor(), false)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            Serve(socket);
        }
    });
}

void TInstanceListener::Serve(QLocalSocket *socket)
{
    ++fConnections;
    connect(socket, &QObject::destroyed, this, [this] { --fConnections; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A connection that stays silent is dropped, so that idle ones cannot pile up.
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(ChannelIdleMs);
    connect(idle, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    idle->start();
    auto pending = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, pending, idle] {
        *pending += socket->readAll();
        if (pending->size() > MaxRequestBytes) { // no request is that long
            socket->abort();
            return;
        }
        qsizetype end;
        while ((end = pending->indexOf('\n')) >= 0) {
            const QByteArray line = pending->left(end + 1);
            pending->remove(0, end + 1);
            idle->start(); // a whole request: another short while for the next
            if (line == CloseRequest) {
                if (fOnCloseRequest)
                    fOnCloseRequest();
            } else if (line.startsWith(OpenRequest)) {
                const QString path = QString::fromUtf8(QByteArray::fromBase64(line.mid(OpenRequest.size()).chopped(1)));
                socket->write(Acknowledged); // taken; the window opens it in its own time
                socket->flush();
                // Opened after this handler returns: opening may ask questions in dialogs of its own.
                QMetaObject::invokeMethod(this, [this, path] {
                    if (fOnOpenRequest)
                        fOnOpenRequest(path);
                }, Qt::QueuedConnection);
            }
        }
    });
}

bool TInstanceListener::Listening() const
{
    return fServer->isListening();
}

} // namespace Platform
