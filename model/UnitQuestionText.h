#pragma once

#include <QString>

// A question's words beside its picture, for a learner who cannot see the picture (a screen
// reader speaks them). MachineMade: proposed by text recognition and not yet checked by the
// bank's operator.
struct TQuestionText
{
    QString Words;
    bool MachineMade = false;

    bool Known() const { return !Words.isEmpty(); }
    bool operator==(const TQuestionText &) const = default;
};

// The most characters a question's words keep: a question, not a book.
inline constexpr qsizetype MaxQuestionWords = 4000;

// Words as they are stored and spoken, whoever wrote or recognised them: every run of white space
// (line breaks among it) one space, control and reordering characters dropped, trimmed, and cut
// at a word's end within MaxQuestionWords.
QString CleanQuestionWords(const QString &words);
