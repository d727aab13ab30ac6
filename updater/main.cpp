// The Tavelko updater: replaces the client with its newest published version.

#include "UnitCommandLine.h"
#include "UnitPlatform.h"
#include "UnitQtLanguage.h"
#include "UnitTranslate.h"
#include "UnitUpdaterMain.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

int main(int argc, char **argv)
{
    UseInterfaceLanguage();
    const TCommandLine line = ParseUpdaterCommandLine(Platform::ProgramArguments(argc, argv), QStringLiteral(TAVELKO_VERSION_TEXT));
    // When the parsed line does not ask to run, its report goes to the parent console and its
    // value is the exit code, so no QApplication or window is made.
    if (!line.run) {
        Platform::UseParentConsole();
        return ReportCommandLine(line);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TavelkoUpdater"));
    UseQtLanguage(CurrentLanguageIndex());
    // Fusion with its own standard palette gives the window the same look on every platform.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    Updater::TFormMain window;
    window.show();
    // The event loop runs until the application quits, and its exit code is returned.
    return QApplication::exec();
}
