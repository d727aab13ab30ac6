#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// In place of finding a top-level window by its class name and posting it messages: the running
// client listens on a per-user local channel named after its main window. The updater asks it
// to close; a second start of the client hands it the exam file to open instead of running a
// second window.
namespace Platform {

// The channel of the client's main window for this user: on Unix a socket in the user's own
// runtime folder (mode 0700; empty, and no channel, when that folder is not the user's alone); on
// Windows a named pipe that only the user may open. TAVELKO_INSTANCE_CHANNEL overrides its name
// (tests keep their windows apart with it). Both sides check that the other end is the same user
// where the system tells.
QString MainWindowChannel();

// A listener takes this many connections at once at most, and drops one that has sent no whole
// request for this long.
constexpr int MaxChannelConnections = 4;
constexpr int ChannelIdleMs = 3000;

// Whether a client window listens on the channel.
bool MainWindowOpen(const QString &channel = MainWindowChannel());

// Asks the client window on the channel to close; false when none listens.
bool RequestClose(const QString &channel = MainWindowChannel());

// Hands an exam path (empty: none, only come forward) to the client window on the channel;
// true once it has taken it, false when none listens.
bool RequestOpen(const QString &path, const QString &channel = MainWindowChannel());

// The client's side: listens while it lives and runs the handler of each request.
class TInstanceListener : public QObject
{
public:
    TInstanceListener(std::function<void()> OnCloseRequest, std::function<void(const QString &path)> OnOpenRequest,
                      const QString &channel = MainWindowChannel(), QObject *parent = nullptr);
    bool Listening() const;

private:
    void Serve(QLocalSocket *socket);

    QLocalServer *fServer;
    int fConnections = 0;
    std::function<void()> fOnCloseRequest;
    std::function<void(const QString &path)> fOnOpenRequest;
};

} // namespace Platform
