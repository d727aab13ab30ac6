/*
 * Picks one QLocale from the interface language and the system locale. It then derives every date
 * and time format from that locale: a short date widened to a four-digit year, that date without
 * its year, and a short time with seconds added on request. All date and time text goes through
 * the same locale.
 */
#include "UnitInterfaceDates.h"

#include "UnitTranslate.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// Any other index maps to English, including English's own index and indexes out of range.
QLocale::Language LanguageOf(qint32 languageIndex)
{
    switch (languageIndex) {
    case langAzerbaijani:
        return QLocale::Azerbaijani;
    case langRussian:
        return QLocale::Russian;
    case langTurkish:
        return QLocale::Turkish;
    default:
        return QLocale::English;
    }
}

QLocale LocaleFor(qint32 languageIndex, const QLocale &system)
{
    const QLocale::Language language = LanguageOf(languageIndex);
    if (system.language() == language)
        return system;
    // QLocale replaces a language and territory pair that it has no data for with another
    // territory. The check refuses such a substitute and falls through to the language's own
    // default.
    const QLocale here(language, system.territory());
    if (here.language() == language && here.territory() == system.territory())
        return here;
    // English falls back to the World territory, not to the United States.
    return language == QLocale::English ? QLocale(QLocale::English, QLocale::World) : QLocale(language);
}

} // namespace

TInterfaceDates::TInterfaceDates(qint32 languageIndex, const QLocale &system) : fLocale(LocaleFor(languageIndex, system)) {}

QString TInterfaceDates::DateFormat() const
{
    QString format = fLocale.dateFormat(QLocale::ShortFormat);
    // Only a yy standing alone is widened, so "dd/MM/yy" becomes "dd/MM/yyyy" and an existing
    // "yyyy" is left alone.
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    return format.replace(shortYear, QStringLiteral("yyyy"));
}

QString TInterfaceDates::DayMonthFormat() const
{
    // The year and the separator that joins it to the rest: "M/d/yyyy" → "M/d",
    // "yyyy-MM-dd" → "MM-dd", "yyyy. MM. dd." → "MM. dd.".
    QString format = DateFormat();
    static const QRegularExpression leading(QStringLiteral("^y+[^dMy]*")), trailing(QStringLiteral("[^dMy]*y+[^dMy]*$")),
        inside(QStringLiteral("y+[^dMy]*"));
    // The first pattern that matches is the only one removed. "inside" is tried last and catches a
    // year between day and month, together with the separator after it.
    for (const QRegularExpression *year : {&leading, &trailing, &inside})
        if (format.contains(*year))
            return format.remove(*year);
    return format;
}

QString TInterfaceDates::TimeFormat(bool seconds) const
{
    QString format = fLocale.timeFormat(QLocale::ShortFormat);
    // Seconds are added only where the format has none: "h:mm AP" becomes "h:mm:ss AP".
    if (seconds && !format.contains(u's'))
        format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return format;
}

QString TInterfaceDates::Text(const QDateTime &at, const QString &format) const
{
    return fLocale.toString(at, format);
}

QString TInterfaceDates::DateTimeText(const QDateTime &at) const
{
    // The time is converted to local time before it is formatted, so the text shows the user's
    // clock whatever time zone "at" carries.
    return Text(at.toLocalTime(), DateFormat() + u' ' + TimeFormat());
}
