// The operator's tool against servers of its own on loopback (started here, kept between runs in
// build/bench-bank-servers so that the million-question bank is made once):
//
// 1. importing 10,000 generated questions with their pictures (tavelko-bank import: every picture
//    decoded and hashed, uploaded under a temporary name and renamed, the rows in one transaction)
//    vs. the same rows loaded by the mariadb client's LOAD DATA and the same files uploaded by one
//    curl over one connection; for two kinds of picture, 1000 x 600 each: palette PNGs as PNG
//    optimisers write text pictures, and RGB PNGs as the demo generator writes them;
// 2. tavelko-bank check over a bank of a million questions, each with its (empty) picture file and
//    its recorded size, so that every size is compared with the folders' listings;
// 3. tavelko-bank check --deep, which also reads the 10,000 imported pictures back and compares
//    their SHA-256 with the import's, vs. one curl fetching the same files: what --deep adds to
//    the check against what fetching alone costs.

#include "UnitBankCheck.h"
#include "UnitBankImport.h"
#include "UnitCatalogueSource.h"
#include "UnitManifest.h"
#include "UnitSqlConnection.h"
#include "UnitTerminalProgress.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QSettings>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr int ImportCount = 10000;
constexpr int MillionBank = 1000000;
const QString Root = QStringLiteral(TAVELKO_SOURCE_DIR);

QString State()
{
    return QStringLiteral(TAVELKO_BINARY_DIR "/bench-bank-servers");
}

QString Env(const QString &name)
{
    return QSettings(State() + "/servers.env", QSettings::IniFormat).value(name).toString();
}

TServerConfig Account(const QString &prefix)
{
    TServerConfig config;
    config.DbHost = config.FtpHost = QStringLiteral("127.0.0.1");
    config.DbPort = quint16(Env("TAVELKO_DB_PORT").toUInt());
    config.FtpPort = quint16(Env("TAVELKO_FTP_PORT").toUInt());
    config.DbUser = Env(prefix + "DB_USER");
    config.DbPassword = Env(prefix + "DB_PASSWORD");
    config.FtpUser = Env(prefix + "FTP_USER");
    config.FtpPassword = Env(prefix + "FTP_PASSWORD");
    return config;
}

void Sql(const QString &statement)
{
    TSqlConnection connection(Account("TAVELKO_ADMIN_"));
    connection.Open();
    TSqlStatement(connection, statement).Execute();
}

qint64 Scalar(const QString &statement)
{
    TSqlConnection connection(Account("TAVELKO_ADMIN_"));
    connection.Open();
    TSqlStatement query(connection, statement);
    query.Execute();
    return query.Next() ? query.Integer(0) : 0;
}

// Subjects 1 to 5 hold the million questions (1: "#", 2 and 4: six columns, 3 and 5: three
// groups), ten topics each; subject 6 takes the imports.
QByteArray CatalogueSource()
{
    QByteArray subjects;
    for (int s = 1; s <= 6; ++s) {
        subjects += QByteArray(s > 1 ? "," : "") + "{\"name\": \"Subject " + QByteArray::number(s) + "\", \"topics\": [";
        for (int t = 1; t <= 10; ++t)
            subjects += QByteArray(t > 1 ? "," : "") + "\"Topic " + QByteArray::number(t) + "\"";
        subjects += "]}";
    }
    return R"json({"subjects": [)json" + subjects + R"json(], "models": [{"index": 1, "guid": "{B-1}", "name": "Mock", "seconds": 3600,
        "warning": 300, "subjects": [{"subject": 1, "parts": [{"format": "#", "count": 15, "quotient": 1, "denominator": 1,
        "wrongRightLead": true, "wrongRightLeadCoef": 4}]}, {"subject": 2, "parts": [{"format": "(######)", "count": 5,
        "quotient": 2, "denominator": 1, "wrongRightLead": false, "wrongRightLeadCoef": 1}]}, {"subject": 3, "parts":
        [{"format": "[#####][#####][#####]", "count": 2, "quotient": 3, "denominator": 1, "wrongRightLead": false,
        "wrongRightLeadCoef": 1}]}]}]})json";
}

void SeedMillion()
{
    if (Scalar("SELECT COUNT(*) FROM e_all_questions WHERE Path NOT LIKE 'DataBase/6/%'") == MillionBank)
        return;
    std::printf("Seeding 1,000,000 questions and their picture files...\n");
    std::fflush(stdout);
    Sql("DELETE FROM e_all_questions");
    Sql("INSERT INTO e_all_questions (Id, Format, Path, Answer) "
        "SELECT seq, ELT(1 + seq % 5, '#', '(######)', '[#####][#####][#####]', '(######)', '[#####][#####][#####]'), "
        "CONCAT('DataBase/', 1 + seq % 5, '/', 1 + (seq DIV 5) % 10, '/q', seq), "
        "ELT(1 + seq % 5, ELT(1 + (seq DIV 5) % 5, 'A', 'B', 'C', 'D', 'E'), '(1#####)', '[A####][#B###][##C##]', "
        "'(-2.5##)', '[#B###][A####][####E]') FROM seq_1_to_1000000");
    const QString pictures = Env("TAVELKO_FTP_ROOT") + "/web/DataBase";
    for (int seq = 1; seq <= MillionBank; ++seq) {
        const QString folder = QStringLiteral("%1/%2/%3").arg(pictures).arg(1 + seq % 5).arg(1 + (seq / 5) % 10);
        if (seq <= 50)
            QDir().mkpath(folder);
        QFile(QStringLiteral("%1/q%2.png").arg(folder).arg(seq)).open(QIODevice::WriteOnly);
    }
}

// A question picture: a heading, three lines of text with the question's own numbers, a figure.
QByteArray Picture(int i, bool palette)
{
    QImage image(1000, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(0, 0, 1000, 60, QColor(0xF0, 0xF4, 0xF8));
        QFont font = painter.font();
        font.setPixelSize(30);
        painter.setFont(font);
        painter.setPen(QColor(0x10, 0x18, 0x28));
        painter.drawText(40, 40, QStringLiteral("Generated question %1").arg(i));
        painter.drawText(48, 130, QStringLiteral("A train covers %1 km in %2 hours.").arg(40 + i % 500).arg(2 + i % 7));
        painter.drawText(48, 170, QStringLiteral("Another covers %1 km in %2 hours.").arg(30 + i % 311).arg(1 + i % 5));
        painter.drawText(48, 210, QStringLiteral("How many km per hour faster is the first?"));
        painter.setPen(QPen(QColor(0x1E, 0x3A, 0x5F), 3));
        painter.setBrush(QColor(0xE8, 0xF0, 0xF8));
        painter.drawEllipse(QPoint(700 + i % 150, 400), 60 + i % 40, 50 + i % 30);
    }
    if (palette)
        image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AutoColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// The import folder of one kind of picture, made once: manifest, pictures, and the same rows as
// CSV for LOAD DATA and the same files as a curl configuration.
QString ImportFolder(bool palette)
{
    const QString folder = State() + (palette ? "/import-palette" : "/import-rgb");
    if (QFile::exists(folder + "/manifest.csv"))
        return folder;
    std::printf("Making %d %s pictures...\n", ImportCount, palette ? "palette" : "RGB");
    std::fflush(stdout);
    QDir().mkpath(folder + "/p");
    std::atomic<int> next = 0;
    auto work = [&] {
        for (int i; (i = next++) < ImportCount;) {
            QFile file(QStringLiteral("%1/p/%2.png").arg(folder).arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(Picture(i, palette));
        }
    };
    std::thread other(work);
    work();
    other.join();
    QStringList manifest{ManifestHeader()}, rows;
    for (int i = 0; i < ImportCount; ++i) {
        manifest << QStringLiteral("6,,%1,g%2,#,%3,p/%2.png,").arg(1 + i % 10).arg(i).arg(QChar(u'A' + i % 5));
        rows << QStringLiteral("#,DataBase/6/%1/g%2,%3").arg(1 + i % 10).arg(i).arg(QChar(u'A' + i % 5));
    }
    QFile rowsFile(folder + "/rows.csv");
    rowsFile.open(QIODevice::WriteOnly);
    rowsFile.write((rows.join(u'\n') + u'\n').toUtf8());
    QFile manifestFile(folder + "/manifest.csv");
    manifestFile.open(QIODevice::WriteOnly);
    manifestFile.write((manifest.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return folder;
}

void ClearImports()
{
    Sql("DELETE p FROM e_question_pictures p JOIN e_all_questions q ON q.Id = p.QID WHERE q.Path LIKE 'DataBase/6/%'");
    Sql("DELETE FROM e_all_questions WHERE Path LIKE 'DataBase/6/%'");
    QDir(Env("TAVELKO_FTP_ROOT") + "/web/DataBase/6").removeRecursively();
}

double Seconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

double Baseline(const QString &folder)
{
    ClearImports();
    QFile config(folder + "/curl.cfg");
    config.open(QIODevice::WriteOnly);
    for (int i = 0; i < ImportCount; ++i) {
        config.write(QStringLiteral("upload-file = \"%1/p/%2.png\"\nurl = \"ftp://127.0.0.1:%3/web/DataBase/6/%4/g%2.png\"\n")
                         .arg(folder).arg(i).arg(Env("TAVELKO_FTP_PORT")).arg(1 + i % 10).toUtf8());
    }
    config.close();
    QElapsedTimer clock;
    clock.start();
    const int loaded = QProcess::execute("mariadb", {"--no-defaults", "--protocol=TCP", "--local-infile=1", "-h", "127.0.0.1",
                                                     "-P", Env("TAVELKO_DB_PORT"), "-u", Env("TAVELKO_ADMIN_DB_USER"),
                                                     "-p" + Env("TAVELKO_ADMIN_DB_PASSWORD"), Env("TAVELKO_DB_NAME"), "-e",
                                                     "LOAD DATA LOCAL INFILE '" + folder + "/rows.csv' INTO TABLE e_all_questions "
                                                     "FIELDS TERMINATED BY ',' (Format, Path, Answer)"});
    const int uploaded = QProcess::execute("curl", {"--silent", "--show-error", "--fail", "--ftp-create-dirs", "--user",
                                                    Env("TAVELKO_OPERATOR_FTP_USER") + ":" + Env("TAVELKO_OPERATOR_FTP_PASSWORD"),
                                                    "-K", folder + "/curl.cfg"});
    const double seconds = Seconds(clock);
    if (loaded != 0 || uploaded != 0 || Scalar("SELECT COUNT(*) FROM e_all_questions WHERE Path LIKE 'DataBase/6/%'") != ImportCount)
        std::printf("  the baseline failed (mariadb %d, curl %d)\n", loaded, uploaded);
    return seconds;
}

// One curl fetching the imported pictures, one after another over one connection.
double FetchBaseline(const QString &folder)
{
    QFile config(folder + "/curl-get.cfg");
    config.open(QIODevice::WriteOnly);
    for (int i = 0; i < ImportCount; ++i) {
        config.write(QStringLiteral("url = \"ftp://127.0.0.1:%1/web/DataBase/6/%2/g%3.png\"\noutput = \"/dev/null\"\n")
                         .arg(Env("TAVELKO_FTP_PORT")).arg(1 + i % 10).arg(i).toUtf8());
    }
    config.close();
    QElapsedTimer clock;
    clock.start();
    const int fetched = QProcess::execute("curl", {"--silent", "--show-error", "--fail", "--user",
                                                   Env("TAVELKO_OPERATOR_FTP_USER") + ":" + Env("TAVELKO_OPERATOR_FTP_PASSWORD"),
                                                   "-K", folder + "/curl-get.cfg"});
    if (fetched != 0)
        std::printf("  the fetching baseline failed (curl %d)\n", fetched);
    return Seconds(clock);
}

double Import(const QString &folder)
{
    ClearImports();
    TProgress progress;
    QElapsedTimer clock;
    clock.start();
    const TImportReport report = ImportQuestions(Account("TAVELKO_OPERATOR_"), folder, {}, progress);
    const double seconds = Seconds(clock);
    if (!report.Errors.isEmpty() || !report.Failure.isEmpty() || report.Added != ImportCount)
        std::printf("  the import failed: %d errors, %s\n", int(report.Errors.size()), qPrintable(report.Failure));
    return seconds;
}

void Ratio(const char *what, double measured, double reference, double goal)
{
    std::printf("%-44s %7.2f s / %7.2f s = %5.2fx (goal %.2fx) %s\n", what, measured, reference, measured / reference, goal,
                measured / reference <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (QProcess::execute(Root + "/scripts/servers", {"start", State()}) != 0) {
        std::fprintf(stderr, "The servers did not start.\n");
        return 1;
    }
    // Progress goes to a log, not between the figures.
    const QString log = State() + "/bench-bank.log";
    std::freopen(qPrintable(log), "w", stderr);

    {
        TProgress progress;
        PublishCatalogue(Account("TAVELKO_OPERATOR_"), BuildCatalogue(CatalogueSource()), progress);
    }
    SeedMillion();
    std::printf("tavelko-bank on this machine (%u cores), against a bank of %d questions:\n",
                std::thread::hardware_concurrency(), MillionBank);
    for (const bool palette : {false, true}) {
        const QString folder = ImportFolder(palette);
        qint64 bytes = 0;
        for (const QFileInfo &file : QDir(folder + "/p").entryInfoList(QDir::Files))
            bytes += file.size();
        const double reference = Baseline(folder);
        const double measured = Import(folder);
        std::printf("import of %d questions, %s pictures (%.1f KB each on average)\n", ImportCount,
                    palette ? "palette" : "RGB", double(bytes) / ImportCount / 1024);
        Ratio(palette ? "  import / LOAD DATA + curl (palette)" : "  import / LOAD DATA + curl (RGB)", measured, reference, 1.5);
    }
    // The palette import stays for the deep check. The million questions' sizes are recorded for
    // the checks alone: an import would compare its pictures' looks with each of them.
    Sql("INSERT IGNORE INTO e_question_pictures (QID, Sha256, PixelHash, Look, Size) SELECT seq, '', '', '', 0 FROM seq_1_to_1000000");
    auto check = [](bool deep) {
        TProgress progress;
        TCheckOptions options;
        options.Deep = deep;
        QElapsedTimer clock;
        clock.start();
        const TCheckReport report = CheckBank(Account("TAVELKO_OPERATOR_"), options, progress);
        const double seconds = Seconds(clock);
        for (const auto &[kind, found] : report.Errors.asKeyValueRange())
            std::fprintf(stderr, "%s: %lld, e.g. %s\n", qPrintable(kind), static_cast<long long>(found.Count), qPrintable(found.Examples.value(0)));
        return std::make_pair(seconds, report);
    };
    const auto [plain, report] = check(false);
    std::printf("check of %lld questions and %lld files, sizes compared: %.1f s (goal 60 s) %s; %s\n", static_cast<long long>(report.Questions),
                static_cast<long long>(report.Files), plain, plain <= 60 ? "met" : "MISSED",
                report.Clean() ? "consistent" : "errors found (see the log)");
    const double fetch = FetchBaseline(ImportFolder(true));
    const auto [deep, deepReport] = check(true);
    std::printf("check --deep: %.1f s, %.1f s more than the check, reading %d pictures back; %s\n", deep, deep - plain, ImportCount,
                deepReport.Clean() ? "consistent" : "errors found (see the log)");
    Ratio("  check --deep - check / curl fetching them", deep - plain, fetch, 1.2);
    Sql("DELETE FROM e_question_pictures WHERE QID <= 1000000 AND Sha256 = ''");
    ClearImports();
    QProcess::execute(Root + "/scripts/servers", {"stop", State()});
    return 0;
}
