#pragma once

#include "UnitCatalogue.h"
#include "UnitConfig.h"

#include <QByteArray>
#include <QMap>

// The catalogue as learners find it on the file cloud, read with the client's own readers.
struct TPublishedCatalogue
{
    TModelList Models;
    TStructureList Structure;
    QMap<qint32, QByteArray> Definitions; // model index -> its definition text, when it downloaded

    // Whether the container has sub-branches (its questions' Paths then name one).
    bool HasSubBranches(qint32 container) const;
};

// The folder of the catalogue texts and the folder of the question pictures on the file cloud.
inline const QString CatalogueFolder = QStringLiteral("/web/Tavelko");
inline const QString ModelsFolder = QStringLiteral("web/Tavelko/Models");
inline const QString PicturesFolder = QStringLiteral("web/DataBase");
inline const QString ModelListName = QStringLiteral("ModelList.txt");
inline const QString StructureName = QStringLiteral("DB_Structure.dbstf");

// Raises TTavelkoError when the topic structure cannot be fetched or read; with withModels also
// the model list (its failure likewise) and every model definition it names (a definition that
// cannot be fetched is left out, for the caller to tell).
TPublishedCatalogue ReadPublishedCatalogue(const TServerConfig &config, bool withModels);
