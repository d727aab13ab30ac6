/*
 * Reads the catalogue as published on the file cloud. The topic structure is fetched first and
 * must have a root record at 0, 0, 0. Only when models are wanted does it go on to the model list
 * and then each listed model's definition. Every download is capped at 16 MiB. A missing required
 * file raises TTavelkoError naming its folder and file, prefixed with which list failed. A
 * definition that does not download is simply absent from Definitions.
 */
#include "UnitPublishedCatalogue.h"

#include "TavelkoError.h"
#include "UnitCloudWriter.h"
#include "UnitTavelkoCloud.h"
#include "UnitTextLines.h"

// Scans the whole structure on each call: the container counts as branched as soon as one record
// under it (same PredmetIndex) has a SubIndex above zero.
bool TPublishedCatalogue::HasSubBranches(qint32 container) const
{
    for (const TStructureItem &item : Structure) {
        if (item.Rec.PredmetIndex == container && item.Rec.SubIndex > 0)
            return true;
    }
    return false;
}

namespace {

constexpr qint64 MaxCatalogueBytes = qint64(16) << 20;

QByteArray Fetch(const TServerConfig &config, const QString &dir, const QString &name, bool required)
{
    const QByteArray bytes = TTavelkoCloud::DownLoadFile(dir, name, {}, config, MaxCatalogueBytes);
    // Empty bytes are an error only for a required file. A required file that exists but is empty
    // also ends in the second message, since its size is not below zero.
    if (bytes.isEmpty() && required) {
        // Why: the file cloud out of reach (its error names it), or no such file.
        if (TCloudWriter(config).Size(dir + u'/' + name) < 0)
            throw TTavelkoError(QStringLiteral("%1/%2 is not on the file cloud; is the catalogue published?").arg(dir, name));
        throw TTavelkoError(QStringLiteral("%1/%2 could not be fetched from the file cloud").arg(dir, name));
    }
    return bytes;
}

} // namespace

TPublishedCatalogue ReadPublishedCatalogue(const TServerConfig &config, bool withModels)
{
    TPublishedCatalogue catalogue;
    try {
        catalogue.Structure = ParseStructure(TextToLines(Fetch(config, CatalogueFolder, StructureName, true)));
    } catch (const TTavelkoError &error) {
        throw TTavelkoError(QStringLiteral("The topic structure: %1").arg(error.Message()));
    }
    // Without the root record at indices 0, 0, 0 the structure is refused, even when it parsed.
    if (!FindStructureRec(catalogue.Structure, 0, 0, 0))
        throw TTavelkoError(QStringLiteral("The topic structure has no root (its \"DataBase\" line)"));
    if (!withModels)
        return catalogue;
    try {
        catalogue.Models = ParseModelList(TextToLines(Fetch(config, CatalogueFolder, ModelListName, true)));
    } catch (const TTavelkoError &error) {
        throw TTavelkoError(QStringLiteral("The model list: %1").arg(error.Message()));
    }
    // Each definition is fetched as optional: an empty result leaves the index out of Definitions
    // rather than raising, so the caller can compare Models against Definitions.
    for (const TModelListItem &item : catalogue.Models) {
        const QByteArray text = Fetch(config, ModelsFolder, CloudLayout::ModelFileName(item.Rec.Index), false);
        if (!text.isEmpty())
            catalogue.Definitions.insert(item.Rec.Index, text);
    }
    return catalogue;
}
