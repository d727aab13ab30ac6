/*
 * Reads and writes the question table e_all_questions and the tables keyed by question id beside
 * it: e_question_pictures, e_question_texts and the fix-key record e_fixed_keys. All of it goes
 * through one borrowed TSqlConnection. Lists of paths, hashes or ids are cut into batches of Batch
 * values, so each IN list or multi-row INSERT stays bounded, and Markers builds their placeholder
 * lists. WriteQuestions writes a batch's question rows, learns the new rows' ids, then upserts
 * their picture records and hands their words to WriteTexts. TBankTransaction wraps such writes
 * and rolls them back on destruction unless Commit succeeded.
 */
#include "UnitBankTables.h"

#include "TavelkoError.h"
#include "UnitBankJournal.h"
#include "UnitSqlConnection.h"

#include <QVariant>

namespace {

// Rows per statement: few round trips, statements of a sensible size.
constexpr qsizetype Batch = 500;

} // namespace

// For example, Markers(3, "(?,?)") gives "(?,?),(?,?),(?,?)". A count of 0 gives an empty string,
// so the callers here only build a statement for a batch that has at least one value.
QString Markers(qsizetype count, const QString &one)
{
    QStringList markers;
    for (qsizetype i = 0; i < count; ++i)
        markers.append(one);
    return markers.join(u',');
}

// The match on Path is exact, so a question whose Path carries HiddenMark is found only under its
// marked Path, and the result is keyed by the Path as stored. Both joins are LEFT joins, so a
// question without a picture record or words still comes back. PixelHash is left empty and Size
// and SolutionSize keep their default of -1. A path with no row has no key.
QHash<QString, TBankQuestion> TBankTables::QuestionsByPath(const QStringList &paths)
{
    QHash<QString, TBankQuestion> found;
    for (qsizetype at = 0; at < paths.size(); at += Batch) {
        const QStringList batch = paths.mid(at, Batch);
        TSqlStatement query(fConnection,
                            "SELECT q.Id, q.Path, q.Format, q.Answer, p.Sha256, p.SolutionSha256, p.Look, t.Words, t.MachineMade "
                            "FROM e_all_questions q LEFT JOIN e_question_pictures p ON p.QID = q.Id "
                            "LEFT JOIN e_question_texts t ON t.QID = q.Id WHERE q.Path IN (" + Markers(batch.size(), "?") + ")");
        query.Bind(QList<QVariant>(batch.cbegin(), batch.cend()));
        query.Execute();
        while (query.Next()) {
            TBankQuestion question{query.Integer(0), query.Text(1), query.Text(2), query.Text(3),
                                   query.Utf8(4).toByteArray(), {}, query.Utf8(5).toByteArray(), TPerceptualHash::FromHex(query.Text(6))};
            // The words are set only when t.Words is not NULL; otherwise Text stays as
            // default-constructed.
            if (!query.IsNull(7))
                question.Text = {query.Text(7), query.Integer(8) != 0};
            found.insert(question.Path, question);
        }
    }
    return found;
}

// One (id, look) per picture record whose question row still exists: the inner join drops records
// without one. No ORDER BY, so the order is the server's.
QList<TBankLook> TBankTables::PictureLooks()
{
    QList<TBankLook> looks;
    TSqlStatement query(fConnection, "SELECT p.QID, p.Look FROM e_question_pictures p JOIN e_all_questions q ON q.Id = p.QID");
    query.Execute();
    while (query.Next())
        looks.append({query.Integer(0), TPerceptualHash::FromHex(query.Text(1))});
    return looks;
}

// Each batch is asked twice with the same bound values, first against Sha256 and then against
// PixelHash, so a hash is found whichever kind it is. The key is the value of the column that
// matched. If one value matches in both columns, the PixelHash answer, read second, replaces the
// first.
QHash<QByteArray, QString> TBankTables::PathsOfPictures(const QList<QByteArray> &hashes)
{
    QHash<QByteArray, QString> paths;
    for (qsizetype at = 0; at < hashes.size(); at += Batch) {
        const QList<QByteArray> batch = hashes.mid(at, Batch);
        QList<QVariant> values;
        for (const QByteArray &sha : batch)
            values.append(QString::fromLatin1(sha));
        for (const char *column : {"Sha256", "PixelHash"}) {
            TSqlStatement query(fConnection, QStringLiteral("SELECT p.%1, q.Path FROM e_question_pictures p JOIN e_all_questions q "
                                                            "ON q.Id = p.QID WHERE p.%1 IN (").arg(column) + Markers(batch.size(), "?") + ")");
            query.Bind(values);
            query.Execute();
            while (query.Next())
                paths.insert(query.Utf8(0).toByteArray(), query.Text(1));
        }
    }
    return paths;
}

// The Path as stored, HiddenMark included; an empty string when no question has this id.
QString TBankTables::PathOf(qint64 id)
{
    TSqlStatement query(fConnection, "SELECT Path FROM e_all_questions WHERE Id = ?");
    query.Bind({id});
    query.Execute();
    return query.Next() ? query.Text(0) : QString();
}

// Works in batches of 500 rows. Within a batch, each row with an Id gets its own UPDATE, and the
// rows without one share one multi-row INSERT, whose new ids are read back by Path. Then every row
// of the batch gets its picture record upserted and its words passed to WriteTexts. progress gets
// the running total: 1200 rows report 500, 1000 and 1200. The ids returned follow the order of
// rows.
QList<qint64> TBankTables::WriteQuestions(const QList<TBankQuestion> &rows, bool hidden, const std::function<void(qint64)> &progress)
{
    QList<qint64> all;
    const QString mark = hidden ? HiddenMark : QString();
    qint64 written = 0;
    for (qsizetype at = 0; at < rows.size(); at += Batch) {
        const QList<TBankQuestion> batch = rows.mid(at, Batch);
        QList<QVariant> inserted;
        QStringList insertedPaths;
        QHash<QString, qint64> ids;
        for (const TBankQuestion &row : batch) {
            if (row.Id == 0) {
                // Three values per new row, in the INSERT's column order: Format, marked Path,
                // Answer.
                inserted << row.Format << mark + row.Path << row.Answer;
                insertedPaths << mark + row.Path;
            } else {
                TSqlStatement update(fConnection, "UPDATE e_all_questions SET Format = ?, Answer = ?, Path = ? WHERE Id = ?");
                update.Bind({row.Format, row.Answer, mark + row.Path, row.Id});
                update.Execute();
                // Keyed by the unmarked Path, the same key the read-back of new rows produces
                // below.
                ids.insert(row.Path, row.Id);
            }
        }
        if (!insertedPaths.isEmpty()) {
            TSqlStatement insert(fConnection, "INSERT INTO e_all_questions (Format, Path, Answer) VALUES " +
                                                  Markers(insertedPaths.size(), "(?,?,?)"));
            insert.Bind(inserted);
            insert.Execute();
            // The new rows' ids, by their Paths (new to the bank, so each names one row).
            TSqlStatement query(fConnection, "SELECT Id, Path FROM e_all_questions WHERE Path IN (" +
                                                 Markers(insertedPaths.size(), "?") + ")");
            query.Bind(QList<QVariant>(insertedPaths.cbegin(), insertedPaths.cend()));
            query.Execute();
            while (query.Next())
                ids.insert(query.Text(1).mid(mark.size()), query.Integer(0));
        }
        QList<QVariant> pictures;
        for (const TBankQuestion &row : batch) {
            // Every row of the batch now has its id, from the updates or from the read-back.
            all.append(ids.value(row.Path));
            pictures << ids.value(row.Path) << QString::fromLatin1(row.PictureSha256) << QString::fromLatin1(row.PixelHash)
                     << row.Look.Hex() << QString::fromLatin1(row.SolutionSha256) << row.Size << row.SolutionSize;
        }
        // An upsert: a question that already has a picture record gets all six values overwritten,
        // empty hashes and -1 sizes included.
        TSqlStatement record(fConnection, "INSERT INTO e_question_pictures (QID, Sha256, PixelHash, Look, SolutionSha256, Size, SolutionSize) VALUES " +
                                              Markers(batch.size(), "(?,?,?,?,?,?,?)") +
                                              " ON DUPLICATE KEY UPDATE Sha256 = VALUES(Sha256), PixelHash = VALUES(PixelHash), "
                                              "Look = VALUES(Look), SolutionSha256 = VALUES(SolutionSha256), Size = VALUES(Size), "
                                              "SolutionSize = VALUES(SolutionSize)");
        record.Bind(pictures);
        record.Execute();
        // Keyed by id, so WriteTexts also removes the words of rows whose Text is not Known().
        QHash<qint64, TQuestionText> texts;
        for (const TBankQuestion &row : batch)
            texts.insert(ids.value(row.Path), row.Text);
        WriteTexts(texts);
        written += batch.size();
        if (progress)
            progress(written);
    }
    return all;
}

// Splits the map into kept (three values per question) and removed (one id each); the deletions
// run before the upserts. Each id is a hash key, so it lands in only one of the two lists.
void TBankTables::WriteTexts(const QHash<qint64, TQuestionText> &texts)
{
    QList<QVariant> kept, removed;
    for (const auto &[id, text] : texts.asKeyValueRange()) {
        if (text.Known())
            kept << id << text.Words << int(text.MachineMade);
        else
            removed << id;
    }
    for (qsizetype at = 0; at < removed.size(); at += Batch) {
        const QList<QVariant> batch = removed.mid(at, Batch);
        TSqlStatement remove(fConnection, "DELETE FROM e_question_texts WHERE QID IN (" + Markers(batch.size(), "?") + ")");
        remove.Bind(batch);
        remove.Execute();
    }
    // The step and the slice are 3 * Batch values, so each statement carries 500 rows.
    // batch.size() / 3 is exact because kept always grows by three.
    for (qsizetype at = 0; at < kept.size(); at += 3 * Batch) {
        const QList<QVariant> batch = kept.mid(at, 3 * Batch);
        TSqlStatement write(fConnection, "INSERT INTO e_question_texts (QID, Words, MachineMade) VALUES " + Markers(batch.size() / 3, "(?,?,?)") +
                                             " ON DUPLICATE KEY UPDATE Words = VALUES(Words), MachineMade = VALUES(MachineMade)");
        write.Bind(batch);
        write.Execute();
    }
}

QList<std::pair<QString, TQuestionText>> TBankTables::Texts(bool machineMadeOnly)
{
    QList<std::pair<QString, TQuestionText>> texts;
    // The %1 slot takes the WHERE clause or nothing. Sorting is on q.Path as stored, so a hidden
    // question sorts by its marked Path.
    TSqlStatement query(fConnection, QStringLiteral("SELECT q.Path, t.Words, t.MachineMade FROM e_question_texts t "
                                                    "JOIN e_all_questions q ON q.Id = t.QID%1 ORDER BY q.Path")
                                         .arg(machineMadeOnly ? QStringLiteral(" WHERE t.MachineMade = 1") : QString()));
    query.Execute();
    while (query.Next())
        texts.append({query.Text(0), {query.Text(1), query.Integer(2) != 0}});
    return texts;
}

// Questions with no correction have no key. Fixed is read as ISO 8601 text; a value not in that
// form gives an invalid QDateTime.
QHash<qint64, std::pair<QString, QDateTime>> TBankTables::FixedKeys(const QList<qint64> &ids)
{
    QHash<qint64, std::pair<QString, QDateTime>> fixed;
    for (qsizetype at = 0; at < ids.size(); at += Batch) {
        const QList<qint64> batch = ids.mid(at, Batch);
        TSqlStatement query(fConnection, "SELECT QID, KeyAnswer, Fixed FROM e_fixed_keys WHERE QID IN (" + Markers(batch.size(), "?") + ")");
        query.Bind(QList<QVariant>(batch.cbegin(), batch.cend()));
        query.Execute();
        while (query.Next())
            fixed.insert(query.Integer(0), {query.Text(1), QDateTime::fromString(query.Text(2), Qt::ISODate)});
    }
    return fixed;
}

// Works in batches of 500; ids without a row delete nothing.
void TBankTables::ForgetFixedKeys(const QList<qint64> &ids)
{
    for (qsizetype at = 0; at < ids.size(); at += Batch) {
        const QList<qint64> batch = ids.mid(at, Batch);
        TSqlStatement remove(fConnection, "DELETE FROM e_fixed_keys WHERE QID IN (" + Markers(batch.size(), "?") + ")");
        remove.Bind(QList<QVariant>(batch.cbegin(), batch.cend()));
        remove.Execute();
    }
}

// START TRANSACTION runs at construction. If it throws, no object exists, so the destructor never
// runs for it.
TBankTransaction::TBankTransaction(TSqlConnection &connection) : fConnection(connection)
{
    TSqlStatement(fConnection, "START TRANSACTION").Execute();
}

TBankTransaction::~TBankTransaction()
{
    // Runs ROLLBACK only while Commit has not succeeded. A TTavelkoError from it is caught rather
    // than thrown, because the destructor may be running while another exception unwinds the
    // stack.
    if (!fOpen)
        return;
    try {
        TSqlStatement(fConnection, "ROLLBACK").Execute();
    } catch (const TTavelkoError &) {
        fConnection.Close(); // a transaction that is not committed ends with its connection
    }
}

void TBankTransaction::Commit()
{
    // fOpen is cleared only after COMMIT returns. If COMMIT throws, the destructor still tries
    // ROLLBACK.
    TSqlStatement(fConnection, "COMMIT").Execute();
    fOpen = false;
}
