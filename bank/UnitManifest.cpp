/*
 * Checks an import manifest and splits it into question lines. Text that is not UTF-8 is refused,
 * naming its first bad line, before the CSV is parsed. Header names are trimmed and lower-cased,
 * then mapped to their positions, and every unknown, repeated or missing required column is
 * reported. Any header error stops there; otherwise each record with the header's field count
 * becomes a TManifestLine, and the others are reported while the rest are kept.
 */
#include "UnitManifest.h"

#include "TavelkoError.h"
#include "UnitCsv.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace {

// The first line (from 1) that is not UTF-8; 0 when every line is.
int FirstLineNotUtf8(const QByteArray &text)
{
    // Each line is decoded on its own with a fresh decoder, so an error is pinned to its line:
    // "ab\n\xff" gives 2. A final "\n" ends the loop without counting an empty line after it.
    int line = 1;
    for (qsizetype from = 0; from < text.size(); ++line) {
        qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            end = text.size();
        QStringDecoder decoder(QStringDecoder::Utf8);
        [[maybe_unused]] const QString decoded = decoder(QByteArrayView(text).sliced(from, end - from));
        if (decoder.hasError())
            return line;
        from = end + 1;
    }
    return 0;
}

// The order matters to ManifestHeader, which drops the last column, text.
const QStringList Columns{"subject", "sub_branch", "topic", "question", "format", "answer", "picture", "solution", "text"};
// These may be absent from the header; a missing one reads as an empty value.
const QStringList Optional{"sub_branch", "solution", "text"};

} // namespace

QString ManifestHeader()
{
    return CsvLine(Columns.first(Columns.size() - 1));
}

TManifest ReadManifest(const QByteArray &csv)
{
    TManifest manifest;
    // Saved in a legacy code page (a spreadsheet's "CSV" often is): named as such, with the first
    // line that does not read, rather than letters turned into others.
    if (const int line = FirstLineNotUtf8(csv); line > 0) {
        // The whole manifest is refused, and no line is read.
        manifest.Errors.append({line, QStringLiteral("the manifest is not UTF-8 text from this line on; save it as \"CSV UTF-8\"")});
        return manifest;
    }
    QList<TCsvRecord> records;
    try {
        records = ReadCsv(csv);
    } catch (const TTavelkoError &error) {
        manifest.Errors.append({0, error.Message()});
        return manifest;
    }
    if (records.isEmpty()) {
        manifest.Errors.append({0, QStringLiteral("the manifest is empty; its first line names the columns")});
        return manifest;
    }
    QHash<QString, qsizetype> at;
    const TCsvRecord &header = records.first();
    // Saved by a spreadsheet whose language separates with ";" (Azerbaijani, Russian, Turkish):
    // told as such, rather than as every column missing.
    if (header.Fields.size() == 1 && header.Fields.first().count(u';') > 0) {
        const QStringList names = header.Fields.first().split(u';');
        if (std::any_of(names.begin(), names.end(), [](const QString &name) { return Columns.contains(name.trimmed().toLower()); })) {
            manifest.Errors.append({header.Line, QStringLiteral("the columns are separated by \";\", as a spreadsheet saves CSV in "
                                                                "some languages; save it with commas (\"CSV UTF-8 (comma delimited)\")")});
            return manifest;
        }
    }
    for (qsizetype i = 0; i < header.Fields.size(); ++i) {
        // " Subject " matches "subject".
        const QString name = header.Fields.at(i).trimmed().toLower();
        if (!Columns.contains(name))
            manifest.Errors.append({header.Line, QStringLiteral("unknown column \"%1\" (the columns: %2)").arg(name, Columns.join(", "))});
        else if (at.contains(name))
            manifest.Errors.append({header.Line, QStringLiteral("column \"%1\" twice").arg(name)});
        else
            at.insert(name, i);
    }
    for (const QString &column : Columns) {
        if (!at.contains(column) && !Optional.contains(column))
            manifest.Errors.append({header.Line, QStringLiteral("no column \"%1\"").arg(column)});
    }
    // With a header error the column positions cannot be trusted, so no line is read.
    if (!manifest.Errors.isEmpty())
        return manifest;

    for (const TCsvRecord &record : records.mid(1)) {
        // The line is reported and skipped; the lines after it are still read.
        if (record.Fields.size() != header.Fields.size()) {
            manifest.Errors.append({record.Line, QStringLiteral("%1 fields where the header has %2")
                                                     .arg(record.Fields.size()).arg(header.Fields.size())});
            continue;
        }
        // An optional column that is absent gives an empty string; present values are trimmed.
        auto field = [&](const QString &column) { return at.contains(column) ? record.Fields.at(at.value(column)).trimmed() : QString(); };
        manifest.Lines.append(TManifestLine{record.Line, field("subject"), field("sub_branch"), field("topic"), field("question"),
                                            field("format"), field("answer"), field("picture"), field("solution"), field("text")});
    }
    return manifest;
}
