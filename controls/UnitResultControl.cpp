/*
 * Draws a finished exam's result. It shows a heading with the totals, then a title per subject,
 * then one column of four stacked boxes per question (number, right answer, given answer, mark),
 * wrapping into rows. Layout computes every position and caches it until the width or interface
 * language changes. Render paints everything into a reused image, and Paint repaints one exposed
 * region; both go through PaintRegion. Mouse and keys move a hot column and a pressed one.
 * Releasing a pressed column opens a complaint dialog for that question.
 */
#include "UnitResultControl.h"

#include "UnitAttemptReport.h"
#include "UnitComplain.h"
#include "UnitDataModule.h"
#include "UnitExamModel.h"
#include "UnitMessageBox.h"
#include "UnitPaintBox.h"
#include "TavelkoError.h"
#include "UnitTranslate.h"

#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal Box = 36;       // side of a box, height of a row step
// 4 × 36 = 144 for the boxes, plus a 16-pixel gap.
constexpr qreal RowHeight = 160; // four boxes and a gap

const QColor HeadingColor(0xFF0000A8u);
const QColor TitleColor(0xFFA33301u);
// Both arrays are indexed by a column's mark, so their order must follow the mark values.
const QColor MarkColors[] = {QColor(0xFF000000u), QColor(0xFF0000FFu), QColor(0xFFFF0000u)};
const QString MarkTexts[] = {QStringLiteral("#"), QStringLiteral("+"), QStringLiteral("-")};

QFont ListFont(int pixels, bool bold)
{
    QFont font;
    // Tahoma first, with DejaVu Sans where Tahoma is not installed.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The designed size, or a smaller one down to 10 pixels where the text would not fit the width
// otherwise: the figures of a heading are never cut off, and the layout stays as designed.
int FittingPixels(int pixels, const QString &text, qreal width)
{
    // Each step measures the text one pixel smaller; at 10 the loop stops whether the text fits or
    // not. Example: a text 600 pixels wide at 36 in a 500-pixel width steps down to the first size
    // at which it fits.
    for (; pixels > 10; --pixels)
        if (QFontMetricsF(ListFont(pixels, false)).horizontalAdvance(text) <= width)
            break;
    return pixels;
}

QRect ColumnRect(const TResultControl::TColumn &column)
{
    // Left and top lie half a box from the centre; the height covers the four boxes, 4 × 36 = 144.
    return QRectF(column.centre.x() - Box / 2, column.centre.y() - Box / 2, column.width, 4 * Box).toAlignedRect();
}

QString Shown(const QString &format, const QString &answer)
{
    return NormalizeAnswer(format, answer).remove(u'#');
}

} // namespace

TResultControl::TResultControl(TCanvas *_Canvas, TExamModel *_ExamModel, int _Width, int _OffsetX, int _OffsetY,
                               TDataModuleMain *dataModule)
    : fCanvas(_Canvas), fExamModel(_ExamModel), fWidth(_Width), fOffsetX(_OffsetX), fOffsetY(_OffsetY),
      fDataModule(dataModule ? dataModule : DataModuleMain)
{
    // Building the control marks the exam itself as finished.
    fExamModel->Finished = true;
    // The default complaint display opens the dialog maximized and modal, and returns its result.
    ShowComplaint = [](TFormComplain &dialog) {
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
        return dialog.exec();
    };
}

const TResultControl::TLayout &TResultControl::Layout()
{
    // The texts follow the interface language; their sizes depend on them.
    if (fLayoutValid && fLayoutLanguage == CurrentLanguageIndex())
        return fLayout;
    TLayout layout;
    // Positions start at the offsets: 48 pixels for the heading, then the first rule.
    qreal x = fOffsetX, y = fOffsetY;
    bool rowStart = true;
    const qreal textWidth = fWidth - 2 * fOffsetX;
    const TTotalResult total = fExamModel->TotalResult();
    layout.headingText = TrFormat(26, {total.Score, total.Correct, total.InCorrect, total.Unanswered});
    layout.headingPixels = FittingPixels(36, layout.headingText, textWidth);
    layout.heading = QPointF(x, y);
    y += 48;
    layout.lines.append(y);
    int number = 0;
    for (const auto &predmet : fExamModel->Predmets) {
        // rowStart is true when the previous subject ended just after a wrap; then one box of
        // space is enough. Otherwise a whole row height is skipped to get past the open row.
        y += rowStart ? Box : RowHeight;
        layout.titles.append(QPointF(x, y));
        const TTotalResult result = predmet->TotalResult();
        layout.titleTexts.append(TrFormat(27, {predmet->Name, result.Score, result.Correct, result.InCorrect, result.Unanswered}));
        layout.titlePixels.append(FittingPixels(24, layout.titleTexts.last(), textWidth));
        y += Box;
        layout.lines.append(y);
        // Column centres sit at this y, so the box tops lie half a box above it.
        y += Box;
        for (const auto &part : predmet->Parts) {
            const qsizetype length = part->Format.size();
            const qint32 n = part->QuestionsCount();
            for (qint32 i = 0; i < n; ++i) {
                rowStart = false;
                TColumn column;
                column.number = ++number;
                column.centre = QPointF(x, y);
                // Each part's answers form one string cut into pieces of the format's length: with
                // a 3-character format, question i takes characters 3i to 3i + 2.
                column.correct = Shown(part->Format, part->Answer.mid(i * length, length));
                column.given = Shown(part->Format, part->UserAnswer.mid(i * length, length));
                const TAnswerOutcome outcome =
                    JudgeAnswer(part->Format, part->Answer.mid(i * length, length), part->UserAnswer.mid(i * length, length));
                // Blank, right and wrong outcomes map to mkBlank, mkRight and mkWrong.
                column.mark = outcome == TAnswerOutcome::Blank ? mkBlank : outcome == TAnswerOutcome::Right ? mkRight : mkWrong;
                bool wrap;
                if (part->Format == FormatClassic) {
                    column.width = Box;
                    x += Box;
                    wrap = fOffsetX + x + 2 * Box > fWidth;
                } else {
                    // A non-classic column is 18 pixels per character of the longer shown answer,
                    // so a 5-character answer gives 90. A classic column is one box wide.
                    column.width = qreal(std::max(column.correct.size(), column.given.size())) * 18;
                    x += column.width;
                    wrap = column.width + fOffsetX + x + Box > fWidth;
                }
                layout.columns.append(column);
                // On a wrap, the next column starts a new row at the left offset, one row height
                // lower.
                if (wrap) {
                    rowStart = true;
                    x = fOffsetX;
                    y += RowHeight;
                }
            }
        }
        // Each subject starts its first row at the left offset.
        x = fOffsetX;
    }
    // The closing space follows the same rule as between subjects: one box after a wrap, otherwise
    // a whole row.
    y += rowStart ? Box : RowHeight;
    layout.height = int(std::lround(y));
    // The subjects' titles are one kind of heading: all at the size the longest of them fits.
    if (!layout.titlePixels.isEmpty()) {
        // The smallest size is the one the longest title needed.
        const int shared = *std::min_element(layout.titlePixels.cbegin(), layout.titlePixels.cend());
        layout.titlePixels.fill(shared);
    }
    fLayout = layout;
    fLayoutValid = true;
    // The language is stored with the cache, so a language change rebuilds it even when the width
    // is unchanged.
    fLayoutLanguage = CurrentLanguageIndex();
    return fLayout;
}

int TResultControl::Height()
{
    return Layout().height;
}

void TResultControl::Draw()
{
    // The image is re-rendered when it is marked dirty, when the width changed, or when the
    // language changed. The width is compared with at least 1, because Render never makes a
    // narrower image.
    if (fDirty || fImage.width() != std::max(fWidth, 1) || fLayoutLanguage != CurrentLanguageIndex())
        Render();
    if (fCanvas)
        fCanvas->Present(fImage);
}

void TResultControl::Render()
{
    const TLayout &layout = Layout();
    // The surface is reused while its size holds: a fresh one of this size costs more than
    // everything drawn on it.
    const QSize size(std::max(fWidth, 1), std::max(layout.height, 1));
    if (fImage.size() != size)
        fImage = QImage(size, QImage::Format_RGB32);
    fImage.fill(Qt::white);
    QPainter painter(&fImage);
    PaintRegion(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    fDirty = false;
}

void TResultControl::Paint(QPainter &painter, const QRect &exposed)
{
    // Paint draws on the caller's painter directly, not through the cached image.
    painter.fillRect(exposed, Qt::white);
    PaintRegion(painter, exposed);
}

void TResultControl::PaintRegion(QPainter &painter, const QRectF &region)
{
    const TLayout &layout = Layout();
    painter.save();
    painter.setClipRect(region);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPen pen(Qt::black, 2.0);

    // The heading occupies 48 pixels from its top; a region lying wholly below that skips it.
    if (region.top() < layout.heading.y() + 48) {
        painter.setFont(ListFont(layout.headingPixels, false));
        painter.setPen(HeadingColor);
        painter.drawText(QRectF(layout.heading, QSizeF(fWidth, 48)), Qt::AlignLeft | Qt::AlignTop, layout.headingText);
    }

    painter.setPen(pen);
    // Rules within two pixels of the region are still drawn, so the edge of the 2-pixel pen is not
    // lost at the region's border.
    for (qreal y : layout.lines)
        if (y >= region.top() - 2 && y <= region.bottom() + 2)
            painter.drawLine(QPointF(fOffsetX, y), QPointF(fWidth - fOffsetX, y));

    painter.setPen(TitleColor);
    for (qsizetype i = 0; i < layout.titles.size(); ++i) {
        const QRectF title(layout.titles[i], QSizeF(fWidth, Box));
        if (!title.intersects(region))
            continue;
        painter.setFont(ListFont(layout.titlePixels[i], false));
        painter.drawText(title, Qt::AlignLeft | Qt::AlignTop, layout.titleTexts[i]);
    }

    // Every box edge lies on whole pixels with an even pen width: plain strokes give the same
    // pixels as antialiased ones, at a fraction of the cost.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFont normal = ListFont(18, false), hot = ListFont(24, true), pressed = ListFont(12, true);
    // The columns run down the list: start at the first that reaches the region.
    const auto first = std::lower_bound(layout.columns.cbegin(), layout.columns.cend(), region.top(),
                                        [](const TColumn &column, qreal top) { return column.centre.y() - Box / 2 + 4 * Box + 1 < top; });
    // The loop stops at the first column whose top, less one pixel, lies below the region.
    for (auto column = first; column != layout.columns.cend() && column->centre.y() - Box / 2 - 1 <= region.bottom(); ++column) {
        // The pressed column's texts use 12 bold, the hot one 24 bold, and the rest 18.
        painter.setFont(column->number == fDownIndex ? pressed : column->number == fHotIndex ? hot : normal);
        PaintColumn(painter, *column);
    }
    painter.restore();
}

const QStaticText &TResultControl::StaticText(const QFont &font, const QString &text) const
{
    const int pixels = font.pixelSize();
    // Three caches: 12 pixels, 24 pixels, and every other size together, which in PaintRegion
    // means 18. Each cache is keyed by text alone, so each size needs its own cache.
    QHash<QString, QStaticText> &cache = fTexts[pixels == 12 ? 0 : pixels == 24 ? 1 : 2];
    auto found = cache.find(text);
    if (found == cache.end()) {
        QStaticText prepared(text);
        prepared.setTextFormat(Qt::PlainText);
        prepared.setPerformanceHint(QStaticText::AggressiveCaching);
        prepared.prepare(QTransform(), font);
        found = cache.insert(text, prepared);
    }
    return *found;
}

void TResultControl::PaintColumn(QPainter &painter, const TColumn &column) const
{
    // From top to bottom: number, right answer, given answer, mark sign.
    const QString texts[4] = {QString::number(column.number), column.correct, column.given, MarkTexts[column.mark]};
    const QPen outline(Qt::black, 2.0);
    // The box outline is always black; the text takes the mark's colour.
    const QPen ink(MarkColors[column.mark]);
    for (int k = 0; k < 4; ++k) {
        const QRectF box(column.centre.x() - Box / 2, column.centre.y() - Box / 2 + Box * k, column.width, Box);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        painter.setPen(ink);
        const QStaticText &text = StaticText(painter.font(), texts[k]);
        const QSizeF size = text.size();
        // Each text is centred in its box from its prepared size.
        painter.drawStaticText(QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2), text);
    }
}

void TResultControl::Move(int X, int Y)
{
    int hot = 0;
    for (const TColumn &column : Layout().columns) {
        const qreal left = column.centre.x() - Box / 2, top = column.centre.y() - Box / 2;
        // The hit test covers all four boxes, from the first box's top down to centre + 126, which
        // is the bottom of the fourth (-18 + 4 × 36). No hit leaves 0, meaning no hot column.
        if (X >= left && X <= left + column.width && Y >= top && Y <= column.centre.y() + 126) {
            hot = column.number;
            break;
        }
    }
    SetHotIndex(hot);
}

void TResultControl::Down(int, int)
{
    // A press outside any column stores 0 from the hot index.
    SetDownIndex(fHotIndex);
}

void TResultControl::Up(int, int)
{
    // The column is released however the flow ends, failures included.
    const auto release = qScopeGuard([this] { SetDownIndex(-1); });
    // 0 or -1 means no column was pressed.
    if (fDownIndex <= 0)
        return;
    // Column numbers start at 1 and question indices at 0.
    const qint32 index = fDownIndex - 1;
    TFormComplain dialog(DialogParent);
    Translate(&dialog);
    const TSimpleQuestion question = fExamModel->GetQuestion(index);
    // As the review reads them: "no answer" for a blank, never the format's own "#".
    dialog.SetInfo(TrFormat(33, {AnswerWords(question.Format, question.Answer), AnswerWords(question.Format, question.UserAnswer)}));
    // A picture is passed only when the exam holds one at that index.
    dialog.SetPicture(index < fExamModel->images.size() ? &fExamModel->images[index] : nullptr);
    const qint64 id = fExamModel->GetBaseIndex(index);
    // The dialog returns each time the learner sends and the insert throws. Closing the dialog,
    // having no data module, or any insert that does not throw ends the loop. A false result ends
    // it without a message.
    while (ShowComplaint(dialog) == QDialog::Accepted && fDataModule) {
        try {
            if (fDataModule->InsertComplaint(id, fDataModule->fPrelvinr_id, dialog.Message()))
                TMessageBox::ShowMessage(DialogParent, Tr(35));
            return;
        } catch (const TTavelkoError &error) {
            // The learner's text is not thrown away: the dialog opens again with it, to send
            // again or to copy.
            TMessageBox::ShowMessage(DialogParent, error.Message());
        }
    }
}

void TResultControl::Changed()
{
    // Marks the image stale. With a repaint handler the whole control is invalidated; otherwise it
    // is drawn at once.
    fDirty = true;
    if (OnInvalidate)
        OnInvalidate(QRect(0, 0, fWidth, Height()));
    else
        Draw();
}

void TResultControl::Invalidate(int number)
{
    // Numbers outside 1 to the column count, such as 0 for none or -1 for released, are ignored.
    if (number > 0 && number <= ColumnCount())
        OnInvalidate(ColumnRect(Layout().columns.at(number - 1)).adjusted(-2, -2, 2, 2));
}

void TResultControl::SetCanvas(TCanvas *value)
{
    fCanvas = value;
    Draw();
}

void TResultControl::SetWidth(int value)
{
    fWidth = value;
    // The cached layout depends on the width, so it is dropped; Layout checks the language
    // separately.
    fLayoutValid = false;
    Changed();
}

QString TResultControl::ScoresText()
{
    const TLayout &layout = Layout();
    // One line for the exam heading, then one line per subject title.
    return (QStringList{layout.headingText} + layout.titleTexts).join(u'\n');
}

TAccessibleItem TResultControl::AccessibleColumn(int index)
{
    // index counts from 0 here, while column.number counts from 1.
    const TColumn &column = Layout().columns.at(index);
    TAccessibleItem item;
    item.name = TrFormat(100, {column.number});
    // For a blank, the given answer is replaced by the same text used for the blank status.
    item.value = TrFormat(110, {column.correct, column.mark == mkBlank ? Tr(113) : column.given}) + QStringLiteral(", ")
                 + Tr(column.mark == mkRight ? 111 : column.mark == mkWrong ? 112 : 113);
    item.rect = ColumnRect(column);
    return item;
}

void TResultControl::PressColumn(int index)
{
    if (index < 0 || index >= ColumnCount())
        return;
    // Works like a click: set the hot column, press, then release, which opens the complaint flow.
    SetHotIndex(index + 1);
    Down(0, 0);
    Up(0, 0);
}

bool TResultControl::Key(int key)
{
    const int count = ColumnCount();
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Arrow keys move by one column and stop at the ends instead of wrapping.
        SetHotIndex(std::max(1, fHotIndex - 1));
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        SetHotIndex(std::min(count, fHotIndex + 1));
        return true;
    case Qt::Key_Home:
        SetHotIndex(count > 0 ? 1 : 0);
        return true;
    case Qt::Key_End:
        SetHotIndex(count);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no hot column this passes -1, which PressColumn ignores.
        PressColumn(fHotIndex - 1);
        return true;
    default:
        return false;
    }
}

QRect TResultControl::HotRect()
{
    return fHotIndex > 0 && fHotIndex <= ColumnCount() ? ColumnRect(Layout().columns.at(fHotIndex - 1)) : QRect();
}

void TResultControl::SetHotIndex(int value)
{
    const int before = std::exchange(fHotIndex, value);
    if (value != before)
        fDirty = true;
    // Without a repaint handler the control draws at once, even when nothing changed. With one,
    // only the old and new columns are invalidated, each with a two-pixel margin for the outline.
    if (!OnInvalidate) {
        Draw();
    } else if (value != before) {
        Invalidate(before);
        Invalidate(value);
    }
}

void TResultControl::SetDownIndex(int value)
{
    // Works the same as SetHotIndex, for the pressed column.
    const int before = std::exchange(fDownIndex, value);
    if (value != before)
        fDirty = true;
    if (!OnInvalidate) {
        Draw();
    } else if (value != before) {
        Invalidate(before);
        Invalidate(value);
    }
}
