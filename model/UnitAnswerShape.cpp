/*
 * Checks a stored correct answer against its format and returns an error text for the operator, or
 * an empty string when the answer fits. AnswerShapeError first rejects an unknown format, a wrong
 * length and a blank answer, then checks by format: the single letter of a classic answer, the
 * parentheses of a digits answer before DigitsError checks what lies between them, and the three
 * bracketed groups of a match answer, column by column.
 */
#include "UnitAnswerShape.h"

#include "UnitScoring.h"

#include <QRegularExpression>

namespace {

QString DigitsError(const QString &answer)
{
    // The caller has already checked the parentheses, so inner is the text between them:
    // "(-1.5##)" gives "-1.5##".
    const QString inner = answer.mid(1, answer.size() - 2);
    const qsizetype end = inner.indexOf(u'#');
    const QString number = end < 0 ? inner : inner.left(end);
    // From the first "#" to the end, every character must be "#". In "-1.5##", end is 4 and both
    // characters from 4 on are "#", so it passes; "1#2###" fails.
    if (end >= 0 && inner.mid(end).count(u'#') != inner.size() - end)
        return QStringLiteral("the number must be written from the left, \"#\" only after it");
    if (number.count(u'.') > 1)
        return QStringLiteral("more than one \".\"");
    // A "-" anywhere past position 0 fails, which also rejects "--1".
    if (number.lastIndexOf(u'-') > 0)
        return QStringLiteral("\"-\" may only lead");
    for (const QChar c : number) {
        // ASCII digits only: the answer sheet writes and compares 0-9, never another script's digits.
        if ((c < u'0' || c > u'9') && c != u'.' && c != u'-')
            return QStringLiteral("\"%1\" is not a digit 0-9, \".\" or \"-\"").arg(c);
    }
    // Catches a number made only of "." and "-", such as "-.".
    if (number.count(QRegularExpression(QStringLiteral("[0-9]"))) == 0)
        return QStringLiteral("no digit");
    return {};
}

} // namespace

QString AnswerShapeError(const QString &format, const QString &answer)
{
    if (format != FormatClassic && format != FormatDigits && format != FormatMatch)
        return QStringLiteral("unknown format \"%1\" (the formats are \"%2\", \"%3\" and \"%4\")")
            .arg(format, FormatClassic, FormatDigits, FormatMatch);
    if (answer.size() != format.size())
        return QStringLiteral("the answer \"%1\" is not of the shape \"%2\"").arg(answer, format);
    if (IsBlankAnswer(format, answer))
        return QStringLiteral("the answer \"%1\" is blank").arg(answer);
    if (format == FormatClassic) {
        // The length already matches the format's, so checking the first character checks the
        // whole answer.
        if (answer.at(0) < u'A' || answer.at(0) > u'E')
            return QStringLiteral("the answer \"%1\" is not one of A to E").arg(answer);
        return {};
    }
    if (format == FormatDigits) {
        if (!answer.startsWith(u'(') || !answer.endsWith(u')'))
            return QStringLiteral("the answer \"%1\" is not of the shape \"%2\"").arg(answer, format);
        const QString error = DigitsError(answer);
        return error.isEmpty() ? error : QStringLiteral("the answer \"%1\": %2").arg(answer, error);
    }
    static const QString letters = QStringLiteral("ABCDE");
    for (int group = 0; group < 3; ++group) {
        // Group g spans characters 7g to 7g+6: a "[", five cells, then a "]".
        const qsizetype at = 7 * group;
        if (answer.at(at) != u'[' || answer.at(at + 6) != u']')
            return QStringLiteral("the answer \"%1\" is not of the shape \"%2\"").arg(answer, format);
        bool any = false;
        for (int j = 0; j < 5; ++j) {
            const QChar cell = answer.at(at + 1 + j);
            // Column j may hold only the j-th letter of ABCDE or "#", so "[A#C##]" passes and
            // "[C####]" does not.
            if (cell != u'#' && cell != letters.at(j))
                return QStringLiteral("the answer \"%1\": column %2 of group %3 may hold only \"%4\" or \"#\"")
                    .arg(answer).arg(j + 1).arg(group + 1).arg(letters.at(j));
            any = any || cell != u'#';
        }
        if (!any)
            return QStringLiteral("the answer \"%1\": group %2 has no match").arg(answer).arg(group + 1);
    }
    return {};
}
