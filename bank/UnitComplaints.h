#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TSqlConnection;

// A learner's complaint about a question, with the question as the bank has it now and how the
// operator answered it.
struct TComplaint
{
    qint64 Id = 0;
    QDateTime Created;
    qint64 QuestionId = 0;
    qint64 LearnerId = 0;
    QString Message;
    QString State; // "open", "fixed" or "rejected"
    QString Note;
    QDateTime Resolved;
    QString Path, Answer; // empty when the question is gone
    QString Picture() const;
};

struct TComplaintFilter
{
    QString State;         // empty: any
    qint64 QuestionId = 0; // 0: any
    QDate Since, Until;    // sent on or after, on or before; null: no bound
};

// The complaints learners sent (their table is as the client writes it) and the operator's
// answers to them (a table of the operator's own, e_complaint_states).
class TComplaints
{
public:
    explicit TComplaints(TSqlConnection &connection) : fConnection(connection) {}

    QList<TComplaint> List(const TComplaintFilter &filter);
    // Raises TTavelkoError when there is no such complaint.
    TComplaint Show(qint64 id);
    std::optional<TComplaint> Find(qint64 id);
    // state: "fixed" or "rejected". Raises TTavelkoError when there is no such complaint.
    void Resolve(qint64 id, const QString &state, const QString &note);

    static QStringList States() { return {"open", "fixed", "rejected"}; }
    // The CSV export: a header row, then one row per complaint.
    // forTerminal: the learners' and the operator's texts with their control characters written
    // out, and no byte-order mark; else with one, as the learner's own exports, for spreadsheets.
    static QString Csv(const QList<TComplaint> &complaints, bool forTerminal = false);

private:
    TSqlConnection &fConnection;
};
