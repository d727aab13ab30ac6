#pragma once

#include <QHashFunctions>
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

// The one rule by which every reader of a Path (the draw, the learner's index, the history and
// the mistakes queue, the bank tool) takes its fields: "/"-separated, counted from 0 (the root),
// a number written in plain decimal digits with at most a leading sign, and no blank.
QString PathField(const QString &path, int field);
std::optional<qint32> PathNumber(const QString &path, int field);
// The field that holds the topic: after the subject, or after its sub-branch.
inline int TopicField(bool subExists) { return subExists ? 3 : 2; }

// A topic's place in the topic structure, as the history and the queue key it: the subject (its
// index in the structure), the sub-branch (0 without) and the topic (0: the sub-branch itself).
struct TTopicPlace
{
    int subjectBase = 0;
    int sub = 0;
    int topic = 0;
    bool operator==(const TTopicPlace &) const = default;
};
inline size_t qHash(const TTopicPlace &place, size_t seed = 0)
{
    return qHashMulti(seed, place.subjectBase, place.sub, place.topic);
}
// Where a Path puts its question, by that rule: the sub-branch (0 for a subject without them, -1
// when its field holds no number) and the topic (-1 when its field holds none).
TTopicPlace TopicPlaceOfPath(const QString &path, bool subExists);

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
