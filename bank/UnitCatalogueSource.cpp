/*
 * Turns the operator's JSON catalogue source into the client's catalogue texts: the topic
 * structure, the model list, and one definition per model keyed by its index. TBuilder walks the
 * source once, structure first, so that model subjects can be checked against the subjects it
 * recorded. It collects every problem it finds, with the source line where it can, and goes on
 * with a fallback value instead of stopping. Only when it finds none does ReadBack parse the
 * produced texts with the client's own readers. BuildCatalogue raises all errors together,
 * WriteCatalogue saves the files to a folder, and PublishCatalogue puts them on the file cloud as
 * one journalled change.
 */
#include "UnitCatalogueSource.h"

#include "TavelkoError.h"
#include "UnitAtomicSave.h"
#include "UnitBankJournal.h"
#include "UnitCatalogue.h"
#include "UnitExamFileLimits.h"
#include "UnitExamModel.h"
#include "UnitPublishedCatalogue.h"
#include "UnitScoring.h"
#include "UnitTerminalProgress.h"
#include "UnitTextLines.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace {

// Catalogue texts are UTF-8 with a byte-order mark and CR LF line ends.
QByteArray Text(const QStringList &lines)
{
    // For example, {"a", "b"} becomes the three BOM bytes followed by "a\r\nb\r\n": the last line
    // gets its line end too. An empty list gives the BOM and one "\r\n".
    return "\xEF\xBB\xBF" + (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// A subject as StructureLines recorded it. Its position in fSubjects, counting from 1, is the base
// index that model subjects refer to.
struct TSubject
{
    QString name;
    bool branches = false;
};

// The keys each kind of object may hold; anything else is a mistake (a misspelt key would
// otherwise be read as its default, silently).
const QStringList RootKeys{"subjects", "models"};
const QStringList SubjectKeys{"name", "topics", "branches"};
const QStringList BranchKeys{"name", "topics"};
// Of a model's keys only "price" may be left out. The others are reported when missing, because
// Integer, Name and Array each reject an absent value.
const QStringList ModelKeys{"index", "guid", "name", "seconds", "warning", "price", "subjects"};
const QStringList ModelSubjectKeys{"subject", "parts"};
// "wrongRightLead" (then false) and "subProportion" (then 1) may be left out. The rest are read as
// required, and a missing "format" fails the check against the three formats.
const QStringList PartKeys{"format", "count", "quotient", "denominator", "wrongRightLead", "wrongRightLeadCoef", "subProportion"};

// Edits that turn a into b (insertions, deletions, substitutions), ignoring case.
qsizetype EditDistance(const QString &a, const QString &b)
{
    // A single-row dynamic programme: row[j] holds the distance from x's first i letters to y's
    // first j, and diagonal keeps the previous row's row[j - 1] before it is overwritten. For
    // example, "nmae" to "name" is 2, two substitutions, because swapping neighbours is not one
    // edit here.
    const QString x = a.toLower(), y = b.toLower();
    QList<qsizetype> row(y.size() + 1);
    for (qsizetype j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= x.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

class TBuilder
{
public:
    // Keeps the parsed object for reading values and the raw bytes for finding a key's line.
    TBuilder(const QJsonObject &source, const QByteArray &text) : fSource(source), fText(text) {}

    // The structure is built before the models, because Definition looks subjects up in fSubjects.
    // Files are returned even when errors were collected, and the caller checks Errors().
    TCatalogueFiles Build()
    {
        TCatalogueFiles files;
        Keys(fSource, RootKeys, QStringLiteral("the catalogue"));
        files.Structure = Text(StructureLines());
        QStringList modelList;
        QSet<qint32> indexes;
        QSet<QString> guids;
        const QJsonArray models = Array(fSource, "models", "the catalogue");
        for (qsizetype m = 0; m < models.size(); ++m) {
            const QJsonObject model = models.at(m).toObject();
            const QString where = QStringLiteral("model %1").arg(m + 1);
            Keys(models.at(m), ModelKeys, where);
            // index and seconds must be at least 1, warning and price at least 0.
            const qint32 index = Integer(model, "index", where, 1);
            const QString guid = Name(model, "guid", where);
            const QString name = Name(model, "name", where);
            const qint32 seconds = Integer(model, "seconds", where, 1);
            const qint32 warning = Integer(model, "warning", where, 0);
            const qint32 price = model.contains("price") ? Integer(model, "price", where, 0) : 0;
            // A repeated index or guid is only reported. The later definition then replaces the
            // earlier one in Definitions, but the error stops BuildCatalogue.
            if (indexes.contains(index))
                Error(QStringLiteral("%1: index %2 is taken by another model").arg(where).arg(index));
            if (guids.contains(guid))
                Error(QStringLiteral("%1: guid %2 is taken by another model").arg(where, guid));
            if (warning >= seconds)
                Error(QStringLiteral("%1: the warning (%2 s) must come before the end (%3 s)").arg(where).arg(warning).arg(seconds));
            indexes.insert(index);
            guids.insert(guid);
            // Index 3, guid "G", name "N", 1800 s, warning 300 s and price 0 give
            // "3#G#N#1800#300#0#", with each field closed by "#".
            modelList << QStringLiteral("%1#%2#%3#%4#%5#%6#").arg(index).arg(guid, name).arg(seconds).arg(warning).arg(price);
            files.Definitions.insert(index, Text(Definition(model, guid, where)));
        }
        files.ModelList = Text(modelList);
        return files;
    }

    const QStringList &Errors() const { return fErrors; }

private:
    // Writes a "Container#name#" line per subject, a "Sub#name#" line per branch and a
    // "Theme#name#" line per topic, in the source's order.
    QStringList StructureLines()
    {
        // The root's text is the word "DataBase" itself, the first field of every question's Path.
        QStringList lines{QStringLiteral("DataBase#")};
        const QJsonArray subjects = Array(fSource, "subjects", "the catalogue");
        for (qsizetype s = 0; s < subjects.size(); ++s) {
            const QJsonObject subject = subjects.at(s).toObject();
            const QString where = QStringLiteral("subject %1").arg(s + 1);
            Keys(subjects.at(s), SubjectKeys, where);
            // When both keys are present the error is told, and the subject is then read by its
            // branches; its topics are ignored.
            if (subject.contains("branches") && subject.contains("topics"))
                Error(QStringLiteral("%1: a subject has either topics or branches, not both").arg(where));
            // branches is set by the mere presence of "branches". A subject with neither key goes
            // to Topics, which reports "topics" as not a list and as empty.
            TSubject known{Name(subject, "name", where), subject.contains("branches")};
            fSubjects.append(known);
            lines << QStringLiteral("Container#%1#").arg(known.name);
            if (known.branches) {
                const QJsonArray branches = Array(subject, "branches", where);
                // All the branches given are still written, so that errors inside them are found
                // too.
                if (branches.size() != 2)
                    Error(QStringLiteral("%1: a subject has two branches or none").arg(where));
                for (qsizetype b = 0; b < branches.size(); ++b) {
                    const QJsonObject branch = branches.at(b).toObject();
                    const QString at = QStringLiteral("%1, branch %2").arg(where).arg(b + 1);
                    Keys(branches.at(b), BranchKeys, at);
                    lines << QStringLiteral("Sub#%1#").arg(Name(branch, "name", at));
                    Topics(branch, at, lines);
                }
            } else {
                Topics(subject, where, lines);
            }
        }
        return lines;
    }

    void Topics(const QJsonObject &owner, const QString &where, QStringList &lines)
    {
        // A topic that is not a string reads as empty, and Checked reports it as such.
        const QJsonArray topics = Array(owner, "topics", where);
        if (topics.isEmpty())
            Error(QStringLiteral("%1: no topics").arg(where));
        for (qsizetype t = 0; t < topics.size(); ++t)
            lines << QStringLiteral("Theme#%1#").arg(Checked(topics.at(t).toString(), QStringLiteral("%1, topic %2").arg(where).arg(t + 1)));
    }

    QStringList Definition(const QJsonObject &model, const QString &guid, const QString &where)
    {
        // A "#Predmets" section holding one "#Predmet" block per subject of the model, with Index
        // its position in the model from 1 and BaseIndex the structure's subject. Each subject has
        // a "#Parts" list of "#Part" blocks, and every block is closed by "#End".
        QStringList lines{"#Model", "#GUID = " + guid, "#Predmets"};
        const QJsonArray subjects = Array(model, "subjects", where);
        if (subjects.isEmpty())
            Error(QStringLiteral("%1: no subjects").arg(where));
        qint64 modelQuestions = 0;
        bool modelTooLarge = false;
        for (qsizetype s = 0; s < subjects.size(); ++s) {
            const QJsonObject subject = subjects.at(s).toObject();
            const QString at = QStringLiteral("%1, subject %2").arg(where).arg(s + 1);
            Keys(subjects.at(s), ModelSubjectKeys, at);
            const qint32 base = Integer(subject, "subject", at, 1);
            // base is at least 1, since Integer falls back to 1, so only a number too large is
            // left to catch. Such a subject is reported and skipped, written nowhere.
            if (base > fSubjects.size()) {
                Error(QStringLiteral("%1: there is no subject %2").arg(at).arg(base));
                continue;
            }
            const TSubject &known = fSubjects.at(base - 1);
            lines << "  #Predmet" << "    #Name = " + known.name << QStringLiteral("    #Index = %1").arg(s + 1)
                  << QStringLiteral("    #BaseIndex = %1").arg(base)
                  << QStringLiteral("    #SubExists = %1").arg(known.branches ? "True" : "False") << "    #Parts";
            const QJsonArray parts = Array(subject, "parts", at);
            if (parts.isEmpty())
                Error(QStringLiteral("%1: no parts").arg(at));
            for (qsizetype p = 0; p < parts.size(); ++p) {
                const QJsonObject part = parts.at(p).toObject();
                const QString in = QStringLiteral("%1, part %2").arg(at).arg(p + 1);
                Keys(parts.at(p), PartKeys, in);
                if (part.contains("wrongRightLead") && !part.value("wrongRightLead").isBool())
                    Error(QStringLiteral("%1: \"wrongRightLead\" must be true or false").arg(in));
                const QString format = part.value("format").toString();
                if (format != FormatClassic && format != FormatDigits && format != FormatMatch)
                    Error(QStringLiteral("%1: format \"%2\" is none of \"%3\", \"%4\", \"%5\"").arg(in, format, FormatClassic, FormatDigits, FormatMatch));
                qint32 count = Integer(part, "count", in, 1);
                const int countLine = part.contains("count") ? LineOfOccurrence(QStringLiteral("count"), ++fCountsSeen) : 0;
                // Bounded before its answer texts are made: what an exam file holds at most.
                modelQuestions += count;
                // A part over the limit on its own is reported and then written with count 1, so
                // the blank answers below stay small. Otherwise the model's running total is
                // checked, and reported at most once per model.
                if (count > ExamFileLimits::MaxQuestions) {
                    Error(QStringLiteral("line %1: %2: \"count\" %3 is more questions than an exam holds (at most %4)")
                              .arg(countLine).arg(in).arg(count).arg(ExamFileLimits::MaxQuestions));
                    count = 1;
                } else if (modelQuestions > ExamFileLimits::MaxQuestions && !modelTooLarge) {
                    Error(QStringLiteral("line %1: %2: the model's parts come to %3 questions or more, more than an exam holds (at most %4)")
                              .arg(countLine).arg(in).arg(modelQuestions).arg(ExamFileLimits::MaxQuestions));
                    modelTooLarge = true;
                }
                // A subProportion that is present but not a number reads as -1 and fails the range
                // check; an absent one is 1.
                const double proportion = part.contains("subProportion") ? part.value("subProportion").toDouble(-1) : 1.0;
                if (!(proportion >= 0 && proportion <= 1))
                    Error(QStringLiteral("%1: subProportion must be a number from 0 to 1").arg(in));
                if (!known.branches && proportion != 1.0)
                    Error(QStringLiteral("%1: a subject without branches draws all its questions in branch 1: subProportion must be 1").arg(in));
                // count copies of the format text side by side, used for both the answer and the
                // learner's answer.
                const QString blank = format.repeated(count);
                // The proportion is written with up to 15 significant digits: 0.25 gives "0.25"
                // and 1.0 gives "1".
                lines << "      #Part" << "        #Format = " + format << "        #Answer = " + blank
                      << "        #UserAnswer = " + blank
                      << QStringLiteral("        #Quotient = %1").arg(Integer(part, "quotient", in, 1))
                      << QStringLiteral("        #Denominator = %1").arg(Integer(part, "denominator", in, 1))
                      << QStringLiteral("        #WrongRightLead = %1").arg(part.value("wrongRightLead").toBool() ? "True" : "False")
                      << QStringLiteral("        #WrongRightLeadCoef = %1").arg(Integer(part, "wrongRightLeadCoef", in, 1))
                      << "        #SubProportion = " + QString::number(proportion, 'g', 15) << "      #End";
            }
            lines << "    #End" << "  #End";
        }
        lines << "#End" << "#End";
        return lines;
    }

    QJsonArray Array(const QJsonObject &owner, const char *key, const QString &where)
    {
        // A missing or non-list value is reported and gives an empty array, so the caller goes on
        // with nothing to loop over.
        if (!owner.value(key).isArray())
            Error(QStringLiteral("%1: \"%2\" must be a list").arg(where, key));
        return owner.value(key).toArray();
    }

    qint32 Integer(const QJsonObject &owner, const char *key, const QString &where, qint32 least)
    {
        // Must be a JSON number that is whole, at least least and at most 2147483647, the largest
        // qint32. 3 gives 3. A value of 2.5, a string "3", or 0 where least is 1 is reported, and
        // least is returned so that building goes on.
        const QJsonValue value = owner.value(key);
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || number != std::floor(number) || number < least || number > 2147483647.0) {
            Error(QStringLiteral("%1: \"%2\" must be a whole number of at least %3").arg(where, key).arg(least));
            return least;
        }
        return qint32(number);
    }

    QString Name(const QJsonObject &owner, const char *key, const QString &where)
    {
        // A missing or non-string value reads as empty, and Checked reports it.
        return Checked(owner.value(key).toString(), QStringLiteral("%1, %2").arg(where, key));
    }

    // A text that a catalogue line can carry: not empty, no "#" (it ends a field), no line break.
    QString Checked(const QString &text, const QString &where)
    {
        // The checks run in order, empty first, then "#" and line breaks, then blanks at the ends,
        // and only the first that applies is told. The text is returned unchanged even when
        // faulty, so building goes on.
        if (text.trimmed().isEmpty())
            Error(QStringLiteral("%1: empty").arg(where));
        else if (text.contains(u'#') || text.contains(u'\n') || text.contains(u'\r'))
            Error(QStringLiteral("%1: \"%2\" may hold no \"#\" and no line break").arg(where, text));
        else if (text != text.trimmed())
            Error(QStringLiteral("%1: \"%2\" has blanks at its ends, which the readers drop").arg(where, text));
        return text;
    }

    // Every key of the object known for its kind; an unknown one is told with its line, and
    // the known key it was likely meant to be.
    void Keys(const QJsonValue &value, const QStringList &known, const QString &where)
    {
        // A value that is not an object is reported and its keys are not checked; the caller's
        // reads then find nothing in the empty object that toObject gives.
        if (!value.isObject()) {
            Error(QStringLiteral("%1: must be an object { ... }").arg(where));
            return;
        }
        for (const QString &key : value.toObject().keys()) {
            if (known.contains(key))
                continue;
            QString meant;
            // Every known key within two edits is tried, and the last one in known's order is the
            // one suggested.
            for (const QString &candidate : known) {
                if (EditDistance(key, candidate) <= 2)
                    meant = QStringLiteral(" (did you mean \"%1\"?)").arg(candidate);
            }
            // LineOfKey is asked once per unknown key, so repeats of the same unknown key get
            // successive lines.
            Error(QStringLiteral("line %1: %2: unknown key \"%3\"%4; known: %5")
                      .arg(LineOfKey(key)).arg(where, key, meant, known.join(u", ")));
        }
    }

    // The line of the key's next occurrence in the source, for each key in the order asked.
    int LineOfKey(const QString &key)
    {
        // fKeySearch[key] holds, per key, the offset where the last search stopped; operator[]
        // starts it at 0 the first time a key is asked.
        return NextKeyLine(key, fKeySearch[key]);
    }

    // The line of the key's n-th occurrence (from 1) as a key in the source; 0 when there is none.
    int LineOfOccurrence(const QString &key, int n) const
    {
        // Searches from the start on each call, and stops early with 0 when the text holds fewer
        // than n occurrences.
        qsizetype from = 0;
        int line = 0;
        while (n-- > 0 && (line = NextKeyLine(key, from)) > 0) {
        }
        return line;
    }

    // The line of the key's next occurrence as a key (followed by ":") at from or after, from
    // moved past it; 0 when there is none.
    int NextKeyLine(const QString &key, qsizetype &from) const
    {
        // The key as a JSON string with its quotes, made by encoding a one-element array and
        // cutting off the brackets. count gives "\"count\"", and characters that need escaping
        // come out as QJsonDocument writes them.
        const QByteArray quoted = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        for (qsizetype at; (at = fText.indexOf(quoted, from)) >= 0;) {
            // from moves past each match, even one that turns out to be a value, so the next
            // search does not find it again.
            from = at + quoted.size();
            qsizetype next = from;
            // Spaces, tabs and line breaks may stand between the closing quote and ":". A match
            // followed by anything else is a string value, not a key. The line is the number of
            // newlines before the match plus one.
            while (next < fText.size() && QByteArrayView(" \t\r\n").contains(fText[next]))
                ++next;
            if (next < fText.size() && fText[next] == ':')
                return int(fText.left(at).count('\n')) + 1;
        }
        return 0;
    }

    // Errors are only collected and nothing is thrown, so one run reports them all.
    void Error(const QString &text) { fErrors.append(text); }

    const QJsonObject fSource;
    const QByteArray fText;
    // Per unknown key, the offset where LineOfKey's next search starts.
    QHash<QString, qsizetype> fKeySearch;
    QList<TSubject> fSubjects;
    QStringList fErrors;
    int fCountsSeen = 0; // the parts' "count" keys read so far, in the source's order
};

// What the client makes of the files must be what the source says.
void ReadBack(const TCatalogueFiles &files, QStringList &errors)
{
    // The client's readers may raise TTavelkoError. It is caught into one error, and the remaining
    // checks are then skipped.
    try {
        const TModelList models = ParseModelList(TextToLines(files.ModelList));
        const TStructureList structure = ParseStructure(TextToLines(files.Structure));
        for (const TModelListItem &item : models) {
            // A model listed without a definition gets an empty text here.
            const auto model = TExamModel::CreateFromTextStream(files.Definitions.value(item.Rec.Index));
            if (!model) {
                errors.append(QStringLiteral("model %1: the client does not read its definition").arg(item.Rec.Index));
                continue;
            }
            if (!model->AdaptToModelList(models, true))
                errors.append(QStringLiteral("model %1: the client does not match its definition to the model list").arg(item.Rec.Index));
            for (const auto &predmet : model->Predmets) {
                // Each subject's BaseIndex must name a subject record, branch 0 and topic 0, in
                // the structure.
                if (!FindStructureRec(structure, predmet->BaseIndex, 0, 0))
                    errors.append(QStringLiteral("model %1: subject %2 is not in the topic structure").arg(item.Rec.Index).arg(predmet->BaseIndex));
                for (const auto &part : predmet->Parts) {
                    if (const QString broken = part->InvariantError(); !broken.isEmpty())
                        errors.append(QStringLiteral("model %1, subject %2: %3").arg(item.Rec.Index).arg(predmet->Index).arg(broken));
                }
            }
        }
    } catch (const TTavelkoError &error) {
        errors.append(QStringLiteral("the client does not read the catalogue: %1").arg(error.Message()));
    }
}

} // namespace

TCatalogueFiles BuildCatalogue(const QByteArray &source)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(source, &parse);
    if (parse.error != QJsonParseError::NoError) {
        const int line = int(source.left(parse.offset).count('\n')) + 1;
        throw TTavelkoError(QStringLiteral("line %1: %2").arg(line).arg(parse.errorString()));
    }
    if (!document.isObject())
        throw TTavelkoError(QStringLiteral("the catalogue source is not a JSON object"));
    TBuilder builder(document.object(), source);
    const TCatalogueFiles files = builder.Build();
    QStringList errors = builder.Errors();
    if (errors.isEmpty())
        ReadBack(files, errors);
    if (!errors.isEmpty())
        throw TTavelkoError(errors.join(u'\n'));
    return files;
}

void WriteCatalogue(const TCatalogueFiles &files, const QString &folder)
{
    // mkpath makes the folder and its Models subfolder as needed. Each file is saved atomically,
    // the definitions first and the model list last.
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("Models")))
        throw TTavelkoError(QStringLiteral("Could not make the folder %1").arg(dir.filePath("Models")));
    for (const auto &[index, text] : files.Definitions.asKeyValueRange())
        SaveFileAtomically(dir.filePath(QStringLiteral("Models/") + CloudLayout::ModelFileName(index)), text);
    SaveFileAtomically(dir.filePath(StructureName), files.Structure);
    SaveFileAtomically(dir.filePath(ModelListName), files.ModelList);
}

void PublishCatalogue(const TServerConfig &config, const TCatalogueFiles &files, TProgress &progress)
{
    // The definitions, then the topic structure, the model list last: the order they are placed in.
    TPublishedFiles texts;
    for (const auto &[index, text] : files.Definitions.asKeyValueRange())
        texts.append({ModelsFolder + u'/' + CloudLayout::ModelFileName(index), text});
    texts.append({CatalogueFolder + u'/' + StructureName, files.Structure});
    texts.append({CatalogueFolder + u'/' + ModelListName, files.ModelList});

    progress.Begin(QStringLiteral("Publishing the catalogue"), texts.size());
    // The change is of kind Catalogue with no version; Advance receives the number of files up so
    // far.
    PublishFiles(config, TJournalEntry::Catalogue, texts, std::nullopt, [&](qsizetype done) { progress.Advance(done); });
    progress.End(); // a failure leaves the step to be told as failed
}
