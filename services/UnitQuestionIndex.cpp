#include "UnitQuestionIndex.h"

#include "UnitAtomicSave.h"

#include "TavelkoError.h"
#include "UnitDataFolder.h"
#include "UnitIndexSnapshot.h"
#include "UnitPlatform.h"
#include "UnitQuestionPath.h"
#include "UnitSqlConnection.h"
#include "UnitTextLines.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>

#include <optional>

namespace {

QString NewConnectionName()
{
    static QAtomicInteger<int> counter;
    return QStringLiteral("tavelko-question-index-%1").arg(counter.fetchAndAddRelaxed(1));
}

// A field of the path as a number, or null when it is none (the draw then fails, as the bank's does).
QVariant Field(const QString &path, int field)
{
    const std::optional<qint32> value = PathNumber(path, field);
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

// One candidate through a prepared "(Id, Format, Path, T2, T3)" insert.
bool WriteCandidate(QSqlQuery &query, qint64 id, const QString &format, const QString &path)
{
    query.bindValue(0, id);
    query.bindValue(1, format);
    query.bindValue(2, path);
    query.bindValue(3, Field(path, 2));
    query.bindValue(4, Field(path, 3));
    return query.exec();
}

const char *const Schema[] = {
    "CREATE TABLE candidates (Id INTEGER PRIMARY KEY, Format TEXT NOT NULL, Path TEXT NOT NULL, T2 INTEGER, T3 INTEGER)",
    "CREATE TABLE meta (Revision INTEGER NOT NULL, Token TEXT NOT NULL)",
    // The candidate ids of the parts drawn since the index last changed (little-endian 64-bit
    // each): a new run draws those parts without reading the candidates row by row.
    "CREATE TABLE drawn_parts (Part TEXT PRIMARY KEY, Ids BLOB NOT NULL)",
    // The tokens of the latest revisions that the index passed: a server that is behind it shows
    // one of them when it holds the same history.
    "CREATE TABLE tokens (Revision INTEGER PRIMARY KEY, Token TEXT NOT NULL)",
};
// How many of the latest revisions' tokens are kept: a node that lags by more is read in full.
constexpr qint64 KeptTokens = 20000;

// The bank's tokens of the revisions (from, to], kept; those older than the kept ones go.
bool KeepTokens(QSqlDatabase &db, TSqlConnection &bank, qint64 from, qint64 to)
{
    QSqlQuery keep(db);
    keep.prepare(QStringLiteral("INSERT OR REPLACE INTO tokens (Revision, Token) VALUES (?, ?)"));
    TSqlStatement tokens(bank, QStringLiteral("SELECT Revision, Token FROM e_question_changes WHERE Revision > ? AND Revision <= ?"));
    tokens.Bind({std::max(from, to - KeptTokens), to});
    tokens.Execute();
    while (tokens.Next()) {
        keep.bindValue(0, tokens.Integer(0));
        keep.bindValue(1, tokens.Text(1));
        if (!keep.exec())
            return false;
    }
    QSqlQuery prune(db);
    prune.prepare(QStringLiteral("DELETE FROM tokens WHERE Revision <= ?"));
    prune.bindValue(0, to - KeptTokens);
    return prune.exec();
}
// Made after a full sync's rows are in, which is faster than keeping it up on the way. Holds
// every column a draw reads, so that a draw reads the index alone.
const char *const DrawIndex = "CREATE INDEX ix_draw ON candidates (Format, Path, T2, T3)";

bool Exec(QSqlQuery &query, const QString &statement, const QVariantList &values = {})
{
    if (!query.prepare(statement))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// The key of a kept part: what a draw asks of it.
QString PartKey(const QString &format, const QString &prefix, bool subExists, qint32 maxTheme)
{
    return QStringLiteral("%1\n%2\n%3\n%4").arg(format, prefix).arg(subExists ? 1 : 0).arg(maxTheme);
}

// The paths under prefix (which ends in "/"): from prefix up to the same text with its last "/"
// one character on.
QString EndOfPrefix(const QString &prefix)
{
    return prefix.chopped(1) + QChar(u'/' + 1);
}

// A kept list of a part as it was written: whole 64-bit ids, each a question's. Anything else was
// not written by us (a damaged file, a hand edit) and is not used.
std::optional<std::vector<qint64>> ReadKeptIds(const QByteArray &blob)
{
    if (blob.isEmpty() || blob.size() % qsizetype(sizeof(qint64)) != 0)
        return std::nullopt;
    std::vector<qint64> ids(size_t(blob.size()) / sizeof(qint64));
    for (size_t i = 0; i < ids.size(); ++i) {
        ids[i] = qFromLittleEndian<qint64>(blob.constData() + i * sizeof(qint64));
        if (ids[i] <= 0)
            return std::nullopt;
    }
    return ids;
}

QByteArray KeptIdsBlob(const std::vector<qint64> &ids)
{
    QByteArray blob(qsizetype(ids.size() * sizeof(qint64)), Qt::Uninitialized);
    for (size_t i = 0; i < ids.size(); ++i)
        qToLittleEndian<qint64>(ids[i], blob.data() + i * sizeof(qint64));
    return blob;
}

struct TCandidate
{
    QString format;
    QString path;
};

// The kept parts brought along with the changes of a sync, so that the first draw after a change
// in the bank reads no part anew: a question that left a part is taken out of its list, one that
// came in is added. A part that a changed question makes doubtful (its topic no number) goes, and
// so do all when the changes are too many to be worth it.
class TKeptParts
{
public:
    explicit TKeptParts(QSqlDatabase &db) : fDb(db)
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT Part FROM drawn_parts")))
            return;
        while (query.next()) {
            const QString key = query.value(0).toString();
            const QStringList fields = key.split(u'\n');
            bool maxOk = false;
            TPart part;
            part.key = key;
            part.format = fields.value(0);
            part.prefix = fields.value(1);
            part.subExists = fields.value(2) == u"1";
            part.maxTheme = fields.value(3).toInt(&maxOk);
            if (part.prefix.endsWith(u'/'))
                part.end = EndOfPrefix(part.prefix);
            else
                part.drop = true;
            if (fields.size() != 4 || !maxOk || PartKey(part.format, part.prefix, part.subExists, part.maxTheme) != key)
                part.drop = true; // not a key of ours
            fParts.push_back(std::move(part));
        }
    }

    // One question changed: as the index had it (none: new to it) and as the bank has it now
    // (none: gone).
    void Change(qint64 id, const std::optional<TCandidate> &was, const std::optional<TCandidate> &now)
    {
        if (++fChanges > MaxPatched)
            return;
        for (TPart &part : fParts) {
            const TIn in = In(part, was), out = In(part, now);
            if (in == TIn::Doubtful || out == TIn::Doubtful)
                part.drop = true;
            else if (in == TIn::Yes && out == TIn::No)
                part.removed.insert(id);
            else if (in == TIn::No && out == TIn::Yes)
                part.added.push_back(id);
        }
    }

    // The parts as they stand after the changes; false when the index could not be written.
    bool Write()
    {
        QSqlQuery drop(fDb), read(fDb), write(fDb);
        if (fChanges > MaxPatched)
            return drop.exec(QStringLiteral("DELETE FROM drawn_parts"));
        drop.prepare(QStringLiteral("DELETE FROM drawn_parts WHERE Part = ?"));
        read.prepare(QStringLiteral("SELECT Ids FROM drawn_parts WHERE Part = ?"));
        write.prepare(QStringLiteral("UPDATE drawn_parts SET Ids = ? WHERE Part = ?"));
        for (TPart &part : fParts) {
            if (!part.drop && part.removed.isEmpty() && part.added.empty())
                continue;
            std::optional<std::vector<qint64>> ids;
            if (!part.drop) {
                read.bindValue(0, part.key);
                if (read.exec() && read.next())
                    ids = ReadKeptIds(read.value(0).toByteArray());
                read.finish();
            }
            if (ids) {
                std::erase_if(*ids, [&](qint64 id) { return part.removed.contains(id); });
                ids->insert(ids->end(), part.added.begin(), part.added.end());
            }
            if (!ids || ids->empty()) { // an empty part is never kept
                drop.bindValue(0, part.key);
                if (!drop.exec())
                    return false;
                continue;
            }
            write.bindValue(0, KeptIdsBlob(*ids));
            write.bindValue(1, part.key);
            if (!write.exec())
                return false;
        }
        return true;
    }

private:
    // Beyond this many changed questions (a bank imported anew, say) the parts are read anew.
    static constexpr qint64 MaxPatched = 100000;

    struct TPart
    {
        QString key, format, prefix, end;
        bool subExists = false;
        qint32 maxTheme = 0;
        bool drop = false;
        QSet<qint64> removed;
        std::vector<qint64> added;
    };
    enum class TIn { No, Yes, Doubtful };

    // Whether a question belongs to a part as the part's draw reads candidates.
    static TIn In(const TPart &part, const std::optional<TCandidate> &question)
    {
        if (!question || question->format != part.format || question->path < part.prefix || question->path >= part.end)
            return TIn::No;
        const std::optional<qint32> topic = PathNumber(question->path, TopicField(part.subExists));
        if (!topic)
            return TIn::Doubtful;
        return *topic <= part.maxTheme ? TIn::Yes : TIn::No;
    }

    QSqlDatabase &fDb;
    std::vector<TPart> fParts;
    qint64 fChanges = 0;
};

} // namespace

TQuestionIndex::TQuestionIndex(const QString &path)
    : fPath(!path.isEmpty() ? path
                            : QDir(LearnerDataFolder())
                                  .filePath(QStringLiteral("question-index.sqlite"))),
      fConnection(NewConnectionName())
{
}

TQuestionIndex::~TQuestionIndex()
{
    Close();
}

void TQuestionIndex::Close()
{
    fCandidates.clear();
    if (QSqlDatabase::contains(fConnection)) {
        QSqlDatabase::database(fConnection, false).close();
        QSqlDatabase::removeDatabase(fConnection);
    }
    fOpen = false;
}

// The index as a former sync left it; false when there is none that this version reads.
bool TQuestionIndex::OpenExisting()
{
    if (fOpen)
        return true;
    fRevision = -1;
    // A link in the index's place is no index of ours: it goes, and a sync makes one anew.
    if (!RemoveLinkInPlace(fPath) || !QFile::exists(fPath))
        return false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fConnection);
        db.setDatabaseName(fPath);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next() && query.value(0).toInt() == SchemaVersion &&
                query.exec(QStringLiteral("SELECT Revision, Token FROM meta")) && query.next()) {
                fRevision = query.value(0).toLongLong();
                fToken = query.value(1).toString();
                fOpen = true;
            }
        }
    }
    if (!fOpen)
        Close();
    return fOpen;
}

qint64 TQuestionIndex::Count() const
{
    if (!fOpen)
        return 0;
    QSqlQuery query(QSqlDatabase::database(fConnection));
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM candidates")) && query.next() ? query.value(0).toLongLong() : 0;
}

namespace {

// The bank's revision, its token, and its highest question id, read at one moment.
struct TBankState
{
    qint64 Revision = 0;
    QString Token; // empty: a bank whose log keeps no tokens
    qint64 MaxId = 0;
};

std::optional<TBankState> ReadBankState(TSqlConnection &bank)
{
    for (const char *statement : {"SELECT Revision, Token, (SELECT COALESCE(MAX(Id), 0) FROM e_all_questions) FROM e_bank_state WHERE Id = 1",
                                  "SELECT Revision, '', (SELECT COALESCE(MAX(Id), 0) FROM e_all_questions) FROM e_bank_state WHERE Id = 1"}) {
        try {
            TSqlStatement state(bank, QString::fromLatin1(statement));
            state.Execute();
            if (!state.Next())
                return std::nullopt;
            return TBankState{state.Integer(0), state.Text(1), state.Integer(2)};
        } catch (const TTavelkoError &) {
            if (!bank.IsOpen())
                throw;
            // no such table or column, or not for this account: the next form, or none
        }
    }
    return std::nullopt;
}

// How many revisions the bank's log holds in (from, to]: all of them when it was not cut.
qint64 LoggedRevisions(TSqlConnection &bank, qint64 from, qint64 to)
{
    TSqlStatement count(bank, QStringLiteral("SELECT COUNT(*) FROM e_question_changes WHERE Revision > ? AND Revision <= ?"));
    count.Bind({from, to});
    count.Execute();
    const qint64 logged = count.Next() ? count.Integer(0) : 0;
    while (count.Next()) {
    }
    return logged;
}

// The token the bank's log holds for a revision; empty when it holds none.
QString LoggedToken(TSqlConnection &bank, qint64 revision)
{
    TSqlStatement token(bank, QStringLiteral("SELECT Token FROM e_question_changes WHERE Revision = ?"));
    token.Bind({revision});
    token.Execute();
    const QString text = token.Next() ? token.Text(0) : QString();
    while (token.Next()) {
    }
    return text;
}

} // namespace

qint64 TQuestionIndex::MaxId() const
{
    QSqlQuery query(QSqlDatabase::database(fConnection));
    return query.exec(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM candidates")) && query.next() ? query.value(0).toLongLong() : -1;
}

TQuestionIndex::TSync TQuestionIndex::Sync(TSqlConnection &bank, const TProgress &progress, const TSnapshotFetch &fetch)
{
    const std::optional<TBankState> state = ReadBankState(bank);
    if (!state)
        return TSync::NoChangeLog;
    const qint64 revision = state->Revision;
    // The same history as ours: the token of our revision is the bank's token of it.
    auto sameHistory = [&]() -> bool {
        if (state->Token.isEmpty() && fToken.isEmpty())
            return true; // a bank that keeps no tokens, as before
        if (fRevision == revision)
            return fToken == state->Token;
        return LoggedToken(bank, fRevision) == fToken;
    };
    // A table emptied or cut down without a trigger (TRUNCATE) leaves the revision as it was but
    // not the highest id: ours and the bank's must agree whenever we are in step.
    auto inStep = [&] { return MaxId() == state->MaxId; };
    // Made anew: from the newest published snapshot when one fits, else from the whole bank.
    auto anew = [&] {
        if (fetch) {
            if (const std::optional<TSync> sync = SyncFromSnapshot(bank, revision, state->Token, progress, fetch))
                return *sync;
        }
        return SyncFully(bank, progress) ? TSync::Full : TSync::CannotKeep;
    };
    if (OpenExisting() && revision < fRevision && !state->Token.isEmpty()) {
        QSqlQuery passed(QSqlDatabase::database(fConnection));
        passed.prepare(QStringLiteral("SELECT Token FROM tokens WHERE Revision = ?"));
        passed.bindValue(0, revision);
        if (passed.exec() && passed.next() && passed.value(0).toString() == state->Token)
            return TSync::Behind;
    }
    if (OpenExisting() && fRevision <= revision && sameHistory()) {
        if (fRevision == revision)
            return inStep() ? TSync::UpToDate : anew();
        // The log must hold every revision since ours; one that was cut short does not.
        if (LoggedRevisions(bank, fRevision, revision) == revision - fRevision) {
            if (!ApplyChanges(bank, fRevision, revision, state->Token))
                return TSync::CannotKeep;
            if (inStep())
                return TSync::Changes;
        }
    }
    return anew();
}


std::optional<TQuestionIndex::TSync> TQuestionIndex::SyncFromSnapshot(TSqlConnection &bank, qint64 revision, const QString &token,
                                                                      const TProgress &progress, const TSnapshotFetch &fetch)
{
    if (token.isEmpty())
        return std::nullopt;
    const std::optional<TIndexSnapshot> snapshot = NewestIndexSnapshot(bank, revision);
    // Of the bank's history, with every revision after it still in the log.
    if (!snapshot ||
        (snapshot->Revision == revision ? snapshot->Token != token
                                        : LoggedToken(bank, snapshot->Revision) != snapshot->Token ||
                                              LoggedRevisions(bank, snapshot->Revision, revision) != revision - snapshot->Revision))
        return std::nullopt;
    // The connection is not held while the file comes: on a release day every learner's first
    // sync downloads at once, more of them than the server takes connections.
    bank.Close();
    const std::optional<QByteArray> bytes = fetch(*snapshot, progress);
    Close();
    bool installed = bytes && WriteIndexSnapshot(*bytes, *snapshot, fPath);
    if (installed && (!OpenExisting() || fRevision != snapshot->Revision || fToken != snapshot->Token)) {
        Close(); // not the index the record names: a cache, made anew from the bank
        QFile::remove(fPath);
        installed = false;
    }
    bank.Open();
    if (!installed)
        return std::nullopt;
    const TSync sync = Sync(bank, progress);
    return sync == TSync::Full || sync == TSync::CannotKeep ? sync : TSync::FromSnapshot;
}

bool TQuestionIndex::ApplyChanges(TSqlConnection &bank, qint64 from, qint64 to, const QString &token)
{
    QSqlDatabase db = QSqlDatabase::database(fConnection);
    if (!db.transaction())
        return false;
    auto rollback = qScopeGuard([&] { db.rollback(); });
    QSqlQuery remove(db), upsert(db), before(db);
    remove.prepare(QStringLiteral("DELETE FROM candidates WHERE Id = ?"));
    upsert.prepare(QStringLiteral("INSERT OR REPLACE INTO candidates (Id, Format, Path, T2, T3) VALUES (?, ?, ?, ?, ?)"));
    before.prepare(QStringLiteral("SELECT Format, Path FROM candidates WHERE Id = ?"));
    TKeptParts kept(db);
    // Each changed question as it stands now; gone when the bank has it no more.
    TSqlStatement changes(bank, QStringLiteral("SELECT DISTINCT c.QID, q.Format, q.Path FROM e_question_changes c "
                                               "LEFT JOIN e_all_questions q ON q.Id = c.QID WHERE c.Revision > ? AND c.Revision <= ?"));
    changes.Bind({from, to});
    changes.Execute();
    while (changes.Next()) {
        const qint64 id = changes.Integer(0);
        std::optional<TCandidate> was, now;
        before.bindValue(0, id);
        if (before.exec() && before.next())
            was = TCandidate{before.value(0).toString(), before.value(1).toString()};
        before.finish();
        if (!changes.IsNull(2))
            now = TCandidate{changes.Text(1), changes.Text(2)};
        kept.Change(id, was, now);
        if (!now) {
            remove.bindValue(0, id);
            if (!remove.exec())
                return false;
            continue;
        }
        if (!WriteCandidate(upsert, id, now->format, now->path))
            return false;
    }
    QSqlQuery meta(db);
    if ((!token.isEmpty() && !KeepTokens(db, bank, from, to)) || !Exec(meta, QStringLiteral("UPDATE meta SET Revision = ?, Token = ?"), {to, token}) ||
        !kept.Write() || !db.commit())
        return false;
    rollback.dismiss();
    fRevision = to;
    fToken = token;
    fCandidates.clear();
    return true;
}

bool TQuestionIndex::SyncFully(TSqlConnection &bank, const TProgress &progress)
{
    Close();
    const QString fresh = fPath + QStringLiteral(".new");
    QFile::remove(fresh); // what a sync that was cut off left: start over
    if (!MakeLearnerFolder(QFileInfo(fPath).absolutePath()))
        return false;
    const QString connection = NewConnectionName();
    bool written = false;
    // Whichever way the writing ends (the bank may fail on the way): its connection goes, and a
    // file that is not whole with it.
    const auto drop = qScopeGuard([&] {
        QSqlDatabase::removeDatabase(connection);
        if (!written)
            QFile::remove(fresh);
    });
    const auto write = [&]() -> bool {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(fresh);
        const auto close = qScopeGuard([&] { db.close(); });
        if (!db.open())
            return false;
        QSqlQuery query(db);
        // A file nobody reads until it is whole and renamed: no journal needed.
        query.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        query.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        for (const char *statement : Schema) {
            if (!query.exec(QString::fromLatin1(statement)))
                return false;
        }
        if (!db.transaction())
            return false;

        // One snapshot of the bank for the revision and the rows alike.
        TSqlStatement(bank, QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT")).Execute();
        auto endSnapshot = qScopeGuard([&] {
            // The snapshot only read: a COMMIT that fails (the connection gone) loses nothing, and
            // a guard that runs while an error unwinds must not throw over it.
            try {
                TSqlStatement(bank, QStringLiteral("COMMIT")).Execute();
            } catch (const TTavelkoError &) {
                bank.Close(); // a connection whose transaction is in doubt is not used again
            }
        });
        const std::optional<TBankState> state = ReadBankState(bank);
        const qint64 revision = state ? state->Revision : 0;
        const QString token = state ? state->Token : QString();
        qint64 total = 0;
        {
            TSqlStatement count(bank, QStringLiteral("SELECT COUNT(*) FROM e_all_questions"));
            count.Execute();
            if (count.Next())
                total = count.Integer(0);
        }
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO candidates (Id, Format, Path, T2, T3) VALUES (?, ?, ?, ?, ?)"));
        // Streamed: a row of the bank goes into the file as it comes.
        TSqlStatement rows(bank, QStringLiteral("SELECT Id, Format, Path FROM e_all_questions"));
        rows.Execute();
        qint64 done = 0;
        while (rows.Next()) {
            if (!WriteCandidate(insert, rows.Integer(0), rows.Text(1), rows.Text(2)))
                return false;
            if (progress && (++done % 4096) == 0)
                progress(done, total);
        }
        if (progress)
            progress(total, total);
        if (!query.exec(QString::fromLatin1(DrawIndex)) || (!token.isEmpty() && !KeepTokens(db, bank, 0, revision)) ||
            !Exec(query, QStringLiteral("INSERT INTO meta (Revision, Token) VALUES (?, ?)"), {revision, token}) ||
            !query.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion)) || !db.commit())
            return false;
        return true;
    };
    written = write();
    if (!written)
        return false;
    if (!Platform::RenameReplacing(fresh, fPath)) {
        written = false; // the guard removes it
        return false;
    }
    return OpenExisting();
}

std::vector<qint64> TQuestionIndex::Candidates(TSqlConnection &bank, const QString &format, const QString &prefix, bool subExists,
                                               qint32 maxTheme)
{
    std::vector<qint64> ids;
    if (!fOpen || !prefix.endsWith(u'/'))
        return ids;
    const QString key = PartKey(format, prefix, subExists, maxTheme);
    if (const auto cached = fCandidates.constFind(key); cached != fCandidates.cend())
        return *cached;
    const QSqlDatabase db = QSqlDatabase::database(fConnection);
    {
        QSqlQuery kept(db);
        if (Exec(kept, QStringLiteral("SELECT Ids FROM drawn_parts WHERE Part = ?"), {key}) && kept.next()) {
            if (const auto read = ReadKeptIds(kept.value(0).toByteArray())) {
                fCandidates.insert(key, *read);
                return *read;
            }
            // An empty part is never kept, so this list is not ours: read the part anew.
            QSqlQuery drop(db);
            Exec(drop, QStringLiteral("DELETE FROM drawn_parts WHERE Part = ?"), {key});
        }
    }
    const QString topic = subExists ? QStringLiteral("T3") : QStringLiteral("T2");
    const QString end = EndOfPrefix(prefix);
    // A candidate whose topic field is no number: the bank's draw fails on such a path. Only when
    // the bank has it so too, though; the index's own row may be what is wrong.
    auto broken = [&]() -> std::optional<QString> {
        QSqlQuery query(db);
        if (Exec(query, QStringLiteral("SELECT Path FROM candidates WHERE Format = ? AND Path >= ? AND Path < ? AND %1 IS NULL LIMIT 1").arg(topic),
                 {format, prefix, end}) && query.next())
            return PathField(query.value(0).toString(), TopicField(subExists));
        return std::nullopt;
    };
    if (broken()) {
        RefreshPart(bank, format, prefix);
        if (const auto field = broken())
            throw TTavelkoError(QStringLiteral("'%1' is not a valid integer value").arg(*field));
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!Exec(query, QStringLiteral("SELECT Id FROM candidates WHERE Format = ? AND Path >= ? AND Path < ? AND %1 <= ?").arg(topic),
              {format, prefix, end, maxTheme}))
        throw TTavelkoError(QStringLiteral("The question index could not be read: %1").arg(query.lastError().text()));
    while (query.next())
        ids.push_back(query.value(0).toLongLong());
    fCandidates.insert(key, ids);
    if (ids.empty())
        return ids;
    QSqlQuery keep(db);
    Exec(keep, QStringLiteral("INSERT OR REPLACE INTO drawn_parts (Part, Ids) VALUES (?, ?)"), {key, KeptIdsBlob(ids)}); // a cache: a failure costs time only
    return ids;
}

bool TQuestionIndex::RefreshPart(TSqlConnection &bank, const QString &format, const QString &prefix)
{
    if (!fOpen || !prefix.endsWith(u'/'))
        return false;
    QSqlDatabase db = QSqlDatabase::database(fConnection);
    if (!db.transaction())
        return false;
    auto rollback = qScopeGuard([&] { db.rollback(); });
    QSqlQuery remove(db), insert(db), parts(db);
    if (!Exec(remove, QStringLiteral("DELETE FROM candidates WHERE Format = ? AND Path >= ? AND Path < ?"), {format, prefix, EndOfPrefix(prefix)}))
        return false;
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO candidates (Id, Format, Path, T2, T3) VALUES (?, ?, ?, ?, ?)"));
    // The part as the bank has it now, through its (Format, Path) index; the prefix is a plain
    // one (no "%" or "_", as a draw's), its backslashes escaped.
    QString pattern = prefix;
    pattern.replace(u'\\', QStringLiteral("\\\\"));
    TSqlStatement rows(bank, QStringLiteral("SELECT Id, Format, Path FROM e_all_questions WHERE Format = ? AND Path LIKE ?"));
    rows.Bind({format, pattern + u'%'});
    rows.Execute();
    while (rows.Next()) {
        if (!WriteCandidate(insert, rows.Integer(0), rows.Text(1), rows.Text(2)))
            return false;
    }
    if (!parts.exec(QStringLiteral("DELETE FROM drawn_parts")) || !db.commit())
        return false;
    rollback.dismiss();
    fCandidates.clear();
    return true;
}

void TQuestionIndex::Forget(const QList<qint64> &ids)
{
    if (!fOpen || ids.isEmpty())
        return;
    fCandidates.clear();
    QSqlQuery query(QSqlDatabase::database(fConnection));
    query.exec(QStringLiteral("DELETE FROM drawn_parts"));
    query.prepare(QStringLiteral("DELETE FROM candidates WHERE Id = ?"));
    for (const qint64 id : ids) {
        query.bindValue(0, id);
        query.exec();
    }
}
