#pragma once

#include "UnitCatalogue.h"
#include "UnitCloudLayout.h"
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

// The file cloud's folders and names, as every program spells them.
using CloudLayout::CatalogueFolder;
using CloudLayout::ModelListName;
using CloudLayout::ModelsFolder;
using CloudLayout::PicturesFolder;
using CloudLayout::StructureName;

// Raises TTavelkoError when the topic structure cannot be fetched or read; with withModels also
// the model list (its failure likewise) and every model definition it names (a definition that
// cannot be fetched is left out, for the caller to tell).
TPublishedCatalogue ReadPublishedCatalogue(const TServerConfig &config, bool withModels);
