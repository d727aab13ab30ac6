#pragma once

#include "UnitConfig.h"
#include "UnitSourceFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class TSqlConnection;

// One file of a change: written under its temporary name, then renamed to its final one.
struct TJournalFile
{
    QString Temporary, Final;
    qint64 Size = 0;
    QByteArray Sha256; // hex
};

// A change of tavelko-bank that touches the question bank and the file cloud together, recorded
// (e_bank_journal) from before its first upload until it is complete, so that one cut short is
// completed or undone by the next run.
struct TJournalEntry
{
    enum TKind { Import, Catalogue, Client };
    enum TState { Uploading, Placing };
    qint64 Id = 0;
    TKind Kind = Import;
    TState State = Uploading;
    QDateTime Started;
    QList<TJournalFile> Files;    // in the order they are placed
    QList<qint64> Questions;      // hidden from the draw until their files are placed
    std::optional<quint32> Version; // a client publish: recorded once its files are placed
    QString Describe() const;
};

// The questions whose rows a change has written but whose pictures are not all in place yet
// are hidden from the draw: their Path starts with this (no draw's pattern does).
inline const QString HiddenMark = QStringLiteral("~");

class TBankJournal
{
public:
    explicit TBankJournal(TSqlConnection &connection) : fConnection(connection) {}

    // The changes not complete, oldest first; of one kind only for a publisher's account.
    QList<TJournalEntry> Pending(std::optional<TJournalEntry::TKind> kind = std::nullopt);
    // Records a change about to upload its files; tells its id.
    qint64 Begin(TJournalEntry::TKind kind, const QList<TJournalFile> &files, std::optional<quint32> version = std::nullopt);
    // The files are all up and the rows written (hidden, in the caller's transaction).
    void MarkPlacing(qint64 id, const QList<qint64> &questions);

private:
    TSqlConnection &fConnection;
};

// Brings an interrupted change to an end: one still uploading is undone (its temporary files
// removed, nothing else was written), one placing is completed (what is left renamed into place,
// each file's size checked, then its questions shown and its version recorded). Tells what was
// done; raises TTavelkoError when it cannot, and the change stays recorded for another try.
// connection: an account that may do the change's work (the publisher's for a client publish).
// resumed: the change was cut short, so every file's state is read before it is placed; a run
// that goes on from its own uploads renames at once, over connections side by side.
// source: where a file whose upload is gone (and that is not in place) is found again by its
// content, to go up again; without one, or without the file there, the change cannot be completed.
QString FinishChange(const TServerConfig &config, TSqlConnection &connection, const TJournalEntry &entry, int connections = 1,
                     bool resumed = true, const TUploadSource &source = {});

// Finishes every change of the kinds that the account may finish that was cut short before;
// tells what was done.
QStringList FinishPendingChanges(const TServerConfig &config, TSqlConnection &connection,
                                 std::optional<TJournalEntry::TKind> kind = std::nullopt, const TUploadSource &source = {});

// Puts whole files on the file cloud as one journalled change: any earlier change of the kind cut
// short is finished first; then each file goes up under a temporary name and is read back, and
// all are renamed into place in their order (and the version recorded, for a client). Whatever
// fails, nothing of it is in place, or the next run completes it. advance is told the files up.
using TPublishedFiles = QList<QPair<QString, QByteArray>>; // path on the file cloud, bytes
void PublishFiles(const TServerConfig &config, TJournalEntry::TKind kind, const TPublishedFiles &files,
                  std::optional<quint32> version, const std::function<void(qsizetype)> &advance);

