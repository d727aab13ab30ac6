/*
 * Keeps a two-level question tree in step with the exam's answered and flagged states. Fill builds
 * one subject row per subject with numbered question rows under it, and records each subject's
 * first index and count in fSubjects; SubjectOf, IndexOf and Node use these records to map between
 * a question's exam-wide index and its row. Changes arrive through AnswerChanged, ToggleFlag and
 * the tree's current-item signal, and the first two go through Decorate, which redraws the
 * question, its subject's counts and the footer totals and syncs the flag button. SetCompact and
 * FitSubjectNames size the tree and its rows, and Translate rewrites every text, so it also serves
 * as the full redraw after Fill or Clear.
 */
#include "UnitExamNavigator.h"

#include "UnitArtwork.h"
#include "UnitExamModel.h"
#include "UnitQuestionWords.h"
#include "UnitAnswerKeys.h"
#include "UnitTranslate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The tree's columns: the name with its state icon, a subject's answered count, and its flag
// count; ColumnCount ends the list and gives the tree its column count.
enum TColumn { colName, colAnswered, colFlagged, ColumnCount };

QToolButton *CommandButton(QWidget *parent, Artwork::TImage image)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Artwork::Icon(image));
    button->setIconSize(QSize(28, 28));
    button->setAutoRaise(true);
    return button;
}

} // namespace

TExamNavigator::TExamNavigator(QTreeWidget *tree, QWidget *parent)
    : QObject(parent), fTree(tree), fFooter(new QWidget(parent)), fTotals(new QLabel(fFooter))
{
    fTree->setColumnCount(ColumnCount);
    QHeaderView *header = fTree->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(4); // an empty flag column takes no room from the names
    header->setSectionResizeMode(colName, QHeaderView::Stretch);
    header->setSectionResizeMode(colAnswered, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(colFlagged, QHeaderView::ResizeToContents);

    fStateIcons = {Artwork::Icon(Artwork::imgUnanswered), Artwork::Icon(Artwork::imgAnswered),
                   Artwork::Icon(Artwork::imgUnansweredFlagged), Artwork::Icon(Artwork::imgAnsweredFlagged)};
    fFlagIcon = Artwork::Icon(Artwork::imgReviewFlag);
    // Parented to the page rather than the footer; FlagButton() hands it out so the page can place
    // it.
    fFlagButton = CommandButton(parent, Artwork::imgReviewFlag);
    fFlagButton->setCheckable(true);
    fFlagButton->setAutoRaise(false); // framed like Finish, and pressed in while the question is flagged
    fFlagButton->setFixedSize(42, 42);
    fFlagButton->setFocusPolicy(Qt::NoFocus); // the keys stay with the tree
    fCompactButton = new QToolButton(parent);
    fCompactButton->setCheckable(true);
    fCompactButton->setAutoRaise(true);
    fCompactButton->setFixedSize(30, 42);
    fCompactButton->setFocusPolicy(Qt::NoFocus); // the keys stay with the tree
    QFont arrows = fCompactButton->font();
    arrows.setPixelSize(22);
    fCompactButton->setFont(arrows);
    // Only a click by the user reports the choice through OnCompactChosen; SetCompact called from
    // code sets the button without it.
    connect(fCompactButton, &QToolButton::clicked, this, [this](bool checked) {
        SetCompact(checked);
        if (OnCompactChosen)
            OnCompactChosen(checked);
    });
    fNextUnanswered = CommandButton(fFooter, Artwork::imgNextUnanswered);
    fNextFlagged = CommandButton(fFooter, Artwork::imgNextFlagged);
    auto *layout = new QHBoxLayout(fFooter);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(fTotals, 1);
    layout->addWidget(fNextUnanswered);
    layout->addWidget(fNextFlagged);
    QFont small = fTotals->font();
    small.setPixelSize(13);
    fTotals->setFont(small);

    connect(fFlagButton, &QToolButton::clicked, this, [this] { ToggleFlag(); });
    connect(fNextUnanswered, &QToolButton::clicked, this, [this] { GoToNextUnanswered(); });
    connect(fNextFlagged, &QToolButton::clicked, this, [this] { GoToNextFlagged(); });
    // Any change of the current row, by key, by mouse or by GoTo, re-syncs the flag button's
    // enabled and checked state.
    connect(fTree, &QTreeWidget::currentItemChanged, this, [this] { CurrentChanged(); });
    // The tree is still empty here, so this only gives the buttons and the totals their text.
    Translate();
}

namespace {

// What the tree's style puts about a cell's text: its focus frame, and some air.
int TextMargins(const QTreeWidget &tree)
{
    // Example: a focus-frame margin of 2 gives 2 * (2 + 1) + 4 = 10 pixels.
    return 2 * (tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
}

// The lines text takes when wrapped at blanks into width; 0 when a word is wider than width.
int WrappedLines(const QFontMetrics &metrics, const QString &text, int width)
{
    int lines = 1, used = 0;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const int advance = metrics.horizontalAdvance(word);
        if (advance > width)
            return 0;
        const int needed = used == 0 ? advance : used + metrics.horizontalAdvance(u' ') + advance;
        if (needed > width) {
            ++lines;
            used = advance;
        } else {
            used = needed;
        }
    }
    return lines;
}

} // namespace

void TExamNavigator::FitSubjectNames()
{
    // Counted as if the scroll bar were there: whether it is depends on the rows, which depend on this.
    const QFont base = fTree->font();
    const QFontMetrics metrics(base);
    const int textMargins = TextMargins(*fTree);
    // Width left for the name text: the tree less its frames, a scroll bar, one level of
    // indentation, the folder icon and the text margins.
    const int room = fTree->width() - 2 * fTree->frameWidth() - fTree->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                     - fTree->indentation() - fTree->iconSize().width() - textMargins;
    for (const TSubjectRange &subject : fSubjects) {
        // Reset to the base font first, so a font shrunk by an earlier fit never carries over into
        // compact mode or into a new fit.
        subject.item->setFont(colName, base);
        if (fCompact) {
            subject.item->setSizeHint(colName, QSize(1, RowHeight));
            continue;
        }
        // The width a count column takes, or 0 when it is empty; the flag column also holds its
        // icon and 4 px beside it. This is how the counts written by DecorateSubject narrow the
        // room for the name.
        auto column = [&](int c, bool icon) {
            const QString text = subject.item->text(c);
            return text.isEmpty() ? 0 : metrics.horizontalAdvance(text) + textMargins + (icon ? fTree->iconSize().width() + 4 : 0);
        };
        const int width = room - column(colAnswered, false) - column(colFlagged, true);
        // Two lines at most; a smaller type (to 11 px) where a word or the lines do not fit.
        QFont font = base;
        int lines = 0;
        // Tries the base size, then one pixel smaller at a time down to 11, and keeps the first
        // size at which every word fits and the name takes one or two lines.
        for (int pixels = base.pixelSize(); pixels >= 11; --pixels) {
            font.setPixelSize(pixels);
            lines = WrappedLines(QFontMetrics(font), subject.name, width);
            if (lines >= 1 && lines <= 2)
                break;
        }
        // When no size fits, font stays at 11 px and lines becomes 1 (when a word was too wide,
        // giving 0) or 2 (when the name needed three or more lines).
        lines = std::clamp(lines, 1, 2);
        subject.item->setFont(colName, font);
        // Never lower than RowHeight. Example: a line spacing of 19 and two lines give 2 * 19 + 6
        // = 44.
        const int height = std::max(RowHeight, lines * QFontMetrics(font).lineSpacing() + 6);
        subject.item->setSizeHint(colName, QSize(1, height));
    }
}

int TExamNavigator::CompactWidth() const
{
    const QFontMetrics metrics(fTree->font());
    // The number of digits in the exam's question count, at least 2, measured as that many eights:
    // 150 questions give "888".
    const int digits = std::max<int>(2, int(QString::number(fAnswered.size()).size()));
    const int number = metrics.horizontalAdvance(QString(digits, u'8'));
    // A question sits one level in, below its subject's branch.
    const int needed = 2 * fTree->frameWidth() + 2 * fTree->indentation() + fTree->iconSize().width() + TextMargins(*fTree) + number
                       + fTree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    return std::max(CompactTreeWidth, needed);
}

void TExamNavigator::Fill(const TExamModel &exam, const QSet<int> &flags)
{
    // Blocks currentItemChanged while the tree is torn down and rebuilt, so CurrentChanged never
    // runs on half-built rows; Translate below syncs the flag button instead.
    const QSignalBlocker quiet(fTree);
    fTree->clear();
    fSubjects.clear();
    // The size of fAnswered is the exam's question count and sets the valid index range for
    // fSpoken, fFlags and every lookup.
    fAnswered = AnsweredQuestions(exam);
    fSpoken.assign(fAnswered.size(), QString());
    // Entries whose index is out of range are skipped, and questions without an entry keep an
    // empty description.
    for (const auto &[id, index] : exam.IDS.asKeyValueRange()) {
        if (index >= 0 && size_t(index) < fSpoken.size())
            fSpoken[size_t(index)] = QuestionSpokenDescription(exam.Texts.value(id));
    }
    fFlags.clear();
    // Only flags from 0 to count - 1 are kept, so a set from a different exam cannot reach indices
    // that have no row.
    for (int index : flags)
        if (index >= 0 && index < int(fAnswered.size()))
            fFlags.insert(index);
    // first runs through the whole exam: subjects of 3 and 4 questions get first 0 and 3, and rows
    // numbered 1-3 and 4-7.
    int first = 0;
    for (const auto &predmet : exam.Predmets) {
        // In compact mode the subject row has no text; the name is kept in fSubjects for
        // SetCompact to restore.
        auto *subject = new QTreeWidgetItem(fTree, {fCompact ? QString() : predmet->Name});
        subject->setIcon(colName, Artwork::Icon(Artwork::imgFolder));
        subject->setSizeHint(colName, QSize(1, RowHeight));
        const int count = predmet->QuestionsCount();
        for (int i = 0; i < count; ++i)
            (new QTreeWidgetItem(subject, {QString::number(first + i + 1)}))->setSizeHint(colName, QSize(1, RowHeight));
        fSubjects.push_back({subject, first, count, predmet->Name});
        first += count;
    }
    fTree->expandAll();
    fTree->scrollToTop(); // a new exam opens on its first subject's heading, whatever the last one showed
    // Decorates every new row, which writes the subject counts that FitSubjectNames then measures,
    // so this call must come first.
    Translate();
    if (fCompact)
        SetCompact(true); // its width follows the exam's numbers, and it fits the names
    else
        FitSubjectNames();
}

void TExamNavigator::Clear()
{
    // Blocked for the same reason as in Fill. Translate then shows zero totals and disables the
    // flag button and both go-to buttons.
    const QSignalBlocker quiet(fTree);
    fTree->clear();
    fSubjects.clear();
    fAnswered.clear();
    fFlags.clear();
    Translate();
}

void TExamNavigator::AnswerChanged(int index, bool answered)
{
    // Out-of-range indices and unchanged states are ignored, so a repeated report causes no
    // redraw.
    if (index < 0 || index >= int(fAnswered.size()) || fAnswered[size_t(index)] == answered)
        return;
    fAnswered[size_t(index)] = answered;
    Decorate(index);
}

const TExamNavigator::TSubjectRange *TExamNavigator::SubjectOf(int index) const
{
    // Linear search over each subject's range from first to first + count - 1; nullptr for an
    // index that lies in none.
    for (const TSubjectRange &subject : fSubjects)
        if (index >= subject.first && index < subject.first + subject.count)
            return &subject;
    return nullptr;
}

int TExamNavigator::IndexOf(const QTreeWidgetItem *item) const
{
    // Subject rows are top-level and have no parent, so they give -1, as a null item does.
    if (!item || !item->parent())
        return -1;
    for (const TSubjectRange &subject : fSubjects)
        if (subject.item == item->parent())
            return subject.first + subject.item->indexOfChild(const_cast<QTreeWidgetItem *>(item));
    return -1;
}

QTreeWidgetItem *TExamNavigator::Node(int index) const
{
    const TSubjectRange *subject = SubjectOf(index);
    return subject ? subject->item->child(index - subject->first) : nullptr;
}

int TExamNavigator::CurrentIndex() const
{
    return IndexOf(fTree->currentItem());
}

void TExamNavigator::DecorateQuestion(int index)
{
    QTreeWidgetItem *node = Node(index);
    if (!node)
        return;
    const bool answered = fAnswered[size_t(index)], flagged = fFlags.contains(index);
    // Example: a question that is answered and flagged selects fStateIcons[1 + 2], that is [3].
    node->setIcon(colName, fStateIcons[(answered ? 1 : 0) + (flagged ? 2 : 0)]);
    // index + 1 is the number the row shows; the same text serves as the accessible name and the
    // tooltip.
    QString description = TrFormat(100, {index + 1}) + QStringLiteral(", ") + Tr(answered ? 101 : 102);
    if (flagged)
        description += QStringLiteral(", ") + Tr(103);
    node->setData(colName, Qt::AccessibleTextRole, description);
    // Heard after the row's name while the learner moves through the questions.
    node->setData(colName, Qt::AccessibleDescriptionRole, fSpoken[size_t(index)]);
    node->setToolTip(colName, description);
}

void TExamNavigator::Decorate(int index)
{
    const TSubjectRange *subject = SubjectOf(index);
    if (!subject)
        return;
    DecorateQuestion(index);
    DecorateSubject(*subject);
    FitSubjectNames(); // its counts beside it may have grown
    ShowTotals();
    // Refreshes the flag button's pressed state once a toggle has changed the current question's
    // flag.
    CurrentChanged();
}

void TExamNavigator::DecorateSubject(const TSubjectRange &subject)
{
    const TQuestionCounts counts = CountQuestions(fAnswered, fFlags, subject.first, subject.count);
    QTreeWidgetItem *item = subject.item;
    // Answered out of the subject's total, e.g. "3/7". While nothing is flagged the flag column
    // has neither text nor icon, so it shrinks to the header's minimum.
    item->setText(colAnswered, QStringLiteral("%1/%2").arg(counts.Answered).arg(subject.count));
    item->setText(colFlagged, counts.Flagged > 0 ? QString::number(counts.Flagged) : QString());
    item->setIcon(colFlagged, counts.Flagged > 0 ? fFlagIcon : QIcon());
    const QString description = TrFormat(99, {subject.name, counts.Answered, counts.Unanswered, counts.Flagged});
    // Every column carries the same summary, so the whole row gives it, whichever cell is hovered
    // or read.
    for (int column = 0; column < ColumnCount; ++column) {
        item->setToolTip(column, description);
        item->setData(column, Qt::AccessibleTextRole, description);
    }
}

void TExamNavigator::ShowTotals()
{
    const TQuestionCounts counts = CountQuestions(fAnswered, fFlags, 0, int(fAnswered.size()));
    fTotals->setText(TrFormat(98, {counts.Answered, counts.Unanswered, counts.Flagged}));
    // Each go-to button is enabled only while there is a question for it to go to.
    fNextUnanswered->setEnabled(counts.Unanswered > 0);
    fNextFlagged->setEnabled(counts.Flagged > 0);
}

void TExamNavigator::CurrentChanged()
{
    const int index = CurrentIndex();
    // With no question current (nothing, or a subject row) the button is disabled; -1 is never in
    // fFlags, so the button is also unchecked.
    fFlagButton->setEnabled(index >= 0);
    fFlagButton->setChecked(fFlags.contains(index));
}

void TExamNavigator::ToggleFlag()
{
    const int index = CurrentIndex();
    // The checkable button has already toggled itself on the click, so with no question current it
    // is unchecked again.
    if (index < 0) {
        fFlagButton->setChecked(false);
        return;
    }
    const bool flagged = !fFlags.contains(index);
    if (flagged)
        fFlags.insert(index);
    else
        fFlags.remove(index);
    Decorate(index);
    if (OnFlagChanged)
        OnFlagChanged(index, flagged);
    // Hands the keyboard back to the tree, since the buttons never take focus.
    fTree->setFocus();
}

void TExamNavigator::GoTo(int index)
{
    // An index with no row, such as -1, leaves the current row as it is; the tree gets the focus
    // either way.
    if (QTreeWidgetItem *node = Node(index)) {
        fTree->setCurrentItem(node);
        node->setSelected(true);
    }
    fTree->setFocus();
}

void TExamNavigator::GoToNextUnanswered()
{
    // NextQuestion receives the question count, the current index and the test a question must
    // pass; its result goes to GoTo.
    GoTo(NextQuestion(int(fAnswered.size()), CurrentIndex(), [this](int index) { return !fAnswered[size_t(index)]; }));
}

void TExamNavigator::GoToNextFlagged()
{
    GoTo(NextQuestion(int(fAnswered.size()), CurrentIndex(), [this](int index) { return fFlags.contains(index); }));
}

bool TExamNavigator::HandleKey(const QKeyEvent &event)
{
    // Without subjects nothing is handled, and any combination with Ctrl, Alt or Meta is passed on
    // unhandled.
    if (fSubjects.empty() || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // Shift chooses between the two F actions; Shift+U is not handled.
    const QChar letter = TAnswerKeys::LatinLetter(event);
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    if (letter == u'F')
        shift ? GoToNextFlagged() : ToggleFlag();
    else if (letter == u'U' && !shift)
        GoToNextUnanswered();
    else
        return false;
    return true;
}

void TExamNavigator::SetCompact(bool compact)
{
    fCompact = compact;
    // The full width is fixed; the compact width follows the exam's question count through
    // CompactWidth.
    const int width = compact ? CompactWidth() : TreeWidth;
    fTree->setFixedWidth(width);
    fFooter->setFixedWidth(width);
    fTotals->setVisible(!compact);
    fTree->header()->setSectionHidden(colAnswered, compact);
    fTree->header()->setSectionHidden(colFlagged, compact);
    // Clears or restores subject names from fSubjects, so no name shows in the narrow tree.
    for (const TSubjectRange &subject : fSubjects)
        subject.item->setText(colName, compact ? QString() : subject.name);
    // Blocks the button's signals while its state is set from code.
    const QSignalBlocker quiet(fCompactButton);
    fCompactButton->setChecked(compact);
    fCompactButton->setText(compact ? QStringLiteral("»") : QStringLiteral("«"));
    // Row heights change with the mode: compact rows go back to RowHeight, and full rows are
    // fitted again.
    FitSubjectNames();
    // Width and row heights have changed, so the current question is brought back into view.
    if (QTreeWidgetItem *current = fTree->currentItem())
        fTree->scrollToItem(current);
}

void TExamNavigator::Translate()
{
    fCompactButton->setText(fCompact ? QStringLiteral("»") : QStringLiteral("«"));
    fCompactButton->setToolTip(Tr(160));
    fCompactButton->setAccessibleName(Tr(160));
    for (QToolButton *button : {fFlagButton, fNextUnanswered, fNextFlagged}) {
        // One text serves as both tooltip and accessible name: 95 for the flag button, 96 for next
        // unanswered, 97 for next flagged.
        const QString text = Tr(button == fFlagButton ? 95 : button == fNextUnanswered ? 96 : 97);
        button->setToolTip(text);
        button->setAccessibleName(text);
    }
    // Redraws every question and every subject, which Fill and Clear rely on for their first
    // decoration.
    for (int index = 0; index < int(fAnswered.size()); ++index)
        DecorateQuestion(index);
    for (const TSubjectRange &subject : fSubjects)
        DecorateSubject(subject);
    ShowTotals();
    CurrentChanged();
}
