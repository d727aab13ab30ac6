#include "UnitQuestionPath.h"

#include "UnitTextLines.h"

#include <QStringList>

QString TQuestionPlace::Path() const
{
    QString path = Root + u'/' + QString::number(Subject) + u'/';
    if (SubBranch > 0)
        path += QString::number(SubBranch) + u'/';
    return path + QString::number(Topic) + u'/' + Name;
}

std::optional<TQuestionPlace> ParseQuestionPath(const QString &path, bool subExists)
{
    const QStringList fields = path.split(u'/');
    const qsizetype topicField = subExists ? 3 : 2;
    if (fields.size() < topicField + 2 || fields.first().isEmpty())
        return std::nullopt;
    TQuestionPlace place;
    place.Root = fields.first();
    if (!ParseInt32(fields.at(1), place.Subject) || !ParseInt32(fields.at(topicField), place.Topic))
        return std::nullopt;
    if (subExists && !ParseInt32(fields.at(2), place.SubBranch))
        return std::nullopt;
    place.Name = fields.mid(topicField + 1).join(u'/');
    for (const QString &field : fields.mid(topicField + 1)) {
        if (field.isEmpty())
            return std::nullopt;
    }
    return place;
}

QString QuestionPictureName(const QString &path)
{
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
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-')
            return false;
    }
    return true;
}
