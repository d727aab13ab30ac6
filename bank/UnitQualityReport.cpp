/*
 * Turns per-question answer records into statistics and reports. Records are analysed in parallel,
 * and the questions with flags are moved ahead of the rest in order of their strongest flag. A
 * store can be read in slices so that only the questions kept stay in memory. The results are
 * rendered as a padded terminal table, a CSV file, or one self-contained HTML page with an SVG
 * plot per flagged question. Every text taken from records or complaints is escaped before it
 * reaches markup.
 */
#include "UnitQualityReport.h"

#include "UnitComplaints.h"
#include "UnitCsv.h"
#include "UnitVisibleText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// A fraction prints as a whole percent, e.g. 0.634 gives "63%". NaN prints "-".
QString Share(double share)
{
    return std::isnan(share) ? QStringLiteral("-") : QString::number(share * 100, 'f', 0) + u'%';
}

// Two decimals, e.g. 0.347 gives "0.35". NaN prints "-".
QString Coefficient(double r)
{
    return std::isnan(r) ? QStringLiteral("-") : QString::number(r, 'f', 2);
}

// Space-separated flag names, empty for an unflagged question; shared by the table, CSV and HTML.
QString FlagList(const TItemStats &stats)
{
    QStringList names;
    for (const TFlagFinding &f : stats.flags)
        names << FlagName(f.flag);
    return names.join(u' ');
}

// The most confident flag first; unflagged questions after, by their question.
double Strength(const TItemStats &stats)
{
    // A WrongKey finding is lifted by 1.0, so one at confidence 0.6 scores 1.6 and sorts ahead of
    // another flag at 0.9. A question with no flags scores 0.
    double strongest = 0;
    for (const TFlagFinding &f : stats.flags)
        strongest = std::max(strongest, f.confidence + (f.flag == TItemFlag::WrongKey ? 1.0 : 0.0));
    return strongest;
}

QString Html(const QString &text)
{
    // Passes through VisibleText before escaping, so typed text lands on the page as characters,
    // never markup.
    return VisibleText(text, true).toHtmlEscaped();
}

// The option curves of one question: the share of each score group choosing each option (for a
// format without options, the share right), the key drawn heavy, the groups as tick marks.
QString Plot(const TQualityItem &item)
{
    // The plot area is 280 by 162 pixels (420-44-96, 220-14-44). The wide right margin holds the
    // legend.
    constexpr int Width = 420, Height = 220, Left = 44, Right = 96, Top = 14, Bottom = 44;
    constexpr int PlotWidth = Width - Left - Right, PlotHeight = Height - Top - Bottom;
    static const QStringList colours = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2",
                                        "#7f7f7f", "#bcbd22", "#17becf"};
    // Each score group sits at the centre of its own 1/Groups slice of the width, using integer
    // division: x = 44 + 280*(2g+1)/(2*Groups).
    auto x = [&](int group) { return Left + PlotWidth * (2 * group + 1) / (2 * TItemStats::Groups); };
    // Share 0 maps to the bottom edge (y 176) and share 1 to the top (y 14). For example 0.5 gives
    // 14 + 162 - 81 = 95.
    auto y = [&](double share) { return Top + PlotHeight - int(std::lround(share * PlotHeight)); };
    QString svg = QStringLiteral("<svg class=\"plot\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                                 "viewBox=\"0 0 %1 %2\" role=\"img\" aria-label=\"option curves of question %3\">")
                      .arg(Width).arg(Height).arg(item.record.questionId);
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#fafafa\" stroke=\"#999\"/>")
               .arg(Left).arg(Top).arg(PlotWidth).arg(PlotHeight);
    // Grid lines at 0, 50 and 100 percent, labelled to the left of the frame.
    for (const double share : {0.0, 0.5, 1.0})
        svg += QStringLiteral("<line x1=\"%1\" x2=\"%2\" y1=\"%3\" y2=\"%3\" stroke=\"#ddd\"/><text x=\"%4\" y=\"%5\" "
                              "font-size=\"11\" text-anchor=\"end\">%6%</text>")
                   .arg(Left).arg(Left + PlotWidth).arg(y(share)).arg(Left - 4).arg(y(share) + 4).arg(int(share * 100));
    // Each group is labelled with its percentile range, g*100/Groups to (g+1)*100/Groups, with its
    // answer count below.
    for (int g = 0; g < TItemStats::Groups; ++g)
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"11\" text-anchor=\"middle\">%3-%4%</text>"
                              "<text x=\"%1\" y=\"%5\" font-size=\"9\" fill=\"#666\" text-anchor=\"middle\">n=%6</text>")
                   .arg(x(g)).arg(Top + PlotHeight + 14).arg(g * 100 / TItemStats::Groups).arg((g + 1) * 100 / TItemStats::Groups)
                   .arg(Top + PlotHeight + 25).arg(item.stats.groupAnswers[size_t(g)]);
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"11\" text-anchor=\"middle\">score on the rest of the exam</text>")
               .arg(Left + PlotWidth / 2).arg(Height - 3);

    struct TCurve
    {
        QString label;
        bool key;
        std::array<double, TItemStats::Groups> shares;
    };
    std::vector<TCurve> curves;
    // A format without options gets one curve, the share right, drawn as the key.
    if (item.stats.options.empty()) {
        curves.push_back({QStringLiteral("right"), true, item.stats.rightCurve});
    } else {
        // Options nobody chose are dropped, unless the option is the key.
        for (const TOptionStats &o : item.stats.options)
            if (o.chosen > 0 || o.key)
                curves.push_back({o.label, o.key, o.curve});
    }
    int legend = 0;
    for (size_t c = 0; c < curves.size(); ++c) {
        const TCurve &curve = curves[c];
        // The colours repeat after ten curves.
        const QString colour = colours.at(qsizetype(c) % colours.size());
        QStringList points;
        // A NaN share leaves its group out, and the line joins the groups on either side.
        for (int g = 0; g < TItemStats::Groups; ++g)
            if (!std::isnan(curve.shares[size_t(g)]))
                points << QStringLiteral("%1,%2").arg(x(g)).arg(y(curve.shares[size_t(g)]));
        // The key is drawn 4 pixels wide and solid; every other option is 2 pixels and dashed.
        const int stroke = curve.key ? 4 : 2;
        svg += QStringLiteral("<polyline fill=\"none\" stroke=\"%1\" stroke-width=\"%2\"%3 points=\"%4\"/>")
                   .arg(colour).arg(stroke).arg(curve.key ? QString() : QStringLiteral(" stroke-dasharray=\"6 3\"")).arg(points.join(u' '));
        // The dots reuse the "x,y" strings of the polyline, split back at the comma.
        for (const QString &point : points) {
            const QStringList xy = point.split(u',');
            svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"3\" fill=\"%3\"/>").arg(xy[0], xy[1], colour);
        }
        // At most ten legend entries, 16 pixels apart. Curves beyond the tenth are still drawn,
        // but without a label.
        if (legend < 10) {
            const int ly = Top + 12 + 16 * legend++;
            svg += QStringLiteral("<line x1=\"%1\" x2=\"%2\" y1=\"%3\" y2=\"%3\" stroke=\"%4\" stroke-width=\"%5\"/>"
                                  "<text x=\"%6\" y=\"%7\" font-size=\"12\">%8</text>")
                       .arg(Left + PlotWidth + 8).arg(Left + PlotWidth + 28).arg(ly).arg(colour).arg(stroke)
                       .arg(Left + PlotWidth + 32).arg(ly + 4).arg(curve.label.toHtmlEscaped() + (curve.key ? QStringLiteral(" (key)") : QString()));
        }
    }
    svg += QStringLiteral("</svg>");
    return svg;
}

} // namespace

namespace {

// Each question on its own: the work is shared by the machine's cores.
std::vector<TQualityItem> AnalyseEach(std::vector<TItemRecord> records, qint64 flagFrom)
{
    // Sized up front so that each thread writes only its own index range, which keeps writers
    // apart without a lock.
    std::vector<TQualityItem> items(records.size());
    auto analyse = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            // Tally() reads the record before it is moved out, so these two lines must stay in
            // this order.
            items[i].stats = AnalyseItem(records[i].Tally(), records[i].format, records[i].key, flagFrom);
            items[i].record = std::move(records[i]);
        }
    };
    // Under 20000 records only the calling thread works. Otherwise hardware_concurrency is clamped
    // to 1..8, which also turns an unknown count of 0 into 1.
    const size_t workers = records.size() < 20000 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    // Ceiling division: 100000 records on 8 workers gives 12500 each. The std::min bounds keep the
    // last ranges inside the vector, even when they come out short or empty.
    const size_t share = (records.size() + workers - 1) / std::max<size_t>(workers, 1);
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back(analyse, std::min(records.size(), w * share), std::min(records.size(), (w + 1) * share));
    // The caller's thread takes the first range while the others run. All are joined before items
    // is returned.
    analyse(0, std::min(records.size(), share));
    for (std::thread &thread : threads)
        thread.join();
    return items;
}

// The flagged ones first, the strongest first; the others stay in their order (most questions
// have no flag, and are not moved about for nothing).
void FlaggedFirst(std::vector<TQualityItem> &items)
{
    // Flagged questions move to the front in their existing order. Only that front part is then
    // sorted by descending Strength, and ties keep the earlier order.
    const auto flagged = std::stable_partition(items.begin(), items.end(), [](const TQualityItem &item) { return !item.stats.flags.empty(); });
    std::stable_sort(items.begin(), flagged,
                     [](const TQualityItem &a, const TQualityItem &b) { return Strength(a.stats) > Strength(b.stats); });
}

} // namespace

std::vector<TQualityItem> AnalyseRecords(std::vector<TItemRecord> records, qint64 flagFrom)
{
    std::vector<TQualityItem> items = AnalyseEach(std::move(records), flagFrom);
    FlaggedFirst(items);
    return items;
}

std::vector<TQualityItem> AnalyseStored(TItemStatsStore &store, const TStatsFilter &filter, qint64 flagFrom,
                                        const std::function<bool(const TQualityItem &item)> &keep, qint64 *analysed)
{
    // In slices as they are read: only what is kept stays in memory.
    constexpr size_t Slice = 50000;
    std::vector<TQualityItem> kept;
    std::vector<TItemRecord> slice;
    qint64 count = 0;
    // Counts, analyses and filters one slice, then empties it for the next records.
    auto analyse = [&] {
        count += qint64(slice.size());
        for (TQualityItem &item : AnalyseEach(std::move(slice), flagFrom)) {
            if (keep && !keep(item))
                continue;
            // The raw tally is dropped for each kept question, so memory grows with the number
            // kept, not with their answers.
            item.record.tally.clear(); // told by its statistics from here on
            kept.push_back(std::move(item));
        }
        slice.clear();
    };
    // The store hands over records one by one, and a full slice is analysed at once.
    store.Read(filter, [&](TItemRecord &&record) {
        slice.push_back(std::move(record));
        if (slice.size() >= Slice)
            analyse();
    });
    // Analyses the remainder. An empty slice adds nothing and keeps nothing.
    analyse();
    if (analysed)
        *analysed = count;
    // Slices were analysed apart, so the flagged-first order is applied once over everything kept.
    FlaggedFirst(kept);
    return kept;
}

QString QualityLine(const TQualityItem &item)
{
    const TItemStats &s = item.stats;
    // Sums never restarted count from the first answer; restarted ones from their key's fix.
    const QString since = item.record.since.toSecsSinceEpoch() > 1
                              ? QStringLiteral(" since ") + item.record.since.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                              : QString();
    // For example "120 answers, facility 63%, point-biserial 0.35, upper-lower 0.40, flagged: "
    // followed by the flag names.
    return QStringLiteral("%1 answers%2, facility %3, point-biserial %4, upper-lower %5%6")
        .arg(s.answers)
        .arg(since, Share(s.facility), Coefficient(s.pointBiserial),
             Coefficient(s.discrimination), s.flags.empty() ? QString() : QStringLiteral(", flagged: ") + FlagList(s));
}

QString QualityTable(const std::vector<TQualityItem> &items)
{
    // Built by joining, never by substitution: a path is shown as it is, whatever it holds.
    auto row = [](const QStringList &cells) {
        // A negative width left-justifies the cell and a positive one right-justifies it. The
        // eighth column (flags) is not padded, and a longer cell is not cut, so the columns after
        // it shift.
        static const int widths[] = {-9, 8, 9, 6, 6, 11, -28};
        QString line;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const int width = i < 7 ? widths[i] : 0;
            line += (width < 0 ? cells[i].leftJustified(-width) : cells[i].rightJustified(width)) + u' ';
        }
        // trimmed drops the padding and separator after the last cell.
        return line.trimmed();
    };
    QString text = row({"question", "answers", "facility", "r_pb", "D27", "complaints", "path", "flags"});
    text.reserve(qsizetype(items.size()) * 100);
    for (const TQualityItem &item : items) {
        const TItemStats &s = item.stats;
        text += u'\n';
        text += row({QString::number(item.record.questionId), QString::number(s.answers), Share(s.facility),
                     Coefficient(s.pointBiserial), Coefficient(s.discrimination), QString::number(item.record.openComplaints),
                     VisibleText(item.record.path), FlagList(s)});
        // Each flag's evidence gets its own line, indented by ten spaces under its row.
        for (const TFlagFinding &f : s.flags)
            text += QStringLiteral("\n          ") + FlagTitle(f.flag) + QStringLiteral(" (confidence ") + Share(f.confidence)
                    + QStringLiteral("): ") + f.evidence;
    }
    return text;
}

QString QualityCsv(const std::vector<TQualityItem> &items)
{
    // Every line, header included, ends in CRLF.
    QString text = CsvLine({"question", "path", "format", "key", "since", "answers", "right", "blank", "facility", "point_biserial",
                      "upper_right", "lower_right", "upper_lower_index", "options_upper_lower", "open_complaints", "flags",
                      "confidence", "evidence"}) + QStringLiteral("\r\n");
    text.reserve(qsizetype(items.size()) * 160);
    for (const TQualityItem &item : items) {
        const TItemStats &s = item.stats;
        QStringList options, confidences, evidence;
        // Each option reads like "B* 80%/30%": its label, a star for the key, then the upper and
        // lower shares.
        for (const TOptionStats &o : s.options)
            options << QStringLiteral("%1%2 %3/%4").arg(o.label, o.key ? QStringLiteral("*") : QString(), Share(o.upper), Share(o.lower));
        for (const TFlagFinding &f : s.flags) {
            confidences << QString::number(f.confidence, 'f', 3);
            evidence << f.evidence;
        }
        // Numeric cells carry four decimals. NaN leaves the cell empty.
        auto number = [](double value) { return std::isnan(value) ? QString() : QString::number(value, 'f', 4); };
        // The since time is written in ISO form, or left empty on the same one-second rule as
        // QualityLine.
        text += CsvLine({QString::number(item.record.questionId), item.record.path, item.record.format, item.record.key,
                          item.record.since.toSecsSinceEpoch() > 1 ? item.record.since.toString(Qt::ISODate) : QString(),
                          QString::number(s.answers), QString::number(s.right),
                          QString::number(s.blank), number(s.facility), number(s.pointBiserial), number(s.upperRight),
                          number(s.lowerRight), number(s.discrimination), options.join(u' '),
                          QString::number(item.record.openComplaints), FlagList(s), confidences.join(u' '), evidence.join(QStringLiteral("; "))});
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString QualityHtml(const std::vector<TQualityItem> &items, const QHash<qint64, QList<TComplaint>> &complaints, const QString &title)
{
    // The Content-Security-Policy allows nothing but inline styles, so the page fetches nothing
    // and runs no script. The title is escaped.
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
        "<title>%1</title><style>"
        "body{font-family:sans-serif;margin:24px;color:#222}table{border-collapse:collapse}"
        "td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}td.l,th.l{text-align:left}"
        ".item{border:1px solid #bbb;border-radius:6px;padding:10px 16px;margin:16px 0;display:flex;gap:24px;flex-wrap:wrap}"
        ".flag{font-weight:bold;color:#b00}.evidence{margin:2px 0 8px 16px}.complaint{white-space:pre-wrap;background:#f4f4f4;"
        "padding:4px 8px;margin:4px 0}</style></head><body>\n<h1>%1</h1>\n")
                       .arg(title.toHtmlEscaped());
    qint64 flagged = 0;
    for (const TQualityItem &item : items)
        flagged += item.stats.flags.empty() ? 0 : 1;
    html += QStringLiteral("<p>%1 questions, %2 flagged. Facility: the share right. r<sub>pb</sub>: the point-biserial of a right "
                           "answer with the score on the rest of the exam. D27: the share right in the upper 27 % less the lower "
                           "27 %.</p>\n<table><tr><th>question</th><th class=\"l\">path</th><th>answers</th><th>facility</th>"
                           "<th>r<sub>pb</sub></th><th>D27</th><th>open complaints</th><th class=\"l\">flags</th></tr>\n")
                .arg(items.size()).arg(flagged);
    for (const TQualityItem &item : items) {
        const TItemStats &s = item.stats;
        // The summary lists every item in the order given, each linking to the anchor of its
        // detail block.
        html += QStringLiteral("<tr><td><a href=\"#q%1\">%1</a></td><td class=\"l\">%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td>"
                               "<td>%7</td><td class=\"l\">%8</td></tr>\n")
                    .arg(QString::number(item.record.questionId), item.record.path.toHtmlEscaped(), QString::number(s.answers),
                         Share(s.facility), Coefficient(s.pointBiserial), Coefficient(s.discrimination),
                         QString::number(item.record.openComplaints), FlagList(s).toHtmlEscaped());
    }
    html += QStringLiteral("</table>\n");
    // Only flagged questions get a detail block with a plot.
    for (const TQualityItem &item : items) {
        const TItemStats &s = item.stats;
        if (s.flags.empty())
            continue;
        // The SVG from Plot goes in raw, since its labels were escaped inside it. Path, format,
        // key and the statistics line are escaped here.
        html += QStringLiteral("<div class=\"item\" id=\"q%1\"><div>%2</div><div><h2>Question %1</h2><p>%3<br>format %4, key %5<br>%6</p>")
                    .arg(item.record.questionId).arg(Plot(item), item.record.path.toHtmlEscaped(), item.record.format.toHtmlEscaped(),
                                                     item.record.key.toHtmlEscaped(), QualityLine(item).toHtmlEscaped());
        for (const TFlagFinding &f : s.flags)
            html += QStringLiteral("<div class=\"flag\">%1 (confidence %2)</div><div class=\"evidence\">%3</div>")
                        .arg(FlagTitle(f.flag).toHtmlEscaped(), Share(f.confidence), f.evidence.toHtmlEscaped());
        if (!s.options.empty()) {
            html += QStringLiteral("<table><tr><th class=\"l\">option</th><th>chosen</th><th>upper 27 %</th><th>lower 27 %</th>"
                                   "<th>r<sub>pb</sub></th></tr>");
            for (const TOptionStats &o : s.options)
                html += QStringLiteral("<tr><td class=\"l\">%1%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>")
                            .arg(o.label.toHtmlEscaped(), o.key ? QStringLiteral(" (key)") : QString())
                            .arg(o.chosen).arg(Share(o.upper), Share(o.lower), Coefficient(o.pointBiserial));
            html += QStringLiteral("</table>");
        }
        // Complaints are looked up by question id. With none, no complaints heading is written.
        const QList<TComplaint> found = complaints.value(item.record.questionId);
        if (!found.isEmpty()) {
            html += QStringLiteral("<h3>Open complaints</h3>");
            // The message goes through Html, and the complaint class's pre-wrap keeps its line
            // breaks.
            for (const TComplaint &c : found)
                html += QStringLiteral("<div class=\"complaint\">#%1, %2: %3</div>")
                            .arg(c.Id).arg(c.Created.toString(QStringLiteral("yyyy-MM-dd")), Html(c.Message));
        }
        html += QStringLiteral("</div></div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return html;
}
