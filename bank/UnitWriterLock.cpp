#include "UnitWriterLock.h"

#include "TavelkoError.h"
#include "UnitSqlConnection.h"

#include <QScopeGuard>
#include <QUuid>

namespace {

const QString Busy = QStringLiteral("Another tavelko-bank is changing this bank now; try again when it has finished");

// The server a connection is on, as the lease names it.
const char *const ThisServer = "CONCAT(@@hostname, ':', @@port)";

} // namespace

TWriterLock::TWriterLock(const TServerConfig &config, TSqlConnection &connection)
    : fConnection(connection), fConfig(config), fHolder(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    {
        TSqlStatement lock(connection, "SELECT GET_LOCK(CONCAT(DATABASE(), '.tavelko-bank'), 0)");
        lock.Execute();
        if (!lock.Next() || lock.Integer(0) != 1)
            throw TTavelkoError(Busy);
    }
    // Whatever follows fails, this server's lock goes with this object.
    auto release = qScopeGuard([this] { ReleaseServerLock(); });
    // Free, run out, or left on this server by a run that died (this server's lock is ours now).
    try {
        TSqlStatement take(connection, QStringLiteral("UPDATE e_bank_writer SET Holder = ?, Node = %1, Until = NOW(3) + INTERVAL %2 SECOND "
                                                      "WHERE Id = 1 AND (Holder = '' OR Until < NOW(3) OR Node = %1)")
                                           .arg(QLatin1String(ThisServer))
                                           .arg(LeaseSeconds));
        take.Bind({fHolder});
        take.Execute();
    } catch (const TSqlError &error) {
        if (error.Conflict())
            throw TTavelkoError(Busy); // another server's run took it at the same moment
        if (!error.UnknownTable())
            throw;
        release.dismiss();
        return; // a bank of an older schema: the server's lock alone, as before
    }
    TSqlStatement held(connection, "SELECT Holder FROM e_bank_writer WHERE Id = 1");
    held.Execute();
    if (held.Next() && held.Text(0) != fHolder)
        throw TTavelkoError(Busy);
    while (held.Next()) {
    }
    fRenewer = std::thread([this] { Renew(); });
    release.dismiss();
}

void TWriterLock::ReleaseServerLock()
{
    try {
        if (fConnection.IsOpen())
            TSqlStatement(fConnection, "DO RELEASE_LOCK(CONCAT(DATABASE(), '.tavelko-bank'))").Execute();
    } catch (const TTavelkoError &) {
        // a connection that is gone took the lock with it
    }
}

TWriterLock::~TWriterLock()
{
    const auto release = qScopeGuard([this] { ReleaseServerLock(); });
    if (!fRenewer.joinable())
        return;
    {
        const std::lock_guard guard(fLock);
        fStop = true;
    }
    fWake.notify_all();
    fRenewer.join();
    try {
        TSqlConnection connection(fConfig);
        connection.Open();
        TSqlStatement release(connection, "UPDATE e_bank_writer SET Holder = '', Until = '1970-01-01 00:00:00' WHERE Id = 1 AND Holder = ?");
        release.Bind({fHolder});
        release.Execute();
    } catch (const TTavelkoError &) {
        // the lease runs out by itself
    }
}

void TWriterLock::Renew()
{
    std::unique_ptr<TSqlConnection> connection;
    std::unique_lock guard(fLock);
    while (!fWake.wait_for(guard, std::chrono::seconds(RenewSeconds), [this] { return fStop; })) {
        guard.unlock();
        try {
            if (!connection || !connection->IsOpen()) {
                connection = std::make_unique<TSqlConnection>(fConfig);
                connection->Open();
            }
            TSqlStatement renew(*connection, QStringLiteral("UPDATE e_bank_writer SET Until = NOW(3) + INTERVAL %1 SECOND "
                                                            "WHERE Id = 1 AND Holder = ?").arg(LeaseSeconds));
            renew.Bind({fHolder});
            renew.Execute();
        } catch (const TTavelkoError &) {
            connection.reset(); // the next round opens another, on the next server that answers
        }
        guard.lock();
    }
}
