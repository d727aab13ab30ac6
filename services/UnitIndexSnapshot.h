#pragma once

#include "UnitConfig.h"
#include "UnitQuestionIndex.h"

#include <QByteArray>
#include <QString>

#include <optional>

class TSqlConnection;

// A published snapshot of the learners' question index: the index file of one revision of the
// bank, compressed, on the file cloud (and so on its HTTPS mirrors), recorded in the bank's
// e_index_snapshots with its size and digest. A first sync takes the newest from the cloud and
// asks the database only for what changed after it, so that a release day's thousand first syncs
// do not each stream the question table. The record comes from the database, which the learner
// trusts, and the file from wherever the cloud's list points: a file that is not the one recorded
// (cut short, damaged, another) is never used.
struct TIndexSnapshot
{
    qint64 Revision = 0; // the bank's revision it holds
    QString Token;       // that revision's token: the history it belongs to
    QString Name;        // the file, under the cloud's index folder
    qint64 Size = 0;     // its bytes, compressed
    qint64 Inflated = 0; // its bytes once inflated
    QByteArray Sha256;   // of the compressed file, hex

    // The file's name for a revision of a history.
    static QString NameFor(qint64 revision, const QString &token);

    // What a record may say at most: far above the index of a bank of ten million questions
    // (a million makes about 40 MB inflated). A record beyond is none.
    static constexpr qint64 MaxSize = qint64(512) << 20;
    static constexpr qint64 MaxInflated = qint64(4) << 30;
};

// The newest snapshot the bank records at its revision atMost or before; none when there is none,
// the bank keeps no record of them (an older schema, an account that may not read it), or its
// record is not one a snapshot can have (a name outside its folder, sizes beyond the bounds, no
// digest). Raises
// TTavelkoError when the connection fails.
std::optional<TIndexSnapshot> NewestIndexSnapshot(TSqlConnection &bank, qint64 atMost);

// Fetches a snapshot's file from the file cloud of config (its mirrors first, as its list says),
// no more than the recorded size and only a copy of the recorded digest, three times at most, a
// pause between; its progress in bytes,
// which also serves the window meanwhile.
TQuestionIndex::TSnapshotFetch SnapshotFetchFromCloud(const TServerConfig &config);

// Writes the snapshot's index to path (atomically, replacing what is there) when compressed is
// the file recorded: its size, its digest, and what it inflates to. False, and path as it was,
// otherwise or when the file cannot be written.
bool WriteIndexSnapshot(const QByteArray &compressed, const TIndexSnapshot &record, const QString &path);

// A snapshot made of the bank as it is now: its record (named, not yet published) and its bytes.
// The index is made in workFolder, and removed again. Raises TTavelkoError when the bank fails or
// keeps no change log.
struct TMadeSnapshot
{
    TIndexSnapshot Record;
    QByteArray Bytes;
};
TMadeSnapshot MakeIndexSnapshot(TSqlConnection &bank, const QString &workFolder);
