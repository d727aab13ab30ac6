/*
 * Keeps a journal of bank changes in the e_bank_journal table so that a change cut short can be
 * finished or undone later. Begin records a change in the uploading state with its files,
 * MarkPlacing moves it to placing with the ids of its hidden questions, and FinishChange acts on
 * that state: it removes the temporary uploads, or it renames the files into place and shows the
 * rows in one transaction before dropping the entry. FinishPendingChanges runs FinishChange on
 * each recorded entry. PublishFiles goes through the whole sequence for one set of files while
 * holding the writer lock.
 */
#include "UnitBankJournal.h"
#include "UnitWriterLock.h"

#include "TavelkoError.h"
#include "UnitBankTables.h"
#include "UnitCloudWriter.h"
#include "UnitSqlConnection.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Indexed by TJournalEntry::TKind, so the order of these names follows that enum's values; Pending
// maps them back by text.
const char *const KindNames[] = {"import", "catalogue", "client"};
const char *const StateNames[] = {"uploading", "placing"};

// Writes one line per file with the temporary name, final name, size and hex digest separated by
// tabs; ParseFiles reads that format back.
QString FilesText(const QList<TJournalFile> &files)
{
    QStringList lines;
    for (const TJournalFile &file : files)
        lines.append(QStringList{file.Temporary, file.Final, QString::number(file.Size), QString::fromLatin1(file.Sha256)}.join(u'\t'));
    return lines.join(u'\n');
}

// Empty lines are skipped, so an empty column gives no files. Any line without exactly four fields
// stops the read with an error rather than being ignored.
QList<TJournalFile> ParseFiles(const QString &text)
{
    QList<TJournalFile> files;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 4)
            throw TTavelkoError(QStringLiteral("The journal of the bank's changes holds a line it does not read: %1").arg(line));
        files.append({fields[0], fields[1], fields[2].toLongLong(), fields[3].toLatin1()});
    }
    return files;
}

// Joins ids with commas, for example {7, 12} becomes "7,12". The same text is stored in the
// journal and placed into the SQL IN list.
QString IdsText(const QList<qint64> &ids)
{
    QStringList texts;
    for (const qint64 id : ids)
        texts.append(QString::number(id));
    return texts.join(u',');
}

} // namespace

// Without a recorded start this reads, for example, "import 5 (3 files, 2 questions), cut short
// while uploading".
QString TJournalEntry::Describe() const
{
    // A change of this run is not read back from the journal: it has no start recorded here.
    return QStringLiteral("%1 %2%3 (%4 files, %5 questions), %6")
        .arg(QString::fromLatin1(KindNames[Kind])).arg(Id)
        .arg(Started.isValid() ? QStringLiteral(" of ") + Started.toString(Qt::ISODate) : QString()).arg(Files.size()).arg(Questions.size())
        .arg(State == Uploading ? QStringLiteral("cut short while uploading") : QStringLiteral("cut short while placing its files"));
}

// Returns the entries oldest first by Id, optionally only those of one kind. A Kind text it does
// not know is read as Import, and a State text it does not know is read as Uploading.
QList<TJournalEntry> TBankJournal::Pending(std::optional<TJournalEntry::TKind> kind)
{
    TSqlStatement query(fConnection, QStringLiteral("SELECT Id, Kind, State, Started, Files, Questions, Version FROM e_bank_journal%1 ORDER BY Id")
                                         .arg(kind ? QStringLiteral(" WHERE Kind = ?") : QString()));
    if (kind)
        query.Bind({QString::fromLatin1(KindNames[*kind])});
    query.Execute();
    QList<TJournalEntry> entries;
    while (query.Next()) {
        TJournalEntry entry;
        entry.Id = query.Integer(0);
        entry.Kind = query.Text(1) == u"catalogue" ? TJournalEntry::Catalogue : query.Text(1) == u"client" ? TJournalEntry::Client : TJournalEntry::Import;
        entry.State = query.Text(2) == u"placing" ? TJournalEntry::Placing : TJournalEntry::Uploading;
        // A start that does not match this format gives an invalid date, and Describe then leaves
        // out the " of" part.
        entry.Started = QDateTime::fromString(query.Text(3), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        entry.Files = ParseFiles(query.Text(4));
        for (const QString &id : query.Text(5).split(u',', Qt::SkipEmptyParts))
            entry.Questions.append(id.toLongLong());
        // Begin stores 0 when there is no version, so only a positive value sets Version.
        if (query.Integer(6) > 0)
            entry.Version = quint32(query.Integer(6));
        entries.append(entry);
    }
    return entries;
}

// Every change starts as uploading with no questions. Its id comes from LAST_INSERT_ID on the same
// connection, and the function returns 0 if that query yields no row.
qint64 TBankJournal::Begin(TJournalEntry::TKind kind, const QList<TJournalFile> &files, std::optional<quint32> version)
{
    TSqlStatement insert(fConnection, "INSERT INTO e_bank_journal (Kind, State, Files, Questions, Version) VALUES (?, 'uploading', ?, '', ?)");
    insert.Bind({QString::fromLatin1(KindNames[kind]), FilesText(files), qint64(version.value_or(0))});
    insert.Execute();
    TSqlStatement id(fConnection, "SELECT LAST_INSERT_ID()");
    id.Execute();
    return id.Next() ? id.Integer(0) : 0;
}

// Once the state is placing, a later run completes the change instead of undoing it.
void TBankJournal::MarkPlacing(qint64 id, const QList<qint64> &questions)
{
    TSqlStatement update(fConnection, "UPDATE e_bank_journal SET State = 'placing', Questions = ? WHERE Id = ?");
    update.Bind({IdsText(questions), id});
    update.Execute();
}

namespace {

// Renames every file into place over several connections. checked: each file's temporary and
// final sizes are read first, for a change that was cut short (some may be placed already).
// Tells how many were renamed; raises the first failure.
qint64 PlaceFiles(const TServerConfig &config, const TJournalEntry &entry, int connections, bool checked, const TUploadSource &source)
{
    // Workers claim files by incrementing next atomically, so each file is handled by exactly one
    // worker. Once failed is set, no worker claims another file.
    std::atomic<qsizetype> next = 0;
    std::atomic<qint64> renamed = 0;
    std::atomic<bool> failed = false;
    QMutex mutex;
    QString failure;
    auto work = [&] {
        try {
            TCloudWriter cloud(config);
            for (qsizetype i; !failed && (i = next++) < entry.Files.size();) {
                const TJournalFile &file = entry.Files.at(i);
                if (!checked) {
                    cloud.Rename(file.Temporary, file.Final);
                    ++renamed;
                    continue;
                }
                // A temporary file of the recorded size means its upload is intact and can be
                // renamed.
                qint64 aside = cloud.Size(file.Temporary);
                if (aside != file.Size && cloud.Size(file.Final) != file.Size && source) {
                    // Its upload is gone and it is not in place: up again from the source that has it.
                    QMutexLocker lock(&mutex); // the source reads and hashes its files once, for everyone
                    // If the source does not have the file, aside keeps its wrong size, and the
                    // size check on the final name below raises an error.
                    if (const std::optional<QByteArray> bytes = source(file.Sha256, file.Size)) {
                        lock.unlock();
                        cloud.PutAs(file.Temporary, *bytes);
                        aside = file.Size;
                    }
                }
                if (aside == file.Size) {
                    cloud.Rename(file.Temporary, file.Final);
                    ++renamed;
                }
                // This check runs whether or not a rename was done, so a file that was placed by
                // an earlier run also passes. A negative size is reported as "none".
                if (const qint64 size = cloud.Size(file.Final); size != file.Size)
                    throw TTavelkoError(QStringLiteral("%1 should hold %2 bytes and holds %3, and its upload is gone: the change cannot be "
                                                       "completed (its questions stay hidden from learners) until its files are given again: "
                                                       "tavelko-bank check --repair --from SOURCE, or the same import again (SOURCE: the "
                                                       "folder or zip it was imported from)")
                                            .arg(file.Final).arg(file.Size).arg(size < 0 ? QStringLiteral("none") : QString::number(size)));
            }
        } catch (const TTavelkoError &error) {
            // Only the first failure's message is kept; later ones are dropped.
            QMutexLocker lock(&mutex);
            if (!failed.exchange(true))
                failure = error.Message();
        }
    };
    // The order matters for a catalogue (the model list last): one connection keeps it.
    const int count = entry.Kind == TJournalEntry::Import ? std::max(1, connections) : 1;
    // The calling thread works too, so a count of 4 starts 3 threads plus the caller.
    std::vector<std::thread> workers;
    for (int i = 1; i < count; ++i)
        workers.emplace_back(work);
    work();
    for (std::thread &worker : workers)
        worker.join();
    // The error is raised only after all workers have joined, so none still uses the shared
    // locals.
    if (failed)
        throw TTavelkoError(failure);
    return renamed;
}

} // namespace

// A change still in the uploading state is undone. A change in the placing state gets its files
// placed, its rows shown, its version recorded and its entry deleted, and the database part of
// this is one transaction.
QString FinishChange(const TServerConfig &config, TSqlConnection &connection, const TJournalEntry &entry, int connections, bool resumed,
                     const TUploadSource &source)
{
    auto forget = [&] {
        TSqlStatement remove(connection, "DELETE FROM e_bank_journal WHERE Id = ?");
        remove.Bind({entry.Id});
        remove.Execute();
    };
    if (entry.State == TJournalEntry::Uploading) {
        // Nothing but temporary files was written: they go, and the change with them.
        TCloudWriter cloud(config);
        qint64 removed = 0;
        for (const TJournalFile &file : entry.Files)
            removed += cloud.Remove(file.Temporary);
        forget();
        return QStringLiteral("%1: undone, %2 temporary files removed").arg(entry.Describe()).arg(removed);
    }
    qint64 renamed = 0;
    try {
        renamed = PlaceFiles(config, entry, connections, resumed, source);
    } catch (const TTavelkoError &error) {
        throw TTavelkoError(QStringLiteral("%1: %2").arg(entry.Describe(), error.Message()));
    }
    TBankTransaction transaction(connection);
    // Ids go in batches of 500 to keep each IN list bounded; for example, 1200 ids run as 500, 500
    // and 200. SUBSTRING removes the HiddenMark prefix, and the LIKE test keeps a rerun from
    // cutting a path that is already shown.
    for (qsizetype at = 0; at < entry.Questions.size(); at += 500) {
        const QList<qint64> batch = entry.Questions.mid(at, 500);
        TSqlStatement show(connection, QStringLiteral("UPDATE e_all_questions SET Path = SUBSTRING(Path, %1) WHERE Path LIKE '%2%' AND Id IN (%3)")
                                           .arg(HiddenMark.size() + 1).arg(HiddenMark, IdsText(batch)));
        show.Execute();
    }
    if (entry.Version) {
        // IGNORE lets a version that is already recorded pass without an error.
        TSqlStatement record(connection, "INSERT IGNORE INTO e_versions (version) VALUES (?)");
        record.Bind({qint64(*entry.Version)});
        record.Execute();
    }
    // The entry is deleted inside the transaction, so it disappears together with the showing of
    // the rows. If anything fails before Commit, the entry stays and is finished on the next run.
    forget();
    transaction.Commit();
    return QStringLiteral("%1: completed, %2 files renamed into place, %3 questions shown").arg(entry.Describe()).arg(renamed).arg(entry.Questions.size());
}

QStringList FinishPendingChanges(const TServerConfig &config, TSqlConnection &connection, std::optional<TJournalEntry::TKind> kind,
                                 const TUploadSource &source)
{
    QStringList done;
    for (const TJournalEntry &entry : TBankJournal(connection).Pending(kind))
        done.append(FinishChange(config, connection, entry, 1, true, source));
    return done;
}

void PublishFiles(const TServerConfig &config, TJournalEntry::TKind kind, const TPublishedFiles &files,
                  std::optional<quint32> version, const std::function<void(qsizetype)> &advance)
{
    TSqlConnection connection(config);
    connection.Open();
    // The lock is held for the whole publish, so there is no other writer between finishing old
    // changes and placing the new files.
    const TWriterLock lock(config, connection);
    // Earlier changes of this kind that were cut short are finished before a new one is
    // journalled.
    FinishPendingChanges(config, connection, kind);
    TJournalEntry change;
    change.Kind = kind;
    change.Version = version;
    for (const auto &[path, bytes] : files)
        change.Files.append({TCloudWriter::TemporaryName(path), path, bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()});
    TBankJournal journal(connection);
    // The change is journalled before any upload, so a crash during upload leaves an uploading
    // entry that the next run undoes.
    change.Id = journal.Begin(kind, change.Files, version);
    try {
        TCloudWriter cloud(config);
        for (qsizetype i = 0; i < files.size(); ++i) {
            cloud.PutAs(change.Files.at(i).Temporary, files.at(i).second);
            advance(i + 1);
        }
    } catch (const TTavelkoError &) {
        try {
            // The change is still in the uploading state here, so this removes its temporary
            // files. If that fails too, it is ignored and the upload error is raised instead.
            FinishChange(config, connection, change);
        } catch (const TTavelkoError &) {
            // the next run of the kind, or check --repair, undoes it
        }
        throw;
    }
    // A publish hides no questions, so the list of questions to show stays empty.
    journal.MarkPlacing(change.Id, {});
    change.State = TJournalEntry::Placing;
    // Nothing was cut short here, so files are renamed without size checks.
    FinishChange(config, connection, change, 1, false);
}
