#include "UnitResultBar.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TResultBar::TResultBar(QWidget *parent) : QWidget(parent)
{
    fGrid = new QGridLayout(this);
    fGrid->setContentsMargins(12, 3, 12, 3);
    fGrid->setHorizontalSpacing(6);
    fGrid->setVerticalSpacing(2);
    fInfo = new QLabel(this);
    fInfo->setWordWrap(true); // every figure stays visible, however long the language
    fInfo->setMinimumWidth(1);
    fButtons = new QHBoxLayout;
    fButtons->setSpacing(6);
    fGrid->addWidget(fInfo, 0, 0);
    fGrid->addLayout(fButtons, 0, 1);
    fGrid->setColumnStretch(0, 1);
}

void TResultBar::AddButton(QPushButton *button)
{
    fButtons->addWidget(button);
    Arrange();
}

void TResultBar::InsertButton(QPushButton *button, QPushButton *before)
{
    const int at = fButtons->indexOf(before);
    fButtons->insertWidget(at < 0 ? fButtons->count() : at, button);
    Arrange();
}

int TResultBar::OneRowWidth() const
{
    const QMargins margins = fGrid->contentsMargins();
    return margins.left() + fInfo->fontMetrics().horizontalAdvance(fInfo->text()) + 2 * fInfo->margin() + fGrid->horizontalSpacing()
        + fButtons->sizeHint().width() + margins.right();
}

void TResultBar::Arrange()
{
    if (fArranging)
        return;
    fArranging = true;
    const bool stacked = width() < OneRowWidth();
    if (stacked != fStacked) {
        fStacked = stacked;
        fGrid->removeWidget(fInfo);
        fGrid->removeItem(fButtons);
        if (stacked) {
            fGrid->addWidget(fInfo, 0, 0, 1, 2);
            fGrid->addLayout(fButtons, 1, 0, 1, 2, Qt::AlignRight);
        } else {
            fGrid->addWidget(fInfo, 0, 0);
            fGrid->addLayout(fButtons, 0, 1);
        }
        // Placed now, not at the next pass of the event loop: the page around the bar asks
        // for its new height at once.
        fGrid->activate();
        updateGeometry();
    }
    fArranging = false;
}

bool TResultBar::event(QEvent *event)
{
    // A new heading or a button's new text asks for a new layout: the heading may fit beside
    // the buttons now, or no longer. Text set while the page was hidden is seen when it shows.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        Arrange();
    return QWidget::event(event);
}

void TResultBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Arrange();
}
