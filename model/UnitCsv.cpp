/*
 * Reads CSV text into line-numbered records with a single pass over its characters, and writes
 * fields and lines in a form that ReadCsv reads back. While reading, it tracks whether it is
 * inside quotes, whether it is just after a closing quote, and whether the current record has any
 * content yet. CsvLine applies CsvField to each field and joins them.
 */
#include "UnitCsv.h"

#include "TavelkoError.h"

#include <QRegularExpression>

QList<TCsvRecord> ReadCsv(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<TCsvRecord> records;
    TCsvRecord record;
    QString field;
    int line = 1;
    // any turns true on the first character of a record that is not a line break. A line holding
    // only a line break therefore yields no record, while a line holding "," yields two empty
    // fields.
    bool quoted = false, afterQuote = false, any = false;
    auto endField = [&] {
        record.Fields.append(field);
        field.clear();
        afterQuote = false;
    };
    auto endRecord = [&] {
        endField();
        if (any)
            records.append(record);
        record = TCsvRecord{};
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!any) {
            // Line keeps being set until the record gets content, so it ends up naming the line
            // the record begins on.
            record.Line = line;
        }
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        // A CR just before an LF is skipped, so CR LF ends a single record; a lone CR also ends
        // one.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue;
        if (c == u'\n' || c == u'\r') {
            endRecord();
            ++line;
            continue;
        }
        any = true;
        if (c == u',') {
            endField();
        } else if (afterQuote) {
            throw TTavelkoError(QStringLiteral("line %1: text after a closing quote").arg(line));
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
        } else {
            field += c;
        }
    }
    if (quoted)
        throw TTavelkoError(QStringLiteral("line %1: a quote is opened and never closed").arg(record.Line));
    // Flushes a last record that has no line end after it; after a trailing line end, any is false
    // and nothing is added.
    endRecord();
    return records;
}

namespace {

// Whether text is a plain decimal number ("-1.5", "+3", ".5"), which a spreadsheet reads as one.
bool PlainNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)$"));
    return number.match(text).hasMatch();
}

} // namespace

QString CsvField(const QString &field)
{
    static const QString formulaLeaders = QStringLiteral("=+-@\t\r");
    QString text = field;
    // "-1.5" stays as it is, while "=SUM(A1)" becomes "'=SUM(A1)" and "-" becomes "'-".
    if (!text.isEmpty() && formulaLeaders.contains(text.front()) && !PlainNumber(text))
        text.prepend(u'\'');
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    // Inner quotes are doubled: a"b is written as "a""b".
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString CsvLine(const QStringList &fields)
{
    QStringList written;
    for (const QString &field : fields)
        written.append(CsvField(field));
    return written.join(u',');
}
