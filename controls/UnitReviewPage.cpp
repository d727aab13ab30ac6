/*
 * Shows a finished attempt's questions in a list narrowed by one of five filters, with the chosen
 * question's picture, its correct and given answers and, when SolutionOf supplies one, its worked
 * solution. Show stores the attempt and calls Translate, which labels the filter buttons with
 * their counts and calls SetFilter. SetFilter calls Fill, which rebuilds the list with its signals
 * blocked and then calls Choose itself for the current row. Each list item carries its question
 * number (from 1) under Qt::UserRole, which Choose, Shown and Current read back. That number minus
 * one indexes both the attempt's questions and the pictures.
 */
#include "UnitReviewPage.h"

#include "UnitAttemptReport.h"
#include "UnitPaintBox.h"
#include "UnitQuestionPicture.h"
#include "UnitTranslate.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TReviewPage::TReviewPage(QWidget *parent)
    : QWidget(parent), fList(new QListWidget(this)), fPicture(new TPaintBox(this)), fSolutionTitle(new QLabel(this)),
      fSolution(new TPaintBox(this)), fCorrect(new QLabel(this)), fGiven(new QLabel(this)), fBack(new QPushButton(this))
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *group = new QButtonGroup(this);
    // Each button's id in the group is its filter's value, so idClicked hands SetFilter the filter
    // directly.
    for (int filter = 0; filter < FilterCount; ++filter) {
        auto *button = new QToolButton(this);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        group->addButton(button, filter);
        bar->addWidget(button);
        fFilters[size_t(filter)] = button;
    }
    bar->addStretch(1);
    bar->addWidget(fBack);
    layout->addLayout(bar);

    auto *body = new QHBoxLayout;
    fList->setFixedWidth(260);
    // The question and its subject, its outcome below: whole in every language, a long subject
    // name wrapping rather than cut.
    fList->setWordWrap(true);
    fList->setTextElideMode(Qt::ElideNone);
    body->addWidget(fList);
    auto *question = new QVBoxLayout;
    question->addWidget(fPicture, 3);
    // The worked solution under the question, where it has one.
    question->addWidget(fSolutionTitle);
    question->addWidget(fSolution, 2);
    fSolutionTitle->hide();
    fSolution->hide();
    auto *answers = new QHBoxLayout;
    QFont big = font();
    big.setPixelSize(20);
    for (QLabel *label : {fCorrect, fGiven}) {
        label->setFont(big);
        label->setWordWrap(true); // a long answer in words goes on a second line rather than off the edge
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        answers->addWidget(label, 1);
    }
    question->addLayout(answers);
    body->addLayout(question, 1);
    layout->addLayout(body, 1);

    fZoom = std::make_unique<TQuestionPicture>(fPicture, this);
    fPicture->OnPaint = [this] { fZoom->Paint(); };
    fSolutionZoom = std::make_unique<TQuestionPicture>(fSolution, fSolution);
    fSolution->OnPaint = [this] { fSolutionZoom->Paint(); };
    connect(group, &QButtonGroup::idClicked, this, [this](int filter) { SetFilter(TFilter(filter)); });
    connect(fList, &QListWidget::currentRowChanged, this, [this](int row) { Choose(row); });
    connect(fBack, &QPushButton::clicked, this, [this] {
        if (OnBack)
            OnBack();
    });
    Translate();
}

TReviewPage::~TReviewPage() = default;

void TReviewPage::Show(const TAttempt &attempt, const QList<QByteArray> &pictures, const QHash<qint64, TQuestionText> &texts)
{
    fAttempt = attempt;
    fPictures = pictures;
    fTexts = texts;
    fFilter = rfAll;
    {
        // Another attempt opens on its first question, not on the row the last review was at.
        const QSignalBlocker quiet(fList);
        fList->clear();
    }
    // Translate ends in Fill. With the list empty, Current gives 0, no row matches it, and Fill
    // takes row 0, the first question the filter passes.
    Translate();
    fList->setFocus();
}

bool TReviewPage::Passes(const TAttemptQuestion &question, TFilter filter) const
{
    switch (filter) {
    case rfWrong:
        return question.outcome == TAnswerOutcome::Wrong;
    case rfUnanswered:
        return question.outcome == TAnswerOutcome::Blank;
    case rfFlagged:
        return question.flagged;
    case rfRight:
        return question.outcome == TAnswerOutcome::Right;
    // rfAll, and any other value, lets every question through.
    default:
        return true;
    }
}

void TReviewPage::SetFilter(TFilter filter)
{
    fFilter = filter;
    // filter must lie below FilterCount, since it indexes the button array directly.
    fFilters[size_t(filter)]->setChecked(true);
    Fill();
}

void TReviewPage::Fill()
{
    // The question shown before, by number, stays chosen when the new filter still passes it;
    // otherwise chosen stays 0 and the first row is taken. For example, on Wrong with question 7
    // current and rows for 3, 7 and 9, a switch to All picks the row of question 7, the seventh
    // row.
    const int keep = Current();
    // With signals blocked, clearing and refilling do not call Choose once per change; Choose is
    // called once at the end instead.
    const QSignalBlocker quiet(fList);
    fList->clear();
    int row = 0, chosen = 0;
    for (const TAttemptQuestion &question : fAttempt.questions) {
        if (!Passes(question, fFilter))
            continue;
        auto *item = new QListWidgetItem(
            QStringLiteral("%1 · %2\n%3").arg(TrFormat(100, {question.number}), question.subject, OutcomeWord(question.outcome)),
            fList);
        item->setData(Qt::UserRole, question.number);
        item->setForeground(question.outcome == TAnswerOutcome::Right   ? QColor(0, 0, 255)
                            : question.outcome == TAnswerOutcome::Wrong ? QColor(255, 0, 0)
                                                                        : QColor(Qt::black));
        if (question.number == keep)
            chosen = row;
        ++row;
    }
    // When no question passes, -1 leaves nothing current and Choose clears the panes.
    fList->setCurrentRow(row > 0 ? chosen : -1);
    Choose(fList->currentRow());
}

void TReviewPage::Choose(int row)
{
    // A row without an item, or with a number outside 1 to the question count, shows empty panes.
    const int number = row >= 0 && fList->item(row) ? fList->item(row)->data(Qt::UserRole).toInt() : 0;
    if (number <= 0 || number > int(fAttempt.questions.size())) {
        fZoom->Show(QByteArray());
        fPicture->setAccessibleName(QString());
        fCorrect->clear();
        fGiven->clear();
        fSolutionTitle->hide();
        fSolution->hide();
        return;
    }
    const TAttemptQuestion &question = fAttempt.questions[size_t(number - 1)];
    // value gives an empty array when no picture is stored at that index, and an empty text when
    // the question id has none.
    fZoom->Show(fPictures.value(number - 1));
    fZoom->Describe(number, fTexts.value(question.questionId));
    fCorrect->setText(TrFormat(122, {AnswerWords(question.format, question.correct)}));
    fGiven->setText(TrFormat(123, {AnswerWords(question.format, question.given)}));
    // The given answer takes the colour of its list item: blue when right, red when wrong, black
    // when blank.
    QPalette palette = fGiven->palette();
    palette.setColor(QPalette::WindowText, fList->item(row)->foreground().color());
    fGiven->setPalette(palette);

    // Hidden first, so a question without a solution never keeps the previous question's solution
    // on screen.
    fSolutionTitle->hide();
    fSolution->hide();
    if (!SolutionOf)
        return;
    const QByteArray solution = SolutionOf(question);
    if (solution.isEmpty() || fList->currentRow() != row) // the learner moved on meanwhile
        return;
    fSolutionZoom->Show(solution);
    fSolutionTitle->show();
    fSolution->show();
}

bool TReviewPage::SolutionShown() const
{
    // isHidden follows only the explicit hide and show calls in Choose, so this holds even while
    // the page itself is off screen.
    return !fSolution->isHidden();
}

QList<int> TReviewPage::Shown() const
{
    QList<int> numbers;
    for (int row = 0; row < fList->count(); ++row)
        numbers.append(fList->item(row)->data(Qt::UserRole).toInt());
    return numbers;
}

int TReviewPage::Current() const
{
    const QListWidgetItem *item = fList->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

QString TReviewPage::CorrectText() const
{
    return fCorrect->text();
}

QString TReviewPage::GivenText() const
{
    return fGiven->text();
}

void TReviewPage::Translate()
{
    // Each question adds to every filter it passes, so the All count equals the number of
    // questions. The filter labels take string ids from 117 onwards, in enum order.
    std::array<int, FilterCount> counts{};
    for (const TAttemptQuestion &question : fAttempt.questions)
        for (int filter = 0; filter < FilterCount; ++filter)
            counts[size_t(filter)] += Passes(question, TFilter(filter)) ? 1 : 0;
    for (int filter = 0; filter < FilterCount; ++filter)
        fFilters[size_t(filter)]->setText(TrFormat(117 + filter, {counts[size_t(filter)]}));
    fBack->setText(Tr(124));
    fSolutionTitle->setText(Tr(170));
    fSolution->setAccessibleName(Tr(170)); // a drawing of the steps, which have no words of their own yet
    fList->setAccessibleName(Tr(189));
    // Refills the list so its outcome words follow the language, keeping the current question
    // chosen.
    SetFilter(fFilter);
}
