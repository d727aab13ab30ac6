// Taking the exam: "Start exam", the question tree, the picture, the answer tool, Prev and Next,
// the clock with its warning colour and forced end, Finish, and the result page with its retake.

#include "UnitMain.h"


#include "UnitAnswerControl.h"
#include "UnitAnswerSender.h"
#include "UnitDataModule.h"
#include "UnitShareConsent.h"
#include "UnitArtwork.h"
#include "UnitComplain.h"
#include "UnitExamAssembly.h"
#include "UnitExamModel.h"
#include "UnitMessageBox.h"
#include "UnitTimeAnnouncer.h"
#include "UnitPaintBox.h"
#include "UnitResultControl.h"
#include "UnitExamKeys.h"
#include "UnitTextFit.h"
#include "UnitExamNavigator.h"
#include "UnitRegistry.h"
#include "UnitExamRecovery.h"
#include "UnitLearnerData.h"
#include "UnitQuestionPicture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeWidget>

// Runs the exam once it is built. ButtonStartClick sets the clock from RestTime, fills the
// question tree, focuses the remembered or first question and starts TimerExam. Each focus change
// goes through SetSelectedQuestionIndex, which shows the picture and text, records
// LastFocusedIndex and reports the exam to Recovery. A mouse-up on the answer tool writes the
// answer back into the model. Each timer tick takes one from RestTime, turns the clock red at
// WarningTime and forces FinishExam at zero. FinishExam shows the result, records the attempt and
// sends the answers; a retake returns to the build page.
void TFormMain::ButtonStartClick()
{
    ButtonStart->hide();
    SetTime(ExamModel->RestTime);
    FillExamTree();
    // -1 means no question was remembered, so question 0 is used.
    fSelectedQuestionIndex = ExamModel->LastFocusedIndex == -1 ? 0 : ExamModel->LastFocusedIndex;
    TimerExam.start();
    ShowCard(CardExam);
    // No question focused (none remembered; the view may have made a subject current): the first.
    if (QuestionIndexOf(VST_TreeExam->currentItem()) < 0 && VST_TreeExam->topLevelItemCount() > 0
        && VST_TreeExam->topLevelItem(0)->childCount() > 0)
        VST_TreeExam->setCurrentItem(VST_TreeExam->topLevelItem(0)->child(0));
    // The current item and the selection are separate in the tree, so the highlight is set
    // explicitly.
    if (QTreeWidgetItem *current = VST_TreeExam->currentItem())
        current->setSelected(true);
    VST_TreeExam->setFocus();
}

void TFormMain::FillExamTree()
{
    // The learner's choice of tree, else the compact one where the window is narrow.
    Navigator->SetCompact(TavelkoRegistry->GetCompactTree().value_or(width() < TExamNavigator::CompactBelowWindowWidth));
    Navigator->Fill(*ExamModel, Learner->Flags());
    if (QTreeWidgetItem *remembered = QuestionNode(ExamModel->LastFocusedIndex))
        VST_TreeExam->setCurrentItem(remembered); // a fresh tree has no current item: this shows it
}

int TFormMain::QuestionIndexOf(QTreeWidgetItem *item) const
{
    return Navigator->IndexOf(item);
}

QTreeWidgetItem *TFormMain::QuestionNode(int index) const
{
    return Navigator->Node(index);
}

void TFormMain::VST_TreeExamFocusChanged(QTreeWidgetItem *item)
{
    const int index = QuestionIndexOf(item);
    // Subject nodes have no question index and change nothing.
    if (index < 0)
        return;
    SetSelectedQuestionIndex(index);
    ExamKeys->NewQuestion();
    const TSimpleQuestion question = ExamModel->GetQuestion(index);
    // The answer tool is reset to this question's format, with its stored answer normalized first.
    AnswerControl->ChangeParams(AnswerTool, question.Format, NormalizeAnswer(question.Format, question.UserAnswer),
                                AnswerTool->width(), AnswerTool->height(),
                                TRectI{10, 10, AnswerTool->width() - 10, AnswerTool->height() - 10});
}

void TFormMain::SetSelectedQuestionIndex(int index)
{
    fSelectedQuestionIndex = index;
    ExamModel->LastFocusedIndex = index;
    // The number shown is 1-based: index 0 appears as 1.
    LabelQuestionInfo->setText(TrFormat(23, {ExamModel->GetPredmetNameForQuestionIndex(index), index + 1}));
    FitLabelText(*LabelQuestionInfo);
    // A question without a picture shows an empty one.
    QuestionPicture->Show(index < ExamModel->images.size() ? ExamModel->images[index] : QByteArray());
    QuestionPicture->Describe(index + 1, ExamModel->GetQuestionText(index));
    // Reported on every change of question, so a resumed exam reopens on this one.
    ExamChanged();
}

void TFormMain::PaintBoxQuestionPaint()
{
    QuestionPicture->Paint();
}

void TFormMain::AnswerToolMouseUp(int x, int y)
{
    if (!AnswerControl)
        return;
    AnswerControl->Up(x, y);
    // The release always reaches the control. The answer is stored only on the exam page with a
    // question selected.
    if (fSelectedQuestionIndex < 0 || !ExamModel || CurrentCard() != CardExam)
        return;
    TSimpleQuestion question = ExamModel->GetQuestion(fSelectedQuestionIndex);
    // The format check stops a tool still set for another question from overwriting this one.
    if (!question.Exists() || question.Format != AnswerControl->Format())
        return;
    question.UserAnswer = AnswerControl->Answer();
    ExamModel->SetQuestion(fSelectedQuestionIndex, question);
    ExamChanged();
    // A blank answer counts as unanswered in the tree.
    Navigator->AnswerChanged(fSelectedQuestionIndex, !IsBlankAnswer(question.Format, question.UserAnswer));
    if (!AnswerTool->hasFocus()) // a mouse answer hands the keys back to the tree
        VST_TreeExam->setFocus();
}

void TFormMain::ButtonNextClick()
{
    QTreeWidgetItem *item = VST_TreeExam->currentItem();
    QTreeWidgetItem *next = nullptr;
    // On a subject node the next step is its first question.
    if (item && !item->parent()) {
        next = item->child(0);
    } else if (item) {
        QTreeWidgetItem *subject = item->parent();
        const int position = subject->indexOfChild(item);
        if (position + 1 < subject->childCount()) {
            next = subject->child(position + 1);
        } else {
            // After a subject's last question, the first question of the next subject that has
            // any. On the very last question the focus stays put.
            for (int s = VST_TreeExam->indexOfTopLevelItem(subject) + 1; !next && s < VST_TreeExam->topLevelItemCount(); ++s)
                next = VST_TreeExam->topLevelItem(s)->child(0);
        }
    }
    if (next)
        VST_TreeExam->setCurrentItem(next);
    if (QTreeWidgetItem *current = VST_TreeExam->currentItem())
        current->setSelected(true);
    VST_TreeExam->setFocus();
}

void TFormMain::ButtonPrevClick()
{
    QTreeWidgetItem *item = VST_TreeExam->currentItem();
    QTreeWidgetItem *previous = nullptr;
    // Mirrors Next: the last question of the nearest earlier subject that has questions.
    auto lastOfSubjectsBefore = [this](QTreeWidgetItem *subject) -> QTreeWidgetItem * {
        for (int s = VST_TreeExam->indexOfTopLevelItem(subject) - 1; s >= 0; --s) {
            QTreeWidgetItem *candidate = VST_TreeExam->topLevelItem(s);
            if (candidate->childCount() > 0)
                return candidate->child(candidate->childCount() - 1);
        }
        return nullptr;
    };
    if (item && !item->parent()) {
        previous = lastOfSubjectsBefore(item);
    } else if (item) {
        QTreeWidgetItem *subject = item->parent();
        const int position = subject->indexOfChild(item);
        previous = position > 0 ? subject->child(position - 1) : lastOfSubjectsBefore(subject);
    }
    if (previous)
        VST_TreeExam->setCurrentItem(previous);
    if (QTreeWidgetItem *current = VST_TreeExam->currentItem())
        current->setSelected(true);
    VST_TreeExam->setFocus();
}

qint32 TFormMain::GetTime() const
{
    return ExamModel ? ExamModel->RestTime : 0;
}

void TFormMain::SetTime(qint32 value)
{
    if (!ExamModel)
        return;
    // Called before RestTime is overwritten, so it sees both the old and the new value.
    AnnounceTimeLeft(LabelTime, ExamModel->RestTime, value, ExamModel->WarningTime);
    ExamModel->RestTime = value;
    QPalette palette = LabelTime->palette();
    // Red once the time reaches WarningTime: with 300, at 301 it is black and at 300 red.
    palette.setColor(QPalette::WindowText, value > ExamModel->WarningTime ? Qt::black : QColor(255, 0, 0));
    LabelTime->setPalette(palette);
    LabelTime->setText(FormatSeconds(value));
    LabelTime->setAccessibleName(TrFormat(185, {FormatSeconds(value)}));
}

void TFormMain::TimerExamTimer()
{
    if (!ExamModel) {
        TimerExam.stop();
        return;
    }
    SetTime(GetTime() - 1);
    // At zero or below the clock stops and the exam ends on its own, after a message.
    if (GetTime() <= 0) {
        TimerExam.stop();
        TMessageBox::ShowMessage(this, Tr(36));
        FinishExam();
        return;
    }
    // Every other tick hands the exam to Recovery.
    Recovery->ClockTick(*ExamModel, fSaveFileName, CurrentCard());
}

void TFormMain::ButtonFinishClick()
{
    const qint32 unanswered = ExamModel->UnUnsweredCount();
    const QString question = unanswered <= 0 ? Tr(25) : TrFormat(24, {unanswered}) + u' ' + Tr(25);
    // With questions left unanswered, Enter must not end the exam by accident.
    if (TMessageBox::Confirm(this, question, TMessageBox::YesNo, unanswered > 0 ? TMessageBox::No : TMessageBox::Yes)
        == TMessageBox::Yes) {
        FinishExam();
    } else {
        VST_TreeExam->setFocus();
    }
}

void TFormMain::FinishExam()
{
    // Stopped first, so a late tick cannot end the exam a second time.
    TimerExam.stop();
    ShowResult();
    // Asked before the finish is kept: the attempt and its shared answers are kept in one step,
    // and only then the copy of the finished exam written.
    ShareConsent->AfterFinishedExam();
    const TFinishedExam finished =
        Learner->FinishAttempt(*ExamModel, ShareConsent->Enabled() ? std::optional<qint64>(DataModule->fPrelvinr_id) : std::nullopt);
    ExamChanged();
    AnswerSender->Deliver(finished);
}

void TFormMain::ShowResult()
{
    if (!ExamModel)
        return;
    ShowCard(CardResult);
    LabelResultInfo->setText(
        TrFormat(44, {ExamModel->Name, FormatSeconds(ExamModel->Time), FormatSeconds(ExamModel->RestTime)}));
    const int width = ScrollBoxResult->viewport()->width();
    // The result control takes the viewport's width and sets the paint box's height, so the scroll
    // area scrolls over all results from the top.
    ResultControl = std::make_unique<TResultControl>(PaintBoxResult, ExamModel.get(), width, 30, 30);
    ResultControl->DialogParent = this;
    ResultControl->OnInvalidate = [this](const QRect &area) { PaintBoxResult->update(area); };
    PaintBoxResult->setGeometry(0, 0, width, ResultControl->Height());
    PaintBoxResult->setAccessibleDescription(ResultControl->ScoresText());
    ScrollBoxResult->verticalScrollBar()->setValue(0);
    PaintBoxResult->update();
}

void TFormMain::ButtonReExamClick()
{
    if (TMessageBox::Confirm(this, Tr(45)) != TMessageBox::Yes)
        return;
    // ResultControl borrows the exam and is dropped once the retake has reset the model.
    Assembly->Retake(*ExamModel);
    ShowStartExamButton();
    ShowCard(CardBuildExam);
    ResultControl.reset();
}

void TFormMain::StopExamClock()
{
    TimerExam.stop();
}

void TFormMain::ShowStartExamButton()
{
    // The waiting text and progress give way to the Start button; FormResize lays the page out
    // again.
    LabelCreateInfo->hide();
    PanelProgress->hide();
    ButtonStart->show();
    FormResize();
}
