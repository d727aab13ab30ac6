// The operator's tool's readers, without servers: CSV and manifests, zip archives (broken ones
// as fixtures of one table), pictures, and the catalogue's source.

#include "BankFixtures.h"
#include "TavelkoError.h"
#include "UnitCatalogue.h"
#include "UnitCatalogueSource.h"
#include "UnitCsv.h"
#include "UnitExamModel.h"
#include "UnitImportSource.h"
#include "UnitManifest.h"
#include "UnitPictureCheck.h"
#include "UnitTextLines.h"
#include "UnitZipReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates any subfolders a name like "in/manifest.csv" needs. A failed open fails the test, but
// the path is still returned. The file is closed when the QFile goes out of scope at return.
QString WriteTemporary(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(Csv, ReadsWhatSpreadsheetsWrite)
{
    // The input covers a byte-order mark, CRLF endings, a quoted comma, doubled quotes, a blank
    // line and a quoted newline. The blank line gives no record, so there are three records from
    // five physical lines.
    const QList<TCsvRecord> records =
        ReadCsv("\xEF\xBB\xBF" "a,b,c\r\n1,\"two, three\",\"say \"\"hi\"\"\"\r\n\r\n\"multi\nline\",,x\n");
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].Fields, QStringList({"a", "b", "c"}));
    EXPECT_EQ(records[1].Fields, QStringList({"1", "two, three", "say \"hi\""}));
    EXPECT_EQ(records[2].Line, 4);
    EXPECT_EQ(records[2].Fields, QStringList({"multi\nline", "", "x"}));
    // Only fields holding a comma or a quote get quoted, and their quotes are doubled.
    EXPECT_EQ(CsvLine({"plain", "with, comma", "with \"quote\""}), "plain,\"with, comma\",\"with \"\"quote\"\"\"");
    // A quote left open at the end of the input, and then text after a closing quote, are both
    // errors rather than being read as best it can.
    EXPECT_THROW(ReadCsv("a,\"open\n"), TTavelkoError);
    EXPECT_THROW(ReadCsv("a,\"closed\"x\n"), TTavelkoError);
}

TEST(Manifest, EveryFormErrorAtOnce)
{
    const TManifest bad = ReadManifest("subject,topic,colour,topic\n");
    ASSERT_EQ(bad.Errors.size(), 6) << "colour unknown, topic twice, question/format/answer/picture missing";

    const TManifest manifest = ReadManifest("picture,answer,format,question,topic,subject\n"
                                            "p/1.png,A,#,q1,2,1\n"
                                            "p/2.png,B,#,q2\n"
                                            "p/3.png, C ,#,q3,2,1\n");
    ASSERT_EQ(manifest.Errors.size(), 1);
    EXPECT_EQ(manifest.Errors[0].Line, 3);
    ASSERT_EQ(manifest.Lines.size(), 2);
    EXPECT_EQ(manifest.Lines[1].Line, 4);
    EXPECT_EQ(manifest.Lines[1].Answer, "C") << "fields are trimmed";
    // The header names no branch column, so SubBranch stays empty.
    EXPECT_TRUE(manifest.Lines[1].SubBranch.isEmpty());
    // Input with no header at all is an error, not an empty manifest.
    EXPECT_FALSE(ReadManifest("").Errors.isEmpty());

    // Saved in a legacy code page: named as such at its first such line, nothing read.
    const TManifest legacy = ReadManifest("picture,answer,format,question,topic,subject\n"
                                          "p/1.png,A,#,q1,2,1\n"
                                          "p/2.png,B,#,\xFC\xE7\xFC,2,1\n");
    ASSERT_EQ(legacy.Errors.size(), 1);
    EXPECT_EQ(legacy.Errors[0].Line, 3);
    EXPECT_TRUE(legacy.Errors[0].Text.contains("not UTF-8")) << legacy.Errors[0].Text.toStdString();
    EXPECT_TRUE(legacy.Lines.isEmpty());
    // A byte-order mark before the header and a valid multi-byte UTF-8 sequence in a field give no
    // error.
    EXPECT_TRUE(ReadManifest("\xEF\xBB\xBFpicture,answer,format,question,topic,subject\np/1.png,A,#,q\xC3\xBC,2,1\n").Errors.isEmpty());

    // Saved with ";" between the fields (a spreadsheet in Azerbaijani, Russian or Turkish): one
    // error that says so, not every column missing.
    const TManifest semicolons = ReadManifest("subject;topic;question;format;answer;picture\n1;2;q1;#;A;p/1.png\n");
    // Split on commas, this header is a single unknown column. The reader must report one error
    // about the separator instead of the six missing columns.
    ASSERT_EQ(semicolons.Errors.size(), 1);
    EXPECT_TRUE(semicolons.Errors[0].Text.contains("separated by \";\"")) << semicolons.Errors[0].Text.toStdString();
}

TEST(ZipReader, ReadsStoredAndDeflatedEntries)
{
    QTemporaryDir dir;
    const QByteArray big(100000, 'x');
    // The stored manifest, a 100000-byte deflated entry and a folder entry. The folder must not
    // appear in Names.
    const QString zip = WriteTemporary(dir, "a.zip", MakeZip({{"manifest.csv", "a,b\n", false}, {"pictures/1.png", big, true}, {"folder/", {}, false}}));
    TZipReader reader(zip);
    EXPECT_EQ(reader.Names(), QStringList({"manifest.csv", "pictures/1.png"}));
    EXPECT_EQ(reader.Read("manifest.csv", 100), "a,b\n");
    // The second argument of Read caps the size. Exactly the entry's size passes, and one byte
    // less throws, as does a name not in the archive.
    EXPECT_EQ(reader.Read("pictures/1.png", big.size()), big);
    EXPECT_THROW(reader.Read("pictures/1.png", big.size() - 1), TTavelkoError) << "over what the caller takes";
    EXPECT_THROW(reader.Read("nothing", 100), TTavelkoError);
}

// One damaged archive: name labels the case, and make builds its bytes fresh for each run.
struct TBrokenZip
{
    const char *name;
    std::function<QByteArray()> make;
    bool opens; // the damage shows only when the entry is read
};

// gtest prints a parameter with this, so failures show the case's name instead of its bytes.
void PrintTo(const TBrokenZip &zip, std::ostream *out)
{
    *out << zip.name;
}

class BrokenZip : public ::testing::TestWithParam<TBrokenZip>
{
};

// Each case must throw a TTavelkoError whose message names the archive's path. It must throw while
// opening when opens is false, and only while reading when it is true.
TEST_P(BrokenZip, FailsWithAClearError)
{
    QTemporaryDir dir;
    const QString zip = WriteTemporary(dir, "broken.zip", GetParam().make());
    try {
        TZipReader reader(zip);
        EXPECT_TRUE(GetParam().opens) << "opened";
        for (const QString &name : reader.Names())
            reader.Read(name, 1 << 20);
        ADD_FAILURE() << "read without complaint";
    } catch (const TTavelkoError &error) {
        EXPECT_TRUE(error.Message().contains(zip)) << error.Message().toStdString();
    }
}

// A single deflated entry of 5000 identical bytes, which compresses to a small archive.
QByteArray Good()
{
    return MakeZip({{"m.csv", QByteArray(5000, 'm'), true}});
}

// A negative at counts back from the end, so -6 overwrites from size-6 onward.
QByteArray Patched(qsizetype at, const QByteArray &bytes)
{
    QByteArray zip = Good();
    zip.replace(at < 0 ? zip.size() + at : at, bytes.size(), bytes);
    return zip;
}

// End-record offsets from the end: -6 is the directory's offset, set to 65535, past the end of
// this small archive. -12 is the total entry count, set to 9 while one entry exists. Cutting the
// archive in half drops the end record.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, BrokenZip,
    ::testing::Values(
        TBrokenZip{"empty", [] { return QByteArray(); }, false},
        TBrokenZip{"not a zip", [] { return QByteArray(1000, 'a'); }, false},
        TBrokenZip{"cut short", [] { return Good().left(Good().size() / 2); }, false},
        TBrokenZip{"directory beyond the end", [] { return Patched(-6, QByteArray("\xFF\xFF\x00\x00", 4)); }, false},
        TBrokenZip{"entry count too high", [] { return Patched(-12, QByteArray("\x09\x00", 2)); }, false},
        TBrokenZip{"CRC wrong", [] {
                       QByteArray zip = Good();
                       // The CRC-32 field sits 16 bytes into the central header. XOR with 0x5A
                       // flips some of its bits, so the archive opens but the entry's inflated
                       // bytes no longer match it.
                       zip[zip.indexOf("PK\x01\x02") + 16] = char(zip[zip.indexOf("PK\x01\x02") + 16] ^ 0x5A);
                       return zip;
                   }, true},
        TBrokenZip{"deflate data damaged", [] { return Patched(40, QByteArray(20, '\xFF')); }, true},
        TBrokenZip{"size claims more than it holds", [] {
                       QByteArray zip = Good();
                       const qsizetype central = zip.indexOf("PK\x01\x02");
                       char size[4];
                       qToLittleEndian<quint32>(9000, size);
                       // The central header holds the uncompressed size 24 bytes in. It now claims
                       // 9000 bytes for an entry that inflates to 5000.
                       zip.replace(central + 24, 4, QByteArray(size, 4));
                       return zip;
                   }, true},
        TBrokenZip{"encrypted", [] {
                       QByteArray zip = Good();
                       // Setting the low byte of the general-purpose flags to 1 sets the
                       // encryption bit, which must be refused as soon as the archive opens.
                       zip[zip.indexOf("PK\x01\x02") + 8] = 0x01;
                       return zip;
                   }, false}),
    [](const auto &info) {
        // gtest parameter names may hold only letters, digits and underscores, so spaces become
        // underscores, as in "not_a_zip".
        QString name = QString::fromUtf8(info.param.name);
        name.replace(u' ', u'_');
        return name.toStdString();
    });

TEST(ImportSource, NamesStayInside)
{
    // Refused names: absolute, stepping up, stepping up past the root through a folder, a
    // backslash, a drive letter, an empty segment, and the empty name.
    for (const char *bad : {"/etc/passwd", "../x.png", "a/../../x", "a\\b.png", "C:/x.png", "a//b", ""})
        EXPECT_FALSE(IsInsideName(QString::fromUtf8(bad))) << bad;
    QTemporaryDir dir;
    WriteTemporary(dir, "in/manifest.csv", "x");
    WriteTemporary(dir, "secret.txt", "s");
    // The source is rooted at "in". secret.txt exists one level up, so only the name check, not a
    // missing file, can refuse it.
    const TImportSource source(dir.filePath("in"));
    EXPECT_TRUE(source.Problem("manifest.csv").isEmpty());
    EXPECT_FALSE(source.Problem("../secret.txt").isEmpty());
    EXPECT_THROW(source.Read("../secret.txt", 100), TTavelkoError);
    // A source folder that does not exist fails when the source is constructed, not at the first
    // read.
    EXPECT_THROW(TImportSource(dir.filePath("nothing")), TTavelkoError);
}

TEST(PictureCheck, TellsAGoodPictureFromBadBytes)
{
    const QByteArray png = DistinctPng(1);
    const TPictureFacts good = ExaminePicture(png);
    EXPECT_TRUE(good.Error.isEmpty()) << good.Error.toStdString();
    // Sha256 is 64 hex characters and PixelHash is 32 characters.
    EXPECT_EQ(good.Sha256.size(), 64);
    EXPECT_EQ(good.PixelHash.size(), 32);

    // Refused inputs: no bytes, a GIF signature, half a PNG, and only the first 40 bytes.
    for (const QByteArray &bad : {QByteArray(), QByteArray("GIF89a...."), png.left(png.size() / 2), png.left(40)})
        EXPECT_FALSE(ExaminePicture(bad).Error.isEmpty());
    const TPictureFacts huge = ExaminePicture(DistinctPng(2, {5000, 20}));
    // A 5000-pixel width must give an error naming the 4096 limit.
    EXPECT_TRUE(huge.Error.contains("4096")) << huge.Error.toStdString();
}

TEST(PictureCheck, TheSamePictureSavedOtherwiseIsKnown)
{
    const QByteArray png = DistinctPng(3);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png));
    // Converting the format and saving at quality 0 changes the file's bytes but not its pixels.
    const QByteArray resaved = PngBytes(image.convertToFormat(QImage::Format_ARGB32), 0);
    ASSERT_NE(resaved, png);
    const TPictureFacts a = ExaminePicture(png), b = ExaminePicture(resaved);
    EXPECT_NE(a.Sha256, b.Sha256);
    // The two files differ, so Sha256 is over the bytes while PixelHash is over the decoded
    // pixels.
    EXPECT_EQ(a.PixelHash, b.PixelHash);

    // Scaled to half: not the same pixels, but the same look.
    const TPictureFacts c = ExaminePicture(PngBytes(image.scaled(image.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    EXPECT_NE(a.PixelHash, c.PixelHash);
    // Scaling changes the pixels, so PixelHash differs, but the perceptual Look stays within
    // NearDuplicateBits. An unrelated picture is beyond that distance.
    EXPECT_LE(a.Look.Distance(c.Look), NearDuplicateBits);
    EXPECT_GT(a.Look.Distance(ExaminePicture(DistinctPng(4)).Look), NearDuplicateBits) << "another picture looks otherwise";
    // Hex and FromHex must round-trip exactly.
    EXPECT_EQ(TPerceptualHash::FromHex(a.Look.Hex()), a.Look);
}

const char *const SmallCatalogue = R"json({
  "subjects": [ { "name": "Algebra", "topics": ["Sets", "Powers"] },
                { "name": "Physics", "branches": [ { "name": "Mechanics", "topics": ["Speed"] },
                                                   { "name": "Waves", "topics": ["Sound", "Light"] } ] } ],
  "models": [ { "index": 7, "guid": "{G-7}", "name": "Mock", "seconds": 600, "warning": 60, "price": 3,
                "subjects": [ { "subject": 2, "parts": [ { "format": "(######)", "count": 4, "quotient": 2,
                  "denominator": 1, "wrongRightLead": true, "wrongRightLeadCoef": 3, "subProportion": 0.5 } ] } ] } ] })json";

TEST(CatalogueSource, BuildsWhatTheClientReads)
{
    // BuildCatalogue returns the model list, the topic structure, and a definition per model keyed
    // by its index (7 here).
    const TCatalogueFiles files = BuildCatalogue(SmallCatalogue);
    const TModelList models = ParseModelList(TextToLines(files.ModelList));
    ASSERT_EQ(models.size(), 1);
    EXPECT_EQ(models[0].Name, "Mock");
    EXPECT_EQ(models[0].Rec.GUID, "{G-7}");
    EXPECT_EQ(models[0].Rec.ExamTime, 600);
    EXPECT_EQ(models[0].Rec.Price, 3);
    const TStructureList structure = ParseStructure(TextToLines(files.Structure));
    // The three numbers are subject, branch and topic: subject 2, branch Waves, its second topic.
    // All zeros gives the root, "DataBase".
    ASSERT_NE(FindStructureRec(structure, 2, 2, 2), nullptr);
    EXPECT_EQ(FindStructureRec(structure, 2, 2, 2)->Text, "Light");
    EXPECT_EQ(FindStructureRec(structure, 0, 0, 0)->Text, "DataBase");
    const auto model = TExamModel::CreateFromTextStream(files.Definitions.value(7));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->Predmets.size(), 1u);
    EXPECT_EQ(model->Predmets[0]->Name, "Physics");
    // Physics is the model's only subject and is given branches, so SubExists is true and
    // subProportion carries through as 0.5.
    EXPECT_TRUE(model->Predmets[0]->SubExists);
    EXPECT_EQ(model->Predmets[0]->Parts[0]->QuestionsCount(), 4);
    EXPECT_EQ(model->Predmets[0]->Parts[0]->SubProportion, 0.5);
    EXPECT_TRUE(model->AdaptToModelList(models, true));

    QTemporaryDir dir;
    // Writes the model definition under Models/ as "<index>.ttprf", next to ModelList.txt.
    WriteCatalogue(files, dir.path());
    EXPECT_TRUE(QFile::exists(dir.filePath("Models/7.ttprf")));
    EXPECT_TRUE(QFile::exists(dir.filePath("ModelList.txt")));
}

TEST(CatalogueSource, EveryErrorAtOnce)
{
    try {
        // This holds one of each error: a "#" in a subject name, a subject with no topics, model
        // M's warning equal to its 60 seconds, subject 5 missing, index 1 and guid g used twice,
        // format "?", and count 0.
        BuildCatalogue(R"json({ "subjects": [ { "name": "A#B", "topics": [] } ],
                            "models": [ { "index": 1, "guid": "g", "name": "M", "seconds": 60, "warning": 60,
                                          "subjects": [ { "subject": 5, "parts": [] } ] },
                                        { "index": 1, "guid": "g", "name": "N", "seconds": 60, "warning": 6,
                                          "subjects": [ { "subject": 1, "parts": [ { "format": "?", "count": 0 } ] } ] } ] })json");
        FAIL() << "built";
    } catch (const TTavelkoError &error) {
        const QStringList errors = error.Message().split(u'\n');
        for (const char *expected : {"may hold no \"#\"", "no topics", "warning", "no subject 5", "index 1 is taken",
                                     "guid g is taken", "format \"?\"", "\"count\" must be"})
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(expected))) << expected << "\n" << error.Message().toStdString();
        // Each error is on its own line, so there are at least eight lines after splitting.
        EXPECT_GE(errors.size(), 8);
    }
    try {
        BuildCatalogue("{\n  \"subjects\": [\n  oops\n}");
        FAIL() << "built";
    } catch (const TTavelkoError &error) {
        EXPECT_TRUE(error.Message().startsWith("line 3")) << error.Message().toStdString();
    }
}

} // namespace

// A key the source does not know is never read as its default: a misspelt subProportion would
// draw a whole subject from one branch, a misspelt price would sell the model for nothing.
struct TTypo
{
    const char *from, *to; // a piece of SmallCatalogue, and what it becomes
    // The 1-based line of SmallCatalogue that the message must begin with, as "line N: ".
    int line;
    // Text the message must contain after that prefix.
    const char *told;
};

class CatalogueTypo : public testing::TestWithParam<TTypo>
{
};

TEST_P(CatalogueTypo, IsAnErrorWithItsLine)
{
    QByteArray source(SmallCatalogue);
    // The piece must be present, so a case whose piece no longer matches SmallCatalogue fails
    // instead of passing without a change.
    ASSERT_TRUE(source.contains(GetParam().from));
    // QByteArray::replace changes every occurrence. The pieces are chosen to occur once.
    source.replace(GetParam().from, GetParam().to);
    try {
        BuildCatalogue(source);
        FAIL() << "built";
    } catch (const TTavelkoError &error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("line %1: ").arg(GetParam().line))) << error.Message().toStdString();
        EXPECT_TRUE(error.Message().contains(QString::fromUtf8(GetParam().told))) << error.Message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CatalogueTypo,
    testing::Values(TTypo{"\"subProportion\"", "\"subproportion\"", 7, "did you mean \"subProportion\""},
                    TTypo{"\"price\"", "\"prise\"", 5, "did you mean \"price\""},
                    TTypo{"\"topics\": [\"Sets\"", "\"topic\": [\"Sets\"", 2, "unknown key \"topic\""},
                    TTypo{"\"models\"", "\"modles\"", 5, "did you mean \"models\""},
                    TTypo{"\"quotient\": 2,", "\"quotient\": 2, \"colour\": 1,", 6, "unknown key \"colour\""}));

// A count is bounded by the largest exam an exam file holds, before anything is made for it: a
// count of a hundred million (or the largest whole number) is an error with its line, at once.
INSTANTIATE_TEST_SUITE_P(
    Counts, CatalogueTypo,
    testing::Values(TTypo{"\"count\": 4", "\"count\": 100000000", 6, "more questions than an exam holds (at most 10000)"},
                    TTypo{"\"count\": 4", "\"count\": 2147483647", 6, "\"count\" 2147483647 is more questions"},
                    TTypo{"\"count\": 4, \"quotient\": 2,\n                  \"denominator\": 1, \"wrongRightLead\": true, \"wrongRightLeadCoef\": 3, \"subProportion\": 0.5 }",
                          "\"count\": 6000, \"quotient\": 2, \"denominator\": 1, \"wrongRightLeadCoef\": 1, \"subProportion\": 0.5 },\n"
                          "                 { \"format\": \"#\", \"count\": 6000, \"quotient\": 2, \"denominator\": 1, \"wrongRightLeadCoef\": 1, \"subProportion\": 0.5 }",
                          7, "the model's parts come to 12000 questions"}));
