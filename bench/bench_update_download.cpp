// What the updater's download of a client costs in memory, against the file cloud that
// scripts/bench starts: a client just under the bound, and a file over it that must be cut off.
// Each download runs in a child process of its own; its peak resident memory against the goal.

#include "ChildProcess.h"
#include "ServerEnv.h"
#include "UnitClientInstallation.h"
#include "UnitTavelkoCloud.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Compared with ru_maxrss / 1024; on Linux ru_maxrss is in kilobytes, so the goal is in MiB.
constexpr double GoalMegabytes = 64;

// Runs in the child: it downloads the file with the client bound as its limit and writes "bytes
// seconds megabytes" to out.
void Measure(const QString &name, int out)
{
    QElapsedTimer clock;
    clock.start();
    const QByteArray got = TTavelkoCloud::DownLoadFile(QStringLiteral("E_Versions"), name, {}, TServerConfig::Load(),
                                                      TClientInstallation::MaxCompressedClientBytes);
    rusage usage{};
    // The peak is read after the download, so it covers the download's buffers.
    getrusage(RUSAGE_SELF, &usage);
    const QByteArray line = QByteArray::number(got.size()) + ' ' + QByteArray::number(clock.elapsed() / 1000.0) + ' '
                            + QByteArray::number(usage.ru_maxrss / 1024.0);
    // A single write with no newline; the parent splits it on spaces into three fields.
    write(out, line.constData(), size_t(line.size()));
}

} // namespace

int main()
{
    if (!LoadServerEnvironment()) {
        std::printf("no servers: run through scripts/bench\n");
        return 1;
    }
    const QString folder = FtpRoot() + QStringLiteral("/E_Versions");
    // The cloud serves the files that are written into its E_Versions folder under the FTP root.
    QDir().mkpath(folder);
    struct TCase
    {
        const char *name;
        QString file;
        qint64 bytes;
    };
    const TCase cases[] = {
        {"a 31 MiB client", QStringLiteral("bench-31.exe.z"), qint64(31) << 20},
        {"40 MiB, over the 32 MiB bound", QStringLiteral("bench-40.exe.z"), qint64(40) << 20},
    };
    for (const TCase &c : cases) {
        QFile file(folder + u'/' + c.file);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        // The files are written in whole 1 MiB chunks, so a size that is not a multiple of 1 MiB
        // would be rounded up; 31 MiB takes 31 chunks.
        for (qint64 written = 0; written < c.bytes; written += chunk.size()) {
            // Each chunk is seeded by its offset, so the content is random but the same on every
            // run.
            QRandomGenerator(quint32(written)).fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            file.write(chunk);
        }
    }
    bool allMet = true;
    std::printf("%-32s %12s %9s %11s\n", "download", "kept", "time", "peak memory");
    for (const TCase &c : cases) {
        const QList<QByteArray> fields = RunInChild([&](int out) { Measure(c.file, out); }).split(' ');
        // A child that died before writing gives fewer than three fields: the case reports -1 KB
        // and 0 MB, and counts as MISSED.
        const bool finished = fields.size() == 3;
        const double megabytes = finished ? fields[2].toDouble() : 0;
        const bool met = finished && megabytes <= GoalMegabytes;
        allMet = allMet && met;
        std::printf("%-32s %9lld KB %7.2f s %8.1f MB  %s\n", c.name, finished ? fields[0].toLongLong() / 1024 : -1,
                    finished ? fields[1].toDouble() : 0, megabytes, met ? "met" : "MISSED");
        // Each file is removed after its case is measured.
        QFile::remove(folder + u'/' + c.file);
    }
    std::printf("\nevery download within %.0f MB resident (goal): %s\n", GoalMegabytes, allMet ? "met" : "MISSED");
    // The exit code stays 0 even when a goal is missed.
    return 0;
}
