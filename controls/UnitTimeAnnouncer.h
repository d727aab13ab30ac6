#pragma once

#include <QtGlobal>

class QWidget;

// Tells a screen reader the time left as the exam's clock passes a warning: the exam's warning
// time (where the clock turns red, which a learner who cannot see it would miss) and the last
// minute. The clock's description carries the words, and an alert asks for them to be spoken.
void AnnounceTimeLeft(QWidget *clock, qint32 before, qint32 now, qint32 warningTime);
