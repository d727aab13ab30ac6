/*
 * Adds two ways to build an exam beside Create exam, plus a label on the build page that explains
 * a weak-topic exam. The constructor puts both buttons in a column right after Create exam and
 * places the label at the top of the build page. The label sits under Start and lets clicks
 * through. Both clicks run through ReportErrors and then through the window's ButtonCreateClick,
 * each with its own draw step. The weak-topic draw uses a TWeakTopicPlan made from the learner's
 * topic answers and the current time. The mistakes draw uses BuildMistakesExam over the learner's
 * queued mistakes. Pressing Create exam, or starting either path, clears the label first.
 */
#include "UnitPracticeButtons.h"

#include "UnitExamModel.h"
#include "UnitLearnerData.h"
#include "UnitMain.h"
#include "UnitMessageBox.h"
#include "UnitMistakesExam.h"
#include "UnitWeakTopicPlan.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <cmath>

namespace {

// "Fractions: 42 % right over 19 answers, last practised 12 days ago".
QString Reason(const QString &name, const TTopicStanding &standing)
{
    // A topic with no answers yet gets its own text, which also avoids dividing by zero below.
    if (standing.answers == 0)
        return TrFormat(166, {name});
    // Rounded to the nearest whole percent: 8 right of 19 gives 42.1, which shows as 42.
    const int percent = int(std::lround(100.0 * standing.rightAnswers / standing.answers));
    // Whole days, rounded down: 12.7 days reads as 12, and anything under a day takes the text
    // without days.
    const int days = int(std::floor(standing.daysSincePractised));
    return days < 1 ? TrFormat(167, {name, percent, standing.answers}) : TrFormat(165, {name, percent, standing.answers, days});
}

} // namespace

TPracticeButtons::TPracticeButtons(TFormMain &window) : QObject(&window), fWindow(window)
{
    // Under Create exam, one above the other at their own widths: side by side they would not fit
    // the panel in every language.
    QWidget *panel = window.ButtonCreate->parentWidget();
    // The panel's layout is used as a box layout, so the column can be placed by Create exam's
    // index.
    auto *params = qobject_cast<QBoxLayout *>(panel->layout());
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    ButtonWeakTopics = new QPushButton(panel);
    ButtonMistakes = new QPushButton(panel);
    QFont font = window.ButtonCreate->font();
    font.setPixelSize(15);
    for (QPushButton *button : {ButtonWeakTopics, ButtonMistakes}) {
        button->setFont(font);
        button->setMinimumHeight(38);
        column->addWidget(button, 0, Qt::AlignLeft);
    }
    // Index plus one puts the column directly after Create exam.
    params->insertLayout(params->indexOf(window.ButtonCreate) + 1, column);

    // Why the topics were favoured, above Start on the build page.
    QWidget *build = window.CardPanel->widget(TFormMain::CardBuildExam);
    Reasons = new QLabel(build);
    Reasons->setWordWrap(true);
    Reasons->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont reasonsFont = Reasons->font();
    reasonsFont.setPixelSize(16);
    Reasons->setFont(reasonsFont);
    Reasons->setStyleSheet(QStringLiteral("color: #1F3A5F; margin: 24px;"));
    Reasons->hide();
    // Index 0 makes the label the first item of the build page's layout.
    qobject_cast<QBoxLayout *>(build->layout())->insertWidget(0, Reasons);
    // Start lies over the page's layout, placed by hand: the reasons stay under it and let the
    // mouse through, or they would take Start's clicks.
    Reasons->lower();
    Reasons->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(ButtonWeakTopics, &QPushButton::clicked, this, [this] { ReportErrors(&fWindow, [this] { PractiseWeakTopics(); }); });
    connect(ButtonMistakes, &QPushButton::clicked, this, [this] { ReportErrors(&fWindow, [this] { RetakeMistakes(); }); });
    connect(window.ButtonCreate, &QPushButton::pressed, this, [this] { ClearReasons(); }); // before its click builds
}

void TPracticeButtons::Translate()
{
    ButtonWeakTopics->setText(Tr(162));
    ButtonMistakes->setText(Tr(163));
    for (QPushButton *button : {ButtonWeakTopics, ButtonMistakes}) // some air about the text
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 32);
}

void TPracticeButtons::ClearReasons()
{
    Reasons->clear();
    Reasons->hide();
}

void TPracticeButtons::PractiseWeakTopics()
{
    ClearReasons();
    // The plan is captured by reference in the draw below and read again afterwards for the
    // reasons, so it stays on this stack frame.
    TWeakTopicPlan plan(fWindow.Learner->History().TopicAnswers(), QDateTime::currentSecsSinceEpoch());
    fWindow.ButtonCreateClick([&] { return fWindow.DrawExamQuestions(&plan); });
    // Without an exam model there is no built exam to explain.
    if (!fWindow.ExamModel)
        return;
    const QHash<TTopicPlace, QString> names = fWindow.Learner->History().TopicNames();
    QStringList lines{Tr(164)};
    // Asks the plan for its favoured topics with a cap of six; each one yields one line under the
    // heading.
    for (const TWeakTopicPlan::TFavoured &topic : plan.Favoured(6)) {
        QString name = names.value(topic.place);
        // A topic with no name in the history falls back to its number.
        if (name.isEmpty())
            name = QString::number(topic.place.topic);
        // The sub-level's name is looked up with topic 0 and is prefixed only for sub > 0, giving
        // for example "Algebra › Fractions".
        if (const QString sub = names.value({topic.place.subjectBase, topic.place.sub, 0}); topic.place.sub > 0 && !sub.isEmpty())
            name = sub + QStringLiteral(" › ") + name;
        lines.append(Reason(name, topic.standing));
    }
    // The first entry is the heading, so more than one entry means at least one topic was listed.
    if (lines.size() > 1) {
        Reasons->setText(lines.join(u'\n'));
        Reasons->show();
    }
}

void TPracticeButtons::RetakeMistakes()
{
    ClearReasons();
    if (!fWindow.ExamModel)
        return;
    const std::vector<TMistake> queue = fWindow.Learner->History().Mistakes();
    // An empty queue only shows a message and builds nothing.
    if (queue.empty()) {
        TMessageBox::ShowMessage(&fWindow, Tr(168));
        return;
    }
    // The root record is the one at 0, 0, 0; its Text is the prefix that is stripped from question
    // paths below.
    const TBaseRec *root = FindStructureRec(fWindow.Structure, 0, 0, 0);
    if (!root)
        return;
    const QString rootText = root->Text;
    const TStructureList &structure = fWindow.Structure;
    // Passes each subject and sub to GetMaxThemeIndex over the current structure, giving the upper
    // bound of its theme index.
    auto bound = [&structure](int subjectBase, int sub) { return GetMaxThemeIndex(structure, subjectBase, sub); };
    // Checked before ButtonCreateClick, so when no mistake fits, only the message appears.
    if (!AnyMistakeFits(*fWindow.ExamModel, queue, bound)) {
        TMessageBox::ShowMessage(&fWindow, TrFormat(169, {qint64(queue.size())}));
        return;
    }
    fWindow.ButtonCreateClick([&] {
        TExamModel &exam = *fWindow.ExamModel;
        const TBaseQuestions questions = BuildMistakesExam(*fWindow.DataModule, exam, rootText, queue, bound);
        if (questions.empty()) {
            TMessageBox::ShowMessage(&fWindow, TrFormat(169, {qint64(queue.size())}));
            // Returns false after the message when the builder gives no questions.
            return false;
        }
        QHash<qint64, QString> paths;
        // Files is rebuilt in question order, one image name per question.
        fWindow.Files.clear();
        for (const TBaseQuestion &question : questions) {
            // Drops the root text and one separator: with root "Bank", the path "Bank/Math/7"
            // becomes "Math/7.png".
            fWindow.Files.append(question.Path.mid(rootText.size() + 1) + QStringLiteral(".png"));
            paths.insert(question.Id, question.Path);
        }
        // Records the drawn exam as a Mistakes attempt, with each question id mapped to its full
        // path.
        fWindow.Learner->Drawn(exam, paths, TAttemptKind::Mistakes);
        fWindow.Learner->StartFreshFlags();
        return true;
    });
}
