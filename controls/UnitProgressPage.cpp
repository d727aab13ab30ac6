/*
 * Shows a TProgress snapshot as one page: a title bar with a back button, a readiness paragraph, a
 * tree of subjects with their topics, and a score chart. Show stores the snapshot and calls
 * Translate. Translate sets every text and then rebuilds the tree (Fill), the chart (Plot) and the
 * readiness paragraph from the stored copy, so a language change redraws everything from the same
 * data. Subjects, and topics within each subject, are sorted weakest share first.
 */
#include "UnitProgressPage.h"

#include "UnitAttemptReport.h"
#include "UnitTranslate.h"

#include "UnitScoreChart.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Column order of the tree; ColumnCount comes after the last column, so it gives the number of
// columns.
enum TColumn { colName, colAnswered, colShare, colTrend, ColumnCount };

QString Percent(double share)
{
    // Rounds to a whole percent: 0.555 gives "56 %", 0.004 gives "0 %".
    return QStringLiteral("%1 %").arg(qRound(share * 100));
}

// "40 % → 55 % → 70 % ↑": the last attempts, and where they head.
QString Trend(const std::vector<double> &recent)
{
    QStringList steps;
    for (double share : recent)
        steps.append(Percent(share));
    QString text = steps.join(QStringLiteral(" → "));
    // The arrow compares only the first and last share, not the steps between, with a dead band of
    // half a percent: 0.40 to 0.403 gives "=", and 0.40 to 0.70 gives "↑". One attempt gets no
    // arrow, and no attempt gives an empty text.
    if (recent.size() >= 2) {
        const double change = recent.back() - recent.front();
        text += change > 0.005 ? QStringLiteral("  ↑") : change < -0.005 ? QStringLiteral("  ↓") : QStringLiteral("  =");
    }
    return text;
}

// Fills the count and share columns of one subject or topic row, with answered shown over asked.
// The share is passed in by the caller from the row's ShareRight, not computed here.
void SetFigures(QTreeWidgetItem *item, int asked, int answered, double share)
{
    item->setText(colAnswered, QStringLiteral("%1 / %2").arg(answered).arg(asked));
    item->setText(colShare, Percent(share));
    item->setTextAlignment(colAnswered, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(colShare, Qt::AlignRight | Qt::AlignVCenter);
    // A share below one half in red: the learner's eye goes there first.
    if (share < 0.5)
        item->setForeground(colShare, QColor(0xC0, 0x20, 0x20));
}

} // namespace

TProgressPage::TProgressPage(QWidget *parent)
    : QWidget(parent), fTitle(new QLabel(this)), fEmpty(new QLabel(this)), fReadiness(new QLabel(this)), fTable(new QTreeWidget(this)),
      fChart(new TScoreChart(this)), fBack(new QPushButton(this))
{
    // Every child is parented to the page, so the page deletes them with itself.
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    QFont big = fTitle->font();
    big.setPixelSize(20);
    big.setBold(true);
    fTitle->setFont(big);
    bar->addWidget(fTitle, 1);
    bar->addWidget(fBack);
    layout->addLayout(bar);
    layout->addWidget(fEmpty);
    fReadiness->setWordWrap(true);
    fReadiness->setTextFormat(Qt::RichText);
    fReadiness->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont readinessFont = fReadiness->font();
    readinessFont.setPixelSize(15);
    fReadiness->setFont(readinessFont);
    layout->addWidget(fReadiness);
    fTable->setColumnCount(ColumnCount);
    // Subjects are top-level rows with their topics as children, so the expand decoration is kept.
    fTable->setRootIsDecorated(true);
    fTable->setUniformRowHeights(true);
    // Only the name column stretches. The figure columns size to their text, and last-section
    // stretching is turned off so that the trend column does not take the spare width.
    fTable->header()->setSectionResizeMode(colName, QHeaderView::Stretch);
    for (int column : {colAnswered, colShare, colTrend})
        fTable->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    fTable->header()->setStretchLastSection(false);
    // The table gets three parts of the spare height and the chart two.
    layout->addWidget(fTable, 3);
    layout->addWidget(fChart, 2);
    // OnBack may be unset; the button then does nothing.
    connect(fBack, &QPushButton::clicked, this, [this] {
        if (OnBack)
            OnBack();
    });
    // Texts are set at once; until Show passes real data, the views are built from the
    // default-constructed fProgress.
    Translate();
}

void TProgressPage::Show(const TProgress &progress)
{
    // The snapshot is copied into the page, so a later language change redraws from this copy and
    // not from the caller's object.
    fProgress = progress;
    Translate();
    fTable->setFocus();
}

void TProgressPage::Translate()
{
    fTitle->setText(Tr(125) + QStringLiteral(" · ") + Tr(131));
    fEmpty->setText(Tr(135));
    fBack->setText(Tr(124));
    fTable->setHeaderLabels({Tr(127), Tr(128), Tr(129), Tr(130)});
    fTable->setAccessibleName(Tr(125));
    // The views are rebuilt here rather than in Show because their words are translated too:
    // column headings, kind names and readiness lines.
    Fill();
    Plot();
    ShowReadiness();
}

void TProgressPage::ShowReadiness()
{
    // Each model taken in full: the expected score of its next full exam, then its subjects'.
    QStringList lines;
    for (const TReadiness &model : fProgress.readiness) {
        // A model with too few answers gets a single line giving its answer count against
        // ReadinessRules::MinAnswers, and no figures.
        if (!model.enough) {
            lines.append(TrFormat(173, {model.modelName, model.answers, ReadinessRules::MinAnswers}));
            continue;
        }
        const TReadinessFigure &total = model.total;
        // Each translated line is HTML-escaped before the <b> tags go round it. The label shows
        // rich text, so a name containing < or & would otherwise be read as markup.
        lines.append(QStringLiteral("<b>%1</b>").arg(TrFormat(171, {model.modelName, total.expected, total.max, total.low, total.high}).toHtmlEscaped()));
        QStringList subjects;
        for (const TReadinessFigure &subject : model.subjects)
            subjects.append(TrFormat(172, {subject.name, subject.expected, subject.max, subject.low, subject.high}).toHtmlEscaped());
        // All subjects of one model share a single line, separated by middle dots.
        lines.append(subjects.join(QStringLiteral(" · ")));
    }
    fReadiness->setText(lines.join(QStringLiteral("<br>")));
    // With no model, the label is hidden rather than left as an empty gap.
    fReadiness->setVisible(!lines.isEmpty());
}

QString TProgressPage::ReadinessText() const
{
    // Returns the label's text as it was set, including its <b> and <br> markup.
    return fReadiness->text();
}

void TProgressPage::Fill()
{
    // clear deletes the old items, so rows do not pile up when Translate runs again.
    fTable->clear();
    // The empty note follows only the attempt list; the subject rows are built from whatever
    // fProgress.subjects holds.
    fEmpty->setVisible(fProgress.attempts.empty());
    std::vector<const TSubjectProgress *> subjects;
    for (const TSubjectProgress &subject : fProgress.subjects)
        subjects.push_back(&subject);
    std::stable_sort(subjects.begin(), subjects.end(),
                     [](const auto *a, const auto *b) { return a->ShareRight() < b->ShareRight(); });
    for (const TSubjectProgress *subject : subjects) {
        auto *node = new QTreeWidgetItem(fTable, {subject->subject});
        QFont bold = node->font(colName);
        bold.setBold(true);
        node->setFont(colName, bold);
        SetFigures(node, subject->asked, subject->answered, subject->ShareRight());
        node->setText(colTrend, Trend(subject->recent));
        std::vector<const TTopicProgress *> topics;
        for (const TTopicProgress &topic : subject->topics)
            topics.push_back(&topic);
        std::stable_sort(topics.begin(), topics.end(), [](const auto *a, const auto *b) {
            // Topics with equal shares put the more often asked first: at 50 % each, a topic asked
            // 10 times comes before one asked 4 times.
            return a->ShareRight() != b->ShareRight() ? a->ShareRight() < b->ShareRight() : a->asked > b->asked;
        });
        for (const TTopicProgress *topic : topics) {
            auto *row = new QTreeWidgetItem(node, {TopicWords(topic->topic, topic->name, topic->subName)});
            SetFigures(row, topic->asked, topic->answered, topic->ShareRight());
            row->setText(colTrend, Trend(topic->recent));
        }
    }
    // Everything is expanded, so every topic is visible without a click.
    fTable->expandAll();
}

void TProgressPage::Plot()
{
    fChart->SetTitle(Tr(132));
    std::vector<TScoreChart::TPoint> points;
    for (const TAttemptPoint &attempt : fProgress.attempts)
        points.push_back({attempt.finishedAt, attempt.score, attempt.maxScore, int(attempt.kind)});
    // Moved, because the local vector is not used again.
    fChart->SetPoints(std::move(points));
    fChart->SetKindNames({Tr(174), Tr(175), Tr(176)});
    fChart->SetEmptyText(Tr(178));
}
