/*
 * Normalises a question's words in one pass over their code points, then cuts text that runs too
 * long at a word's end and marks the cut with an ellipsis.
 */
#include "UnitQuestionText.h"

#include <QList>

#include <algorithm>

namespace {

bool Dropped(char32_t c)
{
    // Controls, and the marks that reorder text on screen (a speech engine reads them as noise).
    return (c < 0x20) || (c >= 0x7f && c < 0xa0) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x200e || c == 0x200f || c == 0x061c || c == 0xfeff;
}

} // namespace

QString CleanQuestionWords(const QString &words)
{
    QString clean;
    clean.reserve(std::min(words.size(), MaxQuestionWords + 1));
    bool space = false;
    for (const char32_t c : words.toUcs4()) {
        // White space is tested before Dropped, so tabs and line breaks become a space instead of
        // vanishing; the space is written only before a later kept character, so leading and
        // trailing runs leave nothing.
        if (QChar::isSpace(c)) {
            space = !clean.isEmpty();
            continue;
        }
        if (Dropped(c))
            continue;
        if (space)
            clean += u' ';
        space = false;
        clean += QString::fromUcs4(&c, 1);
        if (clean.size() > MaxQuestionWords)
            break;
    }
    if (clean.size() > MaxQuestionWords) {
        clean.truncate(MaxQuestionWords);
        if (clean.back().isHighSurrogate())
            clean.chop(1); // never half a character
        // Only a space past the middle is used: with the last space at 3990 the text ends there,
        // but with it at 1500 the hard cut at 4000 stays.
        if (const qsizetype end = clean.lastIndexOf(u' '); end > MaxQuestionWords / 2)
            clean.truncate(end);
        clean += QChar(0x2026);
    }
    return clean;
}
