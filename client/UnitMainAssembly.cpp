// Building an exam: the window asks for a kind of exam, shows the build page while the questions
// are drawn, and downloads their pictures.

#include "UnitMain.h"

#include "TavelkoError.h"
#include "UnitExamAssembly.h"
#include "UnitMessageBox.h"
#include "UnitPracticeButtons.h"
#include "UnitRegistry.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace {

// The wait cursor for as long as the draw runs, whichever way it ends.
class TWaitCursor
{
public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

void TFormMain::BuildExam(TAttemptKind kind)
{
    Practice->ClearReasons();
    if (const std::optional<QString> refusal = Assembly->Refusal(ExamModel.get(), Structure, kind)) {
        if (!refusal->isEmpty())
            TMessageBox::ShowMessage(this, *refusal);
        return;
    }
    const TCard from = TCard(CurrentCard());
    ShowCard(CardBuildExam);
    Files.clear();
    TExamAssembly::TOptions options;
    options.preferUnseen = TavelkoRegistry->GetPreferUnseen();
    options.indexProgress = [this](qint64 done, qint64 total) {
        StatusText->setText(Tr(161));
        PanelProgress->show();
        ProgressBar->setMaximum(int(std::clamp<qint64>(total, 1, INT_MAX)));
        ProgressBar->setValue(int(std::min<qint64>(done, INT_MAX)));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    TAssembledExam exam;
    try {
        TWaitCursor wait;
        exam = Assembly->Build(ExamModel.get(), Structure, kind, options);
    } catch (const TTavelkoError &error) {
        // The bank out of reach: back where the exam was asked for, its choices kept, to try
        // again or to go elsewhere; never left on a page that waits for nothing.
        PanelProgress->hide();
        ShowCard(from);
        TMessageBox::ShowMessage(this, error.Message());
        return;
    }
    if (!exam.Built) {
        if (!exam.Refusal.isEmpty())
            TMessageBox::ShowMessage(this, exam.Refusal);
        CloseExam();
        return;
    }
    Files = exam.Pictures;
    fPictureRecords = exam.PictureRecords;
    SetDownloadMode(dmStart);
    SetDownloadMode(dmQuestionFiles);
    Practice->ShowReasons(exam.Reasons);
}
