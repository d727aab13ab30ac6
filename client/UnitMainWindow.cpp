// The main window: its widgets, their layout, and the creation steps.

#include "UnitMain.h"

#include "TavelkoError.h"
#include "UnitActivityIndicator.h"
#include "UnitAnswerControl.h"
#include "UnitAnswerSender.h"
#include "UnitShareConsent.h"
#include "UnitArtwork.h"
#include "UnitDataModule.h"
#include "UnitExamModel.h"
#include "UnitInstance.h"
#include "UnitMessageBox.h"
#include "UnitTextFit.h"
#include "UnitPaintBox.h"
#include "UnitRegistry.h"
#include "UnitReopenManager.h"
#include "UnitResultBar.h"
#include "UnitResultControl.h"
#include "UnitExamKeys.h"
#include "UnitTopicTreeKeys.h"
#include "UnitExamNavigator.h"
#include "UnitExamRecovery.h"
#include "UnitLearnerData.h"
#include "UnitLearnerPages.h"
#include "UnitPracticeButtons.h"
#include "UnitExamAssembly.h"
#include "UnitQuestionPicture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Builds a font with its size in pixels rather than points, so that text keeps to the fixed pixel
// sizes given to the widgets below. An empty family list keeps the application's default family;
// otherwise the families are tried in the order given.
QFont PixelFont(int pixels, QFont::Weight weight = QFont::Normal, const QStringList &families = {})
{
    QFont font;
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The first family is Tahoma; DejaVu Sans is the fallback Qt picks where Tahoma is not installed.
const QStringList Tahoma{QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")};

} // namespace

// The order of the steps matters. All widgets are built first, because the language, the recent
// list, the answer control and the translations reach into them. Only then are the data module,
// the registry and the learner's objects made. Each step that can throw is wrapped in
// ReportErrors, so one failure is shown as a message and the window is still finished.
TFormMain::TFormMain(const QStringList &args, QWidget *parent) : QMainWindow(parent), fExecuteParams(args)
{
    setWindowTitle(QStringLiteral("Tavelko"));
    setFont(PixelFont(13, QFont::DemiBold));
    resize(1280, 800);
    setMinimumSize(800, 600);
    // fClosing is set before close(), so whatever runs during the close can tell that the window
    // is going for good. exit(0) then ends the event loop with code 0.
    OnTerminate = [this] {
        fClosing = true;
        close();
        QCoreApplication::exit(0);
    };

    BuildMenu();
    auto *central = new QWidget(this);
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    CardPanel = new QStackedWidget(central);
    centralLayout->addWidget(CardPanel, 1);
    // Each Card constant indexes this array and must lie in 0..5. The pages are added in array
    // order, so a constant is also its page's index in CardPanel.
    QWidget *pages[6];
    for (QWidget *&page : pages) {
        page = new QWidget(CardPanel);
        CardPanel->addWidget(page);
    }
    // The filter sends every resize of a page to FormResize (see eventFilter), which places the
    // unmanaged widgets of the start and build pages.
    for (QWidget *page : pages)
        page->installEventFilter(this); // the pages lay themselves out on every resize
    BuildStartPage(pages[CardStart]);
    BuildBuildPage(pages[CardBuildExam]);
    BuildExamPage(pages[CardExam]);
    BuildResultPage(pages[CardResult]);
    BuildNewPage(pages[CardNew]);
    BuildParamsPage(pages[CardParams]);
    // Must follow BuildParamsPage. PanelParams was given a QVBoxLayout there, so the cast to
    // QBoxLayout finds it and the practice buttons can join that column. Their callback builds an
    // exam of the chosen kind, with any error reported.
    LearnerPages = new TLearnerPages(*this);
    Practice = new TPracticeButtons(*qobject_cast<QBoxLayout *>(PanelParams->layout()), *ButtonCreate, *pages[CardBuildExam],
                                    [this](TAttemptKind kind) { ReportErrors(this, [&] { BuildExam(kind); }); }, this);
    // The topics first, then what is made of them.
    setTabOrder(DB_Structure, ButtonCreate);
    // Practice's buttons exist only from the line above, so this chain can only be set after it.
    setTabOrder(ButtonCreate, Practice->ButtonWeakTopics);
    setTabOrder(Practice->ButtonWeakTopics, Practice->ButtonMistakes);
    // The answer sheet, then the question's words (the tree's rows tell them too).
    setTabOrder(AnswerTool, PaintBoxQuestion);
    // Continues the chain from the picture to the Previous button.
    setTabOrder(PaintBoxQuestion, ButtonPrev);
    PanelProgress = new QWidget(central);
    BuildProgressPanel(PanelProgress);
    centralLayout->addWidget(PanelProgress);
    setCentralWidget(central);
    // Added with addWidget, so the status bar may cover it with temporary messages.
    StatusText = new QLabel(this);
    // 300 pixels at least, as designed, and wider where a language needs it.
    StatusText->setMinimumWidth(300);
    statusBar()->addWidget(StatusText);

    // Until this is set, FormResize returns at once and eventFilter skips its branches that need
    // fBuilt. Those branches touch widgets from every page, and resize events can already arrive
    // while the pages are being built.
    fBuilt = true;
    // Single shot: each start gives one TimerDownloadTimer call after 100 ms, with its errors
    // reported. Whoever starts it decides whether it runs again.
    TimerDownload.setSingleShot(true);
    TimerDownload.setInterval(100);
    connect(&TimerDownload, &QTimer::timeout, this, [this] { ReportErrors(this, [this] { TimerDownloadTimer(); }); });

    // FormCreate
    setAcceptDrops(true);
    QLocale::setDefault(QLocale::c()); // "." for decimals, no grouping, whatever the user's locale
    DataModule = std::make_unique<TDataModuleMain>();
    DataModule->KeepConnection(std::chrono::seconds(20)); // one login for the operations of a build
    // The shared pointer refers to the module owned here. The destructor clears it only if it
    // still points at this module.
    DataModuleMain = DataModule.get();
    TavelkoRegistry = std::make_unique<TTavelkoRegistry>();

    // Starts from the default, so a registry read that throws, or an index out of range, still
    // gives a usable language. For example, a stored index equal to LanguageCount fails the check
    // and the default is used.
    qint32 language = TTavelkoRegistry::DefaultLanguageIndex;
    ReportErrors(this, [&] { language = TavelkoRegistry->GetLanguageIndex(); });
    if (language < 0 || language >= LanguageCount)
        language = TTavelkoRegistry::DefaultLanguageIndex;
    // setCurrentIndex does not emit activated, which only a user's choice raises, so the language
    // is applied by a direct call.
    ComboBoxExLanguage->setCurrentIndex(language);
    ComboBoxExLanguageSelect(language);

    // The trailing separator lets a file name be appended to the stored path directly.
    ReportErrors(this, [&] { TavelkoRegistry->SetInstallPath(QCoreApplication::applicationDirPath() + QDir::separator()); });

    // Needs MenuReopen from BuildMenu and the registry. MaxCount and the icons are set before
    // BuildStartInterface, which builds the menu from them.
    ReopenManager = std::make_unique<TReopenManager>(MenuReopen, TavelkoRegistry.get());
    ReopenManager->MaxCount = 10;
    ReopenManager->Image = Artwork::Icon(Artwork::imgRecentFile);
    ReopenManager->ClearImage = Artwork::Icon(Artwork::imgClearList);
    // Both handlers run inside ReportErrors, so an error while opening or clearing becomes a
    // message box.
    ReopenManager->OnExecute = [this](QAction *sender) { ReportErrors(this, [&] { ReopenExecute(sender); }); };
    ReopenManager->OnExecuteClear = [this](QAction *sender) { ReportErrors(this, [&] { ReopenClearExecute(sender); }); };
    ReopenManager->BuildStartInterface();

    // Without the question bank the learner is told once; the window still comes up whole.
    ReportErrors(this, [this] { DataModule->IdentifyUser(*TavelkoRegistry); });
    // The identifier is kept as a property, not as the edit's text. The masking click below
    // decides what the edit shows.
    ReportErrors(this, [this] { EditIdentifier->setProperty("identifier", TavelkoRegistry->GetGUID()); });
    fIdentifierMasked = false;
    ButtonIdentifierMaskClick(); // shows it masked

    // Sized from AnswerTool as it is now, before any layout. FormResize later gives the control
    // the box's real size.
    CreateAnswerControl();
    ShowCard(CardStart);
    // These callbacks are set before Learner exists and each one checks it. A call made while
    // Learner is null gives an empty key, or false.
    Recovery = std::make_unique<TExamRecovery>();
    Recovery->FlagKey = [this] { return Learner ? Learner->FlagKey() : QString(); };
    Recovery->AttemptKey = [this] { return Learner ? Learner->AttemptKey() : QString(); };
    Recovery->AttemptFinished = [this](const QString &key) { return Learner && Learner->AttemptFinished(key); };
    Learner = std::make_unique<TLearnerData>();
    // Assembly and AnswerSender take DataModule and Learner, so they are made after both.
    Assembly = std::make_unique<TExamAssembly>(*DataModule, *Learner);
    AnswerSender = std::make_unique<TAnswerSender>(DataModule->Config(), Learner->Outbox());
    ShareConsent = new TShareConsent(this, MenuFile, ActionClose, *TavelkoRegistry);
    // Turning sharing on sends the queued answers. Turning it off empties the queue. void() gives
    // both branches of the conditional the same type.
    ShareConsent->OnChanged = [this](bool on) { on ? AnswerSender->Flush(DataModule->fPrelvinr_id) : void(Learner->Outbox().Clear()); };
    // Consent already given in an earlier run: the answers that run left queued are sent now.
    if (ShareConsent->Enabled())
        AnswerSender->Flush(DataModule->fPrelvinr_id); // what an earlier run could not send
    // Told after the step that failed, so that no key or click waits on a message box.
    Learner->TellWriteFailures([this](const QString &message) {
        // A queued call runs after the current event returns, so the message box opens once the
        // failing step has finished.
        QMetaObject::invokeMethod(this, [this, message] { TMessageBox::ShowMessage(this, message); }, Qt::QueuedConnection);
    });

    // The updater asks a running client to close before it replaces it.
    // A second start hands its exam file over: this window comes forward and opens it as a
    // dropped file is opened.
    const auto openHandedOver = [this](const QString &path) {
        // Brings the window forward before any question, so a confirmation from AskSaveCurrentExam
        // is not hidden behind other windows.
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
        ReportErrors(this, [&] {
            // The same checks as for a dropped file: an empty path is ignored, a busy window
            // refuses, and an unsaved exam is asked about first.
            if (!path.isEmpty() && !BusyRefused() && AskSaveCurrentExam())
                OpenExamFile(path);
        });
    };
    // Parented to the window, so it is deleted with it. The first callback serves a request to
    // close, the second a file handed over.
    new Platform::TInstanceListener([this] { close(); }, openHandedOver, Platform::MainWindowChannel(), this);
}

// The steps run in order. Recovery reads the exam, its file name and the current card, so it runs
// before the exam is released. ReopenManager stores its list while TavelkoRegistry is still alive.
// The language write is caught, so no exception leaves the destructor.
TFormMain::~TFormMain()
{
    // FormDestroy
    StopExamClock();
    // Exit and closing keep the exam's recovery copy, up to its latest state.
    Recovery->Closing(ExamModel.get(), fSaveFileName, CurrentCard());
    Recovery.reset();
    ReopenManager.reset(); // stores the recent list
    try {
        TavelkoRegistry->SetLanguageIndex(ComboBoxExLanguage->currentIndex());
    } catch (const std::exception &) {
        // the window goes anyway; the language stays as stored before
    }
    // The downloaded streams, the exam and the answer control are released before the members are
    // destroyed.
    FreeDownloadedStreams();
    SetExamModel(nullptr);
    AnswerControl.reset();
    // Another module may have been installed as the shared one since then; only a pointer to this
    // module is cleared.
    if (DataModuleMain == DataModule.get())
        DataModuleMain = nullptr;
}

// The control gets the box's size and an inner rectangle inset by 10 pixels. For example, a 256 by
// 600 box gives {10, 10, 246, 590}.
void TFormMain::CreateAnswerControl()
{
    const int width = AnswerTool->width(), height = AnswerTool->height();
    AnswerControl = std::make_unique<TAnswerControl>(AnswerTool, QStringLiteral("#"), QStringLiteral("#"), width, height,
                                                     TRectI{10, 10, width - 10, height - 10});
}

// The menu items start without text; Translate fills them in. Each action's handler runs inside
// ReportErrors, so an exception becomes a message and does not leave the Qt slot.
void TFormMain::BuildMenu()
{
    MenuFile = menuBar()->addMenu(QString());
    ActionStart = MenuFile->addAction(QString());
    ActionNew = MenuFile->addAction(QString());
    MenuFile->addSeparator();
    ActionOpen = MenuFile->addAction(QString());
    MenuReopen = new QMenu(this);
    // addMenu returns the submenu's own action, which is used to give the recent list its icon and
    // text.
    ActionReopen = MenuFile->addMenu(MenuReopen);
    ActionReopen->setIcon(Artwork::Icon(Artwork::imgRecentFile));
    MenuFile->addSeparator();
    ActionSave = MenuFile->addAction(QString());
    ActionSaveAs = MenuFile->addAction(QString());
    MenuFile->addSeparator();
    ActionClose = MenuFile->addAction(QString());
    ActionExit = MenuFile->addAction(QString());

    // Standard key sequences, so each platform uses its usual keys.
    ActionNew->setShortcut(QKeySequence::New);
    ActionOpen->setShortcut(QKeySequence::Open);
    ActionSave->setShortcut(QKeySequence::Save);
    ActionExit->setShortcut(QKeySequence::Quit);
    auto bind = [this](QAction *action, void (TFormMain::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { ReportErrors(this, [&] { (this->*handler)(); }); });
    };
    bind(ActionStart, &TFormMain::ActionStartExecute);
    bind(ActionNew, &TFormMain::ActionNewExecute);
    bind(ActionClose, &TFormMain::ActionCloseExecute);
    bind(ActionExit, &TFormMain::ActionExitExecute);
    bind(ActionOpen, &TFormMain::ActionOpenExecute);
    bind(ActionSave, &TFormMain::ActionSaveExecute);
    bind(ActionSaveAs, &TFormMain::ActionSaveAsExecute);
}

// This page has no layout. FormResize places its widgets, centred across the page at fixed
// heights, so each one needs a fixed or adjusted size.
void TFormMain::BuildStartPage(QWidget *page)
{
    LabelStartTitile = new QLabel(page);
    LabelStartTitile->setFont(PixelFont(30, QFont::Bold));
    LabelStartTitile->setStyleSheet(QStringLiteral("color: #1F3A5F;"));
    LabelSelectLangugae = new QLabel(page);
    LabelSelectLangugae->setFont(PixelFont(16, QFont::DemiBold));
    ComboBoxExLanguage = new QComboBox(page);
    LabelSelectLangugae->setBuddy(ComboBoxExLanguage);
    ComboBoxExLanguage->setIconSize(QSize(48, 48));
    ComboBoxExLanguage->setFixedSize(360, 54);
    ComboBoxExLanguage->setFont(PixelFont(18));
    // The item's index is the language index stored in the registry, so the items are added in
    // index order from 0.
    for (int i = 0; i < LanguageCount; ++i)
        ComboBoxExLanguage->addItem(QIcon(Artwork::Flag(i)), LanguageName(i));
    // Both the box and its popup list are filtered, so eventFilter can swallow typed characters in
    // either.
    ComboBoxExLanguage->installEventFilter(this);
    ComboBoxExLanguage->view()->installEventFilter(this);
    // activated is raised only by the user's choice, not by setCurrentIndex in the constructor.
    connect(ComboBoxExLanguage, &QComboBox::activated, this,
            [this](int index) { ReportErrors(this, [&] { ComboBoxExLanguageSelect(index); }); });

    LabelAutoIdentifier = new QLabel(page);
    LabelAutoIdentifier->setFont(PixelFont(16, QFont::DemiBold));
    auto *identifier = new QWidget(page);
    // FormResize finds this container by its object name to centre it.
    identifier->setObjectName(QStringLiteral("IdentifierBox"));
    auto *identifierLayout = new QHBoxLayout(identifier);
    identifierLayout->setContentsMargins(0, 0, 0, 0);
    identifierLayout->setSpacing(4);
    EditIdentifier = new QLineEdit(identifier);
    EditIdentifier->setReadOnly(true);
    EditIdentifier->setFixedSize(457, 44);
    // 32 characters must fit: DejaVu Sans Mono runs wider than Consolas, hence 22 pixels.
    EditIdentifier->setFont(PixelFont(22, QFont::Normal, {QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")}));
    EditIdentifier->setAlignment(Qt::AlignCenter);
    ButtonIdentifierMask = new QToolButton(identifier);
    ButtonIdentifierMask->setFixedSize(44, 44);
    ButtonIdentifierMask->setIconSize(QSize(28, 28));
    connect(ButtonIdentifierMask, &QToolButton::clicked, this, [this] { ButtonIdentifierMaskClick(); });
    LabelAutoIdentifier->setBuddy(EditIdentifier);
    identifierLayout->addWidget(EditIdentifier);
    identifierLayout->addWidget(ButtonIdentifierMask);
    // Gives the container its final size now, so FormResize can centre it by its width.
    identifier->adjustSize();

    ButtonNewExam = new QPushButton(page);
    ButtonNewExam->setFont(PixelFont(18, QFont::DemiBold));
    ButtonNewExam->setFixedSize(260, 52);
    ButtonNewExam->setIcon(Artwork::Icon(Artwork::imgModel));
    ButtonNewExam->setIconSize(QSize(32, 32));
    connect(ButtonNewExam, &QPushButton::clicked, this, [this] { ReportErrors(this, [this] { ActionNewExecute(); }); });
}

// A column with a heading and a scroll area. Both the heading and the list start hidden.
void TFormMain::BuildNewPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setSpacing(16);
    LabelSelectExamModel = new QLabel(page);
    LabelSelectExamModel->setFont(PixelFont(24, QFont::Bold));
    LabelSelectExamModel->setStyleSheet(QStringLiteral("color: #1F3A5F;"));
    LabelSelectExamModel->hide();
    ScrollExamModels = new QScrollArea(page);
    ScrollExamModels->setWidgetResizable(true);
    ScrollExamModels->setFrameShape(QFrame::NoFrame);
    // Made without a parent; setWidget below makes the scroll area its owner.
    BG_ExamModels = new QWidget;
    BG_ExamModelsLayout = new QVBoxLayout(BG_ExamModels);
    BG_ExamModelsLayout->setContentsMargins(0, 0, 0, 0);
    BG_ExamModelsLayout->setSpacing(8);
    // The trailing stretch takes the spare height, so whatever sits above it keeps its natural
    // height.
    BG_ExamModelsLayout->addStretch(1);
    ScrollExamModels->setWidget(BG_ExamModels);
    BG_ExamModels->hide();
    layout->addWidget(LabelSelectExamModel);
    layout->addWidget(ScrollExamModels, 1);
}

// Two halves side by side: the exam's details and buttons on the left, taking the spare width, and
// the topic tree on the right. FormResize sets the tree to half the page's width.
void TFormMain::BuildParamsPage(QWidget *page)
{
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PanelParams = new QWidget(page);
    auto *params = new QVBoxLayout(PanelParams);
    params->setContentsMargins(40, 32, 32, 32);
    params->setSpacing(18);
    LabelExamTitle = new QLabel(PanelParams);
    LabelExamTitle->setFont(PixelFont(24, QFont::Bold));
    LabelExamTitle->setStyleSheet(QStringLiteral("color: #1F3A5F;"));
    LabelExamTitle->setWordWrap(true);
    LabelExamTime = new QLabel(PanelParams);
    LabelExamTime->setFont(PixelFont(20, QFont::DemiBold));
    LabelParamsSelect = new QLabel(PanelParams);
    LabelParamsSelect->setWordWrap(true);
    LabelParamsSelect->setFont(PixelFont(15));
    ButtonCreate = new QPushButton(PanelParams);
    ButtonCreate->setFont(PixelFont(18, QFont::DemiBold));
    ButtonCreate->setMinimumHeight(48);
    connect(ButtonCreate, &QPushButton::clicked, this, [this] { ReportErrors(this, [this] { BuildExam(TAttemptKind::Full); }); });
    ButtonCreate->setAutoDefault(true); // Enter presses it as Space does
    // One line per detail: a 32-pixel icon, then the label taking the rest of the line.
    auto row = [&](const QIcon &icon, QLabel *label) {
        auto *line = new QHBoxLayout;
        auto *picture = new QLabel(PanelParams);
        picture->setPixmap(icon.pixmap(32, 32));
        line->addWidget(picture);
        line->addWidget(label, 1);
        params->addLayout(line);
    };
    row(Artwork::Icon(Artwork::imgExam), LabelExamTitle);
    row(Artwork::Icon(Artwork::imgClock), LabelExamTime);
    params->addWidget(LabelParamsSelect);
    // Aligned left, so the button keeps its natural width instead of spanning the column.
    params->addWidget(ButtonCreate, 0, Qt::AlignLeft);
    params->addStretch(1);
    PanelParams->hide();

    DB_Structure = new QTreeWidget(page);
    DB_Structure->setHeaderHidden(true);
    DB_Structure->setFont(PixelFont(16, QFont::Normal, Tahoma));
    DB_Structure->setIconSize(QSize(20, 20));
    DB_Structure->setRootIsDecorated(true);
    DB_Structure->setUniformRowHeights(true);
    // The fixed 21-pixel row height matches setUniformRowHeights, which lets the view take one
    // row's height for all of them.
    DB_Structure->setStyleSheet(QStringLiteral("QTreeView::item { height: 21px; border-bottom: 1px solid #E5E9F0; }"
                                               "QTreeView::item:selected { background: #CFE3F8; color: black; }"
                                               "QTreeView:focus { border: 2px solid #3B82C4; }"));
    // Keys and clicks both reach the same handler, so choosing a topic works either way.
    new TTopicTreeKeys(*DB_Structure, [this](QTreeWidgetItem *item) { ReportErrors(this, [&] { DB_StructureNodeClick(item); }); });
    connect(DB_Structure, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { ReportErrors(this, [&] { DB_StructureNodeClick(item); }); });
    DB_Structure->hide();
    layout->addWidget(PanelParams, 1);
    layout->addWidget(DB_Structure);
}

// Only the label is in the layout. ButtonStart is a plain child that FormResize centres on the
// page, and it stays hidden until it is shown elsewhere.
void TFormMain::BuildBuildPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    LabelCreateInfo = new QLabel(page);
    LabelCreateInfo->setAlignment(Qt::AlignCenter);
    LabelCreateInfo->setWordWrap(true);
    LabelCreateInfo->setFont(PixelFont(20, QFont::DemiBold));
    LabelCreateInfo->setStyleSheet(QStringLiteral("color: #475569;"));
    layout->addWidget(LabelCreateInfo);
    ButtonStart = new QPushButton(page);
    ButtonStart->setFont(PixelFont(22, QFont::Bold));
    ButtonStart->setFixedSize(320, 64);
    ButtonStart->setAutoDefault(true);
    ButtonStart->hide();
}

// A fixed 46-pixel bar on top. Below it sit the question tree with its footer, the question
// picture taking the spare width, and the answer panel with the Previous and Next buttons.
void TFormMain::BuildExamPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelExamTool = new QWidget(page);
    PanelExamTool->setFixedHeight(46);
    PanelExamTool->setStyleSheet(QStringLiteral("background: #E8EEF6;"));
    auto *tool = new QHBoxLayout(PanelExamTool);
    tool->setContentsMargins(12, 2, 23, 2);
    LabelQuestionInfo = new QLabel(PanelExamTool);
    LabelQuestionInfo->setFont(PixelFont(27, QFont::Normal, Tahoma));
    // Its width is what the top bar leaves; its font gives way on a small screen.
    LabelQuestionInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ButtonFinish = new QPushButton(PanelExamTool);
    ButtonFinish->setFixedSize(42, 42);
    ButtonFinish->setIcon(Artwork::Icon(Artwork::imgFinish));
    ButtonFinish->setIconSize(QSize(30, 30));
    // Ctrl+Return finishes the exam without reaching for the button.
    ButtonFinish->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    LabelTime = new QLabel(QStringLiteral("00:00:00"), PanelExamTool);
    LabelTime->setFont(PixelFont(27, QFont::Normal, Tahoma));
    VST_TreeExam = new QTreeWidget(page);
    Navigator = new TExamNavigator(VST_TreeExam, page);
    Navigator->OnCompactChosen = [this](bool compact) { TavelkoRegistry->SetCompactTree(compact); };
    // A flag change is recorded only while an exam is open.
    Navigator->OnFlagChanged = [this](int index, bool flagged) {
        if (ExamModel)
            Learner->SetFlagged(index, flagged);
    };
    tool->addWidget(Navigator->CompactButton());
    tool->addWidget(LabelQuestionInfo, 1);
    tool->addWidget(ButtonFinish);
    // A 34-pixel gap. With the 42-pixel button before it, the clock starts 76 pixels after the
    // button's left edge, plus the layout's own spacing.
    tool->addSpacing(76 - 42);
    tool->addWidget(LabelTime);
    tool->addWidget(Navigator->FlagButton());
    layout->addWidget(PanelExamTool);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    VST_TreeExam->setHeaderHidden(true);
    // The 256 here matches the footer's width and the answer panel's widest size.
    VST_TreeExam->setFixedWidth(256);
    VST_TreeExam->setIconSize(QSize(20, 20));
    VST_TreeExam->setFont(PixelFont(16, QFont::DemiBold));
    VST_TreeExam->setWordWrap(true); // a long subject name takes two lines (the navigator sizes its row)
    // eventFilter handles this tree's key presses: answer keys, Tab to the sheet, and moving
    // between questions.
    VST_TreeExam->installEventFilter(this);
    connect(VST_TreeExam, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { ReportErrors(this, [&] { VST_TreeExamFocusChanged(item); }); });
    auto *treeColumn = new QVBoxLayout;
    treeColumn->setSpacing(0);
    treeColumn->addWidget(VST_TreeExam, 1);
    Navigator->Footer()->setFixedWidth(256);
    treeColumn->addWidget(Navigator->Footer());
    body->addLayout(treeColumn);

    PaintBoxQuestion = new TPaintBox(page);
    PaintBoxQuestion->OnPaint = [this] { PaintBoxQuestionPaint(); };
    QuestionPicture = std::make_unique<TQuestionPicture>(PaintBoxQuestion, page);
    body->addWidget(PaintBoxQuestion, 1);

    PanelAnswerTool = new QWidget(page);
    PanelAnswerTool->setFixedWidth(256);
    auto *answer = new QVBoxLayout(PanelAnswerTool);
    answer->setContentsMargins(0, 0, 0, 0);
    answer->setSpacing(0);
    AnswerTool = new TPaintBox(PanelAnswerTool);
    // Every resize of the answer box runs FormResize, which passes the new size on to
    // AnswerControl.
    AnswerTool->OnResize = [this] { FormResize(); };
    AnswerTool->OnPaint = [this] {
        if (AnswerControl)
            AnswerControl->Draw();
    };
    // Move before Down, so the control has the pointer's position when the press is handled.
    AnswerTool->OnMouseDown = [this](Qt::MouseButton button, int x, int y) {
        if (button == Qt::LeftButton && AnswerControl) {
            AnswerControl->Move(x, y);
            AnswerControl->Down(x, y);
        }
    };
    AnswerTool->OnMouseMove = [this](int x, int y) {
        if (AnswerControl)
            AnswerControl->Move(x, y);
    };
    AnswerTool->OnMouseUp = [this](Qt::MouseButton, int x, int y) { AnswerToolMouseUp(x, y); };
    // The getter returns the answer control only on the exam card and null on every other card.
    ExamKeys = std::make_unique<TExamKeys>(
        AnswerTool, *Navigator, [this] { return CurrentCard() == CardExam ? AnswerControl.get() : nullptr; },
        [this](int x, int y) { AnswerToolMouseUp(x, y); });
    auto *navigator = new QWidget(PanelAnswerTool);
    navigator->setFixedHeight(60);
    auto *buttons = new QHBoxLayout(navigator);
    buttons->setContentsMargins(4, 6, 4, 6);
    ButtonPrev = new QPushButton(navigator);
    ButtonPrev->setIcon(Artwork::Icon(Artwork::imgPrev));
    ButtonNext = new QPushButton(navigator);
    ButtonNext->setIcon(Artwork::Icon(Artwork::imgNext));
    for (QPushButton *button : {ButtonPrev, ButtonNext}) {
        button->setIconSize(QSize(32, 32));
        // Both buttons ignore their size hints and expand, so they split the row equally.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding); // halves of the panel
        buttons->addWidget(button);
    }
    answer->addWidget(AnswerTool, 1);
    answer->addWidget(navigator);
    body->addWidget(PanelAnswerTool);
    layout->addLayout(body, 1);

    auto bind = [this](QPushButton *button, void (TFormMain::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { ReportErrors(this, [&] { (this->*handler)(); }); });
    };
    bind(ButtonPrev, &TFormMain::ButtonPrevClick);
    bind(ButtonNext, &TFormMain::ButtonNextClick);
    bind(ButtonFinish, &TFormMain::ButtonFinishClick);
    bind(ButtonStart, &TFormMain::ButtonStartClick);
    // A one-second tick. Each timeout calls TimerExamTimer, with any error reported.
    TimerExam.setInterval(1000);
    connect(&TimerExam, &QTimer::timeout, this, [this] { ReportErrors(this, [this] { TimerExamTimer(); }); });
}

void TFormMain::BuildResultPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new TResultBar(page);
    top->setMinimumHeight(48); // grows when the heading wraps
    top->setStyleSheet(QStringLiteral("background: #E8EEF6;"));
    LabelResultInfo = top->Info();
    LabelResultInfo->setFont(PixelFont(16, QFont::DemiBold));
    ButtonReExam = new QPushButton(top);
    ButtonReExam->setFixedWidth(249);
    ButtonReExam->setMinimumHeight(38);
    ButtonReExam->setIcon(Artwork::Icon(Artwork::imgRetake));
    connect(ButtonReExam, &QPushButton::clicked, this, [this] { ReportErrors(this, [this] { ButtonReExamClick(); }); });
    top->AddButton(ButtonReExam);
    ScrollBoxResult = new QScrollArea(page);
    // Not resizable. The paint box is sized by code to the viewport's width and ResultControl's
    // height, in FormResize and in eventFilter.
    ScrollBoxResult->setWidgetResizable(false);
    // The vertical bar is always on, so the viewport's width does not change when the list grows
    // past one screen.
    ScrollBoxResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBoxResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBoxResult->setStyleSheet(QStringLiteral("QScrollArea { background: white; border: none; }"));
    // Made without a parent; setWidget below gives it to the scroll area.
    PaintBoxResult = new TPaintBox;
    PaintBoxResult->OnPaintArea = [this](QPainter &painter, const QRect &exposed) {
        if (ResultControl)
            ResultControl->Paint(painter, exposed); // only what the scroll box shows
        else
            painter.fillRect(exposed, Qt::white);
    };
    PaintBoxResult->OnMouseDown = [this](Qt::MouseButton button, int x, int y) {
        if (button == Qt::LeftButton && ResultControl)
            ResultControl->Down(x, y);
    };
    PaintBoxResult->OnMouseMove = [this](int x, int y) {
        if (ResultControl)
            ResultControl->Move(x, y);
    };
    PaintBoxResult->OnMouseUp = [this](Qt::MouseButton, int x, int y) {
        if (ResultControl)
            ResultControl->Up(x, y);
    };
    // The list takes the keyboard too and tells assistive technology its columns.
    PaintBoxResult->setFocusPolicy(Qt::StrongFocus);
    // Returns false when there is no result list or it does not take the key, so the key goes on.
    // When the key is taken, the scroll box brings the highlighted cell into view with 8 pixels to
    // spare. For example, a 100 by 40 cell at (200, 300) is centred at (250, 320) with margins 58
    // and 28.
    PaintBoxResult->OnKey = [this](const QKeyEvent &event) {
        if (!ResultControl || !ResultControl->Key(event.key()))
            return false;
        const QRect hot = ResultControl->HotRect();
        ScrollBoxResult->ensureVisible(hot.center().x(), hot.center().y(), hot.width() / 2 + 8, hot.height() / 2 + 8);
        return true;
    };
    PaintBoxResult->AccessibleItemCount = [this] { return ResultControl ? ResultControl->ColumnCount() : 0; };
    PaintBoxResult->AccessibleItem = [this](int index) { return ResultControl->AccessibleColumn(index); };
    PaintBoxResult->OnPressItem = [this](int index) { ResultControl->PressColumn(index); };
    ScrollBoxResult->setWidget(PaintBoxResult);
    // The filter passes each viewport resize to the result list as its new width (see
    // eventFilter).
    ScrollBoxResult->viewport()->installEventFilter(this);
    layout->addWidget(top);
    layout->addWidget(ScrollBoxResult, 1);
}

// Hidden until a download shows it. The abort button only calls SetAbort(true) and leaves the
// stopping to the code that reads it.
void TFormMain::BuildProgressPanel(QWidget *panel)
{
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 4, 8, 4);
    ProgressBar = new QProgressBar(panel);
    ProgressBar->setTextVisible(false);
    ProgressBar->setMinimumHeight(24);
    ButtonAbort = new QPushButton(panel);
    ButtonAbort->setMinimumWidth(140);
    connect(ButtonAbort, &QPushButton::clicked, this, [this] { ReportErrors(this, [this] { SetAbort(true); }); });
    layout->addWidget(ProgressBar, 1);
    layout->addWidget(ButtonAbort);
    panel->hide();
}

// Sets every visible text from the current language's rows. ReopenManager and ShareConsent are
// created late in the constructor, after the widgets this touches, so both are checked for null.
void TFormMain::Translate()
{
    MenuFile->setTitle(Tr(71));
    if (ReopenManager)
        ReopenManager->Translate();
    AnswerTool->setToolTip(Tr(94));
    AnswerTool->setAccessibleName(Tr(106));
    // The controls that show a picture alone, named for those who do not see it.
    for (const auto &[button, row] : {std::pair<QAbstractButton *, int>{ButtonFinish, 181}, {ButtonPrev, 182}, {ButtonNext, 183},
                                      {ButtonIdentifierMask, 184}}) {
        button->setAccessibleName(Tr(row));
        button->setToolTip(Tr(row));
    }
    EditIdentifier->setAccessibleName(Tr(11));
    ComboBoxExLanguage->setAccessibleName(Tr(10));
    DB_Structure->setAccessibleName(Tr(188));
    DB_Structure->setAccessibleDescription(Tr(17));
    VST_TreeExam->setAccessibleName(Tr(189));
    PaintBoxResult->setAccessibleName(Tr(109));
    Navigator->Translate();
    LearnerPages->Translate();
    Practice->Translate();
    if (ShareConsent)
        ShareConsent->Translate();
    ActionStart->setText(Tr(0));
    ActionNew->setText(Tr(1));
    ActionOpen->setText(Tr(2));
    ActionSave->setText(Tr(3));
    ActionSaveAs->setText(Tr(4));
    ActionClose->setText(Tr(5));
    ActionExit->setText(Tr(6));
    ActionReopen->setText(Tr(8));
    LabelStartTitile->setText(Tr(9));
    LabelSelectLangugae->setText(Tr(10));
    LabelAutoIdentifier->setText(Tr(11));
    ButtonNewExam->setText(Tr(1));
    LabelSelectExamModel->setText(Tr(13));
    LabelParamsSelect->setText(Tr(17));
    ButtonCreate->setText(Tr(20));
    LabelCreateInfo->setText(Tr(21));
    ButtonStart->setText(Tr(18));
    ButtonAbort->setText(Tr(28));
    ButtonReExam->setText(Tr(43));
    FitButtonText(*ButtonReExam); // its width is the page's; its text is the language's
    // adjustSize fits each label to its new text, so FormResize centres it by its real width.
    for (QLabel *label : {LabelStartTitile, LabelSelectLangugae, LabelAutoIdentifier})
        label->adjustSize();
}

// Does nothing until the constructor has built every page. Then it places the start and build
// pages by hand, sizes the topic tree and the result list, and fits the answer panel and control
// to the current exam.
void TFormMain::FormResize()
{
    if (!fBuilt)
        return;
    QWidget *start = CardPanel->widget(CardStart);
    const int width = start->width();
    // For example, a 1280-pixel page and the 360-pixel language box give x = 460.
    auto centre = [width](QWidget *widget, int top) { widget->move((width - widget->width()) / 2, top); };
    centre(LabelStartTitile, 48);
    centre(LabelSelectLangugae, 128);
    centre(ComboBoxExLanguage, 174);
    centre(LabelAutoIdentifier, 240);
    centre(start->findChild<QWidget *>(QStringLiteral("IdentifierBox")), 286);
    centre(ButtonNewExam, 352);
    centre(start->findChild<QWidget *>(QStringLiteral("LearnerBox")), 420);

    QWidget *build = CardPanel->widget(CardBuildExam);
    // Centred both across and down the build page.
    ButtonStart->move((build->width() - ButtonStart->width()) / 2, (build->height() - ButtonStart->height()) / 2);

    // Half of the parameters page's width; PanelParams, with stretch 1, takes the rest.
    DB_Structure->setFixedWidth(CardPanel->widget(CardParams)->width() / 2);
    FitLabelText(*LabelQuestionInfo);
    if (ResultControl) // its texts may have changed language
        PaintBoxResult->resize(ScrollBoxResult->viewport()->width(), ResultControl->Height());

    if (ExamModel) // as narrow as the exam's sheets allow: the picture takes the rest
        PanelAnswerTool->setFixedWidth(std::clamp(TAnswerControl::SheetWidth(ExamModel->Formats(), AnswerTool->height()), 150, 256));
    // Boxes of 10 pixels or less, such as one not yet laid out, are skipped.
    if (AnswerControl && AnswerTool->width() > 10 && AnswerTool->height() > 10) {
        AnswerControl->SetWidth(AnswerTool->width());
        AnswerControl->SetHeight(AnswerTool->height());
        AnswerControl->SetRect({10, 10, AnswerTool->width() - 10, AnswerTool->height() - 10});
    }
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, then the unmanaged widgets are placed for the new size.
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    // Only the pages are direct children of CardPanel, so only their resizes match here.
    if (event->type() == QEvent::Resize && watched->parent() == CardPanel)
        FormResize();
    if (fBuilt && event->type() == QEvent::Resize && watched == ScrollBoxResult->viewport() && ResultControl) {
        // The list follows the width of its scroll box.
        ResultControl->SetWidth(ScrollBoxResult->viewport()->width());
        PaintBoxResult->resize(ScrollBoxResult->viewport()->width(), ResultControl->Height());
    }
    // The exam tree's keys go first to ExamKeys. If it does not take them, Tab moves to the answer
    // sheet and Backtab goes on to Qt. Space, Right and Down go to the next question, Left and Up
    // to the previous one, and every other key is eaten.
    if (fBuilt && watched == VST_TreeExam && event->type() == QEvent::KeyPress) {
        bool answered = false;
        // Run inside ReportErrors: if the handler throws, answered stays false and the key falls
        // through to the checks below.
        ReportErrors(this, [&] { answered = ExamKeys->Handle(*static_cast<QKeyEvent *>(event)); });
        if (answered)
            return true;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab) { // one press from the tree to the answer sheet, as F1 says
            AnswerTool->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key == Qt::Key_Backtab)
            return false; // moving the keyboard focus on is no tree navigation
        ReportErrors(this, [&] {
            if (key == Qt::Key_Space || key == Qt::Key_Right || key == Qt::Key_Down)
                ButtonNextClick();
            else if (key == Qt::Key_Left || key == Qt::Key_Up)
                ButtonPrevClick();
        });
        return true; // every other key does nothing in the tree
    }
    // Typing into the language box is swallowed; only the list chooses a language.
    if (event->type() == QEvent::KeyPress && fBuilt
        && (watched == ComboBoxExLanguage || watched == ComboBoxExLanguage->view())) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
