#include "UnitTerminalProgress.h"

#include "UnitPlatform.h"

#include <cstdio>

TProgress::TProgress() : fTerminal(Platform::StandardErrorIsTerminal()) {}

void TProgress::Begin(const QString &step, qint64 total)
{
    fStep = step;
    fTotal = total;
    fDone = 0;
    fSinceBegin.start();
    fSinceDraw.start();
    if (fTerminal)
        Draw(false);
    else
        std::fprintf(stderr, "%s: %lld to do\n", qPrintable(fStep), static_cast<long long>(fTotal));
}

void TProgress::Advance(qint64 done)
{
    fDone = done;
    // A terminal is redrawn five times a second, a log told every ten seconds.
    if (fSinceDraw.elapsed() >= (fTerminal ? 200 : 10000)) {
        fSinceDraw.start();
        Draw(false);
    }
}

void TProgress::End()
{
    Draw(true);
}

void TProgress::Note(const QString &line)
{
    if (fTerminal)
        std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "%s\n", qPrintable(line));
    if (fTerminal && !fStep.isEmpty() && fDone < fTotal)
        Draw(false);
}

void TProgress::Draw(bool final)
{
    const qint64 seconds = fSinceBegin.elapsed() / 1000;
    if (!fTerminal) {
        std::fprintf(stderr, "%s: %lld of %lld%s (%llds)\n", qPrintable(fStep), static_cast<long long>(fDone),
                     static_cast<long long>(fTotal), final ? ", done" : "", static_cast<long long>(seconds));
        return;
    }
    constexpr int Width = 30;
    const int filled = fTotal > 0 ? int(Width * std::min(fDone, fTotal) / fTotal) : (final ? Width : 0);
    std::fprintf(stderr, "\r\033[K%s [%s%s] %lld/%lld %llds%s", qPrintable(fStep), QByteArray(filled, '#').constData(),
                 QByteArray(Width - filled, '.').constData(), static_cast<long long>(fDone), static_cast<long long>(fTotal),
                 static_cast<long long>(seconds), final ? "\n" : "");
    std::fflush(stderr);
    if (final)
        fStep.clear();
}
