#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One record of a CSV text and the line it starts on (1-based).
struct TCsvRecord
{
    int Line = 0;
    QStringList Fields;
};

// Reads CSV as RFC 4180 writes it: "," between fields, fields in double quotes may hold ",",
// line breaks and doubled quotes; CR LF or LF. UTF-8, a byte-order mark is skipped. Empty lines
// are no records. Raises TTavelkoError, naming the line, on a quote left open or text after a
// closing quote.
QList<TCsvRecord> ReadCsv(const QByteArray &bytes);

// One CSV line (without its line end) of the fields, quoted where they need it.
QString CsvLine(const QStringList &fields);
