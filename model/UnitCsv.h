#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The one reader and writer of CSV for every program: the client's exports, the operator's
// manifests and exports.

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

// One field as RFC 4180 writes it, safe to open in a spreadsheet: a field that a spreadsheet would
// run as a formula ("=", "+", "-", "@", a tab or a carriage return first) gets a leading
// apostrophe, unless it is a plain number; a field holding ",", a quote or a line break is quoted.
QString CsvField(const QString &field);
// One CSV line (without its line end) of the fields, each as CsvField writes it.
QString CsvLine(const QStringList &fields);
