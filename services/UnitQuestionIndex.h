#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TSqlConnection;
struct TIndexSnapshot;

// The learner's copy of what the draw needs of the question bank: every question's id, format and
// path, no answers. One SQLite file in the learner's data folder ("question-index.sqlite"), with
// the bank revision it holds. Before a draw it is brought up to date with what changed in the bank
// since (the change log of sql/schema.sql); the draw then chooses among its candidates locally and
// asks the bank only for the drawn questions. A full sync is written to a file of its own and
// renamed into place when whole, so a sync that is cut off (killed, the server gone) is never used
// half: the next one starts over. The file is a cache: one of another schema or damaged is made
// anew. Where the bank has published a snapshot of the index, a sync that makes the index anew
// takes it from the file cloud and asks the bank only for the changes after it.
class TQuestionIndex
{
public:
    static constexpr int SchemaVersion = 3;

    enum class TSync {
        UpToDate,    // nothing changed in the bank
        Changes,     // the changes since the index's revision applied
        Full,        // made anew from the whole bank
        FromSnapshot, // made anew from the bank's published snapshot and the changes after it
        Behind,      // the server is behind the index in the same history (a cluster node that lags or
                     // rejoins): the index is used as it is, and none of it is read anew from that server
        NoChangeLog, // the bank keeps no change log (or the account may not read it): draw as before
        CannotKeep   // the index cannot be written here (a read-only folder): draw as before
    };
    // A full sync's progress: rows so far, of total.
    using TProgress = std::function<void(qint64 done, qint64 total)>;
    // Fetches a published snapshot's file from the file cloud (telling its progress in bytes):
    // its bytes as they came, or none.
    using TSnapshotFetch = std::function<std::optional<QByteArray>(const TIndexSnapshot &snapshot, const TProgress &progress)>;

    // path: empty for "question-index.sqlite" in the learner's data folder.
    explicit TQuestionIndex(const QString &path = QString());
    ~TQuestionIndex();
    TQuestionIndex(const TQuestionIndex &) = delete;
    TQuestionIndex &operator=(const TQuestionIndex &) = delete;

    QString Path() const { return fPath; }

    // Brings the index up to date over the bank's connection. Raises TTavelkoError when the bank
    // fails on the way; the index stays as it was. With fetch, an index made anew comes from the
    // bank's newest snapshot when one fits; the connection is closed while its file comes, and
    // opened again after.
    TSync Sync(TSqlConnection &bank, const TProgress &progress = {}, const TSnapshotFetch &fetch = {});

    // The ids of the candidates of one draw: the format, the paths under prefix (which ends with
    // "/"), the topic (the path's field after the subject, one further with sub-branches) at most
    // maxTheme. What the index cannot use of itself (a kept list of a part that does not read, a
    // candidate whose topic is no number) is dropped and the part read anew from the bank; raises
    // TTavelkoError, as the bank's draw does, when the bank itself has a path whose topic field is
    // no number, or when the bank fails.
    std::vector<qint64> Candidates(TSqlConnection &bank, const QString &format, const QString &prefix, bool subExists,
                                   qint32 maxTheme);
    // Reads every candidate of the format under prefix anew from the bank, in one step: for a
    // part where a drawn question turned out gone or moved, so that the others like it go too.
    // Raises TTavelkoError when the bank fails; false when the index could not be written.
    bool RefreshPart(TSqlConnection &bank, const QString &format, const QString &prefix);
    // Questions the bank no longer has as the index knew them. Kept in memory between draws
    // until the index changes.
    void Forget(const QList<qint64> &ids);

    qint64 Revision() const { return fRevision; }
    QString Token() const { return fToken; }
    qint64 Count() const;

private:
    bool OpenExisting();
    void Close();
    bool ApplyChanges(TSqlConnection &bank, qint64 from, qint64 to, const QString &token);
    // The highest id the index holds; -1 when it cannot tell.
    qint64 MaxId() const;
    bool SyncFully(TSqlConnection &bank, const TProgress &progress);
    // Installs the newest snapshot that fits the bank of this revision and token, then syncs on
    // from it; none when no snapshot could be used.
    std::optional<TSync> SyncFromSnapshot(TSqlConnection &bank, qint64 revision, const QString &token, const TProgress &progress,
                                          const TSnapshotFetch &fetch);

    QString fPath;
    QString fConnection;
    bool fOpen = false;
    qint64 fRevision = -1; // -1: nothing synced
    QString fToken;        // the token of that revision in the history the index follows
    // The candidates of the draws made since the index last changed: a run draws the same parts
    // again and again, and reading a large subject's ids is what a draw costs.
    QHash<QString, std::vector<qint64>> fCandidates;
};
