#pragma once

#include "UnitQuestionText.h"

#include <QHash>
#include <QList>

class TLocalStore;

// The words of the questions this learner was given, beside the learner's history: an exam file
// keeps no words, and opened again (offline, too) its questions are spoken as when it was built.
class TQuestionTextStore
{
public:
    explicit TQuestionTextStore(TLocalStore &store) : fStore(store) {}

    // Kept, by question id; words not Known() leave what is kept.
    void Keep(const QHash<qint64, TQuestionText> &texts);
    // The words kept of these questions; those it has none of are missing.
    QHash<qint64, TQuestionText> Find(const QList<qint64> &ids) const;

private:
    TLocalStore &fStore;
};
