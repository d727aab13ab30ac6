// The demo content must be something a learner can truly practise on: every model assembles,
// every question fits the structure and a model, every picture is there, every answer has its
// format's exact shape.

#include "UnitCatalogue.h"
#include "UnitCatalogueSource.h"
#include "UnitExamModel.h"
#include "UnitManifest.h"
#include "UnitQuestionText.h"
#include "UnitTextLines.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

// One manifest line as the tests use it. id is the manifest's line number, and path is rebuilt as
// DataBase/subject/[sub-branch/]topic/question.
struct TQuestionRow
{
    qint64 id;
    QString format;
    QString path;
    QString answer;
    QString picture;
    QString solution;
};

// Empty when TAVELKO_DEMO_CONTENT is unset. SetUpTestSuite stops the suite in that case.
QString ContentDir()
{
    return qEnvironmentVariable("TAVELKO_DEMO_CONTENT");
}

// The path is relative to the content directory. A file that cannot be opened gives an empty
// array, which shows up later as parse or manifest errors.
QByteArray ReadAll(const QString &relative)
{
    QFile file(QDir(ContentDir()).filePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DemoContentTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite and fills the static members that every test reads.
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(ContentDir().isEmpty()) << "TAVELKO_DEMO_CONTENT names the generated content";
        // The catalogue as tavelko-bank builds it from the generated source.
        catalogue = BuildCatalogue(ReadAll("catalogue.json"));
        // The model list and the structure are parsed from the text the catalogue holds, just as
        // the client would read it.
        models = ParseModelList(TextToLines(catalogue.ModelList));
        structure = ParseStructure(TextToLines(catalogue.Structure));
        // The questions as tavelko-bank imports them.
        const TManifest manifest = ReadManifest(ReadAll("import/manifest.csv"));
        // No manifest line may be rejected.
        EXPECT_TRUE(manifest.Errors.isEmpty());
        for (const TManifestLine &line : manifest.Lines) {
            // Every demo question speaks its words to a screen reader.
            EXPECT_TRUE(line.Text.contains(u' ') && line.Text.size() <= MaxQuestionWords) << line.Line;
            // With no sub-branch the path has four fields and with one it has five, which
            // EveryQuestionFitsTheStructureAndAModel checks against the structure.
            const QString branch = line.SubBranch.isEmpty() ? QString() : line.SubBranch + u'/';
            questions.push_back({line.Line, line.Format,
                                 QStringLiteral("DataBase/%1/%2%3/%4").arg(line.Subject, branch, line.Topic, line.Question),
                                 line.Answer, line.Picture, line.Solution});
        }
        // Only a line of exactly this form counts. If several match, the last one is kept, and if
        // none matches, versionLine stays empty.
        const QRegularExpression version(QStringLiteral(R"(^INSERT INTO e_versions \(version\) VALUES \((\d+)\);$)"));
        for (const QString &line : QString::fromUtf8(ReadAll("demo.sql")).split(u'\n')) {
            if (version.match(line).hasMatch())
                versionLine = line;
        }
    }

    static std::unique_ptr<TExamModel> Definition(const TModelListItem &item)
    {
        // The definition text is looked up by the model's Rec.Index. CatalogueAndModels requires a
        // non-null result for each model.
        return TExamModel::CreateFromTextStream(catalogue.Definitions.value(item.Rec.Index));
    }

    static bool HasSubBranches(qint32 container)
    {
        // True only when the container has records for sub-branches 1 and 2 at theme 0, the two
        // sub-branches the assembly check demands questions from.
        return FindStructureRec(structure, container, 1, 0) && FindStructureRec(structure, container, 2, 0);
    }

    // Static inline members let SetUpTestSuite fill them once for every test.
    static inline TCatalogueFiles catalogue;
    static inline TModelList models;
    static inline TStructureList structure;
    static inline std::vector<TQuestionRow> questions;
    static inline QString versionLine;
};

} // namespace

TEST_F(DemoContentTest, CatalogueAndModels)
{
    ASSERT_GE(models.size(), 3);
    ASSERT_GE(structure.size(), 2);
    // The root record must be DataBase, the same root as every question path.
    EXPECT_EQ(structure.first().Text, "DataBase");
    bool withSub = false, withoutSub = false, lead = false, noLead = false;
    QSet<QString> formats;
    for (const TModelListItem &item : models) {
        SCOPED_TRACE(item.Name.toStdString());
        // The warning time must be positive and come before the end of the exam.
        EXPECT_GT(item.Rec.ExamTime, item.Rec.WarningTime);
        EXPECT_GT(item.Rec.WarningTime, 0);
        const auto model = Definition(item);
        ASSERT_NE(model, nullptr);
        // The model must adapt to the catalogue's own model list.
        EXPECT_TRUE(model->AdaptToModelList(models, true));
        EXPECT_EQ(model->UnUnsweredCount(), model->QuestionsCount()) << "a new exam starts blank";
        // About a minute per question at least, and not more than five.
        EXPECT_GE(item.Rec.ExamTime, 60 * model->QuestionsCount());
        EXPECT_LE(item.Rec.ExamTime, 300 * model->QuestionsCount());
        for (const auto &predmet : model->Predmets) {
            ASSERT_NE(FindStructureRec(structure, predmet->BaseIndex, 0, 0), nullptr) << "container " << predmet->BaseIndex;
            // A model's view of sub-branches must agree with the structure for the same container.
            EXPECT_EQ(predmet->SubExists, HasSubBranches(predmet->BaseIndex));
            (predmet->SubExists ? withSub : withoutSub) = true;
            for (const auto &part : predmet->Parts) {
                formats.insert(part->Format);
                (part->WrongRightLead ? lead : noLead) = true;
                if (!predmet->SubExists) {
                    // Without sub-branches every question comes from one branch, so the proportion
                    // must be exactly 1.
                    EXPECT_EQ(part->SubProportion, 1.0) << "a subject without sub-branches would lose questions";
                }
            }
        }
    }
    // The demo must cover both kinds of subject and both kinds of part.
    EXPECT_TRUE(withSub && withoutSub);
    EXPECT_TRUE(lead && noLead);
    // Exactly the three formats the answer-shape test knows must appear.
    EXPECT_EQ(formats, QSet<QString>({FormatClassic, FormatDigits, FormatMatch}));
    EXPECT_EQ(versionLine, QStringLiteral("INSERT INTO e_versions (version) VALUES (%1);").arg(TAVELKO_VERSION))
        << "the published version is the built client's, so no update is offered";
}

TEST_F(DemoContentTest, EveryQuestionFitsTheStructureAndAModel)
{
    // At least 600 questions are required.
    ASSERT_GE(questions.size(), 600u);
    // Each pair that some model draws from.
    std::set<std::pair<qint32, QString>> usedByModels; // container, format
    for (const TModelListItem &item : models) {
        const auto model = Definition(item);
        for (const auto &predmet : model->Predmets)
            for (const auto &part : predmet->Parts)
                usedByModels.insert({predmet->BaseIndex, part->Format});
    }

    QSet<qint64> ids;
    for (const TQuestionRow &q : questions) {
        SCOPED_TRACE(q.path.toStdString());
        // Manifest line numbers must not repeat.
        EXPECT_FALSE(ids.contains(q.id));
        ids.insert(q.id);
        const QStringList fields = q.path.split(u'/');
        ASSERT_GE(fields.size(), 4);
        EXPECT_EQ(fields[0], "DataBase");
        const qint32 container = fields[1].toInt();
        const bool sub = HasSubBranches(container);
        // Five fields exactly when the container has sub-branches, so topic and branch are read
        // from the right places.
        ASSERT_EQ(fields.size(), sub ? 5 : 4);
        const qint32 branch = sub ? fields[2].toInt() : 0;
        const qint32 theme = fields[sub ? 3 : 2].toInt();
        EXPECT_NE(FindStructureRec(structure, container, branch, theme), nullptr);
        // A question in a container and format that no model requests would never be drawn.
        EXPECT_TRUE(usedByModels.count({container, q.format})) << "no model asks for this format here";
    }
}

TEST_F(DemoContentTest, EveryAnswerHasItsFormatsShape)
{
    // A classic answer is a single letter from A to E.
    const QRegularExpression classic(QStringLiteral("^[A-E]$"));
    // Digits, dot and minus go inside parentheses, followed by "#" padding, for example "(3.5##)".
    const QRegularExpression digits(QStringLiteral(R"(^\([0-9.\-]+#*\)$)"));
    for (const TQuestionRow &q : questions) {
        SCOPED_TRACE(q.path.toStdString());
        // The answer fills the format's cells, so both have the same length.
        ASSERT_EQ(q.answer.size(), q.format.size());
        EXPECT_EQ(NormalizeAnswer(q.format, q.answer), q.answer) << "stored in canonical form";
        // An answer equal to the format has no cell filled.
        EXPECT_NE(q.answer, q.format) << "a blank answer can never be right";
        if (q.format == FormatClassic) {
            EXPECT_TRUE(classic.match(q.answer).hasMatch());
        } else if (q.format == FormatDigits) {
            EXPECT_TRUE(digits.match(q.answer).hasMatch());
            EXPECT_LE(q.answer.count(u'.'), 1);
            EXPECT_LE(q.answer.count(u'-'), 1);
            // The minus sign is at index 1, right after "(", or absent (-1).
            EXPECT_TRUE(q.answer.indexOf(u'-') <= 1) << "a minus sign leads";
        } else {
            ASSERT_EQ(q.format, FormatMatch);
            // A match answer is three groups of seven characters: "[", five cells, "]". Group g
            // starts at 7g.
            for (int group = 0; group < 3; ++group) {
                const QString cells = q.answer.mid(7 * group + 1, 5);
                EXPECT_EQ(q.answer.at(7 * group), u'[');
                EXPECT_EQ(q.answer.at(7 * group + 6), u']');
                EXPECT_NE(cells, "#####") << "every item has its match";
                // Each cell is "#" or the letter of its own column, for example "[A#C##]".
                for (int j = 0; j < 5; ++j)
                    EXPECT_TRUE(cells.at(j) == u'#' || cells.at(j) == QChar(u'A' + j));
            }
        }
    }
}

TEST_F(DemoContentTest, EveryQuestionHasItsPictureAndItsWorkedSolution)
{
    for (const TQuestionRow &q : questions) {
        SCOPED_TRACE(q.path.toStdString());
        for (const QString &file : {q.picture, q.solution}) {
            // Both the picture and the worked solution must be readable PNGs, 1000 pixels wide,
            // under the content's import folder.
            QImageReader reader(QStringLiteral("%1/import/%2").arg(ContentDir(), file), "png");
            ASSERT_TRUE(reader.canRead()) << qPrintable(file) << ": missing or not a PNG";
            EXPECT_EQ(reader.size().width(), 1000);
            EXPECT_FALSE(reader.read().isNull());
        }
    }
}

// Whatever topic a learner marks as the last one known, even the first.
TEST_F(DemoContentTest, EveryModelAssemblesAtEveryTopicBound)
{
    // Bound 1 keeps only topic 1, and bound 99 keeps every topic. Each model must assemble either
    // way.
    for (int bound : {1, 99}) {
        SCOPED_TRACE(bound);
        // Questions on offer per container, sub-branch (0 when there is none) and format, counting
        // only topics up to the bound.
        std::map<std::tuple<qint32, qint32, QString>, int> pool; // container, sub-branch, format
        for (const TQuestionRow &q : questions) {
            const QStringList fields = q.path.split(u'/');
            const qint32 container = fields[1].toInt();
            const bool sub = HasSubBranches(container);
            // Only topics at or below the bound are counted.
            if (fields[sub ? 3 : 2].toInt() <= bound)
                ++pool[{container, sub ? fields[2].toInt() : 0, q.format}];
        }
        std::fesetround(FE_TONEAREST); // ties to even, as the assembly rounds
        for (const TModelListItem &item : models) {
            SCOPED_TRACE(item.Name.toStdString());
            std::map<std::tuple<qint32, qint32, QString>, int> demand;
            const auto model = Definition(item);
            for (const auto &predmet : model->Predmets) {
                for (const auto &part : predmet->Parts) {
                    const int n = part->QuestionsCount();
                    // For example, 5 questions at proportion 0.5 give 2.5, which rounds to 2 from
                    // sub-branch 1. The remaining 3 come from sub-branch 2.
                    const int k1 = int(std::nearbyint(n * part->SubProportion));
                    // Sub-branch 1 is used when sub-branches exist and 0 otherwise, matching the
                    // pool's keys.
                    demand[{predmet->BaseIndex, predmet->SubExists ? 1 : 0, part->Format}] += k1;
                    if (predmet->SubExists)
                        demand[{predmet->BaseIndex, 2, part->Format}] += n - k1;
                }
            }
            // pool[key] creates a zero entry for a combination no question has, so such a demand
            // fails.
            for (const auto &[key, wanted] : demand)
                EXPECT_GE(pool[key], wanted) << "container " << std::get<0>(key) << ", sub-branch " << std::get<1>(key)
                                             << ", format " << std::get<2>(key).toStdString();
        }
    }
}
