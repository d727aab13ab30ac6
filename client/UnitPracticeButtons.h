#pragma once

#include <QObject>

class QLabel;
class QPushButton;
class TFormMain;

// Ways to build an exam beside "Create exam": practice that favours the learner's weak topics
// (the build page tells which and why), and a retake of the learner's queued mistakes.
class TPracticeButtons : public QObject
{
public:
    explicit TPracticeButtons(TFormMain &window);

    void Translate();
    void PractiseWeakTopics();
    void RetakeMistakes();
    // Off while a new exam is built; the reasons of a weak-topic exam stay until the next one.
    void ClearReasons();

    QPushButton *ButtonWeakTopics = nullptr, *ButtonMistakes = nullptr;
    QLabel *Reasons = nullptr;

private:
    TFormMain &fWindow;
};
