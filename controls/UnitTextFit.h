#pragma once

class QPushButton;

// A button of a fixed width whose text must show whole with room to breathe in every language:
// its font is made smaller, as little as needed (its own size at most, 9 pixels at least), until
// the icon and the text fit with a margin on both sides. Called again after each change of text.
void FitButtonText(QPushButton &button, int margin = 14);
