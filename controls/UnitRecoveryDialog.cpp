/*
 * A modal choice between continuing and discarding a saved exam; the two buttons close the dialog
 * with roContinue or roDiscard as its result. FillInfo copies the figures it needs from the exam,
 * plus the save time, so Translate can rebuild the message in a new language without the exam.
 */
#include "UnitRecoveryDialog.h"

#include "UnitCatalogue.h"
#include "UnitInterfaceDates.h"
#include "UnitExamModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormRecovery::TFormRecovery(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumWidth(520);
    LabelInfo = new QLabel(this);
    LabelInfo->setWordWrap(true);
    ButtonContinue = new QPushButton(this);
    ButtonDiscard = new QPushButton(this);
    // Enter chooses Continue.
    ButtonContinue->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonContinue);
    buttons->addWidget(ButtonDiscard);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelInfo);
    layout->addLayout(buttons);
    connect(ButtonContinue, &QPushButton::clicked, this, [this] { done(roContinue); });
    connect(ButtonDiscard, &QPushButton::clicked, this, [this] { done(roDiscard); });
    Translate();
}

void TFormRecovery::FillInfo(const TExamModel &exam, const QDateTime &savedAt)
{
    fName = exam.Name;
    fUnanswered = exam.UnUnsweredCount();
    // Derived from the counts: 40 questions with 12 unanswered gives 28 answered.
    fAnswered = exam.QuestionsCount() - fUnanswered;
    fRestTime = exam.RestTime;
    fSavedAt = savedAt;
    Translate();
}

void TFormRecovery::Translate()
{
    // Dates are formatted for the current interface language on each call.
    const TInterfaceDates dates(CurrentLanguageIndex());
    setWindowTitle(Tr(84));
    LabelInfo->setText(TrFormat(85, {fName, fAnswered, fUnanswered, FormatSeconds(fRestTime),
                                     dates.DateTimeText(fSavedAt)}));
    ButtonContinue->setText(Tr(86));
    ButtonDiscard->setText(Tr(87));
}
