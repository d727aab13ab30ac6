/*
 * Reports the progress of one step at a time on standard error. Begin starts a step, and Advance
 * records the count and redraws only after an interval has passed. End, or the destructor for a
 * step left open, draws the final state and clears the step, so the final line appears once. Note
 * prints a line of its own and restores the bar. A terminal gets one overwritten line; anything
 * else gets plain lines.
 */
#include "UnitTerminalProgress.h"

#include "UnitPlatform.h"

#include <cstdio>

TProgress::TProgress() : fTerminal(Platform::StandardErrorIsTerminal()) {}

TProgress::~TProgress()
{
    // A step still set means End was never reached, so it is reported as failed.
    if (!fStep.isEmpty())
        Draw(Failed);
}

void TProgress::Begin(const QString &step, qint64 total)
{
    fStep = step;
    fTotal = total;
    fDone = 0;
    fSinceBegin.start();
    fSinceDraw.start();
    if (fTerminal)
        Draw(Going);
    else
        std::fprintf(stderr, "%s: %lld to do\n", qPrintable(fStep), static_cast<long long>(fTotal));
}

void TProgress::Advance(qint64 done)
{
    fDone = done;
    // A terminal is redrawn five times a second, a log told every ten seconds.
    if (fSinceDraw.elapsed() >= (fTerminal ? 200 : 10000)) {
        fSinceDraw.start();
        Draw(Going);
    }
}

void TProgress::End(bool succeeded)
{
    if (!fStep.isEmpty())
        Draw(succeeded ? Done : Failed);
}

void TProgress::Note(const QString &line)
{
    if (fTerminal)
        std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "%s\n", qPrintable(line));
    // The bar is redrawn only while a step runs and is not yet complete.
    if (fTerminal && !fStep.isEmpty() && fDone < fTotal)
        Draw(Going);
}

void TProgress::Draw(TState state)
{
    const qint64 seconds = fSinceBegin.elapsed() / 1000;
    const char *const end = state == Done ? ", done" : state == Failed ? ", failed" : "";
    // A count without a known end ("Listing the file cloud") is told as a count alone.
    const QByteArray count = fTotal > 0 ? QByteArray::number(fDone) + (fTerminal ? "/" : " of ") + QByteArray::number(fTotal)
                                        : QByteArray::number(fDone);
    if (!fTerminal) {
        std::fprintf(stderr, "%s: %s%s (%llds)\n", qPrintable(fStep), count.constData(), end, static_cast<long long>(seconds));
    } else {
        constexpr int Width = 30;
        // For example 45 of 120 fills 30*45/120 = 11 cells. A count above the total is capped at
        // full. With no known total the bar is empty until Done fills it.
        const int filled = fTotal > 0 ? int(Width * std::min(fDone, fTotal) / fTotal) : (state == Done ? Width : 0);
        std::fprintf(stderr, "\r\033[K%s [%s%s] %s %llds%s%s", qPrintable(fStep), QByteArray(filled, '#').constData(),
                     QByteArray(Width - filled, '.').constData(), count.constData(),
                     static_cast<long long>(seconds), state == Failed ? " failed" : "", state == Going ? "" : "\n");
        std::fflush(stderr);
    }
    // Clearing the step makes a later End or the destructor draw nothing more.
    if (state != Going)
        fStep.clear();
}
