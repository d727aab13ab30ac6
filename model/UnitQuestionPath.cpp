/*
 * Builds and reads question bank Paths field by field, and names a question's pictures from them.
 * Every numeric field goes through FieldNumber: ParseQuestionPath rejects the whole Path on any
 * bad field, while TopicPlaceOfPath sets that field to -1 and goes on.
 */
#include "UnitQuestionPath.h"

#include "UnitTextLines.h"

#include <QStringList>

// A sub-branch of 0 or below writes no field: Root "bank", Subject 2, SubBranch 0, Topic 7, Name
// "q1" gives "bank/2/7/q1".
QString TQuestionPlace::Path() const
{
    QString path = Root + u'/' + QString::number(Subject) + u'/';
    if (SubBranch > 0)
        path += QString::number(SubBranch) + u'/';
    return path + QString::number(Topic) + u'/' + Name;
}

QString PathField(const QString &path, int field)
{
    return path.section(u'/', field, field);
}

namespace {

// The rule for one field's text.
std::optional<qint32> FieldNumber(const QString &field)
{
    qint32 value = 0;
    return ParseInt32(field, value) ? std::optional<qint32>(value) : std::nullopt;
}

} // namespace

std::optional<qint32> PathNumber(const QString &path, int field)
{
    // A negative field is refused here, because QString::section counts negative positions from
    // the end.
    return field < 0 ? std::nullopt : FieldNumber(PathField(path, field));
}

TTopicPlace TopicPlaceOfPath(const QString &path, bool subExists)
{
    TTopicPlace place;
    place.subjectBase = PathNumber(path, 1).value_or(-1);
    place.sub = subExists ? PathNumber(path, 2).value_or(-1) : 0;
    place.topic = PathNumber(path, TopicField(subExists)).value_or(-1);
    return place;
}

std::optional<TQuestionPlace> ParseQuestionPath(const QString &path, bool subExists)
{
    const QStringList fields = path.split(u'/');
    const qsizetype topicField = TopicField(subExists);
    // Without sub-branches the topic is field 2, so at least four fields are needed, as in
    // "r/1/7/q": root, subject, topic and one name field.
    if (fields.size() < topicField + 2 || fields.first().isEmpty())
        return std::nullopt;
    TQuestionPlace place;
    place.Root = fields.first();
    const std::optional<qint32> subject = FieldNumber(fields.at(1)), topic = FieldNumber(fields.at(topicField));
    const std::optional<qint32> sub = subExists ? FieldNumber(fields.at(2)) : std::optional<qint32>(0);
    if (!subject || !topic || !sub)
        return std::nullopt;
    place.Subject = *subject;
    place.Topic = *topic;
    place.SubBranch = *sub;
    place.Name = fields.mid(topicField + 1).join(u'/');
    // A blank name field, as from a trailing or doubled "/", rejects the whole Path.
    for (const QString &field : fields.mid(topicField + 1)) {
        if (field.isEmpty())
            return std::nullopt;
    }
    return place;
}

QString QuestionPictureName(const QString &path)
{
    // From field 1 to the end: "bank/2/7/q1" gives "2/7/q1.png".
    return path.section(u'/', 1) + QStringLiteral(".png");
}

QString SolutionPictureName(const QString &path)
{
    return path.section(u'/', 1) + QLatin1String(SolutionPictureSuffix);
}

bool IsQuestionName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        // Checked per UTF-16 unit, so a surrogate pair fails the test and the limit of 64 counts
        // units.
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-')
            return false;
    }
    return true;
}
