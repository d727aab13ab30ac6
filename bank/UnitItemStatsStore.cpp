/*
 * Folds the answers learners share (e_answers) into per-question sums (e_item_stats), and reads
 * those sums back with each question and its count of open complaints. Fold calls FoldBatch until
 * a batch comes back short. Each batch runs in one transaction: it locks a slice of unfolded
 * answers and groups them by exam. It judges and scores them, then locks and reads the questions'
 * stored sums. Finally it adds the answers, writes the sums back and marks the answers folded
 * before committing. Both Read overloads and Find go through the callback form of Read; Restart
 * resets one question's row.
 */
#include "UnitItemStatsStore.h"

#include "UnitAttempt.h"
#include "UnitBankTables.h"
#include "UnitScoring.h"
#include "UnitSqlConnection.h"

#include <QHash>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>
#include <unordered_map>

namespace {

// Caps the entries in one IN list or multi-row VALUES: 1,234 ids run as statements of 500, 500 and
// 234.
constexpr qsizetype RowsPerStatement = 500;

// One answer row joined with its question. format and key stay empty when known is false, that is
// when the LEFT JOIN found no question.
struct TSharedRow
{
    qint64 id = 0;
    qint64 questionId = 0;
    QString answer;
    int kind = 0;
    qint64 received = 0; // seconds since the epoch
    bool known = false;  // the question is in the bank
    QString format, key;
};

// A question's sums in memory during one batch. since is in seconds since the epoch, and only
// answers received from then on are added. changed marks the rows to write back.
struct TStoredItem
{
    QString key;
    qint64 since = 0;
    TItemTally tally;
    bool changed = false;
};

// Runs work over a list in slices of one statement each.
template <class T, class Work> void InSlices(const std::vector<T> &all, Work work)
{
    for (size_t at = 0; at < all.size(); at += size_t(RowsPerStatement)) {
        const size_t end = std::min(all.size(), at + size_t(RowsPerStatement));
        // Each slice is copied into a vector of its own before work sees it.
        work(std::vector<T>(all.begin() + qsizetype(at), all.begin() + qsizetype(end)));
    }
}

} // namespace

qint64 TItemStatsStore::Unfolded()
{
    TSqlStatement count(fConnection, "SELECT COUNT(*) FROM e_answers WHERE Folded = 0");
    count.Execute();
    // With no row it counts 0.
    return count.Next() ? count.Integer(0) : 0;
}

// Repeats batches while the last one came back full, summing their reports. A batch that fails
// with a conflict is run again up to five attempts in all; any other error, or a fifth conflict,
// propagates.
TFoldReport TItemStatsStore::Fold(const std::function<void(qint64)> &progress, qint64 batchRows)
{
    TFoldReport total;
    for (bool more = true; more;) {
        TFoldReport batch;
        for (int attempt = 1;; ++attempt) {
            try {
                batch = FoldBatch(batchRows, more);
                break;
            } catch (const TSqlError &error) {
                // Another run folded the same answers first: what is left is taken again.
                if (!error.Conflict() || attempt >= 5)
                    throw;
            }
        }
        total.answers += batch.answers;
        total.exams += batch.exams;
        total.counted += batch.counted;
        total.questions += batch.questions;
        // progress gets the running total of answers folded, once after each batch.
        if (progress)
            progress(total.answers);
    }
    return total;
}

TFoldReport TItemStatsStore::FoldBatch(qint64 batchRows, bool &more)
{
    TFoldReport report;
    // The rows it reads are locked, never the gaps between them: learners' sends go on meanwhile.
    TSqlStatement(fConnection, "SET TRANSACTION ISOLATION LEVEL READ COMMITTED").Execute();
    TBankTransaction transaction(fConnection);
    // The answers not folded yet, whole exams together; locked, so that a second run waits and
    // then finds them folded.
    std::vector<QString> examKeys;
    std::vector<std::vector<TSharedRow>> exams;
    qint64 rows = 0;
    {
        // Sorting by AttemptKey, then Position, brings each exam's rows together and in order.
        // Columns 6 and 7 are the question's format and key, NULL for a question no longer in the
        // bank.
        TSqlStatement select(fConnection,
                             "SELECT a.Id, a.AttemptKey, a.QID, a.Answer, a.Kind, UNIX_TIMESTAMP(a.Received), q.Format, q.Answer "
                             "FROM e_answers a FORCE INDEX (ix_unfolded) LEFT JOIN e_all_questions q ON q.Id = a.QID "
                             "WHERE a.Folded = 0 ORDER BY a.AttemptKey, a.Position LIMIT ? FOR UPDATE");
        select.Bind({batchRows});
        select.Execute();
        while (select.Next()) {
            ++rows;
            const QString key = select.Text(1);
            // A new exam begins whenever the key differs from the previous row's, which relies on
            // the ORDER BY above.
            if (examKeys.empty() || examKeys.back() != key) {
                examKeys.push_back(key);
                exams.emplace_back();
            }
            TSharedRow row;
            row.id = select.Integer(0);
            row.questionId = select.Integer(2);
            row.answer = select.Text(3);
            row.kind = int(select.Integer(4));
            row.received = select.Integer(5);
            row.known = !select.IsNull(6);
            if (row.known) {
                row.format = select.Text(6);
                row.key = select.Text(7);
            }
            exams.back().push_back(std::move(row));
        }
    }
    // A full batch may end inside an exam: that exam waits for the next batch.
    more = rows >= batchRows;
    if (more && exams.size() > 1) {
        exams.pop_back();
        examKeys.pop_back();
    }
    // Nothing was read: the empty report returns without a commit.
    if (exams.empty())
        return report;

    // Each counted answer with its rest score.
    struct TCounted
    {
        // Points into exams, which is not changed after this, so the pointer stays valid.
        const TSharedRow *row;
        double rest;
    };
    std::vector<TCounted> counted;
    std::vector<qint64> folded;
    // Every row read is marked folded, including answers to unknown questions and the rows of
    // exams that go uncounted.
    for (const std::vector<TSharedRow> &exam : exams) {
        ++report.exams;
        std::vector<const TSharedRow *> known;
        for (const TSharedRow &row : exam) {
            folded.push_back(row.id);
            if (row.known)
                known.push_back(&row);
        }
        // The first row's kind stands for the whole exam. Only answers to questions still in the
        // bank count towards MinExamAnswers.
        if (exam.front().kind == int(TAttemptKind::Mistakes) || qsizetype(known.size()) < MinExamAnswers)
            continue;
        std::vector<bool> right;
        for (const TSharedRow *row : known)
            right.push_back(JudgeAnswer(row->format, row->key, row->answer) == TAnswerOutcome::Right);
        // rest[i] belongs to known[i]; the two are paired by position.
        const std::vector<double> rest = RestScores(right);
        for (size_t i = 0; i < known.size(); ++i)
            counted.push_back({known[i], rest[i]});
    }
    report.answers = qint64(folded.size());

    // The questions' sums as they stand, then the answers added.
    std::vector<qint64> questions;
    for (const TCounted &c : counted)
        questions.push_back(c.row->questionId);
    // Sorting and deduplicating means each question's stored row is read once.
    std::sort(questions.begin(), questions.end());
    questions.erase(std::unique(questions.begin(), questions.end()), questions.end());
    std::unordered_map<qint64, TStoredItem> items;
    items.reserve(questions.size());
    InSlices(questions, [&](const std::vector<qint64> &slice) {
        QList<QVariant> ids;
        for (const qint64 id : slice)
            ids << id;
        // FOR UPDATE locks the stored sums, so a concurrent fold waits here instead of reading
        // sums that are about to change.
        TSqlStatement read(fConnection, "SELECT QID, KeyAnswer, UNIX_TIMESTAMP(Since), Tally FROM e_item_stats WHERE QID IN ("
                                            + Markers(ids.size(), "?") + ") FOR UPDATE");
        read.Bind(ids);
        read.Execute();
        while (read.Next()) {
            const QByteArrayView bytes = read.Utf8(3);
            std::optional<TItemTally> tally = TItemTally::Decode(QByteArray(bytes.data(), bytes.size()));
            // Sums this tool cannot read start afresh rather than stop every fold.
            items[read.Integer(0)] = {read.Text(1), tally ? read.Integer(2) : 0, tally.value_or(TItemTally()), !tally};
        }
    });
    // Taken from the database clock, the same clock as UNIX_TIMESTAMP(a.Received); 0 when no row
    // comes back.
    qint64 now = 0;
    {
        TSqlStatement clock(fConnection, "SELECT UNIX_TIMESTAMP()");
        clock.Execute();
        if (clock.Next())
            now = clock.Integer(0);
    }
    for (const TCounted &c : counted) {
        auto found = items.find(c.row->questionId);
        if (found == items.end()) {
            // A question with no stored row starts with since 0, so every answer counts.
            found = items.emplace(c.row->questionId, TStoredItem{c.row->key, 0, {}, true}).first;
        } else if (found->second.key != c.row->key) {
            // The key was changed since these sums began (an import, a fix): they start afresh.
            found->second = {c.row->key, now, {}, true};
        }
        TStoredItem &item = found->second;
        // After a key change since is now, so every answer in this batch is skipped for that
        // question. The question is still written, with its new key and empty sums.
        if (c.row->received < item.since)
            continue; // sent before the key was fixed
        item.tally.Add(c.row->format, c.row->key, c.row->answer, c.rest);
        item.changed = true;
        ++report.counted;
    }

    // Pointers into items stay valid because no element is inserted after this.
    std::vector<std::pair<qint64, const TStoredItem *>> changed;
    for (const auto &[id, item] : items)
        if (item.changed)
            changed.emplace_back(id, &item);
    // This also counts questions reset without a counted answer.
    report.questions = qint64(changed.size());
    InSlices(changed, [&](const std::vector<std::pair<qint64, const TStoredItem *>> &slice) {
        QList<QVariant> values;
        for (const auto &[id, item] : slice)
            values << id << item->key << item->since << item->tally.Answers() << item->tally.Right() << item->tally.Encode();
        // A since of 0 is written as FROM_UNIXTIME(1), which still precedes any answer's received
        // time. ON DUPLICATE KEY UPDATE inserts new questions and overwrites stored ones in the
        // same statement.
        TSqlStatement write(fConnection, "INSERT INTO e_item_stats (QID, KeyAnswer, Since, Answers, RightOnes, Tally) VALUES "
                                             + Markers(qsizetype(slice.size()), "(?,?,FROM_UNIXTIME(GREATEST(?,1)),?,?,?)")
                                             + " ON DUPLICATE KEY UPDATE KeyAnswer = VALUES(KeyAnswer), Since = VALUES(Since), "
                                               "Answers = VALUES(Answers), RightOnes = VALUES(RightOnes), Tally = VALUES(Tally)");
        write.Bind(values);
        write.Execute();
    });
    // Marking happens in the same transaction as the sums, so the commit applies both or neither.
    InSlices(folded, [&](const std::vector<qint64> &slice) {
        QList<QVariant> ids;
        for (const qint64 id : slice)
            ids << id;
        TSqlStatement mark(fConnection, "UPDATE e_answers SET Folded = 1 WHERE Id IN (" + Markers(ids.size(), "?") + ")");
        mark.Bind(ids);
        mark.Execute();
    });
    transaction.Commit();
    return report;
}

std::vector<TItemRecord> TItemStatsStore::Read(const TStatsFilter &filter)
{
    std::vector<TItemRecord> records;
    // Gathers what the callback form hands over, in QID order.
    Read(filter, [&](TItemRecord &&record) { records.push_back(std::move(record)); });
    return records;
}

void TItemStatsStore::Read(const TStatsFilter &filter, const std::function<void(TItemRecord &&record)> &take)
{
    // The open complaints first, by question: few beside the questions, read in one go.
    QHash<qint64, qint64> complaints;
    {
        // A complaint is open when its message has no row in e_complaint_states.
        TSqlStatement open(fConnection, "SELECT m.QID, COUNT(*) FROM e_messages m LEFT JOIN e_complaint_states c ON c.MessageId = m.Id "
                                        "WHERE c.MessageId IS NULL GROUP BY m.QID");
        open.Execute();
        while (open.Next())
            complaints.insert(open.Integer(0), open.Integer(1));
    }
    QString sql = QStringLiteral(
        "SELECT s.QID, q.Path, q.Format, q.Answer, UNIX_TIMESTAMP(s.Since), s.Tally, s.KeyAnswer "
        "FROM e_item_stats s JOIN e_all_questions q ON q.Id = s.QID WHERE s.Answers >= ?");
    QList<QVariant> values{filter.minAnswers};
    if (!filter.topic.isEmpty()) {
        sql += QStringLiteral(" AND q.Path LIKE ?");
        QString escaped = filter.topic;
        // Backslash is escaped first, or the escapes added for % and _ would be doubled. "R/1_2/"
        // becomes "R/1\_2/%", a literal prefix match.
        escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
        values << escaped + u'%';
    }
    if (filter.questionId > 0) {
        sql += QStringLiteral(" AND s.QID = ?");
        values << filter.questionId;
    }
    sql += QStringLiteral(" ORDER BY s.QID");
    TSqlStatement read(fConnection, sql);
    read.Bind(values);
    read.Execute();
    while (read.Next()) {
        TItemRecord record;
        record.questionId = read.Integer(0);
        record.path = read.Text(1);
        record.format = read.Text(2);
        record.key = read.Text(3);
        record.since = QDateTime::fromSecsSinceEpoch(read.Integer(4), Qt::UTC);
        // Sums gathered under another key than the question's now count for nothing: they
        // start afresh at the next fold.
        if (read.Utf8(6) != read.Utf8(3)) {
            if (filter.minAnswers > 0)
                continue;
        } else {
            const QByteArrayView bytes = read.Utf8(5);
            record.tally = QByteArray(bytes.data(), bytes.size());
        }
        // value yields 0 for a question without open complaints.
        record.openComplaints = complaints.value(record.questionId);
        take(std::move(record));
    }
}

std::optional<TItemRecord> TItemStatsStore::Find(qint64 questionId)
{
    // With minAnswers 0 and no topic, a question whose sums were gathered under an older key is
    // still found, with an empty tally.
    TStatsFilter filter;
    filter.questionId = questionId;
    std::vector<TItemRecord> found = Read(filter);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

void TItemStatsStore::Restart(qint64 questionId, const QString &key)
{
    // Since comes from the database clock, the same one FoldBatch compares Received against.
    // Setting KeyAnswer means the next fold finds the key matching and counts only later answers.
    TSqlStatement restart(fConnection, "INSERT INTO e_item_stats (QID, KeyAnswer, Since, Answers, RightOnes, Tally) "
                                       "VALUES (?, ?, NOW(), 0, 0, ?) ON DUPLICATE KEY UPDATE KeyAnswer = VALUES(KeyAnswer), "
                                       "Since = VALUES(Since), Answers = 0, RightOnes = 0, Tally = VALUES(Tally)");
    restart.Bind({questionId, key, TItemTally().Encode()});
    restart.Execute();
}
