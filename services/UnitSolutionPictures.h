#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>

// Worked solutions: a question's solution picture lies on the file cloud beside its picture
// (SolutionPictureName). It is fetched when first shown and kept in the learner's data folder,
// so that it shows again at once and offline; a question without one costs one look per run.
class TSolutionPictures
{
public:
    // folder: empty for "solutions" in the learner's data folder.
    explicit TSolutionPictures(const QString &folder = QString());

    // Fetches one file of the file cloud's question folder; empty when it is not there.
    using TFetch = std::function<QByteArray(const QString &file)>;
    // The solution picture of the question at path ("root/..."), empty when it has none (or the
    // path is not one a question can have). Only a whole PNG is kept or shown.
    QByteArray Picture(const QString &questionPath, const TFetch &fetch);

    QString Folder() const { return fFolder; }

private:
    QString fFolder;
    QSet<QString> fAbsent; // looked for in this run, not there
};
