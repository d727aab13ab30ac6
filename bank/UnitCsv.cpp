/*
 * ReadCsv is a single pass over the characters with three flags. quoted holds inside a quoted
 * field, afterQuote holds once a closing quote has ended one, and any holds once the record has a
 * character other than a line break. line counts physical lines, so each record carries the line
 * it starts on. CsvLine writes one record in the form ReadCsv accepts.
 */
#include "UnitCsv.h"

#include "TavelkoError.h"

QList<TCsvRecord> ReadCsv(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<TCsvRecord> records;
    TCsvRecord record;
    QString field;
    int line = 1;
    bool quoted = false, afterQuote = false, any = false;
    auto endField = [&] {
        record.Fields.append(field);
        field.clear();
        afterQuote = false;
    };
    // A record with no character at all, such as a blank line, is dropped; a line holding only ","
    // still gives two empty fields.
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
            record.Line = line;
        }
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside quotes is one literal quote, and the second is skipped.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                // Line breaks inside quotes stay in the field but are counted, so later records
                // keep correct line numbers.
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        // The CR of a CR LF pair is skipped and the LF ends the record, so the pair counts as one
        // line.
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
    // Emits a last record that has no line end; after a trailing line end, any is false, so no
    // empty record is added.
    endRecord();
    return records;
}

QString CsvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields) {
        if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r'))
            quoted.append(u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"');
        else
            quoted.append(field);
    }
    return quoted.join(u',');
}
