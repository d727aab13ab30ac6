/*
 * Alerts a screen reader only on the tick where the time left drops from above the warning time,
 * or above 60 seconds, to at or below it, and only while time remains.
 */
#include "UnitTimeAnnouncer.h"

#include "UnitCatalogue.h"
#include "UnitTranslate.h"

#include <QAccessible>
#include <QWidget>

void AnnounceTimeLeft(QWidget *clock, qint32 before, qint32 now, qint32 warningTime)
{
    constexpr qint32 LastMinute = 60;
    const bool passed = (before > warningTime && now <= warningTime) || (before > LastMinute && now <= LastMinute);
    if (!passed || now <= 0)
        return; // the end has a message of its own
    clock->setAccessibleDescription(TrFormat(185, {FormatSeconds(now)}));
    QAccessibleEvent alert(clock, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
