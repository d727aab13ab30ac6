#include "UnitQuestionIndex.h"

#include "TavelkoError.h"
#include "UnitDataFolder.h"
#include "UnitPlatform.h"
#include "UnitQuestionPath.h"
#include "UnitSqlConnection.h"
#include "UnitTextLines.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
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
    if (!QFile::exists(fPath))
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

} // namespace

qint64 TQuestionIndex::MaxId() const
{
    QSqlQuery query(QSqlDatabase::database(fConnection));
    return query.exec(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM candidates")) && query.next() ? query.value(0).toLongLong() : -1;
}

TQuestionIndex::TSync TQuestionIndex::Sync(TSqlConnection &bank, const TProgress &progress)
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
        TSqlStatement token(bank, QStringLiteral("SELECT Token FROM e_question_changes WHERE Revision = ?"));
        token.Bind({fRevision});
        token.Execute();
        const bool same = token.Next() && token.Text(0) == fToken;
        while (token.Next()) {
        }
        return same;
    };
    // A table emptied or cut down without a trigger (TRUNCATE) leaves the revision as it was but
    // not the highest id: ours and the bank's must agree whenever we are in step.
    auto inStep = [&] { return MaxId() == state->MaxId; };
    if (OpenExisting() && revision < fRevision && !state->Token.isEmpty()) {
        QSqlQuery passed(QSqlDatabase::database(fConnection));
        passed.prepare(QStringLiteral("SELECT Token FROM tokens WHERE Revision = ?"));
        passed.bindValue(0, revision);
        if (passed.exec() && passed.next() && passed.value(0).toString() == state->Token)
            return TSync::Behind;
    }
    if (OpenExisting() && fRevision <= revision && sameHistory()) {
        if (fRevision == revision)
            return inStep() ? TSync::UpToDate : (SyncFully(bank, progress) ? TSync::Full : TSync::CannotKeep);
        // The log must hold every revision since ours; one that was cut short does not.
        qint64 logged = 0;
        {
            TSqlStatement count(bank, QStringLiteral("SELECT COUNT(*) FROM e_question_changes WHERE Revision > ? AND Revision <= ?"));
            count.Bind({fRevision, revision});
            count.Execute();
            logged = count.Next() ? count.Integer(0) : 0;
            while (count.Next()) {
            }
        }
        if (logged == revision - fRevision) {
            if (!ApplyChanges(bank, fRevision, revision, state->Token))
                return TSync::CannotKeep;
            if (inStep())
                return TSync::Changes;
        }
    }
    return SyncFully(bank, progress) ? TSync::Full : TSync::CannotKeep;
}

bool TQuestionIndex::ApplyChanges(TSqlConnection &bank, qint64 from, qint64 to, const QString &token)
{
    QSqlDatabase db = QSqlDatabase::database(fConnection);
    if (!db.transaction())
        return false;
    auto rollback = qScopeGuard([&] { db.rollback(); });
    QSqlQuery remove(db), upsert(db);
    remove.prepare(QStringLiteral("DELETE FROM candidates WHERE Id = ?"));
    upsert.prepare(QStringLiteral("INSERT OR REPLACE INTO candidates (Id, Format, Path, T2, T3) VALUES (?, ?, ?, ?, ?)"));
    // Each changed question as it stands now; gone when the bank has it no more.
    TSqlStatement changes(bank, QStringLiteral("SELECT DISTINCT c.QID, q.Format, q.Path FROM e_question_changes c "
                                               "LEFT JOIN e_all_questions q ON q.Id = c.QID WHERE c.Revision > ? AND c.Revision <= ?"));
    changes.Bind({from, to});
    changes.Execute();
    while (changes.Next()) {
        const qint64 id = changes.Integer(0);
        if (changes.IsNull(2)) {
            remove.bindValue(0, id);
            if (!remove.exec())
                return false;
            continue;
        }
        if (!WriteCandidate(upsert, id, changes.Text(1), changes.Text(2)))
            return false;
    }
    QSqlQuery meta(db);
    if ((!token.isEmpty() && !KeepTokens(db, bank, from, to)) || !Exec(meta, QStringLiteral("UPDATE meta SET Revision = ?, Token = ?"), {to, token}) ||
        !meta.exec(QStringLiteral("DELETE FROM drawn_parts")) ||
        !db.commit())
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
    if (!QDir().mkpath(QFileInfo(fPath).absolutePath()))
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

namespace {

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

} // namespace

std::vector<qint64> TQuestionIndex::Candidates(TSqlConnection &bank, const QString &format, const QString &prefix, bool subExists,
                                               qint32 maxTheme)
{
    std::vector<qint64> ids;
    if (!fOpen || !prefix.endsWith(u'/'))
        return ids;
    const QString key = QStringLiteral("%1\n%2\n%3\n%4").arg(format, prefix).arg(subExists).arg(maxTheme);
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
    QByteArray blob(qsizetype(ids.size() * sizeof(qint64)), Qt::Uninitialized);
    for (size_t i = 0; i < ids.size(); ++i)
        qToLittleEndian<qint64>(ids[i], blob.data() + i * sizeof(qint64));
    QSqlQuery keep(db);
    Exec(keep, QStringLiteral("INSERT OR REPLACE INTO drawn_parts (Part, Ids) VALUES (?, ?)"), {key, blob}); // a cache: a failure costs time only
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
