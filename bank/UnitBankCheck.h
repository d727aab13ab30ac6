#pragma once

#include "UnitConfig.h"

#include <QMap>
#include <QString>
#include <QStringList>

class TProgress;

// What check found, by kind: how many, and the first few in full.
struct TCheckFindings
{
    qint64 Count = 0;
    QStringList Examples;
};

struct TCheckReport
{
    QMap<QString, TCheckFindings> Errors;
    QMap<QString, TCheckFindings> Warnings;
    qint64 Questions = 0, Files = 0, Models = 0;

    void Error(const QString &kind, const QString &text) { Add(Errors[kind], text); }
    void Warning(const QString &kind, const QString &text) { Add(Warnings[kind], text); }
    bool Clean() const { return Errors.isEmpty(); }

private:
    static void Add(TCheckFindings &findings, const QString &text);
};

struct TCheckOptions
{
    bool Deep = false;        // every picture read back and its SHA-256 compared with the import's
    int Connections = 4;      // for the deep reading
};

// Whether the question bank, the file cloud and the catalogue agree: the catalogue reads with the
// client's readers; every question's Path parses into a topic of the structure and its answer has
// its format's shape; every question has its picture (and its solution, when it has one) of the
// size the import stored, and every picture its question; no change was cut short; every model
// can be drawn with its full counts whatever topic the learner marks as the last one known.
// Reads only.
TCheckReport CheckBank(const TServerConfig &config, const TCheckOptions &options, TProgress &progress);

// What check --repair does, or (dryRun) would do: every change cut short is completed or undone,
// and every leftover of an interrupted write that no change names is removed. Tells each step.
// from: an import source (folder or zip) whose files complete a change whose uploads are gone.
QStringList RepairBank(const TServerConfig &config, bool dryRun, TProgress &progress, const QString &from = QString());
