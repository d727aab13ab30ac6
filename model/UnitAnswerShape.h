#pragma once

#include <QString>

// Whether a correct answer, as the question bank stores it, has its format's exact shape: one of
// the three formats, as long as the format, in canonical form (NormalizeAnswer), not blank; "#"
// one letter A to E; "(######)" a number of digits with at most one "." and a leading "-",
// left-aligned and padded with "#"; the three groups each with a letter or "#" in every column,
// at least one letter per group. Empty when it has; else what is wrong, for the operator.
QString AnswerShapeError(const QString &format, const QString &answer);
