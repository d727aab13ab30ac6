#include "UnitExamKeys.h"

#include "UnitExamNavigator.h"
#include "UnitMessageBox.h"
#include "UnitPaintBox.h"
#include "UnitTranslate.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

TExamKeys::TExamKeys(TPaintBox *sheetBox, TExamNavigator &navigator, std::function<TAnswerControl *()> sheet,
                     std::function<void(int x, int y)> release)
    : fSheetBox(sheetBox), fNavigator(navigator), fSheet(std::move(sheet)), fRelease(std::move(release))
{
    fSheetBox->setFocusPolicy(Qt::TabFocus);
    fSheetBox->OnKey = [this](const QKeyEvent &event) { return Handle(event); };
    fSheetBox->AccessibleItemCount = [this] {
        TAnswerControl *sheet = fSheet();
        return sheet ? int(sheet->OptionCells().size()) : 0;
    };
    fSheetBox->AccessibleItem = [this](int index) {
        TAnswerControl *sheet = fSheet();
        return sheet ? sheet->AccessibleCell(index) : TAccessibleItem();
    };
    fSheetBox->OnPaintOver = [this](QPainter &painter) { PaintActiveGroup(painter); };
    fSheetBox->OnPressItem = [this](int index) {
        if (TAnswerControl *sheet = fSheet())
            Press(*sheet, {sheet->OptionCells().at(size_t(index))});
    };
}

bool TExamKeys::Handle(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_F1) {
        TMessageBox::ShowMessage(fSheetBox->window(), Tr(93));
        return true;
    }
    TAnswerControl *sheet = fSheet();
    if (!sheet)
        return false;
    std::vector<TAnswerControl::TCell> presses;
    const int group = fKeys.Group();
    if (!fKeys.Handle(*sheet, event, presses))
        return fNavigator.HandleKey(event);
    Press(*sheet, presses);
    if (fKeys.Group() != group)
        fSheetBox->update();
    return true;
}

void TExamKeys::NewQuestion()
{
    fKeys.Reset();
    fSheetBox->update();
}

int TExamKeys::ActiveGroup() const
{
    const TAnswerControl *sheet = fSheet();
    return sheet && sheet->ControlType() == actMatch ? fKeys.Group() : -1;
}

void TExamKeys::PaintActiveGroup(QPainter &painter) const
{
    // The group that 1, 2, 3 (or Tab) made active, framed, so that the letters' target shows.
    const int group = ActiveGroup();
    const TAnswerControl *sheet = fSheet();
    if (group < 0 || !sheet)
        return;
    QRectF frame;
    for (const TAnswerControl::TCell &cell : sheet->OptionCells())
        if (cell.column == group)
            frame |= QRectF(cell.x, cell.y, cell.s, cell.s);
    if (frame.isEmpty())
        return;
    // Inside the column's own grid lines, around the letters' circles.
    const qreal inset = std::min<qreal>(sheet->CellSide() * 0.05, 3);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x1E, 0x78, 0xD2), 2.5));
    painter.setBrush(QColor(0x1E, 0x78, 0xD2, 0x20)); // a light tint: the letters stay as they are
    painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), 3 * inset, 3 * inset);
    painter.restore();
}

void TExamKeys::Press(TAnswerControl &sheet, const std::vector<TAnswerControl::TCell> &cells)
{
    // Each press goes the mouse's way, through the same rules and the same storing of the answer.
    for (const TAnswerControl::TCell &cell : cells) {
        const int x = int(cell.x + cell.s / 2), y = int(cell.y + cell.s / 2);
        sheet.Move(x, y);
        sheet.Down(x, y);
        fRelease(x, y);
    }
    sheet.Move(-1, -1); // no cell stays lit as if the mouse were on it
}
