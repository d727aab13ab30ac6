#pragma once

#include <QElapsedTimer>
#include <QString>

// Tells how long work goes: on a terminal a bar redrawn in place, elsewhere (a log, a pipe) a
// plain line when a step begins and ends and now and then in between. On standard error, so that
// what a command prints on standard output stays clean for scripts.
class TProgress
{
public:
    TProgress();
    // A step begun and never ended (its work raised) is told as failed.
    virtual ~TProgress();

    void Begin(const QString &step, qint64 total);
    void Advance(qint64 done);
    // succeeded false: the step is told as failed, never "done".
    void End(bool succeeded = true);
    // A line of its own, kept above the bar.
    void Note(const QString &line);

private:
    enum TState { Going, Done, Failed };
    void Draw(TState state);

    bool fTerminal;
    QString fStep;
    qint64 fTotal = 0;
    qint64 fDone = 0;
    QElapsedTimer fSinceDraw;
    QElapsedTimer fSinceBegin;
};
