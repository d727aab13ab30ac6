/*
 * Wires the learner's pages into the main window: the review and progress pages join the card
 * panel, Review, PDF and CSV buttons join the result bar, and a progress button, a progress menu
 * action and the draw's preference checkbox join the start page. Every click goes through
 * ReportErrors with the window as parent. Review and export read the window's ExamModel and the
 * Learner's attempt of it. The progress page remembers the card it was opened from, so that Back
 * returns there and restarts a paused exam clock.
 */
#include "UnitLearnerPages.h"

#include "UnitAtomicSave.h"
#include "UnitAttemptReport.h"
#include "UnitCloudLayout.h"
#include "UnitExamModel.h"
#include "UnitLearnerData.h"
#include "UnitMain.h"
#include "UnitMessageBox.h"
#include "UnitProgressPage.h"
#include "UnitRegistry.h"
#include "UnitResultBar.h"
#include "UnitReviewPage.h"
#include "UnitTavelkoCloud.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

TLearnerPages::TLearnerPages(TFormMain &window) : QObject(&window), fWindow(window)
{
    Review = new TReviewPage(window.CardPanel);
    Progress = new TProgressPage(window.CardPanel);
    // insertWidget takes the enum values as indexes, so every card before CardReview must already
    // be in the panel.
    window.CardPanel->insertWidget(TFormMain::CardReview, Review);
    window.CardPanel->insertWidget(TFormMain::CardProgress, Progress);
    Review->OnBack = [this] { Back(TFormMain::CardResult); };
    Progress->OnBack = [this] { Back(fProgressFrom); };
    Review->SolutionOf = [this](const TAttemptQuestion &question) { return Solution(question); };

    // Review and export, beside the retake on the result page.
    auto *resultBar = static_cast<TResultBar *>(window.ButtonReExam->parentWidget());
    ButtonReview = new QPushButton(resultBar);
    ButtonPdf = new QPushButton(resultBar);
    ButtonCsv = new QPushButton(resultBar);
    for (QPushButton *button : {ButtonReview, ButtonPdf, ButtonCsv}) {
        button->setMinimumHeight(38);
        resultBar->InsertButton(button, window.ButtonReExam);
    }

    // Progress and the draw's preference, under New exam on the start page.
    QWidget *start = window.CardPanel->widget(TFormMain::CardStart);
    auto *box = new QWidget(start);
    box->setObjectName(QStringLiteral("LearnerBox"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    ButtonProgress = new QPushButton(box);
    ButtonProgress->setFixedSize(260, 40);
    PreferUnseen = new QCheckBox(box);
    boxLayout->addWidget(ButtonProgress, 0, Qt::AlignHCenter);
    boxLayout->addWidget(PreferUnseen, 0, Qt::AlignHCenter);

    ActionProgress = new QAction(&window);
    const QList<QAction *> menu = window.MenuFile->actions();
    // If ActionNew is last, the index is one past the end, value() gives nullptr and insertAction
    // appends; if ActionNew is missing, indexOf gives -1 and the action goes first.
    window.MenuFile->insertAction(menu.value(menu.indexOf(window.ActionNew) + 1), ActionProgress); // after New exam

    // Turns a member handler into a slot that runs it inside ReportErrors.
    auto guarded = [this](void (TLearnerPages::*handler)()) {
        return [this, handler] { ReportErrors(&fWindow, [&] { (this->*handler)(); }); };
    };
    connect(ButtonReview, &QPushButton::clicked, this, guarded(&TLearnerPages::ShowReview));
    connect(ButtonPdf, &QPushButton::clicked, this, guarded(&TLearnerPages::ExportPdf));
    connect(ButtonCsv, &QPushButton::clicked, this, guarded(&TLearnerPages::ExportCsv));
    connect(ButtonProgress, &QPushButton::clicked, this, guarded(&TLearnerPages::ShowProgress));
    connect(ActionProgress, &QAction::triggered, this, guarded(&TLearnerPages::ShowProgress));
    connect(PreferUnseen, &QCheckBox::toggled, this,
            [this](bool on) { ReportErrors(&fWindow, [&] { fWindow.TavelkoRegistry->SetPreferUnseen(on); }); });
}

void TLearnerPages::Translate()
{
    ButtonReview->setText(Tr(114));
    ButtonPdf->setText(Tr(115));
    ButtonCsv->setText(Tr(116));
    ButtonProgress->setText(Tr(125));
    ActionProgress->setText(Tr(125));
    PreferUnseen->setText(Tr(126));
    if (fWindow.TavelkoRegistry) {
        // Without the blocker, setChecked would emit toggled and write the same value back to the
        // registry.
        const QSignalBlocker quiet(PreferUnseen);
        PreferUnseen->setChecked(fWindow.TavelkoRegistry->GetPreferUnseen());
    }
    // The box is resized to fit texts whose length changes with the language.
    PreferUnseen->parentWidget()->adjustSize();
    Review->Translate();
    Progress->Translate();
}

void TLearnerPages::ShowReview()
{
    if (!fWindow.ExamModel)
        return;
    Review->Show(fWindow.Learner->Attempt(*fWindow.ExamModel), fWindow.ExamModel->images, fWindow.ExamModel->Texts);
    fWindow.ShowCard(TFormMain::CardReview);
}

void TLearnerPages::ShowProgress()
{
    const TFormMain::TCard from = fWindow.CurrentCard();
    // Opening progress from the progress page keeps the earlier origin, so Back never leads to the
    // progress page itself.
    if (from != TFormMain::CardProgress)
        fProgressFrom = from;
    // Back restarts TimerExam when it returns to an unfinished exam.
    if (from == TFormMain::CardExam)
        fWindow.StopExamClock(); // the exam waits while the learner looks
    Progress->Show(fWindow.Learner->History().Progress());
    fWindow.ShowCard(TFormMain::CardProgress);
}

QByteArray TLearnerPages::Solution(const TAttemptQuestion &question)
{
    const QString path = fWindow.Learner->History().Paths({question.questionId}).value(question.questionId);
    // A question with no recorded path gets an empty picture.
    if (path.isEmpty())
        return {};
    return fSolutions.Picture(path, [](const QString &file) {
        TCloudCallbacks callbacks;
        // Waiting handles events but not user input, so the window repaints while the learner
        // cannot start another command.
        callbacks.OnWait = [](TFtpSession &) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
        constexpr qint64 MaxSolutionBytes = 16 * 1024 * 1024;
        return TTavelkoCloud::DownLoadFile(CloudLayout::PicturesFolder, file, callbacks, TServerConfig::Load(), MaxSolutionBytes);
    });
}

void TLearnerPages::Back(int card)
{
    fWindow.ShowCard(TFormMain::TCard(card));
    // A finished exam keeps its clock stopped.
    if (card == TFormMain::CardExam && fWindow.ExamModel && !fWindow.ExamModel->Finished)
        fWindow.TimerExam.start();
}

void TLearnerPages::ExportPdf()
{
    Export(QStringLiteral("PDF (*.pdf)"), QStringLiteral(".pdf"), true);
}

void TLearnerPages::ExportCsv()
{
    Export(QStringLiteral("CSV (*.csv)"), QStringLiteral(".csv"), false);
}

void TLearnerPages::Export(const QString &filter, const QString &extension, bool pdf)
{
    if (!fWindow.ExamModel)
        return;
    QString fileName = TFileDialog::GetSaveFileName(&fWindow, filter, TFileDialog::SuggestedName(fWindow.ExamModel->Name) + extension);
    if (fileName.isEmpty())
        return;
    // For example "result" becomes "result.pdf", while "result.PDF" stays as it is.
    if (!fileName.endsWith(extension, Qt::CaseInsensitive))
        fileName += extension;
    const TAttempt attempt = fWindow.Learner->Attempt(*fWindow.ExamModel);
    SaveFileAtomically(fileName, pdf ? AttemptPdf(attempt) : AttemptCsvReport(attempt));
    // The message stays for 15000 ms, that is 15 s.
    fWindow.statusBar()->showMessage(TrFormat(159, {QDir::toNativeSeparators(fileName)}), 15000);
}
