#pragma once

#include "UnitCatalogue.h"
#include "UnitConfig.h"
#include "UnitQuestionPath.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What publishing a new topic structure does to the questions already in the bank. A question
// belongs to a topic by the numbers of its Path, never by the topic's name: a topic dropped leaves
// its questions drawn no more, and a topic whose place now carries another name (topics reordered,
// a subject renamed) shows its questions under that name. Both are refused unless the operator
// says so; topics added or emptied of no question are only told.
struct TCatalogueChange
{
    struct TTopic
    {
        TTopicPlace Place;
        QString Before, After; // "Subject / [Branch /] Topic"; empty where the topic is not
        qint64 Questions = 0;
    };
    QList<TTopic> Orphaned;  // questions whose topic the new structure does not have
    QList<TTopic> Relabeled; // questions whose topic's name the new structure changes
    QList<TTopic> Added, Dropped, Renamed; // topics without questions

    qint64 OrphanedQuestions() const;
    qint64 RelabeledQuestions() const;
    bool Harmful() const { return !Orphaned.isEmpty() || !Relabeled.isEmpty(); }
    // One line per difference, the harmful first.
    QStringList Lines() const;
};

// The questions of the bank per topic place, read by the numbers of their Paths as a structure
// with the given subjects' sub-branches would read them. Questions hidden by an unfinished change
// count too: they are shown once it completes.
using TQuestionsPerTopic = QHash<TTopicPlace, qint64>;

// published: the structure learners have now, none before the first publish.
TCatalogueChange CompareCatalogue(const std::optional<TStructureList> &published, const TStructureList &next,
                                  const TQuestionsPerTopic &questions);

// Reads what CompareCatalogue needs from the bank and the file cloud (the operator's account);
// raises TTavelkoError when either cannot be read.
TCatalogueChange CompareWithBank(const TServerConfig &config, const TStructureList &next);
