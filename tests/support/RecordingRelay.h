/*
 * This header defines a loopback TCP relay that forwards each client connection to a target port
 * and records everything the clients send. All socket work runs on the relay's own thread, while
 * FromClients reads the record under a mutex. A blocking client can use Port() as soon as the
 * constructor returns.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on loopback to a server's port that keeps every byte the clients send: what a
// listener on the network would capture. Its own thread, so that a blocking client can use it.
class TRecordingRelay
{
public:
    explicit TRecordingRelay(quint16 target)
    {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        // The constructor blocks on the future until Run has started listening, so the port is
        // known when construction ends.
        fThread = std::thread([this, target, &listening] { Run(target, listening); });
        fPort = port.get();
    }
    ~TRecordingRelay()
    {
        // The loop checks fStop on each pass, and each wait for a new connection lasts only 5 ms,
        // so the join ends quickly.
        fStop = true;
        fThread.join();
    }
    TRecordingRelay(const TRecordingRelay &) = delete;
    TRecordingRelay &operator=(const TRecordingRelay &) = delete;

    quint16 Port() const { return fPort; }
    QByteArray FromClients() const
    {
        // A copy is returned under the lock because the relay thread keeps appending to the
        // record.
        std::lock_guard lock(fMutex);
        return fRecorded;
    }

private:
    struct TPair
    {
        std::unique_ptr<QTcpSocket> client, server;
    };

    void Run(quint16 target, std::promise<quint16> &listening)
    {
        QTcpServer relay;
        relay.listen(QHostAddress::LocalHost);
        listening.set_value(relay.serverPort());
        std::vector<TPair> pairs;
        while (!fStop) {
            if (relay.waitForNewConnection(5)) {
                TPair pair{std::unique_ptr<QTcpSocket>(relay.nextPendingConnection()), std::make_unique<QTcpSocket>()};
                // The socket is detached from the QTcpServer so that the unique_ptr alone owns it.
                pair.client->setParent(nullptr);
                pair.server->connectToHost(QHostAddress::LocalHost, target);
                if (pair.server->waitForConnected(3000))
                    pairs.push_back(std::move(pair));
            }
            // The pairs are polled one after another with 1 ms waits; only bytes from the client
            // side are recorded.
            for (TPair &pair : pairs) {
                pair.client->waitForReadyRead(1);
                const QByteArray sent = pair.client->readAll();
                if (!sent.isEmpty()) {
                    std::lock_guard lock(fMutex);
                    fRecorded += sent;
                }
                pair.server->write(sent);
                pair.server->waitForBytesWritten(1);
                pair.server->waitForReadyRead(1);
                pair.client->write(pair.server->readAll());
                pair.client->waitForBytesWritten(1);
                // A closed pair is disconnected on both sides but stays in the vector until Run
                // returns.
                if (pair.client->state() != QAbstractSocket::ConnectedState || pair.server->state() != QAbstractSocket::ConnectedState) {
                    pair.client->disconnectFromHost();
                    pair.server->disconnectFromHost();
                }
            }
        }
    }

    std::thread fThread;
    std::atomic<bool> fStop{false};
    quint16 fPort = 0;
    mutable std::mutex fMutex;
    QByteArray fRecorded;
};
