#pragma once

#include "UnitConfig.h"
#include "UnitIndexSnapshot.h"

#include <QStringList>

// Publishes the learners' question index as a snapshot of the bank as it is now: the file goes up
// to the cloud's index folder and is read back whole (its digest) before the bank records it, so
// that no learner is pointed at a file that is not there. The newest Kept snapshots stay; older
// ones go, their record before their file.
struct TIndexPublication
{
    TIndexSnapshot Snapshot;
    QStringList Removed; // the names of the older snapshots that went
};

class TIndexPublisher
{
public:
    static constexpr int Kept = 2;

    explicit TIndexPublisher(const TServerConfig &operatorConfig) : fConfig(operatorConfig) {}

    // Makes the snapshot (in a temporary folder) without writing anything.
    TMadeSnapshot Make() const;
    // Uploads, checks and records a snapshot made by Make, then removes the older ones. Raises
    // TTavelkoError when a server fails; what was recorded before stays valid.
    TIndexPublication Publish(const TMadeSnapshot &made) const;

private:
    TServerConfig fConfig;
};
