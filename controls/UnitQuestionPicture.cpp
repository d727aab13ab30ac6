/*
 * Connects a TPictureZoom to a paint box. Shortcuts and box callbacks set up in the constructor
 * turn into zoom, pan and fit calls. Each change updates the cursor and asks the box to repaint,
 * which leads to Paint. Show decodes the PNG bytes once and resets the zoom. Paint draws the
 * decoded image into the rectangle the zoom computes from the picture and box sizes. ZoomBy and
 * ToggleActualSize do nothing without a decoded picture.
 */
#include "UnitQuestionPicture.h"

#include "UnitPaintBox.h"
#include "UnitQuestionWords.h"

#include <QPainter>
#include <QShortcut>

#include <cmath>

namespace {

constexpr double WheelStep = 1.25; // per notch of the wheel and per key press

} // namespace

TQuestionPicture::TQuestionPicture(TPaintBox *box, QWidget *scope) : fBox(box)
{
    // A Tab stop, so that a screen reader's user reaches the question's words.
    fBox->setFocusPolicy(Qt::TabFocus);
    auto centre = [this] { return QPointF(fBox->width() / 2.0, fBox->height() / 2.0); };
    const auto bind = [&](const QKeySequence &keys, std::function<void()> action) {
        auto *shortcut = new QShortcut(keys, scope);
        // WidgetWithChildrenShortcut makes each shortcut fire only while focus is in scope or one
        // of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, scope, std::move(action));
    };
    bind(QKeySequence::ZoomIn, [=, this] { ZoomBy(WheelStep, centre()); });
    // Ctrl+= is bound beside the standard ZoomIn sequence, so the key that carries "+" zooms
    // without Shift.
    bind(QKeySequence(Qt::CTRL | Qt::Key_Equal), [=, this] { ZoomBy(WheelStep, centre()); });
    bind(QKeySequence::ZoomOut, [=, this] { ZoomBy(1 / WheelStep, centre()); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { Fit(); });

    fBox->OnWheel = [this](QPoint at, int delta, Qt::KeyboardModifiers modifiers) {
        // Returning false leaves a wheel without Ctrl to the box's own handling.
        if (!(modifiers & Qt::ControlModifier) || delta == 0)
            return false;
        // The wheel delta counts 120 per notch, so a delta of 240 zooms by 1.25² = 1.5625, and
        // -120 zooms by 0.8.
        ZoomBy(std::pow(WheelStep, delta / 120.0), at);
        return true;
    };
    fBox->OnDoubleClick = [this](QPoint at) { ToggleActualSize(at); };
    // fDragFrom at (-1, -1) means no drag. A drag starts only on a left press while zoomed. Each
    // move pans by the distance since the last move and then takes the new point as its start.
    fBox->OnMouseDown = [this](Qt::MouseButton button, int x, int y) {
        if (button == Qt::LeftButton && !fZoom.IsFit())
            fDragFrom = QPoint(x, y);
    };
    fBox->OnMouseMove = [this](int x, int y) {
        if (fDragFrom.x() < 0)
            return;
        fZoom.PanBy(QPointF(x - fDragFrom.x(), y - fDragFrom.y()));
        fDragFrom = QPoint(x, y);
        Changed();
    };
    fBox->OnMouseUp = [this](Qt::MouseButton, int, int) { fDragFrom = QPoint(-1, -1); };
}

void TQuestionPicture::Show(const QByteArray &png)
{
    // A PNG that fails to decode also gives a null image, so it is handled like no picture.
    fPicture = png.isEmpty() ? QImage() : QImage::fromData(png, "PNG");
    fZoom.Reset();
    // Cancels a drag left over from the previous question.
    fDragFrom = QPoint(-1, -1);
    Changed();
}

void TQuestionPicture::Describe(int number, const TQuestionText &text)
{
    fBox->setAccessibleName(QuestionSpokenName(number, text));
    fBox->setAccessibleDescription(QuestionSpokenDescription(text));
    // The bank's words, never markup of its: escaped into a paragraph, which wraps.
    fBox->setToolTip(text.Known() ? QStringLiteral("<p>%1</p>").arg(QuestionSpokenDescription(text).toHtmlEscaped()) : QString());
}

void TQuestionPicture::Changed()
{
    fBox->setCursor(fZoom.IsFit() ? Qt::ArrowCursor : Qt::OpenHandCursor);
    fBox->update();
}

QRectF TQuestionPicture::Target() const
{
    return fZoom.Target(fPicture.size(), fBox->size());
}

void TQuestionPicture::ZoomBy(double factor, QPointF anchor)
{
    if (fPicture.isNull())
        return;
    fZoom.ZoomBy(factor, anchor, fPicture.size(), fBox->size());
    Changed();
}

void TQuestionPicture::ToggleActualSize(QPointF anchor)
{
    if (fPicture.isNull())
        return;
    fZoom.ToggleActualSize(anchor, fPicture.size(), fBox->size());
    Changed();
}

void TQuestionPicture::Fit()
{
    fZoom.Reset();
    Changed();
}

void TQuestionPicture::Paint()
{
    // Drawn at the screen's own pixel density, so that text in the picture stays sharp.
    const qreal ratio = fBox->devicePixelRatioF();
    // expandedTo keeps the canvas at least 1×1, so a box of zero size still gives a valid image.
    QImage canvas((fBox->size() * ratio).expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::white);
    if (!fPicture.isNull()) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Target is in the box's logical units; the canvas's pixel ratio maps them to device
        // pixels.
        painter.drawImage(Target(), fPicture);
    }
    fBox->Present(canvas);
}
