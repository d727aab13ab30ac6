#pragma once

#include "UnitAttempt.h"
#include "UnitQuestionText.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class TPaintBox;
class TQuestionPicture;

// The review of a finished exam: its questions, filtered (all, wrong, unanswered, flagged,
// right); the chosen one with its picture (zoomed as on the exam page) and the correct and the
// given answer side by side, in readable form. Up and Down move through the filtered list.
class TReviewPage : public QWidget
{
public:
    enum TFilter { rfAll, rfWrong, rfUnanswered, rfFlagged, rfRight, FilterCount };

    explicit TReviewPage(QWidget *parent = nullptr);
    ~TReviewPage() override;

    // pictures: by question index, shared with the exam.
    void Show(const TAttempt &attempt, const QList<QByteArray> &pictures, const QHash<qint64, TQuestionText> &texts = {});
    void SetFilter(TFilter filter);
    TFilter Filter() const { return fFilter; }
    // The questions the filter shows (their numbers, from 1), and the chosen one (0: none).
    QList<int> Shown() const;
    int Current() const;
    QString CorrectText() const;
    QString GivenText() const;
    QListWidget *List() const { return fList; }
    QToolButton *FilterButton(TFilter filter) const { return fFilters[filter]; }

    void Translate();
    std::function<void()> OnBack;
    // The worked solution of a question, empty when it has none; asked when the question is
    // chosen (it may take a moment the first time).
    std::function<QByteArray(const TAttemptQuestion &question)> SolutionOf;
    bool SolutionShown() const;

private:
    bool Passes(const TAttemptQuestion &question, TFilter filter) const;
    void Fill();
    void Choose(int row);

    TAttempt fAttempt;
    QList<QByteArray> fPictures;
    QHash<qint64, TQuestionText> fTexts; // by question id
    TFilter fFilter = rfAll;
    std::array<QToolButton *, FilterCount> fFilters{};
    QListWidget *fList;
    TPaintBox *fPicture;
    std::unique_ptr<TQuestionPicture> fZoom;
    QLabel *fSolutionTitle;
    TPaintBox *fSolution;
    std::unique_ptr<TQuestionPicture> fSolutionZoom;
    QLabel *fCorrect, *fGiven;
    QPushButton *fBack;
};
