#pragma once

#include "UnitExamProgress.h"

#include <QIcon>
#include <QObject>
#include <QSet>

#include <array>
#include <functional>
#include <vector>

class QKeyEvent;
class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TExamModel;

// The question tree of the exam page and what helps a learner find their way through it: each
// question shows whether it is answered and whether it is flagged for review, each subject and
// the exam show how many of each; a flag toggle (beside the clock), "next unanswered" and "next
// flagged" (under the tree), and their keys:
//   F        flag or unflag the question
//   U        the next unanswered question
//   Shift+F  the next flagged question
class TExamNavigator : public QObject
{
public:
    TExamNavigator(QTreeWidget *tree, QWidget *parent);

    QToolButton *FlagButton() const { return fFlagButton; }
    // Narrows the tree to the questions' numbers and states (the subjects by their icon, their
    // names in the tooltip), so that a small screen gives the question picture the room; the
    // tree keeps the keyboard. The button (at the left of the exam page's top bar) switches it.
    QToolButton *CompactButton() const { return fCompactButton; }
    bool Compact() const { return fCompact; }
    void SetCompact(bool compact);
    // The learner pressed the button: their choice, to be kept.
    std::function<void(bool compact)> OnCompactChosen;
    // A window narrower than this starts the exam with the compact tree unless the learner chose.
    static constexpr int CompactBelowWindowWidth = 1200;
    static constexpr int TreeWidth = 256;
    // The compact tree's width: the widest question number of the exam whole, beside its state
    // and a scroll bar; never less than this.
    static constexpr int CompactTreeWidth = 108;
    int CompactWidth() const;
    QWidget *Footer() const { return fFooter; }

    // Builds the tree of the exam with its flags; an exam of nothing empties it.
    void Fill(const TExamModel &exam, const QSet<int> &flags);
    void Clear();
    // The question's answer changed.
    void AnswerChanged(int index, bool answered);

    int IndexOf(const QTreeWidgetItem *item) const; // -1 for a subject node
    QTreeWidgetItem *Node(int index) const;
    int CurrentIndex() const;

    const QSet<int> &Flags() const { return fFlags; }
    void ToggleFlag();
    void GoToNextUnanswered();
    void GoToNextFlagged();
    // One of the keys above; whether it was one.
    bool HandleKey(const QKeyEvent &event);

    void Translate();
    // The height of a row of the tree.
    static constexpr int RowHeight = 27;

    // A flag was set or taken away, to be kept.
    std::function<void(int index, bool flagged)> OnFlagChanged;

private:
    // Each subject's name whole in its row: on two lines where one does not hold it, in a smaller
    // type where a word is wider than its column (the counts beside it take their room).
    void FitSubjectNames();
    struct TSubjectRange
    {
        QTreeWidgetItem *item;
        int first;
        int count;
        QString name;
    };

    void DecorateQuestion(int index);
    void Decorate(int index); // the question, its subject, the totals
    void DecorateSubject(const TSubjectRange &subject);
    void ShowTotals();
    void CurrentChanged();
    void GoTo(int index);
    const TSubjectRange *SubjectOf(int index) const;

    QTreeWidget *fTree;
    QWidget *fFooter;
    QLabel *fTotals;
    QToolButton *fFlagButton, *fNextUnanswered, *fNextFlagged, *fCompactButton;
    bool fCompact = false;
    std::vector<TSubjectRange> fSubjects;
    std::vector<bool> fAnswered;
    std::vector<QString> fSpoken; // each question's words as its row's description; empty: none
    QSet<int> fFlags;
    std::array<QIcon, 4> fStateIcons; // by answered + 2 * flagged
    QIcon fFlagIcon;
};
