// Elsewhere than Windows the build leaves a marker in the binary,
// "TAVELKO_FILE_VERSION=<major>.<minor>;", which this reads back from the file.

#include "UnitFileVersion.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace Platform {

namespace {

// The marker is put together at run time, so that this reader's own code never holds it whole.
QByteArray Marker()
{
    return QByteArray("TAVELKO_FILE_") + QByteArray("VERSION=");
}

// "<digits>.<digits>;" at the start of text, as a version; NoVersion when it is not there.
quint32 ParseStamp(QByteArrayView text)
{
    quint32 parts[2] = {0, 0};
    int part = 0;
    qsizetype i = 0;
    for (; part < 2; ++part) {
        const qsizetype start = i;
        while (i < text.size() && i - start < 5 && text[i] >= '0' && text[i] <= '9')
            parts[part] = parts[part] * 10 + quint32(text[i++] - '0');
        if (i == start || i >= text.size() || text[i] != (part == 0 ? '.' : ';'))
            return NoVersion;
        ++i;
    }
    if (parts[0] > 65535 || parts[1] > 65535)
        return NoVersion;
    return parts[0] * 65536u + parts[1];
}

} // namespace

quint32 FileVersion(const QString &path)
{
    // Read a piece at a time, so that a file of any size costs a fixed amount of memory; each
    // piece keeps the tail of the one before, so that a stamp across their border is seen.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return NoVersion;
    const QByteArray marker = Marker();
    const qsizetype keep = marker.size() + 12; // the marker and "65535.65535;"
    constexpr qsizetype Piece = 1 << 20;
    QByteArray window;
    window.reserve(Piece + keep);
    for (;;) {
        const qsizetype tail = std::min(keep, window.size());
        window.remove(0, window.size() - tail);
        const qsizetype before = window.size();
        window.resize(before + Piece);
        const qint64 got = file.read(window.data() + before, Piece);
        window.resize(before + std::max<qint64>(got, 0));
        const bool last = got < Piece;
        const QByteArrayView bytes(window);
        for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1)) {
            const QByteArrayView rest = bytes.sliced(at + marker.size());
            // A stamp cut by the end of the piece is read whole with the next one.
            if (!last && rest.size() < 12)
                break;
            const quint32 version = ParseStamp(rest);
            if (version != NoVersion)
                return version;
        }
        if (last)
            return NoVersion;
    }
}

quint32 OwnFileVersion()
{
    return FileVersion(QCoreApplication::applicationFilePath());
}

} // namespace Platform
