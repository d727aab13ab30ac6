/*
 * Finds the files of an import source by their content. The first Find reads the manifest and
 * hashes every picture and solution it names. That call and every later one look the hash up and
 * read the named file again. The bytes are returned only when their size and SHA-256 still match
 * what was asked.
 */
#include "UnitSourceFiles.h"

#include "TavelkoError.h"
#include "UnitImportSource.h"
#include "UnitManifest.h"
#include "UnitPictureCheck.h"

#include <QCryptographicHash>

TSourceFiles::TSourceFiles(const QString &folderOrZip) : fSource(std::make_unique<TImportSource>(folderOrZip))
{
}

TSourceFiles::~TSourceFiles() = default;

std::optional<QByteArray> TSourceFiles::Find(const QByteArray &sha256, qint64 size)
{
    // fRead is set before any reading, so a missing manifest, or a read that raises partway, is
    // never retried. Later calls search only the names gathered so far.
    if (!fRead) {
        fRead = true;
        constexpr qint64 MaxManifestBytes = qint64(64) << 20;
        if (!fSource->Problem(ManifestName).isEmpty())
            return std::nullopt;
        for (const TManifestLine &line : ReadManifest(fSource->Read(ManifestName, MaxManifestBytes)).Lines) {
            // Both names of each manifest line are tried. Empty names and names the source reports
            // a problem for are skipped.
            for (const QString &name : {line.Picture, line.Solution}) {
                if (name.isEmpty() || !fSource->Problem(name).isEmpty())
                    continue;
                try {
                    // Files with identical content map to the last name inserted.
                    fNames.insert(QCryptographicHash::hash(fSource->Read(name, MaxPictureFileBytes), QCryptographicHash::Sha256).toHex(), name);
                } catch (const TTavelkoError &) {
                    // unreadable: not what is looked for
                }
            }
        }
    }
    const auto name = fNames.constFind(sha256);
    if (name == fNames.cend())
        return std::nullopt;
    const QByteArray bytes = fSource->Read(*name, MaxPictureFileBytes);
    // The file is read and hashed again, so one edited after indexing is refused.
    if (bytes.size() != size || QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != sha256)
        return std::nullopt; // changed since it was read
    return bytes;
}
