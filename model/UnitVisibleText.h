#pragma once

#include <QString>

// Text that one person typed, made safe to show to another on a terminal: every control
// character (C0 but the line breaks kept, DEL, C1) and every character that reorders text on
// screen (bidirectional overrides and isolates) is written as its escape ("\x1b", "\u202e"), so
// that nothing typed can colour, move, retitle or overwrite what the reader sees. A backslash
// is doubled, so that a written escape is never taken for a made one.
QString VisibleText(const QString &text, bool keepLineBreaks = false);
