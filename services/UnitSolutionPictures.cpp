#include "UnitSolutionPictures.h"

#include "UnitAtomicSave.h"
#include "UnitDataFolder.h"
#include "UnitQuestionPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

// A PNG that arrived whole: its signature first, its end chunk last.
bool IsWholePng(const QByteArray &bytes)
{
    static const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray End("IEND\xae\x42\x60\x82", 8);
    return bytes.size() > Signature.size() + End.size() && bytes.startsWith(Signature) && bytes.endsWith(End);
}

} // namespace

TSolutionPictures::TSolutionPictures(const QString &folder)
    : fFolder(folder.isEmpty()
                  ? QDir(LearnerDataFolder()).filePath(QStringLiteral("solutions"))
                  : folder)
{
}

QByteArray TSolutionPictures::Picture(const QString &questionPath, const TFetch &fetch)
{
    // Every field a name of the bank's own kind: nothing from the bank steps out of the folder.
    const QStringList fields = questionPath.split(u'/');
    if (fields.size() < 2 || !std::all_of(fields.begin(), fields.end(), IsQuestionName))
        return {};
    const QString name = SolutionPictureName(questionPath);
    const QString cached = QDir(fFolder).filePath(name);
    QFile file(cached);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (IsWholePng(bytes))
            return bytes;
    }
    if (fAbsent.contains(name) || !fetch)
        return {};
    const QByteArray bytes = fetch(name);
    if (!IsWholePng(bytes)) {
        fAbsent.insert(name);
        return {};
    }
    try {
        MakeLearnerFolder(QFileInfo(cached).absolutePath());
        SaveFileAtomically(cached, bytes);
    } catch (const std::exception &) {
        // Not kept: it is fetched again next time, and shown now all the same.
    }
    return bytes;
}
