/*
 * Reads learners' complaints by joining their message table with the operator's state table and
 * the question table, so a complaint with no state row reads as open and one whose question is
 * gone has an empty path and answer. List turns a filter into a WHERE clause whose placeholders
 * are bound in the order they were added. Find, Show and Resolve all go by id through the same
 * query, and Resolve checks through Show that the complaint exists before it writes. Csv turns the
 * rows into the export text.
 */
#include "UnitComplaints.h"

#include "TavelkoError.h"
#include "UnitCsv.h"
#include "UnitVisibleText.h"
#include "UnitQuestionPath.h"
#include "UnitSqlConnection.h"

#include <QVariant>

QString TComplaint::Picture() const
{
    return Path.isEmpty() ? QString() : QuestionPictureName(Path);
}

namespace {

// The column order here is the one Run reads by index, 0 to 9; COALESCE supplies 'open' and empty
// texts where the joined rows are absent.
const QString Select = QStringLiteral(
    "SELECT m.Id, m.Created, m.QID, m.Prelvinr_id, m.MESSAGE, COALESCE(s.State, 'open'), COALESCE(s.Note, ''), "
    "s.Resolved, COALESCE(q.Path, ''), COALESCE(q.Answer, '') FROM e_messages m "
    "LEFT JOIN e_complaint_states s ON s.MessageId = m.Id LEFT JOIN e_all_questions q ON q.Id = m.QID");

// Text not in this exact form gives an invalid QDateTime rather than an error.
QDateTime Time(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QList<TComplaint> Run(TSqlConnection &connection, const QString &where, const QList<QVariant> &values)
{
    // The where text is either empty or begins with " WHERE ", and values are bound positionally
    // to its "?" marks.
    TSqlStatement query(connection, Select + where + QStringLiteral(" ORDER BY m.Id"));
    query.Bind(values);
    query.Execute();
    QList<TComplaint> complaints;
    while (query.Next()) {
        // Column 7 stays NULL until a complaint is resolved; it becomes an invalid QDateTime,
        // which Csv writes as an empty field.
        complaints.append({query.Integer(0), Time(query.Text(1)), query.Integer(2), query.Integer(3), query.Text(4),
                           query.Text(5), query.Text(6), query.IsNull(7) ? QDateTime() : Time(query.Text(7)), query.Text(8),
                           query.Text(9)});
    }
    return complaints;
}

} // namespace

QList<TComplaint> TComplaints::List(const TComplaintFilter &filter)
{
    QStringList conditions;
    QList<QVariant> values;
    // Open complaints are those with no state row at all, since Resolve stores only "fixed" or
    // "rejected".
    if (filter.State == u"open") {
        conditions << "s.MessageId IS NULL";
    } else if (!filter.State.isEmpty()) {
        conditions << "s.State = ?";
        values << filter.State;
    }
    if (filter.QuestionId != 0) {
        conditions << "m.QID = ?";
        values << filter.QuestionId;
    }
    if (filter.Since.isValid()) {
        conditions << "m.Created >= ?";
        values << filter.Since.toString(Qt::ISODate);
    }
    if (filter.Until.isValid()) {
        conditions << "m.Created < ?";
        // Until is inclusive: an Until of the 5th becomes "Created < the 6th", so a complaint sent
        // late on the 5th is still listed.
        values << filter.Until.addDays(1).toString(Qt::ISODate);
    }
    return Run(fConnection, conditions.isEmpty() ? QString() : " WHERE " + conditions.join(" AND "), values);
}

std::optional<TComplaint> TComplaints::Find(qint64 id)
{
    const QList<TComplaint> found = Run(fConnection, QStringLiteral(" WHERE m.Id = ?"), {id});
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

TComplaint TComplaints::Show(qint64 id)
{
    const std::optional<TComplaint> found = Find(id);
    if (!found)
        throw TTavelkoError(QStringLiteral("There is no complaint %1").arg(id));
    return *found;
}

void TComplaints::Resolve(qint64 id, const QString &state, const QString &note)
{
    if (state != u"fixed" && state != u"rejected")
        throw TTavelkoError(QStringLiteral("A complaint is resolved as fixed or rejected, not \"%1\"").arg(state));
    // Raises when the id is unknown, so the upsert never creates a state row for a message that
    // does not exist.
    Show(id);
    // A second resolution overwrites state and note and refreshes the Resolved time.
    TSqlStatement write(fConnection, "INSERT INTO e_complaint_states (MessageId, State, Note) VALUES (?, ?, ?) "
                                     "ON DUPLICATE KEY UPDATE State = VALUES(State), Note = VALUES(Note), Resolved = CURRENT_TIMESTAMP");
    write.Bind({id, state, note});
    write.Execute();
}

QString TComplaints::Csv(const QList<TComplaint> &complaints, bool forTerminal)
{
    // Only the message and the note, texts typed by people, get their control characters written
    // out.
    const auto typed = [forTerminal](const QString &text) { return forTerminal ? VisibleText(text, true) : text; };
    QStringList lines{CsvLine({"id", "sent", "state", "question", "path", "picture", "answer", "learner", "message", "note", "resolved"})};
    for (const TComplaint &c : complaints) {
        lines << CsvLine({QString::number(c.Id), c.Created.toString(Qt::ISODate), c.State, QString::number(c.QuestionId), c.Path,
                          c.Picture(), c.Answer, QString::number(c.LearnerId), typed(c.Message), typed(c.Note),
                          c.Resolved.isValid() ? c.Resolved.toString(Qt::ISODate) : QString()});
    }
    // Every line, the last included, ends in CR LF.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return forTerminal ? text : QChar(0xFEFF) + text;
}
