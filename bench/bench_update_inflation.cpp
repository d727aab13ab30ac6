// What installing a downloaded client costs in memory and time, for a client and for a stream
// made to cost: each in a child process, its peak resident memory against the goal.

#include "ChildProcess.h"
#include "UnitClientInstallation.h"
#include "UnitZlib.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr double GoalMegabytes = 64;

// Inflates in the child what the updater downloaded (held in memory, as the updater holds it).
void Measure(const QString &compressedPath, const QString &folder, quint32 version, int out)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(compressedPath);
    file.open(QIODevice::ReadOnly);
    const QByteArray compressed = file.readAll();
    const bool prepared = TClientInstallation(folder).Prepare(compressed, version);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const QByteArray line = QByteArray(prepared ? "installed" : "refused") + ' ' + QByteArray::number(clock.elapsed() / 1000.0) + ' '
                            + QByteArray::number(usage.ru_maxrss / 1024.0);
    write(out, line.constData(), size_t(line.size()));
}

} // namespace

int main()
{
    QTemporaryDir dir;
    struct TCase
    {
        const char *name;
        QString path;
        quint32 version;
    };
    // Written to files before any child starts: a child begins with its parent's memory, which
    // holds none of them.
    const auto written = [&](const char *file, const QByteArray &bytes) {
        QFile out(dir.filePath(QString::fromLatin1(file)));
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? out.fileName() : QString();
    };
    // 960 MiB of zeros behind a stamp nobody published: about 1 MB on the wire.
    QByteArray bomb;
    {
        TZlibDeflater deflater(9, [&](QByteArrayView chunk) { bomb.append(chunk.data(), chunk.size()); });
        const QByteArray zeros(1 << 20, '\0');
        for (int i = 0; i < 960; ++i)
            deflater.Add(zeros);
        deflater.Finish();
    }
    QByteArray client(24 << 20, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(client.data()), client.size() / 4);
    client.replace(0, 25, "TAVELKO_FILE_VERSION=1.1;");
    const TCase cases[] = {
        {"a 24 MB client", written("client", ZlibCompress(client, 1)), 65537},
        {"1 MB that inflates to 960 MiB", written("bomb", bomb), 65537},
    };
    client = QByteArray();
    bomb = QByteArray();
    bool allMet = true;
    std::printf("%-34s %10s %9s %9s %11s\n", "download", "size", "outcome", "time", "peak memory");
    for (const TCase &c : cases) {
        const QString compressedPath = c.path;
        if (compressedPath.isEmpty())
            return 1;
        const QString folder = dir.filePath("install");
        QDir().mkpath(folder);
        const QList<QByteArray> fields = RunInChild([&](int out) { Measure(compressedPath, folder, c.version, out); }).split(' ');
        const bool finished = fields.size() == 3;
        const double megabytes = finished ? fields[2].toDouble() : 0;
        const bool met = finished && megabytes <= GoalMegabytes;
        allMet = allMet && met;
        std::printf("%-34s %7lld KB %9s %7.2f s %8.1f MB  %s\n", c.name, QFileInfo(c.path).size() / 1024,
                    finished ? fields[0].constData() : "crashed", finished ? fields[1].toDouble() : 0, megabytes,
                    met ? "met" : "MISSED");
        QDir(folder).removeRecursively();
    }
    std::printf("\nevery download installed or refused within %.0f MB resident (goal): %s\n", GoalMegabytes, allMet ? "met" : "MISSED");
    return 0;
}
