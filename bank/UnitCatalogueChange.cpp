/*
 * Works out what publishing a new topic structure would do to the questions already in the bank.
 * CompareWithBank reads the published structure from the file cloud, if there is one. It then
 * counts the questions per topic place with one grouped query on e_all_questions, reading each
 * Path's numbers as the new structure would, and failing that as the published one would.
 * CompareCatalogue then sorts places into the five lists of a TCatalogueChange by comparing each
 * place's Label under the two structures. Questions that the new structure cannot place but the
 * old one drew are merged into Orphaned afterwards, and Lines renders the whole for the operator.
 */
#include "UnitCatalogueChange.h"

#include "TavelkoError.h"
#include "UnitBankJournal.h"
#include "UnitCloudWriter.h"
#include "UnitPublishedCatalogue.h"
#include "UnitSqlConnection.h"
#include "UnitTavelkoCloud.h"
#include "UnitTextLines.h"


#include <algorithm>

namespace {

// True when any record of the subject has a SubIndex above 0, that is, when this structure splits
// the subject into branches.
bool HasSubBranches(const TStructureList &structure, qint32 subject)
{
    return std::any_of(structure.cbegin(), structure.cend(), [&](const TStructureItem &item) {
        return item.Rec.PredmetIndex == subject && item.Rec.SubIndex > 0;
    });
}

// The record's text, or empty when the structure has no record at these numbers. As Label uses it,
// (s, 0, 0) is a subject and (s, b, 0) its branch.
QString Name(const TStructureList &structure, qint32 subject, qint32 sub, qint32 topic)
{
    const TBaseRec *found = FindStructureRec(structure, subject, sub, topic);
    return found ? found->Text : QString();
}

// "Subject / [Branch /] Topic", empty when the structure has no such topic.
QString Label(const TStructureList &structure, const TTopicPlace &place)
{
    // Place {2, 1, 3} gives subject 2's name, branch 1's name and topic 3's name joined by " / ",
    // and {2, 0, 3} leaves out the branch. A topic number of 0 names no topic, so it too gives an
    // empty label.
    const QString topic = Name(structure, place.subjectBase, place.sub, place.topic);
    if (topic.isEmpty() || place.topic == 0)
        return {};
    QStringList parts{Name(structure, place.subjectBase, 0, 0)};
    if (place.sub > 0)
        parts << Name(structure, place.subjectBase, place.sub, 0);
    parts << topic;
    return parts.join(QStringLiteral(" / "));
}

// One place per topic record, in structure order; subject and branch records, whose ThemeIndex is
// 0, are skipped.
QList<TTopicPlace> Topics(const TStructureList &structure)
{
    QList<TTopicPlace> topics;
    for (const TStructureItem &item : structure) {
        if (item.Rec.ThemeIndex > 0)
            topics.append({item.Rec.PredmetIndex, item.Rec.SubIndex, item.Rec.ThemeIndex});
    }
    return topics;
}

QString Numbers(const TTopicPlace &place)
{
    // "2/1/3" for a place with a branch, "2/3" for one without.
    return place.sub > 0 ? QStringLiteral("%1/%2/%3").arg(place.subjectBase).arg(place.sub).arg(place.topic)
                         : QStringLiteral("%1/%2").arg(place.subjectBase).arg(place.topic);
}

} // namespace

qint64 TCatalogueChange::OrphanedQuestions() const
{
    qint64 sum = 0;
    // Sums Orphaned only; Relabeled has its own sum below.
    for (const TTopic &topic : Orphaned)
        sum += topic.Questions;
    return sum;
}

qint64 TCatalogueChange::RelabeledQuestions() const
{
    qint64 sum = 0;
    for (const TTopic &topic : Relabeled)
        sum += topic.Questions;
    return sum;
}

// Orphaned come first, then Relabeled, Renamed, Added and Dropped. An orphaned topic that had no
// name before, either because nothing was published or because the topic was missing, is shown
// without a quoted name.
QStringList TCatalogueChange::Lines() const
{
    QStringList lines;
    for (const TTopic &t : Orphaned)
        lines << QStringLiteral("dropped with its questions: topic %1%2: %3 questions would be drawn no more")
                     .arg(Numbers(t.Place), t.Before.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(t.Before)).arg(t.Questions);
    for (const TTopic &t : Relabeled)
        lines << QStringLiteral("relabeled: topic %1 \"%2\" becomes \"%3\": its %4 questions would be drawn as \"%3\"")
                     .arg(Numbers(t.Place), t.Before, t.After).arg(t.Questions);
    for (const TTopic &t : Renamed)
        lines << QStringLiteral("renamed: topic %1 \"%2\" becomes \"%3\" (no questions)").arg(Numbers(t.Place), t.Before, t.After);
    for (const TTopic &t : Added)
        lines << QStringLiteral("added: topic %1 \"%2\"").arg(Numbers(t.Place), t.After);
    for (const TTopic &t : Dropped)
        lines << QStringLiteral("dropped: topic %1 \"%2\" (no questions)").arg(Numbers(t.Place), t.Before);
    return lines;
}

// Works in three passes. First, each place that has questions: it is Orphaned if the new structure
// lacks the topic, unless a published structure lacked it too, since those questions were not
// drawn before either. It is Relabeled if the new structure has the topic and a published one
// named it otherwise, with "(none)" where the topic was missing. Without a published structure,
// questions whose topic exists are not reported. Second, published topics without questions become
// Dropped or Renamed. Third, new topics without questions that the published structure lacked
// become Added.
TCatalogueChange CompareCatalogue(const std::optional<TStructureList> &published, const TStructureList &next,
                                  const TQuestionsPerTopic &questions)
{
    TCatalogueChange change;
    // Without a published structure, before is empty, so every Label under it is empty and every
    // topic of next without questions lands in Added.
    const TStructureList before = published.value_or(TStructureList{});
    for (const auto &[place, count] : questions.asKeyValueRange()) {
        const QString was = Label(before, place), will = Label(next, place);
        if (will.isEmpty() && (!published || !was.isEmpty()))
            change.Orphaned.append({place, was, {}, count});
        else if (!will.isEmpty() && published && was != will)
            change.Relabeled.append({place, was.isEmpty() ? QStringLiteral("(none)") : was, will, count});
    }
    if (published) {
        for (const TTopicPlace &place : Topics(before)) {
            if (questions.contains(place))
                continue;
            const QString was = Label(before, place), will = Label(next, place);
            if (will.isEmpty())
                change.Dropped.append({place, was, {}, 0});
            else if (was != will)
                change.Renamed.append({place, was, will, 0});
        }
    }
    for (const TTopicPlace &place : Topics(next)) {
        if (!questions.contains(place) && Label(before, place).isEmpty())
            change.Added.append({place, {}, Label(next, place), 0});
    }
    // Orders by subject, branch and topic number, so each list reads in catalogue order.
    auto byPlace = [](const TCatalogueChange::TTopic &a, const TCatalogueChange::TTopic &b) {
        return std::tie(a.Place.subjectBase, a.Place.sub, a.Place.topic) < std::tie(b.Place.subjectBase, b.Place.sub, b.Place.topic);
    };
    for (QList<TCatalogueChange::TTopic> *list : {&change.Orphaned, &change.Relabeled, &change.Added, &change.Dropped, &change.Renamed})
        std::sort(list->begin(), list->end(), byPlace);
    return change;
}

TCatalogueChange CompareWithBank(const TServerConfig &config, const TStructureList &next)
{
    // What learners have now: none before the first publish, which is told from a structure that
    // is there but does not read by the file's own size.
    std::optional<TStructureList> published;
    if (TCloudWriter(config).Size(CatalogueFolder + u'/' + StructureName) >= 0)
        published = ReadPublishedCatalogue(config, false).Structure;

    // The new root's text, which must be a Path's first field for the new structure to draw it;
    // empty when next has no root record.
    const TBaseRec *rootRec = FindStructureRec(next, 0, 0, 0);
    const QString root = rootRec ? rootRec->Text : QString();

    // Subjects with sub-branches, before or after: a Path's fourth field counts only for them.
    QStringList branched;
    const TStructureList none;
    // none takes the published list's place when nothing is published, so one loop serves both
    // structures.
    for (const TStructureList *structure : {&next, published ? &*published : &none}) {
        for (const TStructureItem &item : *structure) {
            // Subject numbers as decimal text, each once, to be joined into the comma list that
            // FIND_IN_SET reads.
            if (item.Rec.SubIndex > 0 && !branched.contains(QString::number(item.Rec.PredmetIndex)))
                branched << QString::number(item.Rec.PredmetIndex);
        }
    }
    TSqlConnection connection(config);
    connection.Open();
    // Grouped on the server: a million questions come back as one row per topic.
    TSqlStatement query(connection, QStringLiteral(
        "SELECT SUBSTRING_INDEX(P, '/', 3) AS Head, "
        "IF(FIND_IN_SET(SUBSTRING_INDEX(SUBSTRING_INDEX(P, '/', 2), '/', -1), ?), SUBSTRING_INDEX(SUBSTRING_INDEX(P, '/', 4), '/', -1), '') AS Fourth, "
        "COUNT(*) FROM (SELECT IF(LEFT(Path, %1) = ?, SUBSTRING(Path, %2), Path) AS P FROM e_all_questions) AS Q GROUP BY Head, Fourth")
                                            .arg(HiddenMark.size()).arg(HiddenMark.size() + 1));
    // The first value is the comma list of branched subjects, the second the mark to strip. The
    // inner query drops HiddenMark from Paths that start with it, so hidden questions count under
    // their real place. Head is a Path's first three slash fields. Fourth is its fourth field only
    // when the second field is a branched subject, and empty otherwise. For example, "R/2/1/3"
    // with subject 2 branched groups under Head "R/2/1" and Fourth "3".
    query.Bind({branched.join(u','), HiddenMark});
    query.Execute();
    TQuestionsPerTopic questions;
    QList<TCatalogueChange::TTopic> unreadable;
    // A field that PathNumber cannot read counts as 0, and so does a negative one. A 0 never makes
    // a valid place.
    auto number = [](const QString &field) { return std::max(0, PathNumber(field, 0).value_or(0)); };
    // A Path's topic as the draw reads it with the given structure; nothing when it does not read.
    auto read = [&](const TStructureList &structure, const QStringList &head, const QString &fourth) -> std::optional<TTopicPlace> {
        // With head "R/2/1" and fourth "3", a structure that splits subject 2 gives {2, 1, 3};
        // otherwise it gives {2, 0, 1} and fourth is ignored. Because Fourth was fetched for
        // subjects branched in either structure, it is there whichever structure is asked.
        const qint32 subject = number(head.at(1));
        const TTopicPlace place = HasSubBranches(structure, subject) ? TTopicPlace{subject, number(head.at(2)), number(fourth)}
                                                                 : TTopicPlace{subject, 0, number(head.at(2))};
        if (place.subjectBase == 0 || place.topic == 0 || (HasSubBranches(structure, subject) && place.sub == 0))
            return std::nullopt;
        return place;
    };
    while (query.Next()) {
        const QStringList head = query.Text(0).split(u'/');
        if (head.size() < 3)
            continue; // no topic at all, whatever the structure: check tells of it
        const qint64 count = query.Integer(2);
        // Counted for the new structure only when the Path's first field is the new root and it
        // reads there. It counts even where next has no topic at that place, which
        // CompareCatalogue then reports as Orphaned.
        const auto after = head.first() == root ? read(next, head, query.Text(1)) : std::nullopt;
        if (after) {
            questions[*after] += count;
            continue;
        }
        // Drawn now, drawn no more after: the new structure reads its Path otherwise, or not at all.
        const auto before = published && head.first() == FindStructureRec(*published, 0, 0, 0)->Text
                                ? read(*published, head, query.Text(1)) : std::nullopt;
        // Kept only when the published structure actually drew these questions, that is, when it
        // names a topic at the place.
        if (before && !Label(*published, *before).isEmpty())
            unreadable.append({*before, Label(*published, *before), {}, count});
    }
    TCatalogueChange change = CompareCatalogue(published, next, questions);
    // A place can arrive both from questions that read under next and from ones that do not; their
    // counts merge into one Orphaned entry. Entries appended here follow the already sorted ones.
    for (const TCatalogueChange::TTopic &topic : unreadable) {
        const auto same = std::find_if(change.Orphaned.begin(), change.Orphaned.end(),
                                       [&](const TCatalogueChange::TTopic &t) { return t.Place == topic.Place; });
        if (same != change.Orphaned.end())
            same->Questions += topic.Questions;
        else
            change.Orphaned.append(topic);
    }
    return change;
}
