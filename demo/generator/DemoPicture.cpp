/*
 * Draws a demo question and its worked solution as PNG images held in memory, and turns the
 * question into plain words. Both renderers paint onto a QImage and lay out text from the top down
 * through Paragraph. Paragraph returns the y just below what it drew, so the next block starts
 * there. Png then encodes the finished image. The question's layout follows its format string:
 * lettered choices for "#", numbered items beside lettered choices when there are items, and text
 * alone otherwise, with any figure in a right-hand column.
 */
#include "DemoPicture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int Width = 1000;
constexpr int Height = 600;
const QColor TextColor(0x0F, 0x17, 0x2A);
const QColor Muted(0x47, 0x55, 0x69);
const QColor Band(0xF1, 0xF5, 0xF9);
const QColor Rule(0xCB, 0xD5, 0xE1);

// The size is set in pixels, so text keeps the same size inside the fixed-size image whatever the
// screen's resolution.
QFont Font(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QString Hint(const QString &format)
{
    if (format == u"#")
        return QStringLiteral("Choose one answer: A–E");
    if (format == u"(######)")
        return QStringLiteral("Write a number: digits, \".\" and \"-\"");
    return QStringLiteral("Match 1, 2, 3 with A–E");
}

// Draws wrapped text from the top of the area and returns the y below it.
qreal Paragraph(QPainter &p, const QRectF &area, const QString &plain, const QFont &font)
{
    // A number stays on one line with the word after it ("18 cm").
    static const QRegularExpression numberAndWord(QStringLiteral("(\\d) (?=[^\\s\\d=+×−-])"));
    // A space after a digit becomes a no-break space unless a space, digit, "=", "+", "×", "−" or
    // "-" follows it. "18 cm" stays together, while "2 + 3" can still wrap.
    const QString text = QString(plain).replace(numberAndWord, QStringLiteral("\\1\u00A0"));
    p.setFont(font);
    // The rectangle is measured with the same flags used for drawing, so its bottom is where the
    // drawn text ends, and callers take that as the top of their next block.
    const QRectF used = p.boundingRect(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    p.drawText(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return used.bottom();
}

// Rows sit 46 pixels apart, so the third starts at y + 92. Each row has a bold muted "A)" to "E)"
// label with the option text 56 pixels further right. More than five options would run past the
// letter table.
void Choices(QPainter &p, qreal x, qreal y, qreal width, const QStringList &options)
{
    static const QString letters = QStringLiteral("ABCDE");
    for (int i = 0; i < options.size(); ++i) {
        const QRectF row(x, y + i * 46, width, 42);
        p.setFont(Font(26, true));
        p.setPen(Muted);
        p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1)").arg(letters.at(i)));
        p.setFont(Font(26));
        p.setPen(TextColor);
        p.drawText(row.adjusted(56, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, options.at(i));
    }
}

} // namespace

namespace {

QByteArray Png(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The answer in words: the chosen option, the number, or each item with its match.
QStringList AnswerLines(const TDemoQuestion &question)
{
    static const QString letters = QStringLiteral("ABCDE");
    // The answer is one letter, and its place in "ABCDE" picks the option, so "C" gives index 2,
    // the third option. A letter outside the table gives -1, and value() then yields an empty
    // string.
    if (question.format == u"#") {
        const int index = int(letters.indexOf(question.answer));
        return {QStringLiteral("Answer: %1) %2").arg(question.answer, question.options.value(index))};
    }
    // Brackets and "#" padding are removed, so "(###-42)" reads "Answer: -42".
    if (question.format == u"(######)")
        return {QStringLiteral("Answer: %1").arg(QString(question.answer).remove(u'(').remove(u')').remove(u'#'))};
    QStringList lines;
    for (int i = 0; i < question.items.size(); ++i) {
        // Groups are five marks inside brackets, seven characters apart, so item 2 (i = 1) reads
        // characters 8 to 12. The first mark other than "#" sets the column: "##x##" picks column
        // 2, letter C. A group of only "#" gives column 5, an empty letter and an empty option.
        const QString group = question.answer.mid(7 * i + 1, 5);
        const int column = int(std::find_if(group.begin(), group.end(), [](QChar c) { return c != u'#'; }) - group.begin());
        lines.append(QStringLiteral("%1) %2  →  %3) %4").arg(i + 1).arg(question.items.at(i), letters.mid(column, 1),
                                                              question.options.value(column)));
    }
    return lines;
}

} // namespace

QByteArray RenderSolutionPng(const TDemoQuestion &question, const QString &topic)
{
    constexpr int SolutionHeight = 360;
    QImage image(Width, SolutionHeight, QImage::Format_RGB32);
    image.fill(QColor(0xF7, 0xFB, 0xF2));
    {
        // The painter lives in this inner block so that it is finished with the image before Png
        // encodes it.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.fillRect(QRectF(0, 0, Width, 48), QColor(0xE3, 0xF1, 0xD4));
        p.setPen(Muted);
        p.setFont(Font(18, true));
        p.drawText(QRectF(32, 0, Width - 64, 48), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Worked solution  ·  ") + topic);
        p.setPen(TextColor);
        qreal y = 64;
        for (const QString &step : question.steps)
            y = Paragraph(p, QRectF(48, y, Width - 96, SolutionHeight - y), step, Font(24)) + 8;
        if (question.steps.isEmpty())
            y = Paragraph(p, QRectF(48, y, Width - 96, SolutionHeight - y), question.text, Font(22)) + 12;
        for (const QString &line : AnswerLines(question))
            y = Paragraph(p, QRectF(48, y, Width - 96, SolutionHeight - y), line, Font(26, true)) + 6;
    }
    return Png(image);
}

QByteArray RenderQuestionPng(const TDemoQuestion &question, const QString &subject, const QString &topic)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);

        p.fillRect(QRectF(0, 0, Width, 60), Band);
        p.setPen(Rule);
        p.drawLine(QPointF(0, 60), QPointF(Width, 60));
        p.setPen(Muted);
        p.setFont(Font(18));
        p.drawText(QRectF(32, 0, 600, 60), Qt::AlignLeft | Qt::AlignVCenter, subject + QStringLiteral("  ·  ") + topic);
        p.drawText(QRectF(Width - 432, 0, 400, 60), Qt::AlignRight | Qt::AlignVCenter, Hint(question.format));

        // With a figure the text column narrows to 540 pixels, ending before the figure's area at
        // x 600. Without one it spans the width less a 48-pixel margin on each side.
        const bool figure = static_cast<bool>(question.figure);
        const qreal textWidth = figure ? 540 : Width - 96;
        p.setPen(TextColor);
        qreal y = Paragraph(p, QRectF(48, 92, textWidth, 260), question.text, Font(30));

        // Choices start 30 pixels below the question text but never above y 230, so a short
        // question still leaves room for them.
        if (question.format == u"#") {
            Choices(p, 64, std::max<qreal>(y + 30, 230), textWidth - 32, question.options);
        } else if (!question.items.isEmpty()) {
            // Items go in a left column 56 pixels apart, with the choices at x 520. The rule
            // between them at x 470 is 5 × 46 = 230 pixels long, the height of five choice rows.
            y = std::max<qreal>(y + 34, 200);
            for (int i = 0; i < question.items.size(); ++i) {
                const QRectF row(64, y + i * 56, 360, 48);
                p.setFont(Font(28, true));
                p.setPen(Muted);
                p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1)").arg(i + 1));
                p.setFont(Font(28));
                p.setPen(TextColor);
                p.drawText(row.adjusted(50, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, question.items.at(i));
            }
            p.setPen(QPen(Rule, 2));
            p.drawLine(QPointF(470, y), QPointF(470, y + 5 * 46));
            Choices(p, 520, y, 420, question.options);
        }

        // The figure is drawn last, between save and restore, so any pen, font or transform it
        // sets is undone afterwards.
        if (figure) {
            const QRectF area(600, 84, 370, 480);
            p.save();
            question.figure(p, area);
            p.restore();
        }
    }
    return Png(image);
}

QString QuestionWords(const TDemoQuestion &question)
{
    QStringList words{QString(question.text).replace(u'\n', u' ')};
    for (int i = 0; i < question.items.size(); ++i)
        words << QStringLiteral("%1) %2").arg(i + 1).arg(question.items.at(i));
    for (int i = 0; i < question.options.size(); ++i)
        words << QStringLiteral("%1) %2").arg(QChar(u'A' + i)).arg(question.options.at(i));
    return words.join(u' ');
}
