#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The manifest of an import ("manifest.csv"): a header row, then one line per question. Columns,
// in any order: subject, sub_branch, topic, question, format, answer, picture, solution
// (sub_branch empty for a subject without sub-branches; solution optional, as a column and as a
// value). subject, sub_branch and topic are the numbers of the topic structure, as the client
// reads a question's Path; question is the question's own name.
struct TManifestLine
{
    int Line = 0;
    QString Subject, SubBranch, Topic, Question, Format, Answer, Picture, Solution, Text;
};

struct TManifestError
{
    int Line = 0; // 0: the manifest as a whole
    QString Text;
};

struct TManifest
{
    QList<TManifestLine> Lines;
    QList<TManifestError> Errors;
};

inline const QString ManifestName = QStringLiteral("manifest.csv");

// Every error of the text's form at once (a header that lacks a column or has one unknown, a
// line with too few or too many fields); the lines that read well are kept.
TManifest ReadManifest(const QByteArray &csv);

// The header row the generators write: every column but the optional text.
QString ManifestHeader();
