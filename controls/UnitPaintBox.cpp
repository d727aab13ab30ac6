/*
 * Turns QWidget events into calls of optional std::function handlers, each wrapped in ReportErrors
 * so that a thrown error becomes a message and the event still finishes. Painting either goes
 * entirely to OnPaintArea, or runs OnPaint and then copies the image last given to Present.
 * OnPaintOver and the focus frame are then drawn on top in both cases.
 */
#include "UnitPaintBox.h"

#include "UnitMessageBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPaintEvent>
#include <QPainter>

TPaintBox::TPaintBox(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    // The widget paints every pixel itself, so Qt skips clearing the background, and paintEvent
    // fills white under the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InstallAccessibleCanvas();
}

void TPaintBox::Present(const QImage &image)
{
    fImage = image; // shared, not copied
    // A Present made from inside OnPaint is shown by this same paint, so no further update is
    // scheduled; one would only cause another repaint.
    if (!fPainting)
        update();
}

void TPaintBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (OnPaintArea) {
        ReportErrors(this, [&] { OnPaintArea(painter, event->rect()); });
    } else {
        // Marks the OnPaint call so that Present knows it is inside it.
        fPainting = true;
        if (OnPaint)
            ReportErrors(this, OnPaint);
        fPainting = false;
        // Filled after OnPaint, so white shows wherever the image is smaller than the widget.
        painter.fillRect(rect(), Qt::white);
        painter.drawImage(0, 0, fImage);
    }
    if (OnPaintOver)
        ReportErrors(this, [&] { OnPaintOver(painter); });
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        // Where the keyboard is, drawn over the control's own picture and never into it.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DotLine));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void TPaintBox::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (OnMouseDown)
        ReportErrors(this, [&] { OnMouseDown(event->button(), at.x(), at.y()); });
}

void TPaintBox::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (OnMouseMove)
        ReportErrors(this, [&] { OnMouseMove(at.x(), at.y()); });
}

void TPaintBox::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (OnMouseUp)
        ReportErrors(this, [&] { OnMouseUp(event->button(), at.x(), at.y()); });
}

void TPaintBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        ReportErrors(this, OnResize);
}

void TPaintBox::wheelEvent(QWheelEvent *event)
{
    bool taken = false;
    if (OnWheel)
        ReportErrors(this, [&] { taken = OnWheel(event->position().toPoint(), event->angleDelta().y(), event->modifiers()); });
    // Unless a handler returns true, the base class passes the wheel on to the parent.
    if (!taken)
        QWidget::wheelEvent(event);
}

void TPaintBox::keyPressEvent(QKeyEvent *event)
{
    bool taken = false;
    if (OnKey)
        ReportErrors(this, [&] { taken = OnKey(*event); });
    if (!taken)
        QWidget::keyPressEvent(event);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Without a handler, QWidget's own handling treats the double click as a press.
    if (OnDoubleClick)
        ReportErrors(this, [&] { OnDoubleClick(event->position().toPoint()); });
    else
        QWidget::mouseDoubleClickEvent(event);
}
