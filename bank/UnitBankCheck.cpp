#include "UnitBankCheck.h"

#include "TavelkoError.h"
#include "UnitAnswerShape.h"
#include "UnitCloudWriter.h"
#include "UnitExamModel.h"
#include "UnitPublishedCatalogue.h"
#include "UnitQuestionPath.h"
#include "UnitSqlConnection.h"
#include "UnitTerminalProgress.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <map>
#include <tuple>

void TCheckReport::Add(TCheckFindings &findings, const QString &text)
{
    if (++findings.Count <= 20)
        findings.Examples.append(text);
}

namespace {

using TPoolKey = std::tuple<qint32, qint32, QString>; // subject, branch (0: none), format

// Questions per topic of each subject, branch and format.
using TPools = std::map<TPoolKey, std::map<qint32, qint64>>;

void CheckModels(const TPublishedCatalogue &catalogue, const TPools &pools, TCheckReport &report)
{
    for (const TModelListItem &item : catalogue.Models) {
        ++report.Models;
        const QString name = QStringLiteral("model %1 \"%2\"").arg(item.Rec.Index).arg(item.Name);
        if (!catalogue.Definitions.contains(item.Rec.Index)) {
            report.Error("catalogue", QStringLiteral("%1: its definition %2.ttprf is not on the file cloud").arg(name).arg(item.Rec.Index));
            continue;
        }
        const auto model = TExamModel::CreateFromTextStream(catalogue.Definitions.value(item.Rec.Index));
        if (!model) {
            report.Error("catalogue", QStringLiteral("%1: the client does not read its definition").arg(name));
            continue;
        }
        if (!model->AdaptToModelList(catalogue.Models, true))
            report.Error("catalogue", QStringLiteral("%1: its definition's GUID is not the model list's").arg(name));
        std::map<TPoolKey, qint64> demand;
        for (const auto &predmet : model->Predmets) {
            if (!FindStructureRec(catalogue.Structure, predmet->BaseIndex, 0, 0)) {
                report.Error("catalogue", QStringLiteral("%1: subject %2 is not in the topic structure").arg(name).arg(predmet->BaseIndex));
                continue;
            }
            if (predmet->SubExists != catalogue.HasSubBranches(predmet->BaseIndex))
                report.Error("catalogue", QStringLiteral("%1: subject %2 says SubExists = %3, the topic structure says otherwise")
                                              .arg(name).arg(predmet->BaseIndex).arg(predmet->SubExists));
            for (const auto &part : predmet->Parts) {
                if (const QString broken = part->InvariantError(); !broken.isEmpty())
                    report.Error("catalogue", QStringLiteral("%1, subject %2: %3").arg(name).arg(predmet->BaseIndex).arg(broken));
                // As the assembly splits a part between the branches.
                const qint32 n = part->QuestionsCount();
                const qint32 first = qint32(std::nearbyint(double(n) * part->SubProportion));
                if (predmet->SubExists) {
                    demand[{predmet->BaseIndex, 1, part->Format}] += first;
                    demand[{predmet->BaseIndex, 2, part->Format}] += n - first;
                } else {
                    demand[{predmet->BaseIndex, 0, part->Format}] += first;
                }
            }
        }
        for (const auto &[key, needed] : demand) {
            if (needed <= 0)
                continue;
            const auto &[subject, branch, format] = key;
            const qint32 last = GetMaxThemeIndex(catalogue.Structure, subject, branch);
            const auto pool = pools.find(key);
            qint64 offered = 0;
            for (qint32 bound = 1; bound <= last; ++bound) {
                if (pool != pools.end()) {
                    const auto topic = pool->second.find(bound);
                    offered += topic == pool->second.end() ? 0 : topic->second;
                }
                if (offered < needed) {
                    report.Error("draw", QStringLiteral("%1: subject %2%3, format \"%4\": %5 questions needed, topics 1 to %6 hold %7")
                                             .arg(name).arg(subject).arg(branch ? QStringLiteral(" branch %1").arg(branch) : QString())
                                             .arg(format).arg(needed).arg(bound).arg(offered));
                    break; // the first bound that falls short tells it
                }
            }
        }
    }
}

// Every file under the pictures' folder, relative to it.
QSet<QString> ListPictures(const TServerConfig &config, TProgress &progress)
{
    TCloudWriter cloud(config);
    QSet<QString> files;
    QStringList folders{QString()};
    progress.Begin(QStringLiteral("Listing the file cloud"), 0);
    while (!folders.isEmpty()) {
        const QString folder = folders.takeLast();
        for (const TCloudEntry &entry : cloud.List(folder.isEmpty() ? PicturesFolder : PicturesFolder + u'/' + folder)) {
            const QString name = folder.isEmpty() ? entry.Name : folder + u'/' + entry.Name;
            if (entry.Folder)
                folders.append(name);
            else
                files.insert(name);
        }
        progress.Advance(files.size());
    }
    progress.End();
    return files;
}

} // namespace

TCheckReport CheckBank(const TServerConfig &config, TProgress &progress)
{
    TCheckReport report;
    TPublishedCatalogue catalogue;
    try {
        catalogue = ReadPublishedCatalogue(config, true);
    } catch (const TTavelkoError &error) {
        report.Error("catalogue", error.Message());
        return report;
    }
    const QString root = FindStructureRec(catalogue.Structure, 0, 0, 0)->Text;
    QHash<qint32, bool> subExists;
    for (const TStructureItem &item : catalogue.Structure) {
        if (item.Rec.SubIndex == 0 && item.Rec.ThemeIndex == 0 && item.Rec.PredmetIndex > 0)
            subExists.insert(item.Rec.PredmetIndex, catalogue.HasSubBranches(item.Rec.PredmetIndex));
    }

    TSqlConnection connection(config);
    connection.Open();
    qint64 total = 0;
    {
        TSqlStatement count(connection, "SELECT COUNT(*) FROM e_all_questions");
        count.Execute();
        total = count.Next() ? count.Integer(0) : 0;
    }
    // Each question's picture on the file cloud (a solution beside it is known by its name).
    QHash<QString, qint64> pictureOwner;
    pictureOwner.reserve(total);
    TPools pools;
    QHash<QString, qint64> idOfPath;
    idOfPath.reserve(total);
    progress.Begin(QStringLiteral("Reading the questions"), total);
    TSqlStatement query(connection, "SELECT Id, Format, Path, Answer FROM e_all_questions");
    query.Execute();
    while (query.Next()) {
        const qint64 id = query.Integer(0);
        const QString format = query.Text(1), path = query.Text(2), answer = query.Text(3);
        const QString who = QStringLiteral("question %1 (%2)").arg(id).arg(path);
        if ((++report.Questions & 0xFFFF) == 0)
            progress.Advance(report.Questions);
        if (const auto other = idOfPath.constFind(path); other != idOfPath.cend())
            report.Error("path", QStringLiteral("%1: question %2 has the same Path").arg(who).arg(*other));
        else
            idOfPath.insert(path, id);
        if (const QString shape = AnswerShapeError(format, answer); !shape.isEmpty())
            report.Error("answer", QStringLiteral("%1: %2").arg(who, shape));
        pictureOwner.insert(QuestionPictureName(path), id);
        const qint32 subject = path.section(u'/', 1, 1).toInt();
        const auto sub = subExists.constFind(subject);
        const auto place = sub == subExists.cend() ? std::nullopt : ParseQuestionPath(path, *sub);
        if (!path.startsWith(root + u'/'))
            report.Error("path", QStringLiteral("%1: does not start with the root \"%2\"").arg(who, root));
        else if (sub == subExists.cend())
            report.Error("path", QStringLiteral("%1: subject \"%2\" is not in the topic structure").arg(who, path.section(u'/', 1, 1)));
        else if (!place)
            report.Error("path", QStringLiteral("%1: does not read as %2/subject/%3topic/name").arg(who, root, *sub ? "branch/" : ""));
        else if (!FindStructureRec(catalogue.Structure, place->Subject, place->SubBranch, place->Topic))
            report.Error("path", QStringLiteral("%1: topic %2 is not in the topic structure").arg(who).arg(place->Topic));
        else
            ++pools[{place->Subject, place->SubBranch, format}][place->Topic];
    }
    progress.Advance(report.Questions);
    progress.End();

    const QSet<QString> files = ListPictures(config, progress);
    report.Files = files.size();
    for (const auto &[picture, id] : pictureOwner.asKeyValueRange()) {
        if (!files.contains(picture))
            report.Error("picture", QStringLiteral("question %1: its picture %2/%3 is not on the file cloud").arg(id).arg(PicturesFolder, picture));
    }
    const QString solutionSuffix = QLatin1String(SolutionPictureSuffix);
    for (const QString &file : files) {
        if (pictureOwner.contains(file))
            continue;
        if (file.contains(TCloudWriter::TemporaryMark))
            report.Warning("leftover", QStringLiteral("%1/%2 was left by a write that did not finish; nothing uses it").arg(PicturesFolder, file));
        else if (file.endsWith(solutionSuffix) && pictureOwner.contains(file.chopped(solutionSuffix.size()) + QStringLiteral(".png")))
            continue;
        else
            report.Error("orphan", QStringLiteral("%1/%2 belongs to no question").arg(PicturesFolder, file));
    }
    CheckModels(catalogue, pools, report);
    return report;
}
