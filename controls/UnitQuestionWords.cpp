/*
 * Turns a question's text into its spoken name and description. Unknown text gives a name with the
 * number only and an empty description.
 */
#include "UnitQuestionWords.h"

#include "UnitTranslate.h"

QString QuestionSpokenName(int number, const TQuestionText &text)
{
    return text.Known() ? TrFormat(191, {number, text.Words}) : TrFormat(190, {number});
}

QString QuestionSpokenDescription(const TQuestionText &text)
{
    if (!text.Known())
        return QString();
    return text.MachineMade ? QStringLiteral("%1 (%2)").arg(text.Words, Tr(192)) : text.Words;
}
