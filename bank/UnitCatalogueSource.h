#pragma once

#include "UnitConfig.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>

class TProgress;

// The catalogue learners download (the model list, the topic structure and one definition per
// model), made from one source that the operator edits: a JSON file of this form (the README has
// a whole example):
//
//   { "subjects": [ { "name": "Mathematics", "topics": ["Fractions", ...] },
//                   { "name": "Physics", "branches": [ { "name": "Mechanics", "topics": [...] },
//                                                      { "name": "Waves", "topics": [...] } ] } ],
//     "models": [ { "index": 1, "guid": "{...}", "name": "Mock exam", "seconds": 1800,
//                   "warning": 300, "price": 0,
//                   "subjects": [ { "subject": 1, "parts": [
//                       { "format": "#", "count": 12, "quotient": 1, "denominator": 1,
//                         "wrongRightLead": true, "wrongRightLeadCoef": 4, "subProportion": 1 } ] } ] } ] }
//
// Subjects are numbered from 1 in their order, topics from 1 within their subject or branch; a
// subject has either topics or exactly two branches.
struct TCatalogueFiles
{
    QByteArray ModelList, Structure;
    QMap<qint32, QByteArray> Definitions; // model index -> "%d.ttprf"
};

// Builds the files and reads them back with the client's own readers. Raises TTavelkoError with
// every error of the source, one per line.
TCatalogueFiles BuildCatalogue(const QByteArray &source);

// Writes the files into a folder laid out as the file cloud's "web/Tavelko".
void WriteCatalogue(const TCatalogueFiles &files, const QString &folder);

// Puts them on the file cloud, journalled as a change of the bank (UnitBankJournal.h): each under
// a temporary name first, read back, then all renamed into place: the definitions, then the topic
// structure, the model list last, so that a learner never fetches a model list that names a
// definition not yet there, nor a half-written file, and a publish cut short is completed or
// undone by the next.
void PublishCatalogue(const TServerConfig &config, const TCatalogueFiles &files, TProgress &progress);
