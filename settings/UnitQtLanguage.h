#pragma once

#include <QtGlobal>

// Qt's own texts that the programs show (the file dialogs, the standard buttons, the command
// line's "Usage:" and "Options:") in the interface language: Qt's catalogues where the system has
// them (Debian: qt6-translations-l10n), and the few texts the programs show for a language that
// Qt has no catalogue of (Azerbaijani). Installed on the running application, replacing the
// language before; English needs none.
void UseQtLanguage(qint32 languageIndex);
