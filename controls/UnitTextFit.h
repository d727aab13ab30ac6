#pragma once

class QLabel;
class QPushButton;
class QString;
class QWidget;

// Text in a widget whose width the page sets, shown whole in every language: the widget's font is
// made smaller, as little as needed (its own size at most, 9 pixels at least), until text fits
// room. Called again after each change of text or width.
void FitText(QWidget &widget, const QString &text, int room);

// A button of a fixed width: its icon and text with a margin on both sides.
void FitButtonText(QPushButton &button, int margin = 14);
// A one-line label: its text within its contents.
void FitLabelText(QLabel &label);
