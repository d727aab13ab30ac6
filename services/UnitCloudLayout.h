#pragma once

#include <QString>

// Where things lie on the file cloud: the one place that spells its folders and file names, for
// the client, the updater, the bank tool and the publisher's tool alike. Folders that start with
// "/" are absolute; the others are relative to the account's login folder.
namespace CloudLayout {

// The catalogue texts: the model list and the topic structure.
inline const QString CatalogueFolder = QStringLiteral("/web/Tavelko");
inline const QString ModelListName = QStringLiteral("ModelList.txt");
inline const QString StructureName = QStringLiteral("DB_Structure.dbstf");
// The model definitions, "<model index>.ttprf".
inline const QString ModelsFolder = QStringLiteral("web/Tavelko/Models");
inline QString ModelFileName(qint32 modelIndex) { return QStringLiteral("%1.ttprf").arg(modelIndex); }
// The question pictures and their worked solutions (names: see UnitQuestionPath).
inline const QString PicturesFolder = QStringLiteral("web/DataBase");
// The published snapshots of the learners' question index (names: see UnitIndexSnapshot).
inline const QString IndexFolder = QStringLiteral("web/Index");
// The published clients: "Tavelko_<version>" (compressed) and its signature beside it.
inline const QString ReleasesFolder = QStringLiteral("E_Versions");
inline QString ClientFileName(quint32 version) { return QStringLiteral("Tavelko_%1").arg(version); }
inline QString SignatureFileName(const QString &fileName) { return fileName + QStringLiteral(".sig"); }

} // namespace CloudLayout
