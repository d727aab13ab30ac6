/*
 * Runs the update once, from a short timer started by the constructor: it reads the install
 * folder, recorded arguments and language from the update registry, then either starts the
 * existing client or downloads the newest published one. The download runs from a second timer
 * through cloud callbacks, which drive the progress bar and keep the FTP session so the Abort
 * button can cut it off. The compressed client stays in memory until InstallNewClient checks its
 * signature, or the build's allowance for unsigned updates, and TClientInstallation prepares and
 * installs it. The paths end in Terminate, and most of them then start the client.
 */
#include "UnitUpdaterMain.h"

#include "TavelkoError.h"
#include "UnitActivityIndicator.h"
#include "UnitClientInstallation.h"
#include "UnitCloudLayout.h"
#include "UnitDataModule.h"
#include "UnitFileVersion.h"
#include "UnitInstance.h"
#include "UnitMessageBox.h"
#include "UnitPlatform.h"
#include "UnitTranslate.h"
#include "UnitUpdateKey.h"
#include "UnitUpdateRegistry.h"
#include "UnitUpdateSignature.h"
#include "UnitZlib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>


namespace Updater {

namespace {

// Shows the wait cursor for a scope; Restore brings the normal cursor back early, and fActive
// keeps the destructor from restoring a second time, since override cursors stack.
class TWaitCursor
{
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { Restore(); }
    void Restore()
    {
        if (fActive)
            QGuiApplication::restoreOverrideCursor();
        fActive = false;
    }

private:
    bool fActive = true;
};

} // namespace

TFormMain::TFormMain(QWidget *parent) : QWidget(parent)
{
    // FormCreate
    fRegistry = std::make_unique<TPrelvinUpdateRegistry>();
    // A registry failure is reported rather than thrown out of the constructor; any index outside
    // 0 to LanguageCount-1 then falls back to English.
    ReportErrors(this, [this] { fLanguage = fRegistry->GetLanguageIndex(); });
    if (fLanguage < 0 || fLanguage >= LanguageCount)
        fLanguage = langEnglish;
    fDataModule = std::make_unique<TDataModuleMain>();

    setFixedSize(801, 157);
    QFont font = this->font();
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setWindowTitle(UpdaterTr(0, fLanguage));

    PanelInfo = new QLabel(UpdaterTr(1, fLanguage), this);
    PanelInfo->setFixedHeight(38);
    PanelInfo->setFrameShape(QFrame::StyledPanel);
    PanelInfo->setAlignment(Qt::AlignCenter);
    PanelInfo->hide();
    PanelBottom = new QWidget(this);
    PanelBottom->setFixedHeight(26);
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    cxProgressBar = new QProgressBar(PanelBottom);
    cxProgressBar->setTextVisible(false);
    ButtonAbort = new QPushButton(UpdaterTr(2, fLanguage), PanelBottom);
    ButtonAbort->setFixedWidth(120);
    connect(ButtonAbort, &QPushButton::clicked, this, [this] { ReportErrors(this, [this] { ButtonAbortClick(); }); });
    bottom->addWidget(cxProgressBar, 1);
    bottom->addWidget(ButtonAbort);
    PanelBottom->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelInfo);
    layout->addStretch(1);
    layout->addWidget(PanelBottom);

    ActivityIndicator = new TActivityIndicator;
    // The default ending closes the window and leaves the event loop; a caller may replace it, as
    // the tests do to observe the end instead of exiting.
    OnTerminate = [this] {
        close();
        QCoreApplication::exit(0);
    };

    // The work starts from a 100 ms single-shot timer, so the constructor returns and the window
    // can be shown first; each timer handler runs inside ReportErrors.
    TimerStart.setSingleShot(true);
    TimerStart.setInterval(100);
    connect(&TimerStart, &QTimer::timeout, this, [this] { ReportErrors(this, [this] { TimerStartTimer(); }); });
    Timer.setSingleShot(true);
    Timer.setInterval(100);
    connect(&Timer, &QTimer::timeout, this, [this] { ReportErrors(this, [this] { TimerTimer(); }); });
    TimerStart.start();
}

TFormMain::~TFormMain()
{
    delete ActivityIndicator;
}

QString TFormMain::ClientPath() const
{
    return TClientInstallation(fFolder).ClientPath();
}

quint32 TFormMain::GetVersion(const QString &folder)
{
    return Platform::FileVersion(Platform::ProgramPath(folder, QStringLiteral("Tavelko")));
}

void TFormMain::Terminate()
{
    if (OnTerminate)
        OnTerminate();
}

void TFormMain::StartClient()
{
    const QString arguments = fRegistry->GetExecuteParam();
    // The arguments travel as the one text the client recorded; the client joins them again.
    Platform::StartProgram(ClientPath(), arguments.isEmpty() ? QStringList() : QStringList{arguments});
}

void TFormMain::TimerStartTimer()
{
    TimerStart.stop();
    TWaitCursor wait;
    // A client window is open: the message is shown, the updater ends and asks the client to
    // close, and no client is started.
    if (Platform::MainWindowOpen()) {
        TMessageBox::ShowMessage(this, UpdaterTr(4, fLanguage));
        Terminate();
        Platform::RequestClose();
        return;
    }
    fFolder = fRegistry->GetInstallPath();
    // A build that trusts no publisher installs nothing from the file cloud.
    if (!UpdateKey::TakesUpdates()) {
        TMessageBox::ShowMessage(this, UpdaterTr(UpdaterRowNoUpdates, fLanguage));
        Terminate();
        StartClient();
        return;
    }
    // A client the learner may not replace (a system package's) is updated by the system.
    if (!fFolder.isEmpty() && !Platform::ProgramFolderReplaceable(fFolder)) {
        TMessageBox::ShowMessage(this, UpdaterTr(7, fLanguage));
        Terminate();
        StartClient();
        return;
    }
    // Repair runs on the folder before its version is read.
    if (!fFolder.isEmpty())
        TClientInstallation(fFolder).Repair();
    // An empty folder gives NoVersion, but the update branch below also needs a folder, so it ends
    // with message 3 instead.
    const quint32 installed = fFolder.isEmpty() ? Platform::NoVersion : GetVersion(fFolder);
    const quint32 newest = fDataModule->GetVersionFromBase();
    // Zero means nothing is published: the updater ends silently and starts no client.
    if (newest == 0) {
        Terminate();
        return;
    }
    // For example, an installed client stamped 1.0 reads 65536 and a published 1.1 is 65537, so it
    // is downloaded; equal versions fall through to message 3 and the old client is started.
    if (newest > installed && !fFolder.isEmpty()) {
        // The old client keeps its name until the new one is complete and checked.
        fNewest = newest;
        fAppName = CloudLayout::ClientFileName(newest);
        // The cursor is restored before returning, because the download happens later in
        // TimerTimer while the activity indicator shows the wait.
        wait.Restore();
        SetWait(true);
        Timer.start();
        return;
    }
    TMessageBox::ShowMessage(this, UpdaterTr(3, fLanguage));
    Terminate();
    StartClient();
}

void TFormMain::TimerTimer()
{
    Timer.stop();
    QString downloading = fAppName;
    TCloudCallbacks callbacks;
    // The name is captured by reference so that, once the signature download changes it, the
    // progress bar's maximum is the size of that file.
    callbacks.OnWorkBegin = [this, &downloading](TFtpSession &sender, TWorkMode mode, qint64 countMax) {
        fFtpObject = &sender;
        cxProgressBar->setMinimum(0);
        const qint64 maximum = mode == wmRead ? sender.Size(downloading) : countMax;
        // QProgressBar takes an int: a size of zero gives a maximum of 1, and anything over
        // INT_MAX is capped there.
        cxProgressBar->setMaximum(int(std::clamp<qint64>(maximum, 1, INT_MAX)));
        cxProgressBar->setValue(0);
        PanelBottom->show();
        PanelInfo->show();
        // Processing events during the transfer keeps the window painting and lets the Abort
        // button be clicked.
        QCoreApplication::processEvents();
    };
    callbacks.OnWork = [this](TFtpSession &, TWorkMode, qint64 count) {
        cxProgressBar->setValue(int(std::min<qint64>(count, cxProgressBar->maximum())));
        QCoreApplication::processEvents();
    };
    callbacks.OnWorkEnd = [this](TFtpSession &, TWorkMode) {
        fFtpObject = nullptr;
        PanelBottom->hide();
        PanelInfo->hide();
        QCoreApplication::processEvents();
    };
    // Held in memory until its signature is checked, so bounded: a larger download is cut off.
    const TServerConfig config = TServerConfig::Load();
    fExeStream = TTavelkoCloud::DownLoadFile(CloudLayout::ReleasesFolder, fAppName, callbacks, config,
                                             TClientInstallation::MaxCompressedClientBytes);
    // SetAbort has already called Terminate when it cut off a transfer.
    if (fAbort)
        return; // the abort has ended the updater; the old client never left its place
    if (const QString failure = TTavelkoCloud::ConnectionFailure(); !failure.isEmpty()) {
        SetWait(false);
        TMessageBox::ShowMessage(this, failure); // never clear text instead of the TLS asked for
        Terminate();
        StartClient();
        return;
    }
    const QByteArray publisherKey = UpdateKey::BuiltInPublicKey();
    QByteArray signature;
    if (!publisherKey.isEmpty()) {
        downloading = CloudLayout::SignatureFileName(fAppName);
        signature = TTavelkoCloud::DownLoadFile(CloudLayout::ReleasesFolder, downloading, callbacks, config,
                                                UpdateSignature::SignatureBytes);
    }
    if (fAbort)
        return;
    SetWait(false);
    // Minus one means installed; a non-negative value is the row of the refusal message. An
    // exception shows its own message instead and leaves the value at minus one.
    qint32 refusal = -1;
    try {
        refusal = InstallNewClient(publisherKey, signature);
    } catch (const std::exception &error) {
        const auto *tavelkoError = dynamic_cast<const TTavelkoError *>(&error);
        TMessageBox::ShowMessage(this, tavelkoError ? tavelkoError->Message() : QString::fromLocal8Bit(error.what()));
    }
    if (refusal >= 0)
        TMessageBox::ShowMessage(this, UpdaterTr(refusal, fLanguage));
    // Updated or not, the learner goes on with a working client.
    Terminate();
    StartClient();
}

qint32 TFormMain::InstallNewClient(const QByteArray &publisherKey, const QByteArray &signature)
{
    TWaitCursor wait;
    // The download is moved out, leaving fExeStream empty, so a second call would see no bytes.
    const QByteArray compressed = std::exchange(fExeStream, QByteArray());
    // With no built-in key only UnsignedUpdatesAllowed lets a download through; with one, the
    // signature is checked over the compressed bytes as downloaded.
    if (publisherKey.isEmpty() ? !UpdateKey::UnsignedUpdatesAllowed()
                               : !UpdateSignature::Verify(compressed, signature, publisherKey))
        return UpdaterRowUnsigned;
    const TClientInstallation installation(fFolder);
    if (!installation.Prepare(compressed, fNewest))
        return UpdaterRowNotTheClient;
    installation.Install();
    return -1;
}

void TFormMain::ButtonAbortClick()
{
    SetAbort(true);
}

void TFormMain::SetWait(bool value)
{
    fWait = value;
    if (!ActivityIndicator)
        return;
    if (value) {
        // Centres the indicator in the space between the info panel and the bottom panel: at
        // height 157 with panels 38 and 26 high, its top is (169 - h) / 2, the middle 84.5 less
        // half its height h.
        ActivityIndicator->ShowOn(this, QPoint((width() - ActivityIndicator->width()) / 2,
                                               (height() + PanelInfo->height() - ActivityIndicator->height() - PanelBottom->height()) / 2));
    } else {
        ActivityIndicator->Dismiss();
    }
}

void TFormMain::SetAbort(bool value)
{
    fAbort = value;
    // Only a running transfer is aborted and ends the updater; otherwise the flag is just set, and
    // TimerTimer returns on it after the download.
    if (!value || !fFtpObject)
        return;
    fFtpObject->Abort();
    Terminate();
}

} // namespace Updater
