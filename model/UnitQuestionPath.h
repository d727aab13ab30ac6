#pragma once

#include <QString>

#include <optional>

// Where a question lives: its place in the topic structure, written as the question bank's Path
// ("root/subject/[sub-branch/]topic/.../name"), and the names of its pictures on the file cloud.
struct TQuestionPlace
{
    QString Root;
    qint32 Subject = 0;
    qint32 SubBranch = 0; // 0: a subject without sub-branches
    qint32 Topic = 0;
    QString Name;         // the fields after the topic, "/"-joined (the last is the question's own name)

    QString Path() const;
};

// Reads a Path as the draw does: the subject, the sub-branch when the subject has them, a
// decimal topic and at least one field after it. Nothing when a field does not read.
std::optional<TQuestionPlace> ParseQuestionPath(const QString &path, bool subExists);

// The question's picture under the file cloud's question folder: the Path without its first
// field, with ".png".
QString QuestionPictureName(const QString &path);

// Its worked solution, when it has one, lies beside it: the same name with ".solution.png".
// Question names never hold a "." (see IsQuestionName), so no question's picture can be taken
// for another's solution.
QString SolutionPictureName(const QString &path);
inline constexpr const char *SolutionPictureSuffix = ".solution.png";

// A question's own name as the bank's tools write it: letters, digits, "_" and "-", at most 64.
bool IsQuestionName(const QString &name);
