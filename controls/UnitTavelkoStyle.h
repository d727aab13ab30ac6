#pragma once

#include <QProxyStyle>

// The client's look: Fusion, in its light colours, with room around a button's text. Fusion sizes
// a button 3 pixels wider than its text on each side, which puts bold or long texts against the
// border; every button that takes its width from its text gets ButtonTextMargin on each side.
class TTavelkoStyle : public QProxyStyle
{
public:
    static constexpr int ButtonTextMargin = 10;

    TTavelkoStyle();
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const override;
};

// Sets the style and its palette for the whole application.
void UseTavelkoStyle();
