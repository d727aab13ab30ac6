#pragma once

#include "UnitHistory.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class TScoreChart;

// The learner's progress across exams: per subject and per topic how many questions were
// answered, the share right and its trend over the last attempts, the weakest first; and the
// score of every attempt over time.
class TProgressPage : public QWidget
{
public:
    explicit TProgressPage(QWidget *parent = nullptr);

    void Show(const TProgress &progress);
    void Translate();

    std::function<void()> OnBack;

    QTreeWidget *Table() const { return fTable; }
    // The readiness of each model as shown (rich text); empty when there is none.
    QString ReadinessText() const;
    TScoreChart *Chart() const { return fChart; }

private:
    void Fill();
    void Plot();
    void ShowReadiness();

    TProgress fProgress;
    QLabel *fTitle, *fEmpty, *fReadiness;
    QTreeWidget *fTable;
    TScoreChart *fChart;
    QPushButton *fBack;
};
