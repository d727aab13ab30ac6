#pragma once

#include "UnitQuestionText.h"

#include <QString>

// What a screen reader says of a question (number from 1), in the learner's language: its name
// ("Question 7: the words", or "Question 7, picture without a text") and its description (the
// words, with a caution when a machine read them from the picture; empty without words).
QString QuestionSpokenName(int number, const TQuestionText &text);
QString QuestionSpokenDescription(const TQuestionText &text);
