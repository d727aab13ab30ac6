#include "UnitLocalStore.h"

#include "UnitAtomicSave.h"
#include "UnitDataFolder.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Each entry brings the schema from version i to i + 1, in one transaction.
const QList<QStringList> Migrations = {
    {
        QStringLiteral("CREATE TABLE flags (exam_key TEXT NOT NULL, question INTEGER NOT NULL,"
                       " PRIMARY KEY (exam_key, question)) WITHOUT ROWID"),
    },
    {
        // The history: attempts, their score lines and their questions; what was drawn, when.
        QStringLiteral("CREATE TABLE attempts (id INTEGER PRIMARY KEY, exam_guid TEXT NOT NULL, exam_key TEXT NOT NULL,"
                       " model_name TEXT NOT NULL, finished_at INTEGER NOT NULL, duration INTEGER NOT NULL,"
                       " score REAL NOT NULL, correct INTEGER NOT NULL, wrong INTEGER NOT NULL, blank INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX attempts_finished ON attempts (finished_at)"),
        QStringLiteral("CREATE TABLE attempt_scores (attempt_id INTEGER NOT NULL REFERENCES attempts (id) ON DELETE CASCADE,"
                       " subject_index INTEGER NOT NULL, part INTEGER NOT NULL, name TEXT NOT NULL, score REAL NOT NULL,"
                       " correct INTEGER NOT NULL, wrong INTEGER NOT NULL, blank INTEGER NOT NULL,"
                       " PRIMARY KEY (attempt_id, subject_index, part)) WITHOUT ROWID"),
        QStringLiteral("CREATE TABLE attempt_questions (attempt_id INTEGER NOT NULL REFERENCES attempts (id) ON DELETE CASCADE,"
                       " number INTEGER NOT NULL, question_id INTEGER NOT NULL, subject_index INTEGER NOT NULL,"
                       " subject TEXT NOT NULL, subject_base INTEGER NOT NULL, sub INTEGER NOT NULL, topic INTEGER NOT NULL, format TEXT NOT NULL, correct TEXT NOT NULL,"
                       " given TEXT NOT NULL, outcome INTEGER NOT NULL, flagged INTEGER NOT NULL,"
                       " PRIMARY KEY (attempt_id, number)) WITHOUT ROWID"),
        // Progress per topic, summed as each attempt is kept, so that the page never reads every question.
        QStringLiteral("CREATE TABLE topic_results (subject TEXT NOT NULL, subject_base INTEGER NOT NULL, sub INTEGER NOT NULL,"
                       " topic INTEGER NOT NULL, attempt_id INTEGER NOT NULL, asked INTEGER NOT NULL, answered INTEGER NOT NULL,"
                       " right_ INTEGER NOT NULL, PRIMARY KEY (subject, subject_base, sub, topic, attempt_id)) WITHOUT ROWID"),
        QStringLiteral("CREATE TABLE topic_totals (subject TEXT NOT NULL, subject_base INTEGER NOT NULL, sub INTEGER NOT NULL,"
                       " topic INTEGER NOT NULL, asked INTEGER NOT NULL, answered INTEGER NOT NULL, right_ INTEGER NOT NULL,"
                       " PRIMARY KEY (subject, subject_base, sub, topic)) WITHOUT ROWID"),
        QStringLiteral("CREATE TABLE questions_seen (question_id INTEGER PRIMARY KEY, path TEXT NOT NULL,"
                       " last_seen INTEGER NOT NULL)"),
    },
    {
        // Names as the topic structure gave them (topic 0: the sub-branch), kept for the pages
        // and exports of later runs; each attempt keeps those it was made with, and its maximum.
        QStringLiteral("CREATE TABLE topic_names (subject_base INTEGER NOT NULL, sub INTEGER NOT NULL, topic INTEGER NOT NULL,"
                       " name TEXT NOT NULL, PRIMARY KEY (subject_base, sub, topic)) WITHOUT ROWID"),
        QStringLiteral("ALTER TABLE attempt_questions ADD COLUMN topic_name TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE attempt_questions ADD COLUMN sub_name TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE attempts ADD COLUMN max_score REAL NOT NULL DEFAULT 0"),
    },
    {
        // What kind of exam an attempt was; the questions answered wrong or left blank, until
        // answered right twice, filled from the history kept so far (outcome 0: right).
        QStringLiteral("ALTER TABLE attempts ADD COLUMN kind INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("CREATE TABLE mistakes (question_id INTEGER PRIMARY KEY, subject_base INTEGER NOT NULL,"
                       " sub INTEGER NOT NULL, topic INTEGER NOT NULL, format TEXT NOT NULL, rights INTEGER NOT NULL,"
                       " entered_at INTEGER NOT NULL)"),
        QStringLiteral("INSERT OR IGNORE INTO mistakes (question_id, subject_base, sub, topic, format, rights, entered_at)"
                       " SELECT q.question_id, q.subject_base, q.sub, q.topic, q.format,"
                       " (SELECT count(*) FROM attempt_questions r JOIN attempts ra ON ra.id = r.attempt_id"
                       "  WHERE r.question_id = q.question_id AND r.outcome = 0 AND ra.finished_at > a.finished_at),"
                       " a.finished_at"
                       " FROM attempt_questions q JOIN attempts a ON a.id = q.attempt_id"
                       " WHERE q.question_id > 0 AND q.outcome <> 0 AND a.finished_at ="
                       " (SELECT max(wa.finished_at) FROM attempt_questions w JOIN attempts wa ON wa.id = w.attempt_id"
                       "  WHERE w.question_id = q.question_id AND w.outcome <> 0)"),
        QStringLiteral("DELETE FROM mistakes WHERE rights >= 2"),
        // Each model's parts as its last full exam had them, for the readiness of the next.
        QStringLiteral("CREATE TABLE model_shapes (model_name TEXT NOT NULL, subject_index INTEGER NOT NULL,"
                       " part INTEGER NOT NULL, subject TEXT NOT NULL, subject_base INTEGER NOT NULL, format TEXT NOT NULL,"
                       " questions INTEGER NOT NULL, right_points REAL NOT NULL, wrong_points REAL NOT NULL,"
                       " PRIMARY KEY (model_name, subject_index, part)) WITHOUT ROWID"),
    },
    {
        // How an exam was built, other than in full (weak topics, mistakes), by its key: it goes
        // with the exam through the recovery copy, a saved file and a retake.
        QStringLiteral("CREATE TABLE exam_kinds (exam_key TEXT PRIMARY KEY, kind INTEGER NOT NULL) WITHOUT ROWID"),
    },
    {
        // The answers of finished exams that the learner shares, until the bank has them.
        QStringLiteral("CREATE TABLE answer_outbox (attempt_key TEXT PRIMARY KEY, kind INTEGER NOT NULL,"
                       " installation INTEGER NOT NULL, queued_at INTEGER NOT NULL, answers TEXT NOT NULL) WITHOUT ROWID"),
    },
    {
        // Each finish of an exam by its own key, kept once: the same finish met again (a copy of
        // the exam from before it, continued after a kill) is known for one that was kept.
        QStringLiteral("ALTER TABLE attempts ADD COLUMN attempt_key TEXT"),
        QStringLiteral("CREATE UNIQUE INDEX attempts_by_key ON attempts (attempt_key)"),
    },
    {
        // The words of the questions given, spoken again when an exam file is opened.
        QStringLiteral("CREATE TABLE question_texts (question_id INTEGER PRIMARY KEY, words TEXT NOT NULL,"
                       " machine_made INTEGER NOT NULL)"),
    },
};
static_assert(TLocalStore::SchemaVersion == 8, "a new schema version needs its migration");

QString NewConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("tavelko-local-store-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

TLocalStore::TLocalStore(const QString &path)
    : fPath(path.isEmpty()
                ? QDir(LearnerDataFolder()).filePath(QStringLiteral("learner.sqlite"))
                : path),
      fConnection(NewConnectionName())
{
    MakeLearnerFolder(QFileInfo(fPath).absolutePath());
    const bool existed = QFileInfo::exists(fPath);
    if (IsFileSystemLink(fPath)) {
        // The database would be written wherever the link points: refused, and left as it is.
        fError = QStringLiteral("%1 is a link, and nothing is written through it").arg(QDir::toNativeSeparators(fPath));
        fOutcome = TOutcome::Failed;
        return;
    }
    fUsable = Open();
    if (fUsable && fOutcome != TOutcome::MovedAside)
        fOutcome = existed ? TOutcome::Opened : TOutcome::Created;
}

TLocalStore::~TLocalStore()
{
    {
        QSqlDatabase db = QSqlDatabase::database(fConnection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(fConnection);
}

QSqlDatabase TLocalStore::Database() const
{
    return fUsable ? QSqlDatabase::database(fConnection, false) : QSqlDatabase();
}

bool TLocalStore::Open()
{
    // A store that another client holds for longer than SQLite waits on its own (a change of
    // journal or schema does not wait) is tried again for a while.
    QDeadlineTimer patience(10000);
    for (int attempt = 0; attempt < 2; ++attempt) {
        TAttempt result = TryOpen();
        while (result == TAttempt::Busy && !patience.hasExpired()) {
            QSqlDatabase::removeDatabase(fConnection);
            QThread::msleep(20);
            result = TryOpen();
        }
        if (result == TAttempt::Opened)
            return true;
        if (result == TAttempt::Newer) {
            fOutcome = TOutcome::RefusedNewer;
            return false;
        }
        QSqlDatabase::removeDatabase(fConnection);
        if (result != TAttempt::Damaged || attempt > 0 || !QFileInfo(fPath).isFile())
            break;
        MoveAside(); // damaged: kept for whoever wants to look, and a fresh store started
        fOutcome = TOutcome::MovedAside;
    }
    if (fOutcome != TOutcome::MovedAside)
        fOutcome = TOutcome::Failed;
    return false;
}

TLocalStore::TAttempt TLocalStore::TryOpen()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fConnection);
    if (!db.isValid()) {
        fError = QStringLiteral("the SQLite driver of Qt is missing");
        return TAttempt::NoDriver;
    }
    db.setDatabaseName(fPath);
    // Another client starting at the same moment may hold the store while it creates or migrates
    // it: wait for it rather than take its store for damaged.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        return Judge(Remember(db.lastError()));
    auto close = qScopeGuard([&] { db.close(); });
    QSqlQuery query(db);
    // A file that is no database fails at once; damaged pages fail the quick check.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next())
        return Judge(Remember(query.lastError()));
    if (query.value(0).toString() != QStringLiteral("ok")) {
        fError = query.value(0).toString();
        return TAttempt::Damaged;
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return Judge(Remember(query.lastError()));
    const int version = query.value(0).toInt();
    if (version > SchemaVersion) {
        fFoundVersion = version; // read only: a newer program's store stays exactly as it was
        return TAttempt::Newer;
    }
    query.finish();
    // Short transactions that wait on the disk once at most.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        return Judge(Remember(query.lastError()));
    if (!Migrate(version))
        return Judge(fLastError);
    close.dismiss();
    return TAttempt::Opened;
}

bool TLocalStore::Migrate(int from)
{
    for (int version = from; version < SchemaVersion; ++version) {
        int found = version;
        const bool migrated = InTransaction([&](QSqlDatabase &db) {
            // The version again, under the write lock: another client may have migrated the
            // store since it was read.
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
                Remember(query.lastError());
                return false;
            }
            found = query.value(0).toInt();
            if (found > version)
                return true;
            for (const QString &statement : Migrations.at(version))
                if (!Execute(statement))
                    return false;
            return Execute(QStringLiteral("PRAGMA user_version = %1").arg(version + 1));
        });
        if (!migrated)
            return false;
        version = std::max(version, found - 1);
    }
    return true;
}

const QSqlError &TLocalStore::Remember(const QSqlError &error)
{
    fLastError = error;
    fError = error.text();
    return fLastError;
}

TLocalStore::TAttempt TLocalStore::Judge(const QSqlError &error)
{
    // SQLITE_CORRUPT and SQLITE_NOTADB: the file is no store; anything else (busy, locked,
    // read-only, no room, no permission) says nothing about the file.
    const QString code = error.nativeErrorCode();
    if (code == QStringLiteral("5") || code == QStringLiteral("6"))
        return TAttempt::Busy; // SQLITE_BUSY, SQLITE_LOCKED: another client holds it
    return code == QStringLiteral("11") || code == QStringLiteral("26") ? TAttempt::Damaged : TAttempt::Failed;
}

void TLocalStore::WriteFailed(const QString &error)
{
    if (!fUsable || fWriteFailureTold)
        return; // while the store opens, its caller tells
    fWriteFailureTold = true;
    if (OnWriteFailure)
        OnWriteFailure(error);
}

bool TLocalStore::InTransaction(const std::function<bool(QSqlDatabase &db)> &work)
{
    QSqlDatabase db = QSqlDatabase::database(fConnection, false);
    if (!db.isOpen())
        return false;
    // The write lock at once (every transaction here writes): a second client waits for it at
    // the start rather than failing halfway.
    QSqlQuery control(db);
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        WriteFailed(Remember(control.lastError()).text());
        return false;
    }
    auto rollback = qScopeGuard([&] { QSqlQuery(db).exec(QStringLiteral("ROLLBACK")); });
    if (!work(db))
        return false;
    if (!control.exec(QStringLiteral("COMMIT"))) {
        WriteFailed(Remember(control.lastError()).text());
        return false;
    }
    rollback.dismiss();
    return true;
}

void TLocalStore::MoveAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    fMovedTo = fPath + QStringLiteral(".damaged-") + stamp;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        QFile::remove(fMovedTo + suffix);
        if (QFileInfo::exists(fPath + suffix) && !QFile::rename(fPath + suffix, fMovedTo + suffix))
            QFile::remove(fPath + suffix);
    }
}

bool TLocalStore::Execute(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(fConnection, false));
    if (!query.prepare(statement)) {
        Remember(query.lastError());
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        WriteFailed(Remember(query.lastError()).text());
        return false;
    }
    return true;
}

QSet<int> TLocalStore::Flags(const QString &examKey) const
{
    QSet<int> flags;
    if (!fUsable || examKey.isEmpty())
        return flags;
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("SELECT question FROM flags WHERE exam_key = ?"));
    query.addBindValue(examKey);
    if (query.exec())
        while (query.next())
            flags.insert(query.value(0).toInt());
    return flags;
}

bool TLocalStore::SetFlagged(const QString &examKey, int question, bool flagged)
{
    if (!fUsable || examKey.isEmpty() || question < 0)
        return false;
    return flagged ? Execute(QStringLiteral("INSERT OR IGNORE INTO flags (exam_key, question) VALUES (?, ?)"), {examKey, question})
                   : Execute(QStringLiteral("DELETE FROM flags WHERE exam_key = ? AND question = ?"), {examKey, question});
}

bool TLocalStore::ClearFlags(const QString &examKey)
{
    return fUsable && !examKey.isEmpty() && Execute(QStringLiteral("DELETE FROM flags WHERE exam_key = ?"), {examKey});
}
