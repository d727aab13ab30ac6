#pragma once

#include "UnitAttempt.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// Ways to build an exam beside "Create exam": practice that favours the learner's weak topics
// (the build page tells which and why), and a retake of the learner's queued mistakes. Each
// button asks for an exam of its kind.
class TPracticeButtons : public QObject
{
public:
    // The buttons go under create in its column (params), the reasons at the top of the build
    // page; build is asked for an exam of a kind.
    TPracticeButtons(QBoxLayout &params, QPushButton &create, QWidget &buildPage, std::function<void(TAttemptKind)> build,
                     QObject *parent);

    void Translate();
    // Why the exam's topics were favoured; none: nothing shown.
    void ShowReasons(const QStringList &lines);
    // Off while a new exam is built; the reasons of a weak-topic exam stay until the next one.
    void ClearReasons();

    QPushButton *ButtonWeakTopics = nullptr, *ButtonMistakes = nullptr;
    QLabel *Reasons = nullptr;
};
