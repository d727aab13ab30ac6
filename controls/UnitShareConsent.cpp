#include "UnitShareConsent.h"

#include "TavelkoError.h"
#include "UnitMessageBox.h"
#include "UnitRegistry.h"
#include "UnitTranslate.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

#include <optional>

namespace {

// A settings store that cannot be read shares nothing.
std::optional<bool> Stored(const TTavelkoRegistry &registry)
{
    try {
        return registry.GetShareAnswers();
    } catch (const TTavelkoError &) {
        return false;
    }
}

} // namespace

TShareConsent::TShareConsent(QWidget *dialogParent, QMenu *menu, QAction *before, TTavelkoRegistry &registry)
    : QObject(menu), fDialogParent(dialogParent), fRegistry(registry), fAction(new QAction(menu))
{
    fAction->setCheckable(true);
    fAction->setChecked(Enabled());
    menu->insertAction(before, fAction);
    menu->insertSeparator(before); // a setting among the commands, set apart from them
    connect(fAction, &QAction::toggled, this, [this](bool on) { Set(on); });
    Translate();
}

bool TShareConsent::Enabled() const
{
    return Stored(fRegistry).value_or(false);
}

void TShareConsent::AfterFinishedExam()
{
    if (Stored(fRegistry).has_value())
        return;
    // Saying no is the answer Enter gives: nothing leaves the machine without a yes.
    const bool on = TMessageBox::Confirm(fDialogParent, Tr(180), TMessageBox::YesNo, TMessageBox::No) == TMessageBox::Yes;
    const QSignalBlocker quiet(fAction);
    fAction->setChecked(on);
    Set(on);
}

void TShareConsent::Translate()
{
    fAction->setText(Tr(179));
}

void TShareConsent::Set(bool on)
{
    try {
        fRegistry.SetShareAnswers(on);
    } catch (const TTavelkoError &error) {
        TMessageBox::ShowMessage(fDialogParent, error.Message());
    }
    if (OnChanged)
        OnChanged(on);
}
