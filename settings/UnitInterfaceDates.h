#pragma once

#include <QLocale>

class QDateTime;

// Dates and times as the interface language writes them. The system's own forms where the
// system speaks that language (an American's 12/31/2026, a Briton's 31/12/2026); else the
// language's as written in the system's country where there is such a form; else the language's
// usual ones (English: the international 31/12/2026). Years always with four digits, so that no
// date reads two ways.
class TInterfaceDates
{
public:
    explicit TInterfaceDates(qint32 languageIndex, const QLocale &system = QLocale::system());

    QString DateFormat() const;
    // A date without its year, for labels whose year is told elsewhere.
    QString DayMonthFormat() const;
    QString TimeFormat(bool seconds = false) const;

    QString Text(const QDateTime &at, const QString &format) const;
    QString DateTimeText(const QDateTime &at) const; // local time, to the minute

private:
    QLocale fLocale;
};
