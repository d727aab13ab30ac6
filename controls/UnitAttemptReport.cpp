#include "UnitAttemptReport.h"

#include "UnitCatalogue.h"
#include "UnitInterfaceDates.h"
#include "UnitTranslate.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <map>
#include <numeric>
#include <tuple>

namespace {

QString Escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// A table of the report, its columns as wide as their words need: the layout gives each column
// the share of the page it is told and breaks words inside where that share is too small, so the
// shares come from the text itself (the longest word of a column whose text may wrap at its
// blanks, the whole text of one that stays on one line), and what is left goes to those that want
// more. Its header row is repeated at the top of every page it runs onto; a row that would run
// from one page onto the next begins the next page instead (see TPagedReport).
class TReportTable
{
public:
    TReportTable(const QStringList &header, const QList<int> &wrapping) : fHeader(header), fWrapping(wrapping) {}

    void Row(const QStringList &cells, const QString &rowClass = QString()) { fRows.append({cells, rowClass}); }

    qsizetype RowCount() const { return fRows.size(); }

    // metrics, bold: of the report's type on the page; width: the page's, in the same units.
    // pageStarts: the rows that begin a page, each the first of a table of its own.
    QString Html(const QFontMetricsF &metrics, const QFontMetricsF &bold, qreal width, const QList<int> &pageStarts = {}) const
    {
        constexpr qreal Wider = 1.25;
        const qsizetype columns = fHeader.size();
        const qreal padding = metrics.height() * 2; // the cells' padding and borders, and some air
        // Each column's longest word (what it cannot go below) and its longest line, in the type
        // of the body; the page is laid out at another resolution than it is measured at here,
        // where the same text may come out some per cent wider.
        QList<qreal> needText(columns, 0), wantText(columns, 0);
        auto longestWord = [](const QFontMetricsF &m, const QString &text) {
            qreal longest = 0;
            for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
                longest = std::max(longest, m.horizontalAdvance(word));
            return longest;
        };
        for (qsizetype c = 0; c < columns; ++c) {
            needText[c] = longestWord(bold, fHeader.at(c));
            wantText[c] = bold.horizontalAdvance(fHeader.at(c));
            for (const auto &[cells, rowClass] : fRows) {
                const QString text = cells.value(c);
                needText[c] = std::max(needText[c], fWrapping.contains(int(c)) ? longestWord(metrics, text) : metrics.horizontalAdvance(text));
                wantText[c] = std::max(wantText[c], metrics.horizontalAdvance(text));
            }
        }
        // A table whose words do not fit the page side by side is set in a smaller type (down to
        // seven tenths): a smaller word is better than a broken one.
        const qreal words = std::accumulate(needText.begin(), needText.end(), qreal(0)) * Wider;
        const qreal scale = std::clamp((width - qreal(columns) * padding) / std::max(words, qreal(1)), qreal(0.7), qreal(1));
        QList<qreal> need(columns), want(columns);
        for (qsizetype c = 0; c < columns; ++c) {
            need[c] = needText[c] * Wider * scale + padding;
            want[c] = std::max(wantText[c] * Wider * scale + padding, need[c]);
        }
        // What is left after every column's need: first to those that want more, in proportion.
        qreal left = width - std::accumulate(need.begin(), need.end(), qreal(0));
        QList<qreal> given = need;
        const qreal wanting = std::accumulate(want.begin(), want.end(), qreal(0)) - std::accumulate(need.begin(), need.end(), qreal(0));
        for (qsizetype c = 0; c < columns && left > 0; ++c)
            given[c] += wanting > 0 ? std::min(want[c] - need[c], left * (want[c] - need[c]) / wanting) : 0;
        left = width - std::accumulate(given.begin(), given.end(), qreal(0));
        for (qsizetype c = 0; c < columns && left > 0; ++c)
            given[c] += left / qreal(columns);
        const qreal total = std::accumulate(given.begin(), given.end(), qreal(0));
        // Whole percents (the layout reads no others): each column's need rounded up, the
        // columns with the most to spare give back what that adds.
        QList<int> percents(columns);
        for (qsizetype c = 0; c < columns; ++c)
            percents[c] = std::max(int(std::ceil(100.0 * need[c] / total)), int(std::lround(100.0 * given[c] / total)));
        // A little under the whole: the borders between the cells come off the width as well.
        for (int over = std::accumulate(percents.begin(), percents.end(), 0) - 97; over > 0; --over) {
            qsizetype spare = -1;
            for (qsizetype c = 0; c < columns; ++c) {
                const int slack = percents[c] - int(std::ceil(100.0 * need[c] / total));
                if (slack > 0 && (spare < 0 || slack > percents[spare] - int(std::ceil(100.0 * need[spare] / total))))
                    spare = c;
            }
            if (spare < 0)
                break;
            --percents[spare];
        }
        auto share = [&](qsizetype c) { return QString::number(percents[c]); };
        // The style of each cell in full: a cell's own style takes the place of the sheet's.
        const QString type = QStringLiteral("font-size: %1pt; border: 1px solid #889; padding: 3px 6px;").arg(10 * scale, 0, 'f', 1);
        auto open = [&](bool newPage) {
            QString head = QStringLiteral("<table width=\"100%\" cellspacing=\"0\"%1><thead><tr>")
                               .arg(newPage ? QStringLiteral(" style=\"page-break-before: always;\"") : QString());
            for (qsizetype c = 0; c < columns; ++c)
                // A word a line, none of them broken: the layout gives a cell that cannot wrap its
                // width, where it may squeeze one that can.
                head += QStringLiteral("<th width=\"%1%\" style=\"%2 white-space: nowrap;\">%3</th>")
                            .arg(share(c), type, Escaped(fHeader.at(c)).split(u' ', Qt::SkipEmptyParts).join(QStringLiteral("<br/>")));
            return head + QStringLiteral("</tr></thead>");
        };
        QString html = open(pageStarts.contains(0));
        for (qsizetype row = 0; row < fRows.size(); ++row) {
            if (row > 0 && pageStarts.contains(int(row)))
                html += QStringLiteral("</table>") + open(true);
            const auto &[cells, rowClass] = fRows.at(row);
            html += rowClass.isEmpty() ? QStringLiteral("<tr>") : QStringLiteral("<tr class=\"%1\">").arg(rowClass);
            for (qsizetype c = 0; c < columns; ++c)
                html += QStringLiteral("<td width=\"%1%\" style=\"%2%3\">%4</td>")
                            .arg(share(c), type, fWrapping.contains(int(c)) ? QString() : QStringLiteral(" white-space: nowrap;"),
                                 Escaped(cells.value(c)));
            html += QStringLiteral("</tr>");
        }
        return html + QStringLiteral("</table>");
    }

private:
    QStringList fHeader;
    QList<int> fWrapping;
    QList<std::pair<QStringList, QString>> fRows;
};

// The first row of a report's tables that begins on one page and ends on the next, as the
// table's place among the report's tables and the row's among its rows (pageStarts: the rows of
// each table that begin a page, a table of their own each, as the document has them). A row that
// begins a page already is taller than a page and left as it is.
std::optional<std::pair<size_t, int>> FirstRowAcrossPages(QTextDocument &document, qreal pageHeight,
                                                          const std::vector<QList<int>> &pageStarts)
{
    // The document's tables, each as (the report's table, its first row).
    std::vector<std::pair<size_t, int>> parts;
    for (size_t t = 0; t < pageStarts.size(); ++t) {
        QList<int> starts = pageStarts[t];
        std::sort(starts.begin(), starts.end());
        if (starts.isEmpty() || starts.first() != 0)
            starts.prepend(0);
        for (const int first : starts)
            parts.emplace_back(t, first);
    }
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    size_t part = 0;
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        const auto *table = qobject_cast<QTextTable *>(frame);
        if (!table || part >= parts.size())
            continue;
        const auto [which, first] = parts[part++];
        const int headerRows = table->format().headerRowCount();
        for (int row = headerRows + 1; row < table->rows(); ++row) {
            qreal top = std::numeric_limits<qreal>::max(), bottom = 0;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                top = std::min(top, layout->blockBoundingRect(cell.firstCursorPosition().block()).top());
                bottom = std::max(bottom, layout->blockBoundingRect(cell.lastCursorPosition().block()).bottom());
            }
            if (std::floor(top / pageHeight) != std::floor((bottom - 1) / pageHeight))
                return std::pair{which, first + row - headerRows};
        }
    }
    return std::nullopt;
}

QString Score(double score)
{
    return QString::number(score, 'f', 2);
}

} // namespace

QString OutcomeWord(TAnswerOutcome outcome)
{
    return Tr(outcome == TAnswerOutcome::Right ? 111 : outcome == TAnswerOutcome::Wrong ? 112 : 113);
}

QString AnswerWords(const QString &format, const QString &answer)
{
    // "B-E-A" or "-4.2" is one answer: its hyphens do not break, so a narrow column or label
    // wraps it whole rather than leaving "B-" on one line and "E-A" on the next.
    const QString text = ReadableAnswer(format, answer);
    return text.isEmpty() ? Tr(113) : QString(text).replace(u'-', QChar(0x2011));
}

QString TopicWords(int topic, const QString &name, const QString &subName)
{
    const QString words = !name.isEmpty() ? name : topic < 0 ? Tr(134) : TrFormat(133, {topic});
    return subName.isEmpty() ? words : subName + QStringLiteral(" › ") + words;
}

QString TopicWords(const TAttemptQuestion &question)
{
    return TopicWords(question.topic, question.topicName, question.subName);
}

QByteArray AttemptPdf(const TAttempt &attempt, QString *handed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setTitle(TrFormat(137, {attempt.modelName}));
    writer.setCreator(QStringLiteral("Tavelko"));
    // The tables are measured in the type they are printed in, on the page they are printed on.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    QFont boldFont = font;
    boldFont.setBold(true);
    const QFontMetricsF metrics(font, &writer), bold(boldFont, &writer);
    const QSizeF page(writer.width(), writer.height()); // the printed part of the page, in the writer's pixels
    // Of each of the three tables, in the document's order, the rows that begin a page.
    std::vector<QList<int>> pageStarts(3);
    size_t tableIndex = 0;
    auto table = [&](const TReportTable &t) { return t.Html(metrics, bold, page.width(), pageStarts[tableIndex++]); };

    // The report, its tables broken into pages where pageStarts tells.
    const auto compose = [&] {
        tableIndex = 0;
        const TTotalResult &total = attempt.Total();
        QString html = QStringLiteral("<html><head><style>"
                                      "body { font-family: 'DejaVu Sans'; font-size: 10pt; }"
                                      "h1 { font-size: 16pt; } h2 { font-size: 12pt; margin-top: 14px; }"
                                      "table { border-collapse: collapse; } th, td { border: 1px solid #889; padding: 3px 6px; }"
                                      "th { background: #E8EEF6; }"
                                      ".right { color: #0000FF; } .wrong { color: #FF0000; }"
                                      "</style></head><body>");
        html += QStringLiteral("<h1>%1</h1>").arg(Escaped(TrFormat(137, {attempt.modelName})));
        html += QStringLiteral("<p>%1</p>").arg(Escaped(TrFormat(
            138, {TInterfaceDates(CurrentLanguageIndex()).DateTimeText(attempt.finishedAt), FormatSeconds(attempt.durationSeconds)})));
        html += QStringLiteral("<p><b>%1</b></p>").arg(Escaped(TrFormat(26, {total.Score, total.Correct, total.InCorrect, total.Unanswered})));

        // The subjects, each followed by its parts.
        TReportTable scores({Tr(139), Tr(140), Tr(141), Tr(142), Tr(143)}, {0, 1, 2, 3, 4});
        for (const TAttemptScore &score : attempt.scores) {
            if (score.subjectIndex < 0)
                continue;
            const QString name = score.part < 0 ? score.name : QStringLiteral("%1 %2").arg(score.name).arg(score.part + 1);
            scores.Row({name, Score(score.result.Score), QString::number(score.result.Correct), QString::number(score.result.InCorrect),
                        QString::number(score.result.Unanswered)});
        }
        scores.Row({Tr(147), Score(total.Score), QString::number(total.Correct), QString::number(total.InCorrect),
                    QString::number(total.Unanswered)});
        html += QStringLiteral("<h2>%1</h2>").arg(Escaped(Tr(139))) + table(scores);

        // The topics, in the order of the exam.
        struct TTopicCount
        {
            QString name;
            int asked = 0, right = 0, wrong = 0;
        };
        std::map<std::tuple<int, int, int>, TTopicCount> topics;
        for (const TAttemptQuestion &question : attempt.questions) {
            TTopicCount &count = topics[{question.subjectIndex, question.sub, question.topic}];
            count.name = question.subject + QStringLiteral(" · ") + TopicWords(question);
            ++count.asked;
            count.right += question.outcome == TAnswerOutcome::Right;
            count.wrong += question.outcome == TAnswerOutcome::Wrong;
        }
        TReportTable topicTable({Tr(144), Tr(145), Tr(141), Tr(142), Tr(129)}, {0, 1, 2, 3, 4});
        for (const auto &[key, count] : topics)
            topicTable.Row({count.name, QString::number(count.asked), QString::number(count.right), QString::number(count.wrong),
                            QStringLiteral("%1 %").arg(qRound(100.0 * count.right / std::max(1, count.asked)))});
        html += QStringLiteral("<h2>%1</h2>").arg(Escaped(Tr(144))) + table(topicTable);

        // Every question.
        TReportTable questions(Tr(136).split(u';').mid(0, 6), {1, 2, 3, 4, 5});
        for (const TAttemptQuestion &question : attempt.questions) {
            const QString rowClass = question.outcome == TAnswerOutcome::Right   ? QStringLiteral("right")
                                     : question.outcome == TAnswerOutcome::Wrong ? QStringLiteral("wrong")
                                                                                 : QString();
            questions.Row({QString::number(question.number) + (question.flagged ? QStringLiteral(" ⚑") : QString()), question.subject,
                           TopicWords(question), AnswerWords(question.format, question.correct), AnswerWords(question.format, question.given),
                           OutcomeWord(question.outcome)},
                          rowClass);
        }
        html += QStringLiteral("<h2>%1</h2>").arg(Escaped(Tr(145))) + table(questions) + QStringLiteral("</body></html>");
        return html;
    };
    // Laid out on the pages as printed (the writer's pixels, one to one), so that where each row
    // falls is known: a row that would run from one page onto the next begins a page of its own
    // table instead, with the header again. Each pass settles one such row.
    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setPageSize(page);
    // Lines break between words only: a word that finds its column too narrow runs over rather
    // than in two.
    QTextOption wrapping = document.defaultTextOption();
    wrapping.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(wrapping);
    for (;;) {
        document.setHtml(compose());
        const std::optional<std::pair<size_t, int>> across = FirstRowAcrossPages(document, page.height(), pageStarts);
        if (!across)
            break;
        pageStarts[across->first].append(across->second);
    }
    if (handed)
        *handed = document.toPlainText();
    document.print(&writer);
    return bytes;
}

QByteArray AttemptCsvReport(const TAttempt &attempt)
{
    QStringList topics;
    for (const TAttemptQuestion &question : attempt.questions)
        topics.append(TopicWords(question));
    return AttemptCsv(attempt, Tr(136).split(u';'),
                      {OutcomeWord(TAnswerOutcome::Right), OutcomeWord(TAnswerOutcome::Wrong), OutcomeWord(TAnswerOutcome::Blank)}, topics);
}
