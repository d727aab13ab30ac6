#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TImportSource;

// The pictures and solutions of an import source (a folder or zip with manifest.csv) found by
// their content, for a change cut short whose uploads are gone: the file of that SHA-256 goes up
// again and the change is completed.
class TSourceFiles
{
public:
    // Raises TTavelkoError when the source cannot be opened.
    explicit TSourceFiles(const QString &folderOrZip);
    ~TSourceFiles();

    // The bytes of the source's file with this SHA-256 (hex) and size; none when it has none.
    // The source's files are read once, at the first question.
    std::optional<QByteArray> Find(const QByteArray &sha256, qint64 size);

private:
    std::unique_ptr<TImportSource> fSource;
    QHash<QByteArray, QString> fNames; // SHA-256 (hex) -> name
    bool fRead = false;
};

// What completes a change whose upload of a file is gone: that file's bytes by its SHA-256 and
// size, or none.
using TUploadSource = std::function<std::optional<QByteArray>(const QByteArray &sha256, qint64 size)>;
