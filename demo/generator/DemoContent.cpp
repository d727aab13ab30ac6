// The demo question bank: four subjects, their topics, and a generator per topic whose every
// question comes with the answer that is truly correct for it.

#include "DemoFigures.h"
#include "DemoQuestion.h"

#include <QSet>

#include <numeric>
#include <stdexcept>

namespace {

// Answer formats the generators compare against: Classic asks for one of five letters, Digits for
// a number written into six columns, Match for three groups of five letters.
const QString Classic = QStringLiteral("#");
const QString Digits = QStringLiteral("(######)");
const QString Match = QStringLiteral("[#####][#####][#####]");
// A choice's letter is its index here, so a question can have at most five choices; index 3 reads
// D.
const QString Letters = QStringLiteral("ABCDE");

// A value with `scale` decimal places held as a whole number: Decimal(785, 1) is "78.5",
// Decimal(31400, 2) is "314". Trailing zeros go, so every value has one way of being written.
QString Decimal(qint64 scaled, int scale)
{
    const bool negative = scaled < 0;
    // The sign is split off so that division and remainder work on the magnitude: -785 at scale 1
    // yields 78 and 5, and the sign is put back last to give "-78.5".
    qint64 magnitude = negative ? -scaled : scaled;
    qint64 unit = 1;
    // unit becomes ten to the power of scale: 1 for scale 0, 100 for scale 2.
    for (int i = 0; i < scale; ++i)
        unit *= 10;
    QString text = QString::number(magnitude / unit);
    // Padding keeps a fraction's leading zeros: 1205 at scale 2 has remainder 5, written "05",
    // giving 12.05. At scale 0 the remainder is written "0" and chopped below, so no point
    // appears.
    QString fraction = QString::number(magnitude % unit).rightJustified(scale, u'0');
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return negative ? u'-' + text : text;
}

// The six-column answer of a number.
QString DigitsAnswer(const QString &value)
{
    // Throws when the text, sign and decimal point counted, is longer than six characters, so a
    // generator whose numbers grow too large fails at once.
    if (value.size() > 6)
        throw std::logic_error("a number does not fit six columns");
    // Unused columns are padded with the format's mark: "742" gives "(742###)".
    return u'(' + value + QString(6 - value.size(), u'#') + u')';
}

// Tops the choices up to five with candidates not among them yet.
void FillChoices(QStringList &choices, const QStringList &candidates)
{
    // Candidates are taken in the order given, so whichever come first are used; callers shuffle
    // where variety matters. Duplicates and values already present are skipped, and the list stays
    // under five if the candidates run out.
    for (const QString &candidate : candidates) {
        if (choices.size() == 5)
            break;
        if (!choices.contains(candidate))
            choices.append(candidate);
    }
}

// Five choices, the correct one at a random place among four distinct wrong ones.
TDemoQuestion ChooseOne(TDemoRandom &r, const QString &text, const QString &correct, const QStringList &wrong)
{
    // The correct answer goes in first, so a wrong candidate equal to it is skipped by
    // FillChoices.
    QStringList choices{correct};
    FillChoices(choices, wrong);
    // Four distinct wrong answers are needed; with fewer the generator throws a logic error.
    if (choices.size() < 5)
        throw std::logic_error("too few distinct wrong answers");
    r.Shuffle(choices);
    TDemoQuestion q;
    q.format = Classic;
    q.text = text;
    q.options = choices;
    // The answer letter comes from the correct choice's place after the shuffle: index 2 gives C.
    q.answer = Letters.at(choices.indexOf(correct));
    return q;
}

// A written-number question has no options; its answer is the value laid into the six columns, and
// DigitsAnswer throws if it does not fit.
TDemoQuestion WriteNumber(const QString &text, const QString &value)
{
    TDemoQuestion q;
    q.format = Digits;
    q.text = text;
    q.answer = DigitsAnswer(value);
    return q;
}

// Three items, each matched with one of five choices; the other two choices match nothing.
TDemoQuestion MatchThree(TDemoRandom &r, const QString &text, const QList<QPair<QString, QString>> &pairs,
                         const QStringList &spare)
{
    // The matched values go in first so the top-up can never push one out; spare values equal to
    // one of them are skipped.
    QStringList choices;
    for (const auto &pair : pairs)
        choices.append(pair.second);
    FillChoices(choices, spare);
    // The set check catches two pairs with the same value, which FillChoices does not filter,
    // since it screens only the candidates it adds.
    if (pairs.size() != 3 || choices.size() != 5 || QSet<QString>(choices.begin(), choices.end()).size() != 5)
        throw std::logic_error("a matching question needs three pairs and five distinct choices");
    r.Shuffle(choices);
    TDemoQuestion q;
    q.format = Match;
    q.text = text;
    q.options = choices;
    for (const auto &pair : pairs) {
        q.items.append(pair.first);
        // Each item gets its own five-slot group with the letter of its value's column in that
        // slot: a value shuffled to index 3 gives "[###D#]", and the groups are joined in item
        // order.
        QString group = QStringLiteral("[#####]");
        const int column = int(choices.indexOf(pair.second));
        group[1 + column] = Letters.at(column);
        q.answer += group;
    }
    return q;
}

// Wrong numbers a learner might reach by a slip, for a correct value with `scale` decimals.
QStringList NearMisses(TDemoRandom &r, qint64 correct, int scale, const QList<qint64> &slips, bool allowNegative = false)
{
    QList<qint64> values;
    for (qint64 slip : slips)
        values.append(slip);
    // Shuffling first varies which slips survive, since FillChoices keeps only the first ones it
    // needs.
    r.Shuffle(values);
    QStringList wrong;
    for (qint64 value : values) {
        // Drops a slip equal to the correct value, and any zero or negative one unless negatives
        // are allowed; slips that write the same text are kept once.
        if (value == correct || (!allowNegative && value <= 0))
            continue;
        const QString text = Decimal(value, scale);
        if (!wrong.contains(text))
            wrong.append(text);
    }
    return wrong;
}

QString WithUnit(const QString &value, const QString &unit)
{
    // An empty unit leaves the value bare; degrees attach directly ("40°") and any other unit
    // follows a space ("12 cm").
    if (unit.isEmpty())
        return value;
    return unit == u"°" ? value + unit : value + u' ' + unit;
}

QStringList WithUnit(const QStringList &values, const QString &unit)
{
    // Each wrong value gets the same unit as the correct one, so no choice stands out by its form.
    QStringList result;
    for (const QString &value : values)
        result.append(WithUnit(value, unit));
    return result;
}

// A question whose answer is a number: five choices for "#", the number itself for "(######)".
TDemoQuestion NumberQuestion(TDemoRandom &r, const QString &format, const QString &text, qint64 correct, int scale,
                             const QList<qint64> &slips, const QString &unit = QString(), bool allowNegative = false)
{
    // For written numbers the unit moves into the question text, as the columns hold only the
    // number; slips are unused here, which is why some callers pass an empty list for this format.
    if (format == Digits)
        return WriteNumber(text + (unit.isEmpty() ? QString() : QStringLiteral(" (in %1)").arg(unit)),
                           Decimal(correct, scale));
    // For choices the correct and wrong values share one scale and one unit, so 78.5 cm sits among
    // values written the same way.
    return ChooseOne(r, text, WithUnit(Decimal(correct, scale), unit),
                     WithUnit(NearMisses(r, correct, scale, slips, allowNegative), unit));
}

// The question with its worked solution's steps.
TDemoQuestion WithSteps(TDemoQuestion q, const QStringList &steps)
{
    // Takes the question by value so a generator can build and annotate it in one return
    // expression.
    q.steps = steps;
    return q;
}

QString Superscript(int n)
{
    static const QString digits = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    QString text;
    // Each decimal digit of n picks the character at that index: 12 gives superscript one followed
    // by superscript two.
    for (QChar c : QString::number(n))
        text += digits.at(c.digitValue());
    return text;
}

// "7²": passed to arg() whole, since a "²" right after a placeholder would read as its digit.
QString Squared(int n)
{
    return QString::number(n) + Superscript(2);
}

// ---------------------------------------------------------------------------------------------
// Mathematics

TDemoQuestion NaturalNumbers(TDemoRandom &r, const QString &format)
{
    if (format == Digits) {
        // a + b − c lies between 120 + 110 − 199 = 31 and 980 + 890 − 50 = 1820, so the answer is
        // positive and fits six columns.
        const int a = r.Between(120, 980), b = r.Between(110, 890), c = r.Between(50, 199);
        TDemoQuestion q = WriteNumber(QStringLiteral("Compute:\n%1 + %2 − %3 = ?").arg(a).arg(b).arg(c), QString::number(a + b - c));
        q.steps = {QStringLiteral("Add first: %1 + %2 = %3.").arg(a).arg(b).arg(a + b),
                   QStringLiteral("Then subtract: %1 − %2 = %3.").arg(a + b).arg(c).arg(a + b - c)};
        return q;
    }
    const int a = r.Between(12, 99), b = r.Between(3, 12);
    const qint64 p = qint64(a) * b;
    // Slips imitate common errors: one a too many or too few (p ± a), a tens slip (p ± 10), one b
    // too many, and an answer off by one.
    TDemoQuestion q = NumberQuestion(r, format, QStringLiteral("What is %1 × %2 ?").arg(a).arg(b), p, 0,
                                     {p + a, p - a, p + 10, p - 10, p + b, qint64(a + 1) * b, p + 1});
    // The steps split a at its tens: 47 × 6 = 40 × 6 + 7 × 6, then 240 + 42 = 282.
    q.steps = {QStringLiteral("Split the tens from the units: %1 × %2 = %3 × %2 + %4 × %2.").arg(a).arg(b).arg(a / 10 * 10).arg(a % 10),
               QStringLiteral("= %1 + %2 = %3.").arg(a / 10 * 10 * b).arg(a % 10 * b).arg(p)};
    return q;
}

TDemoQuestion Fractions(TDemoRandom &r, const QString &format)
{
    if (format == Digits) {
        // x.y × n with a result whose tenths are not zero
        int tenths = 0, n = 0;
        // Redraws until neither the factor nor the product has zero tenths: 2.5 × 4 = 10.0 is
        // rejected, 2.3 × 4 = 9.2 kept; the largest, 9.9 × 9 = 89.1, fits six columns.
        do {
            tenths = r.Between(11, 99);
            n = r.Between(2, 9);
        } while ((tenths * n) % 10 == 0 || tenths % 10 == 0);
        TDemoQuestion q = WriteNumber(QStringLiteral("Compute:\n%1 × %2 = ?").arg(Decimal(tenths, 1)).arg(n), Decimal(qint64(tenths) * n, 1));
        q.steps = {QStringLiteral("Multiply as whole numbers: %1 × %2 = %3.").arg(tenths).arg(n).arg(tenths * n),
                   QStringLiteral("%1 has one decimal place, so the product has one: %2.").arg(Decimal(tenths, 1), Decimal(qint64(tenths) * n, 1))};
        return q;
    }
    const int q = r.Pick(QList<int>{6, 8, 9, 10, 12});
    int a = 0, b = 0;
    // With a ≥ 1 and b ≤ q − 1 − a the sum stays a proper fraction; a sum already in lowest terms
    // is redrawn half the time, so sums that reduce come up more often.
    do {
        a = r.Between(1, q - 2);
        b = r.Between(1, q - 1 - a);
    } while (std::gcd(a + b, q) == 1 && r.Between(0, 1) == 0);
    // Reduces by the greatest common divisor and drops a denominator of 1: (6, 12) gives "1/2",
    // (12, 12) gives "1".
    auto fraction = [](int num, int den) {
        const int g = std::gcd(num, den);
        num /= g;
        den /= g;
        return den == 1 ? QString::number(num) : QStringLiteral("%1/%2").arg(num).arg(den);
    };
    const QString correct = fraction(a + b, q);
    // Wrong answers follow slips: adding the denominators too, multiplying the numerators, being
    // one off, a denominator of q + 1, and an unreduced fraction over 2q + 1; equal ones collapse
    // in FillChoices.
    TDemoQuestion question = ChooseOne(r, QStringLiteral("What is %1/%3 + %2/%3 ?\nGive the result in lowest terms.").arg(a).arg(b).arg(q), correct,
                     {fraction(a + b, 2 * q), fraction(a * b, q), fraction(a + b + 1, q), fraction(a + b - 1, q),
                      fraction(a + b, q + 1), QStringLiteral("%1/%2").arg(a + b).arg(2 * q + 1)});
    question.steps = {QStringLiteral("The denominators are equal: add the numerators, %1 + %2 = %3.").arg(a).arg(b).arg(a + b),
                      QStringLiteral("%1/%2 in lowest terms (divide both by %3) is %4.").arg(a + b).arg(q).arg(std::gcd(a + b, q)).arg(correct)};
    return question;
}

TDemoQuestion Percentages(TDemoRandom &r, const QString &format)
{
    const int percent = r.Pick(QList<int>{5, 10, 15, 20, 25, 30, 40, 50, 60, 75});
    // base is a multiple of 20 and every percent a multiple of 5, so base × percent and base ×
    // (100 − percent) are multiples of 100 and the divisions below are exact: 15% of 340 is 51.
    const int base = 20 * r.Between(2, 40);
    if (format == Digits) {
        const qint64 price = qint64(base) * (100 - percent) / 100;
        TDemoQuestion q = WriteNumber(QStringLiteral("A price of %1 manat is lowered by %2%.\nWhat is the new price in manat?")
                                          .arg(base)
                                          .arg(percent),
                                      QString::number(price));
        q.steps = {QStringLiteral("The new price is 100% − %1% = %2% of the old one.").arg(percent).arg(100 - percent),
                   QStringLiteral("%1 × %2 / 100 = %3.").arg(base).arg(100 - percent).arg(price)};
        return q;
    }
    const qint64 part = qint64(base) * percent / 100;
    TDemoQuestion q = NumberQuestion(r, format, QStringLiteral("What is %1% of %2 ?").arg(percent).arg(base), part, 0,
                                     {base - part, part * 2, part + 10, part / 2, part + percent, base / percent, part - 5});
    // base / 100 is shown as a double, so 340 reads as 3.4 and not as a truncated 3.
    q.steps = {QStringLiteral("%1% means %1 hundredths: %2 × %1 / 100.").arg(percent).arg(base),
               QStringLiteral("%1 / 100 = %2, and %2 × %3 = %4.").arg(base).arg(double(base) / 100).arg(percent).arg(part)};
    return q;
}

TDemoQuestion Powers(TDemoRandom &r, const QString &format)
{
    if (format == Match) {
        QList<QPair<QString, QString>> pairs;
        QSet<int> used;
        // Three powers with exponent 2 or 3, redrawn while a value repeats, since 4³ and 8² both
        // give 64 and MatchThree needs five distinct choices.
        while (pairs.size() < 3) {
            const int b = r.Between(2, 9), e = r.Between(2, 3);
            int value = 1;
            for (int i = 0; i < e; ++i)
                value *= b;
            if (used.contains(value))
                continue;
            used.insert(value);
            pairs.append({QString::number(b) + Superscript(e), QString::number(value)});
        }
        QStringList spare;
        // Spare values are those not already matched; after the shuffle, the first two fill the
        // choices.
        for (int v : {16, 27, 36, 49, 64, 81, 100, 125, 8, 25, 9, 4})
            if (!used.contains(v))
                spare.append(QString::number(v));
        r.Shuffle(spare);
        TDemoQuestion q = MatchThree(r, QStringLiteral("Match each power with its value."), pairs, spare);
        for (const auto &pair : pairs)
            q.steps.append(QStringLiteral("%1 = %2.").arg(pair.first, pair.second));
        return q;
    }
    if (format == Digits) {
        // √(s²) + b² with s up to 15 and b up to 9 is at most 15 + 81 = 96.
        const int s = r.Between(4, 15), b = r.Between(2, 9);
        // Concatenated: a "²" right after a placeholder would read as one of its digits.
        TDemoQuestion q = WriteNumber(QStringLiteral("Compute:\n√") + QString::number(s * s) + QStringLiteral(" + ")
                                          + QString::number(b) + QStringLiteral("² = ?"),
                                      QString::number(s + b * b));
        q.steps = {QStringLiteral("√%1 = %2, since %2 × %2 = %1.").arg(s * s).arg(s),
                   QStringLiteral("%1 = %2 × %2 = %3.").arg(Squared(b)).arg(b).arg(b * b),
                   QStringLiteral("%1 + %2 = %3.").arg(s).arg(b * b).arg(s + b * b)};
        return q;
    }
    // With b up to 12 and e up to 4 the value is at most 12⁴ = 20736. Slips: b × e in place of a
    // power, one factor too few or too many, and near misses.
    const int b = r.Between(2, 12), e = r.Between(2, 4);
    qint64 value = 1;
    for (int i = 0; i < e; ++i)
        value *= b;
    TDemoQuestion q = NumberQuestion(r, format, QStringLiteral("What is %1%2 ?").arg(b).arg(Superscript(e)), value, 0,
                                     {qint64(b) * e, value / b, value * b, value + b, value - 1, qint64(e) * e * b});
    // The step writes b out e times: b = 3, e = 4 gives "3 × 3 × 3 × 3 = 81".
    q.steps = {QStringLiteral("%1%2 is %3 multiplied by itself %4 times: %5 = %6.")
                   .arg(b)
                   .arg(Superscript(e))
                   .arg(b)
                   .arg(e)
                   .arg(QStringList(e, QString::number(b)).join(QStringLiteral(" × ")))
                   .arg(value)};
    return q;
}

TDemoQuestion Equations(TDemoRandom &r, const QString &format)
{
    // The equation's text; its solution in one line goes to `step`.
    auto equation = [&](int &x, QString &step) {
        // x runs from −9 to 12 with 0 turned into 5, so x is never 0 and 5 comes up twice as
        // often; building c as a x + b makes x the whole-number solution.
        const int a = r.Between(2, 9);
        x = r.Between(-9, 12);
        if (x == 0)
            x = 5;
        const int b = r.Between(1, 30);
        const int c = a * x + b;
        step = QStringLiteral("%1x + %2 = %3: %1x = %3 − %2 = %4, so x = %4 / %1 = %5.").arg(a).arg(b).arg(c).arg(c - b).arg(x);
        return QStringLiteral("%1x + %2 = %3").arg(a).arg(b).arg(c);
    };
    if (format == Match) {
        QList<QPair<QString, QString>> pairs;
        QStringList steps;
        QSet<int> used;
        // Solutions must differ, as the three matched values become choices that MatchThree
        // requires to be distinct.
        while (pairs.size() < 3) {
            int x = 0;
            QString step;
            const QString text = equation(x, step);
            if (used.contains(x))
                continue;
            used.insert(x);
            pairs.append({text, QStringLiteral("x = %1").arg(x)});
            steps.append(step);
        }
        QStringList spare;
        // Spare solutions are the even numbers from −6 to 14 not already used.
        for (int x = -6; x <= 14; x += 2)
            if (!used.contains(x))
                spare.append(QStringLiteral("x = %1").arg(x));
        r.Shuffle(spare);
        TDemoQuestion q = MatchThree(r, QStringLiteral("Match each equation with its solution."), pairs, spare);
        q.steps = steps;
        return q;
    }
    int x = 0;
    QString step;
    const QString text = equation(x, step);
    TDemoQuestion q;
    if (format == Digits) {
        q = WriteNumber(QStringLiteral("Solve for x:\n%1").arg(text), QString::number(x));
    } else {
        QStringList wrong;
        // Slips: off by one or two, a wrong sign, doubled, or three too low; repeats among them,
        // such as 2x = x + 1 when x is 1, are dropped by FillChoices.
        for (int slip : {x + 1, x - 1, -x, x + 2, 2 * x, x - 3})
            if (slip != x)
                wrong.append(QStringLiteral("x = %1").arg(slip));
        r.Shuffle(wrong);
        q = ChooseOne(r, QStringLiteral("Solve for x:\n%1").arg(text), QStringLiteral("x = %1").arg(x), wrong);
    }
    q.steps = {step};
    return q;
}

TDemoQuestion Sequences(TDemoRandom &r, const QString &format)
{
    const int a = r.Between(-5, 20), d = r.Between(2, 9), n = r.Between(6, 20);
    if (format == Digits) {
        // n (2a + (n − 1) d) is always even: either n is even, or n − 1 is, which makes the
        // bracket even. So halving is exact: a = 3, d = 4, n = 10 gives 10 × 42 / 2 = 210; the
        // largest, n = 20, a = 20, d = 9, is 2110.
        const qint64 sum = qint64(n) * (2 * a + (n - 1) * d) / 2;
        const qint64 last = a + qint64(n - 1) * d;
        TDemoQuestion q = WriteNumber(QStringLiteral("An arithmetic progression starts with %1 and its difference is %2.\n"
                                                     "What is the sum of its first %3 terms?")
                                          .arg(a)
                                          .arg(d)
                                          .arg(n),
                                      QString::number(sum));
        q.steps = {QStringLiteral("Term %1 is %2 + (%1 − 1) × %3 = %4.").arg(n).arg(a).arg(d).arg(last),
                   QStringLiteral("The sum is %1 × (%2 + %3) / 2 = %4.").arg(n).arg(a).arg(last).arg(sum)};
        return q;
    }
    const qint64 term = a + qint64(n - 1) * d;
    // Negative slips are let through here, where the first term can be as low as −5; a + n d is
    // the slip of counting n differences.
    TDemoQuestion q = NumberQuestion(r, format,
                                     QStringLiteral("In an arithmetic progression the first term is %1 and the difference is %2.\n"
                                                    "What is term number %3?")
                                         .arg(a)
                                         .arg(d)
                                         .arg(n),
                                     term, 0, {a + qint64(n) * d, term - d, term + 1, qint64(n) * d, term + d, term - 1}, QString(), true);
    q.steps = {QStringLiteral("Term n is the first term plus (n − 1) differences."),
               QStringLiteral("%1 + (%2 − 1) × %3 = %1 + %4 = %5.").arg(a).arg(n).arg(d).arg(qint64(n - 1) * d).arg(term)};
    return q;
}

// ---------------------------------------------------------------------------------------------
// Geometry

TDemoQuestion Angles(TDemoRandom &r, const QString &format)
{
    if (format == Digits) {
        // known from 25 to 155 keeps the other angle between 25° and 155° too.
        const int known = r.Between(25, 155);
        TDemoQuestion q = WriteNumber(QStringLiteral("Two angles lie side by side on a straight line.\n"
                                                     "One of them is %1°. How many degrees is the other?")
                                          .arg(known),
                                      QString::number(180 - known));
        q.steps = {QStringLiteral("Angles side by side on a straight line add up to 180°: 180° − %1° = %2°.").arg(known).arg(180 - known)};
        // The figure captures the numbers by value, since it is stored in the question and can run
        // after this function returns.
        q.figure = [known](QPainter &p, const QRectF &area) {
            DemoFigures::StraightAngle(p, area, QStringLiteral("%1°").arg(known), QStringLiteral("?"));
        };
        return q;
    }
    // Two angles of at most 80° leave the third at least 20°. Slips include the supplement of one
    // angle and the sum of the two.
    const int alpha = r.Between(30, 80), beta = r.Between(30, 80);
    const int gamma = 180 - alpha - beta;
    TDemoQuestion q = NumberQuestion(r, format,
                                     QStringLiteral("Two angles of a triangle are %1° and %2°.\nHow large is the third angle?")
                                         .arg(alpha)
                                         .arg(beta),
                                     gamma, 0, {gamma + 10, gamma - 10, 180 - alpha, 180 - beta, alpha + beta, 90 - gamma / 2}, "°");
    q.steps = {QStringLiteral("The angles of a triangle add up to 180°: 180° − %1° − %2° = %3°.").arg(alpha).arg(beta).arg(gamma)};
    q.figure = [alpha, beta](QPainter &p, const QRectF &area) {
        DemoFigures::Triangle(p, area, QStringLiteral("%1°").arg(alpha), QStringLiteral("%1°").arg(beta), QStringLiteral("?"));
    };
    return q;
}

TDemoQuestion Perimeter(TDemoRandom &r, const QString &format)
{
    if (format == Digits) {
        const int side = r.Between(3, 40);
        TDemoQuestion q = WriteNumber(QStringLiteral("A regular hexagon has sides of %1 cm.\nWhat is its perimeter in cm?").arg(side),
                                      QString::number(6 * side));
        q.steps = {QStringLiteral("A regular hexagon has six equal sides: 6 × %1 cm = %2 cm.").arg(side).arg(6 * side)};
        q.figure = [side](QPainter &p, const QRectF &area) { DemoFigures::Hexagon(p, area, QStringLiteral("%1 cm").arg(side)); };
        return q;
    }
    const int w = r.Between(5, 30), h = r.Between(3, 20);
    // Slips: forgetting to double, the area, one side counted once, one side four times, and off
    // by two.
    TDemoQuestion q = NumberQuestion(r, format,
                                     QStringLiteral("A rectangle is %1 cm wide and %2 cm high.\nWhat is its perimeter?").arg(w).arg(h),
                                     2 * (w + h), 0, {w + h, qint64(w) * h, 2 * w + h, w + 2 * h, 4 * w, 2 * (w + h) + 2}, "cm");
    q.steps = {QStringLiteral("A rectangle has two sides of each length: 2 × (%1 + %2) = 2 × %3 = %4 cm.").arg(w).arg(h).arg(w + h).arg(2 * (w + h))};
    q.figure = [w, h](QPainter &p, const QRectF &area) {
        DemoFigures::Rectangle(p, area, QStringLiteral("%1 cm").arg(w), QStringLiteral("%1 cm").arg(h));
    };
    return q;
}

TDemoQuestion Area(TDemoRandom &r, const QString &format)
{
    if (format == Digits) {
        const int w = r.Between(6, 40), h = r.Between(3, 25);
        TDemoQuestion q = WriteNumber(QStringLiteral("A rectangle is %1 m long and %2 m wide.\nWhat is its area in m²?").arg(w).arg(h),
                                      QString::number(w * h));
        q.steps = {QStringLiteral("The area of a rectangle is its length times its width: %1 × %2 = %3 m².").arg(w).arg(h).arg(w * h)};
        q.figure = [w, h](QPainter &p, const QRectF &area) {
            DemoFigures::Rectangle(p, area, QStringLiteral("%1 m").arg(w), QStringLiteral("%1 m").arg(h));
        };
        return q;
    }
    // base is even, so base × height / 2 is whole: 14 × 9 / 2 = 63.
    const int base = 2 * r.Between(3, 15), height = r.Between(3, 20);
    const qint64 area = qint64(base) * height / 2;
    TDemoQuestion q = NumberQuestion(r, format,
                                     QStringLiteral("A triangle has a base of %1 cm and a height of %2 cm.\nWhat is its area?")
                                         .arg(base)
                                         .arg(height),
                                     area, 0, {area * 2, area + base, base + height, area - height, area + 1, area / 2}, "cm²");
    q.steps = {QStringLiteral("The area of a triangle is half its base times its height."),
               QStringLiteral("%1 × %2 / 2 = %3 / 2 = %4 cm².").arg(base).arg(height).arg(qint64(base) * height).arg(area)};
    q.figure = [base, height](QPainter &p, const QRectF &rect) {
        DemoFigures::TriangleWithHeight(p, rect, QStringLiteral("%1 cm").arg(base), QStringLiteral("%1 cm").arg(height));
    };
    return q;
}

TDemoQuestion Circles(TDemoRandom &r, const QString &format)
{
    // Areas up to r = 17 still fit six columns (907.46).
    const int radius = format == Digits ? r.Between(1, 17) : r.Between(1, 25);
    TDemoQuestion q;
    if (format == Digits) {
        // Hundredths: 314 × r², so r = 5 gives 7850, written "78.5".
        q = WriteNumber(QStringLiteral("Take π = 3.14.\nA circle has a radius of %1 cm. What is its area in cm²?").arg(radius),
                        Decimal(314LL * radius * radius, 2));
        q.steps = {QStringLiteral("The area of a circle is π r²."),
                   QStringLiteral("3.14 × %1 = 3.14 × %2 = %3 cm².").arg(Squared(radius)).arg(radius * radius).arg(Decimal(314LL * radius * radius, 2))};
    } else {
        // 6.28 × r in hundredths: r = 25 gives 15700, written "157". Slips: π r, the area, off by
        // π either way, 2 π r², and double.
        const qint64 circumference = 628LL * radius; // hundredths
        q = NumberQuestion(r, format,
                           QStringLiteral("Take π = 3.14.\nA circle has a radius of %1 cm. What is its circumference?").arg(radius),
                           circumference, 2,
                           {314LL * radius, 314LL * radius * radius, circumference + 314, circumference - 314,
                            628LL * radius * radius, circumference * 2},
                           "cm");
        q.steps = {QStringLiteral("The circumference of a circle is 2 π r."),
                   QStringLiteral("2 × 3.14 × %1 = %2 cm.").arg(radius).arg(Decimal(628LL * radius, 2))};
    }
    q.figure = [radius](QPainter &p, const QRectF &area) { DemoFigures::Circle(p, area, QStringLiteral("%1 cm").arg(radius)); };
    return q;
}

TDemoQuestion Pythagoras(TDemoRandom &r, const QString &format)
{
    // Integer right triangles scaled by k from 1 to 4 keep every side whole; the largest side is
    // 25 × 4 = 100.
    static const QList<std::array<int, 3>> triples{{3, 4, 5}, {5, 12, 13}, {8, 15, 17}, {7, 24, 25}, {6, 8, 10}};
    const auto triple = r.Pick(triples);
    const int k = r.Between(1, 4);
    const int a = triple[0] * k, b = triple[1] * k, c = triple[2] * k;
    TDemoQuestion q;
    if (format == Digits) {
        q = WriteNumber(QStringLiteral("A right triangle has a hypotenuse of %1 cm and one leg of %2 cm.\n"
                                       "How long is the other leg in cm?")
                            .arg(c)
                            .arg(a),
                        QString::number(b));
        q.steps = {QStringLiteral("The legs and the hypotenuse c satisfy a² + b² = c², so b² = c² − a²."),
                   QStringLiteral("b² = %1 − %2 = %3 − %4 = %5, and b = √%5 = %6 cm.").arg(Squared(c), Squared(a)).arg(c * c).arg(a * a).arg(b * b).arg(b)};
        q.figure = [a, c](QPainter &p, const QRectF &area) {
            DemoFigures::RightTriangle(p, area, QStringLiteral("%1 cm").arg(a), QStringLiteral("?"), QStringLiteral("%1 cm").arg(c));
        };
    } else {
        // Slips: adding the legs, off by k or 2k, the other leg plus k, and the area a b / 2.
        q = NumberQuestion(r, format,
                           QStringLiteral("The legs of a right triangle are %1 cm and %2 cm.\nHow long is the hypotenuse?").arg(a).arg(b),
                           c, 0, {a + b, c + k, c - k, b + k, qint64(a) * b / 2, c + 2 * k}, "cm");
        q.steps = {QStringLiteral("By the Pythagorean theorem c² = a² + b²."),
                   QStringLiteral("c² = %1 + %2 = %3 + %4 = %5, and c = √%5 = %6 cm.").arg(Squared(a), Squared(b)).arg(a * a).arg(b * b).arg(c * c).arg(c)};
        q.figure = [a, b](QPainter &p, const QRectF &area) {
            DemoFigures::RightTriangle(p, area, QStringLiteral("%1 cm").arg(a), QStringLiteral("%1 cm").arg(b), QStringLiteral("?"));
        };
    }
    return q;
}

// ---------------------------------------------------------------------------------------------
// Physics

TDemoQuestion Speed(TDemoRandom &r, const QString &format)
{
    // v is a multiple of 5 from 40 to 130; the choice question gives the distance v t, so the
    // speed divides out whole.
    const int v = 5 * r.Between(8, 26), t = r.Between(2, 6);
    if (format == Digits)
        return WithSteps(NumberQuestion(r, format, QStringLiteral("A bus moves at a steady %1 km/h for %2 hours.\nHow far does it travel?").arg(v).arg(t),
                                        qint64(v) * t, 0, {}, "km"),
                         {QStringLiteral("Distance = speed × time = %1 km/h × %2 h = %3 km.").arg(v).arg(t).arg(v * t)});
    return WithSteps(NumberQuestion(r, format,
                                    QStringLiteral("A car covers %1 km in %2 hours.\nWhat is its average speed?").arg(v * t).arg(t), v, 0,
                                    {qint64(v) * t, v + 10, v - 10, v / 2, v + t, 2 * v}, "km/h"),
                     {QStringLiteral("Average speed = distance / time = %1 km / %2 h = %3 km/h.").arg(v * t).arg(t).arg(v)});
}

TDemoQuestion Force(TDemoRandom &r, const QString &format)
{
    // The force is stated as m a, so the digit question's acceleration divides out whole.
    const int m = r.Between(2, 60), a = r.Between(2, 9);
    if (format == Digits)
        return WithSteps(NumberQuestion(r, format,
                                        QStringLiteral("A net force of %1 N acts on a body of mass %2 kg.\nWhat is its acceleration?").arg(m * a).arg(m),
                                        a, 0, {}, "m/s²"),
                         {QStringLiteral("Newton's second law, F = m a, gives a = F / m."),
                          QStringLiteral("a = %1 N / %2 kg = %3 m/s².").arg(m * a).arg(m).arg(a)});
    return WithSteps(NumberQuestion(r, format,
                                    QStringLiteral("A body of mass %1 kg accelerates at %2 m/s².\nWhat net force acts on it?").arg(m).arg(a),
                                    qint64(m) * a, 0, {m + a, qint64(m) * a * 2, qint64(m) * (a + 1), qint64(m) * a / 2 + 1, qint64(m) * a + 10, m}, "N"),
                     {QStringLiteral("Newton's second law: F = m a = %1 kg × %2 m/s² = %3 N.").arg(m).arg(a).arg(m * a)});
}

TDemoQuestion Energy(TDemoRandom &r, const QString &format)
{
    if (format == Digits) {
        // m is even, so m v² / 2 is whole: 6 kg at 4 m/s gives 48 J; the largest is 40 × 144 / 2 =
        // 2880.
        const int m = 2 * r.Between(1, 20), v = r.Between(2, 12);
        return WithSteps(NumberQuestion(r, format,
                                        QStringLiteral("A body of mass %1 kg moves at %2 m/s.\nWhat is its kinetic energy?").arg(m).arg(v),
                                        qint64(m) * v * v / 2, 0, {}, "J"),
                         {QStringLiteral("Kinetic energy is m v² / 2."),
                          QStringLiteral("%1 × %2 / 2 = %1 × %3 / 2 = %4 J.").arg(m).arg(Squared(v)).arg(v * v).arg(m * v * v / 2)});
    }
    // f is a multiple of 5 from 10 to 200; slips include adding force and distance and one metre
    // too far.
    const int f = 5 * r.Between(2, 40), s = r.Between(2, 25);
    const qint64 w = qint64(f) * s;
    return WithSteps(NumberQuestion(r, format,
                                    QStringLiteral("A force of %1 N pushes a box %2 m along its direction.\nHow much work does it do?").arg(f).arg(s),
                                    w, 0, {f + s, w / 2, w * 2, w + f, w - s, qint64(f) * (s + 1)}, "J"),
                     {QStringLiteral("Work = force × distance = %1 N × %2 m = %3 J.").arg(f).arg(s).arg(w)});
}

TDemoQuestion Density(TDemoRandom &r, const QString &format)
{
    // Densities are held in tenths and written by Decimal: 27 is 2.7, and ice's 9 is 0.9.
    static const QList<QPair<QString, int>> materials{{"aluminium", 27}, {"iron", 78}, {"copper", 89}, {"lead", 113}, {"ice", 9},
                                                      {"glass", 25}};
    const auto material = r.Pick(materials); // density in tenths of g/cm³
    const int volume = r.Between(2, 40);
    // The mass is given in tenths too, so it divides back exactly: iron, 78, with 5 cm³ gives 390,
    // written "39" g, and a density of 7.8.
    if (format == Digits)
        return WithSteps(NumberQuestion(r, format,
                                        QStringLiteral("A block of %1 has a volume of %2 cm³ and a mass of %3 g.\nWhat is its density?")
                                            .arg(material.first)
                                            .arg(volume)
                                            .arg(Decimal(qint64(material.second) * volume, 1)),
                                        material.second, 1, {}, "g/cm³"),
                         {QStringLiteral("Density = mass / volume = %1 g / %2 cm³ = %3 g/cm³.")
                              .arg(Decimal(qint64(material.second) * volume, 1))
                              .arg(volume)
                              .arg(Decimal(material.second, 1))});
    const qint64 mass = qint64(material.second) * volume; // tenths of a gram
    // Slips at the tenths scale: mass × 10 is a decimal slip, mass + 10 × volume a density 1 g/cm³
    // too high, and mass − 10 one gram short.
    return WithSteps(NumberQuestion(r, format,
                                    QStringLiteral("The density of %1 is %2 g/cm³.\nWhat is the mass of %3 cm³ of it?")
                                        .arg(material.first, Decimal(material.second, 1))
                                        .arg(volume),
                                    mass, 1, {mass * 10, mass + 10 * volume, mass / 2, mass + material.second, qint64(volume) * 10, mass - 10}, "g"),
                     {QStringLiteral("Mass = density × volume = %1 g/cm³ × %2 cm³ = %3 g.").arg(Decimal(material.second, 1)).arg(volume).arg(Decimal(mass, 1))});
}

TDemoQuestion Ohm(TDemoRandom &r, const QString &format)
{
    const int resistance = r.Between(2, 48), current = r.Between(1, 9);
    // Voltage is built as R I, so the choice question's I = U / R is whole.
    const qint64 voltage = qint64(resistance) * current;
    if (format == Digits)
        return WithSteps(NumberQuestion(r, format,
                                        QStringLiteral("A current of %1 A flows through a resistor of %2 Ω.\nWhat is the voltage across it?")
                                            .arg(current)
                                            .arg(resistance),
                                        voltage, 0, {}, "V"),
                         {QStringLiteral("Ohm's law: U = I R = %1 A × %2 Ω = %3 V.").arg(current).arg(resistance).arg(voltage)});
    return WithSteps(NumberQuestion(r, format,
                                    QStringLiteral("A voltage of %1 V is applied to a resistor of %2 Ω.\nWhat current flows?").arg(voltage).arg(resistance),
                                    current, 0, {voltage, current + 1, current + 2, qint64(current) * 2, resistance, current + 10}, "A"),
                     {QStringLiteral("Ohm's law, U = I R, gives I = U / R = %1 V / %2 Ω = %3 A.").arg(voltage).arg(resistance).arg(current)});
}

TDemoQuestion Power(TDemoRandom &r, const QString &format)
{
    const int voltage = r.Pick(QList<int>{6, 12, 24, 110, 220}), current = r.Between(1, 9);
    const qint64 power = qint64(voltage) * current;
    if (format == Digits) {
        // The largest answer, 220 × 9 × 9 = 17820 Wh, fits six columns.
        const int hours = r.Between(2, 9);
        return WithSteps(NumberQuestion(r, format,
                                        QStringLiteral("A %1 W lamp is switched on for %2 hours.\nHow much energy does it use (in watt-hours)?")
                                            .arg(power)
                                            .arg(hours),
                                        power * hours, 0, {}, "Wh"),
                         {QStringLiteral("Energy = power × time = %1 W × %2 h = %3 Wh.").arg(power).arg(hours).arg(power * hours)});
    }
    return WithSteps(NumberQuestion(r, format,
                                    QStringLiteral("A device draws %1 A at %2 V.\nWhat is its power?").arg(current).arg(voltage), power, 0,
                                    {voltage + current, power * 2, power / 2, power + voltage, qint64(voltage) * (current + 1), power - current}, "W"),
                     {QStringLiteral("Power = voltage × current = %1 V × %2 A = %3 W.").arg(voltage).arg(current).arg(power)});
}

TDemoQuestion Charge(TDemoRandom &r, const QString &format)
{
    // seconds is a multiple of 10 up to 300; the digit question uses minutes, converted at 60 s
    // each, at most 9 × 15 × 60 = 8100 C.
    const int current = r.Between(1, 9), seconds = 10 * r.Between(1, 30);
    if (format == Digits) {
        const int minutes = r.Between(2, 15);
        return WithSteps(NumberQuestion(r, format,
                                        QStringLiteral("A current of %1 A flows for %2 minutes.\nWhat charge passes?").arg(current).arg(minutes),
                                        qint64(current) * minutes * 60, 0, {}, "C"),
                         {QStringLiteral("%1 minutes are %1 × 60 = %2 s.").arg(minutes).arg(minutes * 60),
                          QStringLiteral("Charge = current × time = %1 A × %2 s = %3 C.").arg(current).arg(minutes * 60).arg(current * minutes * 60)});
    }
    const qint64 charge = qint64(current) * seconds;
    // Slips include adding current and time and reading the seconds as minutes (× 60).
    return WithSteps(NumberQuestion(r, format,
                                    QStringLiteral("A current of %1 A flows for %2 s.\nWhat charge passes through the wire?").arg(current).arg(seconds),
                                    charge, 0, {current + seconds, charge * 60, charge / 2, charge + seconds, charge * 2, charge + 10}, "C"),
                     {QStringLiteral("Charge = current × time = %1 A × %2 s = %3 C.").arg(current).arg(seconds).arg(charge)});
}

// ---------------------------------------------------------------------------------------------
// Units

struct TUnitStep
{
    // Unit names are printed as given, so a step reads "1 m = 100 cm" in the worked solution.
    QString from;
    QString to;
    int factor; // 1 from = factor to
};

TDemoQuestion Conversion(TDemoRandom &r, const QString &format, const QList<TUnitStep> &steps, const QString &title)
{
    if (format == Match) {
        // Three quantities in one unit, matched with their values in others.
        // Items are told apart by their text, so no two share one (3 m in cm and 3 m in mm would).
        QList<QPair<QString, QString>> pairs;
        QStringList used;
        QStringList workings;
        while (pairs.size() < 3) {
            // Each pair draws a step and a whole amount from 2 to 9; the spare values below use
            // amounts 1, 10 and 12, outside that range.
            const TUnitStep step = r.Pick(steps);
            const int amount = r.Between(2, 9);
            const QString item = QStringLiteral("%1 %2").arg(amount).arg(step.from);
            const QString value = QStringLiteral("%1 %2").arg(qint64(amount) * step.factor).arg(step.to);
            // One list holds both items and values, so a repeat of either redraws the pair.
            if (used.contains(value) || used.contains(item))
                continue;
            used << item << value;
            pairs.append({item, value});
            workings.append(QStringLiteral("1 %1 = %2 %3, so %4 = %5.").arg(step.from).arg(step.factor).arg(step.to).arg(item, value));
        }
        QStringList spare;
        for (const TUnitStep &step : steps)
            for (int amount : {1, 10, 12})
                spare.append(QStringLiteral("%1 %2").arg(qint64(amount) * step.factor).arg(step.to));
        r.Shuffle(spare);
        return WithSteps(MatchThree(r, title + QStringLiteral("\nMatch each quantity with the same quantity in another unit."), pairs, spare), workings);
    }
    // One step per question; the slips below are a factor of 10 or 100 off either way, or one
    // whole from-unit too many.
    const TUnitStep step = r.Pick(steps);
    // 35 is 3.5. In tenths of the target unit, 3.5 km becomes 35 × 1000 = 35000, written 3500 m;
    // the largest, 9.5 h in s, is 342000, written 34200, which still fits six columns.
    const int tenths = r.Between(1, 9) * 10 + (r.Between(0, 1) ? 5 : 0); // 1.0 .. 9.5
    const qint64 result = qint64(tenths) * step.factor; // in tenths of the target unit
    // The question names the unit of its answer already.
    return WithSteps(NumberQuestion(r, format, QStringLiteral("%1\n%2 %3 = ? %4").arg(title, Decimal(tenths, 1), step.from, step.to), result, 1,
                                    {result * 10, result / 10, qint64(tenths) * step.factor / 100, result + 10 * step.factor, result / 100,
                                     result * 100},
                                    format == Digits ? QString() : step.to),
                     {QStringLiteral("1 %1 = %2 %3, so multiply by %2:").arg(step.from).arg(step.factor).arg(step.to),
                      QStringLiteral("%1 × %2 = %3 %4.").arg(Decimal(tenths, 1)).arg(step.factor).arg(Decimal(result, 1), step.to)});
}

TDemoQuestion Length(TDemoRandom &r, const QString &format)
{
    // Each entry reads 1 from = factor to; for matching, the spare values come from these same
    // factors.
    return Conversion(r, format, {{"m", "cm", 100}, {"km", "m", 1000}, {"cm", "mm", 10}, {"m", "mm", 1000}},
                      QStringLiteral("Convert the length."));
}

TDemoQuestion Mass(TDemoRandom &r, const QString &format)
{
    return Conversion(r, format, {{"kg", "g", 1000}, {"t", "kg", 1000}, {"g", "mg", 1000}}, QStringLiteral("Convert the mass."));
}

TDemoQuestion Time(TDemoRandom &r, const QString &format)
{
    return Conversion(r, format, {{"h", "min", 60}, {"min", "s", 60}, {"h", "s", 3600}, {"day", "h", 24}},
                      QStringLiteral("Convert the time."));
}

TDemoQuestion QuantitiesAndUnits(TDemoRandom &r, const QString &format)
{
    static const QList<QPair<QString, QString>> facts{
        {"force", "newton"},   {"energy", "joule"},   {"power", "watt"},        {"pressure", "pascal"},
        {"voltage", "volt"},   {"current", "ampere"}, {"resistance", "ohm"},    {"frequency", "hertz"},
        {"charge", "coulomb"}, {"mass", "kilogram"},  {"temperature", "kelvin"}, {"length", "metre"}};
    // A shuffled copy: for matching, its first three facts become pairs and the other units the
    // spares; for a choice, the first fact is asked and the other units are the wrong answers.
    // Every unit differs, so the choices stay distinct.
    QList<QPair<QString, QString>> shuffled = facts;
    r.Shuffle(shuffled);
    QStringList spare;
    for (const auto &fact : shuffled)
        spare.append(fact.second);
    if (format == Match)
        return MatchThree(r, QStringLiteral("Match each physical quantity with its SI unit."), shuffled.mid(0, 3), spare.mid(3));
    return ChooseOne(r, QStringLiteral("What is the SI unit of %1?").arg(shuffled.first().first), shuffled.first().second, spare.mid(1));
}

TDemoTopic Topic(const QString &name, int classic, int digits, int matching,
                 TDemoQuestion (*make)(TDemoRandom &, const QString &))
{
    // Fields go in TDemoTopic's order: name, the three counts, then the generator.
    return TDemoTopic{name, classic, digits, matching, make};
}

} // namespace

QList<TDemoSubject> DemoSubjects()
{
    // Counts line up with the generators: each topic with a non-zero third count has a Match
    // branch, and Quantities and their units, which has no digit branch, has a digit count of 0.
    return {
        {"Mathematics",
         {{QString(),
           // Every format of a model in its first topic: a learner who knows only that one can still practise.
           {Topic("Powers and roots", 24, 10, 6, Powers), Topic("Natural numbers", 24, 10, 0, NaturalNumbers),
            Topic("Fractions and decimals", 24, 10, 0, Fractions), Topic("Percentages", 24, 10, 0, Percentages),
            Topic("Linear equations", 24, 10, 6, Equations), Topic("Arithmetic progressions", 24, 10, 0, Sequences)}}}},
        {"Physics",
         {{"Mechanics",
           {Topic("Speed", 16, 8, 0, Speed), Topic("Force", 16, 8, 0, Force), Topic("Work and energy", 16, 8, 0, Energy),
            Topic("Density", 16, 8, 0, Density)}},
          {"Electricity",
           {Topic("Ohm's law", 16, 8, 0, Ohm), Topic("Electric power", 16, 8, 0, Power), Topic("Electric charge", 16, 8, 0, Charge)}}}},
        {"Geometry",
         {{QString(),
           {Topic("Angles", 16, 10, 0, Angles), Topic("Perimeter", 16, 10, 0, Perimeter), Topic("Area", 16, 10, 0, Area),
            Topic("Circles", 16, 10, 0, Circles), Topic("Pythagorean theorem", 16, 10, 0, Pythagoras)}}}},
        {"Units of measurement",
         {{QString(),
           {Topic("Length", 14, 8, 6, Length), Topic("Mass", 14, 8, 6, Mass), Topic("Time", 14, 8, 6, Time),
            Topic("Quantities and their units", 10, 0, 8, QuantitiesAndUnits)}}}},
    };
}
