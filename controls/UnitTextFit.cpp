/*
 * Shrinks a widget's font one pixel at a time until its text fits the given width, always starting
 * again from the pixel size stored on the widget at its first call; the button and label helpers
 * only work out that width.
 */
#include "UnitTextFit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

void FitText(QWidget &widget, const QString &text, int room)
{
    // The size it was made with, remembered the first time, so that a shorter text gets it back.
    if (!widget.property("baseFontPixels").isValid())
        widget.setProperty("baseFontPixels", QFontInfo(widget.font()).pixelSize());
    const int base = widget.property("baseFontPixels").toInt();
    QFont font = widget.font();
    for (int pixels = base; pixels >= 9; --pixels) {
        font.setPixelSize(pixels);
        // At 9 pixels the loop stops whether or not the text fits.
        if (QFontMetrics(font).horizontalAdvance(text) <= room || pixels == 9)
            break;
    }
    if (font != widget.font())
        widget.setFont(font);
}

void FitButtonText(QPushButton &button, int margin)
{
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 6;
    FitText(button, button.text(), button.width() - icon - 2 * margin);
}

void FitLabelText(QLabel &label)
{
    FitText(label, label.text(), label.contentsRect().width());
}
