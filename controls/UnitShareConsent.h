#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class TTavelkoRegistry;

// The learner's consent to share the answers of finished exams: off until the learner turns it
// on; asked once, after the first finished exam; a check item in the menu changes it any time.
class TShareConsent : public QObject
{
public:
    // The check item goes into menu before the given action (at its end when none), with a
    // separator after it.
    TShareConsent(QWidget *dialogParent, QMenu *menu, QAction *before, TTavelkoRegistry &registry);

    bool Enabled() const;
    // After an exam was finished: asks the learner, the first time only.
    void AfterFinishedExam();
    void Translate();
    QAction *Action() const { return fAction; }

    // When the learner changes it, either way.
    std::function<void(bool on)> OnChanged;

private:
    void Set(bool on);

    QWidget *fDialogParent;
    TTavelkoRegistry &fRegistry;
    QAction *fAction;
};
