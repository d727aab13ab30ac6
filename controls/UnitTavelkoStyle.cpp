/*
 * A proxy over Fusion that widens only push buttons with text, making the space on each side of
 * the text up to ButtonTextMargin; every other content keeps Fusion's size.
 */
#include "UnitTavelkoStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionButton>

TTavelkoStyle::TTavelkoStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QSize TTavelkoStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_PushButton) {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (button && !button->text.isEmpty()) {
            // What Fusion leaves between the frame and the contents, made up to the margin.
            const int fusion = (pixelMetric(PM_ButtonMargin, option, widget) + 1) / 2;
            // A button margin of 6 gives fusion 3, so 2 × 7 = 14 pixels are added; max keeps a
            // larger Fusion margin from narrowing the button.
            result.rwidth() += 2 * std::max(0, ButtonTextMargin - fusion);
        }
    }
    return result;
}

void UseTavelkoStyle()
{
    QApplication::setStyle(new TTavelkoStyle);
    QApplication::setPalette(QApplication::style()->standardPalette()); // the light one
}
