#pragma once

#include "UnitConfig.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class TSqlConnection;

// The bank's one writer, for as long as this object lives: two runs that change the bank at once
// would take each other's unfinished changes for interrupted ones. Held twice over: the server's
// own lock on the run's connection (freed at once when the run dies), and a lease in the bank's
// e_bank_writer row, which every node of a cluster holds, renewed every few seconds from a
// connection of its own. A lease whose run died is taken over at once on the same server (its
// server lock is free), and from another server once it has run out. Raises TTavelkoError when
// another run holds either.
class TWriterLock
{
public:
    static constexpr int LeaseSeconds = 30;
    static constexpr int RenewSeconds = 10;

    // connection: the run's own, which outlives this lock.
    TWriterLock(const TServerConfig &config, TSqlConnection &connection);
    ~TWriterLock();
    TWriterLock(const TWriterLock &) = delete;
    TWriterLock &operator=(const TWriterLock &) = delete;

private:
    void Renew();
    void ReleaseServerLock();

    TSqlConnection &fConnection;
    TServerConfig fConfig;
    QString fHolder;
    std::mutex fLock;
    std::condition_variable fWake;
    bool fStop = false;
    std::thread fRenewer;
};
