// The Tavelko client.

#include "UnitCommandLine.h"
#include "UnitConfig.h"
#include "UnitInstance.h"
#include "UnitMain.h"
#include "UnitPlatform.h"
#include "UnitQtLanguage.h"
#include "UnitTavelkoStyle.h"
#include "UnitTranslate.h"
#include "UnitUpdateKey.h"

#include <QApplication>
#include <QWindow>
#include <QElapsedTimer>
#include <QTimer>
#include <QMessageBox>

int main(int argc, char **argv)
{
    // --help and --version answer without a screen.
    UseInterfaceLanguage();
    const TCommandLine line = ParseClientCommandLine(Platform::ProgramArguments(argc, argv), QStringLiteral(TAVELKO_VERSION_TEXT));
    if (!line.run) {
        Platform::UseParentConsole();
        return ReportCommandLine(line);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavelko"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavelko"));
    QApplication::setApplicationVersion(QStringLiteral(TAVELKO_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("org.tavelko.Tavelko"));
    UseQtLanguage(CurrentLanguageIndex());

    // One window: a client already running takes the exam path and comes forward.
    if (Platform::RequestOpen(line.examPath))
        return 0;

    const TServerConfig config = TServerConfig::Load();
    QStringList hosts;
    for (const TEndpoint &endpoint : config.DbEndpoints() + config.FtpEndpoints())
        hosts.append(endpoint.host);
    if (!Platform::NetworkConnected(hosts)) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Prelvin"),
                        QStringLiteral("There is no network connection! Please check the connection!"), QMessageBox::Ok);
        box.exec();
        return 0;
    }

    UseTavelkoStyle();

    TFormMain::UpdatesTaken = UpdateKey::TakesUpdates();
    TFormMain window(line.examPath.isEmpty() ? QStringList() : QStringList{line.examPath});
    window.showMaximized();
    // The window drawn first, where the system put it (the offers of the start centre on it), and
    // only then the start's questions, which may wait for the servers.
    QTimer::singleShot(0, &window, [&window] {
        QElapsedTimer waited;
        waited.start();
        while (window.windowHandle() && !window.windowHandle()->isExposed() && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        window.FormShow();
    });
    return QApplication::exec();
}
