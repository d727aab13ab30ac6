#pragma once

#include "UnitConfig.h"
#include "UnitManifest.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class TProgress;

struct TImportOptions
{
    bool Replace = false;  // a Path the bank has already takes the import's format, answer and pictures
    bool DryRun = false;   // validate and tell what would be done; write nothing
    bool Strict = false;   // near-identical pictures are errors, not warnings
    int Connections = 4;   // FTP connections that upload side by side
    // Questions without words of their own (none in the manifest, none kept in the bank) get words
    // read from their pictures, marked as machine-made for the operator to check.
    bool ProposeTexts = false;
    QStringList TextLanguages; // the languages they are read in; empty: the recognition's default
    // The pictures of unchanged questions are read back from the file cloud and compared by their
    // digest; without it, by their size (a size that differs is always found).
    bool Deep = false;
    // A replace may set another key than the one fix-key corrected (else that line is an error).
    bool OverwriteFixedKeys = false;
};

// What an import does to one topic: the questions' own names.
struct TTopicPlan
{
    QString Label; // "Subject / [Branch /] Topic" as the published structure names it
    QStringList Added, Replaced, Unchanged;
};

struct TImportReport
{
    QList<TManifestError> Errors; // when any: nothing was written
    QList<TManifestError> Warnings;
    int Added = 0, Replaced = 0, Unchanged = 0;
    // Files of unchanged questions that the file cloud holds otherwise than recorded (missing, of
    // another size, other bytes): uploaded again from the import.
    QStringList Mended;
    // Worked solutions that a replace dropped, removed from the file cloud.
    QStringList StaleSolutions;
    // Questions whose words the import writes, and those of them read from their pictures.
    int TextsGiven = 0, TextsProposed = 0;
    QMap<QString, TTopicPlan> Topics; // by the topic's folder, "DataBase/1/2"
    // What went wrong while writing (the servers failed), and what it left behind.
    QString Failure;
    QStringList Leftovers;
    // Changes an earlier run left unfinished: finished before this one, or (dry run) only told.
    QStringList Finished, Pending;
};

// Imports a folder or zip archive of questions (see UnitManifest.h) into the question bank and
// its pictures into the file cloud. Everything is validated first and every error told at once;
// then, journalled (UnitBankJournal.h), the pictures are uploaded under temporary names and read
// back, the rows written hidden from the draw in one transaction, the pictures renamed into place
// and the rows shown. Learners never draw a question whose row and pictures disagree; a run cut
// short anywhere is completed or undone by the next. Lines that the bank already holds unchanged
// are passed over, so that importing again changes nothing.
TImportReport ImportQuestions(const TServerConfig &config, const QString &source, const TImportOptions &options,
                              TProgress &progress);
