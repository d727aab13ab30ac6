#include "UnitTextFit.h"

#include <QFontMetrics>
#include <QPushButton>

void FitButtonText(QPushButton &button, int margin)
{
    // The size it was made with, remembered the first time, so that a shorter text gets it back.
    if (!button.property("baseFontPixels").isValid()) {
        const QFontInfo info(button.font());
        button.setProperty("baseFontPixels", info.pixelSize());
    }
    const int base = button.property("baseFontPixels").toInt();
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 6;
    const int room = button.width() - icon - 2 * margin;
    QFont font = button.font();
    for (int pixels = base; pixels >= 9; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(button.text()) <= room || pixels == 9)
            break;
    }
    button.setFont(font);
}
