// The file cloud read through HTTPS mirrors of its folder tree (nginx serving the FTP server's
// folder): in their place in the list, passed over for the next source when down, refused when
// their certificate does not check, and for one file alone when they lack it or hold it cut short.

#include "HostileMirror.h"
#include "ServerEnvironment.h"
#include "UnitTavelkoCloud.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

QByteArray Png(const QByteArray &body)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + body + QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
}

void Put(const QString &relative, const QByteArray &content)
{
    const QString path = QDir(FtpRoot()).filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QString Mirror(const QString &path = QString())
{
    return qEnvironmentVariable("TAVELKO_MIRROR_URL") + path;
}

QString Ftp()
{
    return QStringLiteral("127.0.0.1:") + qEnvironmentVariable("TAVELKO_FTP_PORT");
}

// The learner's configuration with these sources, in order; mirrors checked against the servers' CA.
TServerConfig Sources(const QStringList &sources, TTlsMode tls = TTlsMode::Off, const QString &ca = qEnvironmentVariable("TAVELKO_SERVERS_CA"))
{
    TServerConfig config = TServerConfig::Load();
    config.FtpHost = sources.join(u',');
    config.FtpTls = tls;
    config.FtpTlsCa = ca;
    return config;
}

const QStringList Pictures = {"9/1/1/a.png", "9/1/1/b.png", "9/1/1/c.png"};

// The pictures on the file cloud, each its own; the mirror's copy of the tree not there yet.
void PutPicturesOnTheCloud()
{
    for (const QString &name : Pictures)
        Put("web/DataBase/" + name, Png("ftp " + name.toUtf8()));
    QDir(FtpRoot() + "/mirror-copy").removeRecursively();
}

} // namespace

TEST(Mirrors, AMirrorServesWhatItHoldsWholeAndTheNextSourceTheRest)
{
    ASSERT_FALSE(Mirror().isEmpty()) << "the servers run without their mirror";
    PutPicturesOnTheCloud();
    // The mirror's copy of the tree: a whole, a missing and a cut-short picture.
    Put("mirror-copy/web/DataBase/9/1/1/a.png", Png("mirror a"));
    Put("mirror-copy/web/DataBase/9/1/1/c.png", Png("mirror c").left(20));

    QStringList errors;
    TCloudCallbacks callbacks;
    callbacks.ReportError = [&](const QString &message) { errors.append(message); };
    const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("web/DataBase", Pictures, callbacks, Sources({Mirror("/mirror-copy"), Ftp()}));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].value_or("-"), Png("mirror a"));
    EXPECT_EQ(files[1].value_or("-"), Png("ftp 9/1/1/b.png")) << "the mirror lacks it";
    EXPECT_EQ(files[2].value_or("-"), Png("ftp 9/1/1/c.png")) << "the mirror's copy is cut short";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // The catalogue's absolute folder maps onto the mirror's tree alike.
    Put("web/Tavelko/mirror-check.txt", "catalogue");
    EXPECT_EQ(TTavelkoCloud::DownLoadFile("/web/Tavelko", "mirror-check.txt", {}, Sources({Mirror()})), "catalogue");
    QDir(FtpRoot() + "/mirror-copy").removeRecursively();
}

TEST(Mirrors, AMirrorDownOrOfAnotherAuthorityIsPassedOver)
{
    ASSERT_FALSE(Mirror().isEmpty()) << "the servers run without their mirror";
    PutPicturesOnTheCloud();
    const QString other = qEnvironmentVariable("TAVELKO_SERVERS_OTHER_CA");
    const struct
    {
        const char *name;
        TServerConfig config;
        bool served;
    } cases[] = {
        {"a mirror that is down, then the FTP server", Sources({"https://127.0.0.1:1", Ftp()}), true},
        {"the mirror alone, its certificate checked", Sources({Mirror()}, TTlsMode::Verify), true},
        {"the mirror alone, its certificate of another authority", Sources({Mirror()}, TTlsMode::Verify, other), false},
        {"a mirror of another authority, then the FTP server", Sources({Mirror(), Ftp()}, TTlsMode::Off, other), true},
    };
    for (const auto &c : cases) {
        const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("web/DataBase", Pictures, {}, c.config);
        if (!c.served) {
            EXPECT_TRUE(files.empty()) << c.name;
            EXPECT_FALSE(TTavelkoCloud::ConnectionFailure().isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(files.size(), 3u) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(files[size_t(i)].value_or("-"), Png("ftp " + Pictures[i].toUtf8())) << c.name;
    }
}

TEST(Mirrors, ACopyOfAnotherSizeThanRecordedIsPassedOverForTheNextSource)
{
    ASSERT_FALSE(Mirror().isEmpty()) << "the servers run without their mirror";
    PutPicturesOnTheCloud();
    // The mirror holds an older picture of a (whole, but of another size) and b as the cloud has it.
    Put("mirror-copy/web/DataBase/9/1/1/a.png", Png("an older picture of a"));
    Put("mirror-copy/web/DataBase/9/1/1/b.png", Png("ftp 9/1/1/b.png"));
    const auto clean = qScopeGuard([] { QDir(FtpRoot() + "/mirror-copy").removeRecursively(); });
    const TServerConfig sources = Sources({Mirror("/mirror-copy"), Ftp()});
    const QStringList names = Pictures.mid(0, 2);
    const qint64 recorded = Png("ftp 9/1/1/a.png").size();

    const struct
    {
        const char *name;
        QList<TFileRecord> sizes;
        QByteArray a;
    } cases[] = {
        {"no sizes known: the mirror's copy", {}, Png("an older picture of a")},
        {"the recorded size: the source that has it", {TFileRecord{{}, recorded}, {}}, Png("ftp 9/1/1/a.png")},
        {"a size no source has: the first copy", {TFileRecord{{}, recorded + 1000}, {}}, Png("an older picture of a")},
    };
    for (const auto &c : cases) {
        const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("web/DataBase", names, {}, sources, c.sizes);
        ASSERT_EQ(files.size(), 2u) << c.name;
        EXPECT_EQ(files[0].value_or("-"), c.a) << c.name;
        EXPECT_EQ(files[1].value_or("-"), Png("ftp 9/1/1/b.png")) << c.name;
    }
}

TEST(Mirrors, SeveralFilesComeAtOnceEachWholeAndInItsPlace)
{
    ASSERT_FALSE(Mirror().isEmpty()) << "the servers run without their mirror";
    QStringList names;
    for (int i = 0; i < 24; ++i) {
        names.append(QStringLiteral("9/2/1/p%1.png").arg(i));
        // Of sizes far apart, so that they end in another order than they started.
        Put("web/DataBase/" + names.last(), Png(QByteArray((i % 3 == 0 ? 200000 : 50) + i, char('a' + i % 26))));
    }
    names.insert(5, "9/2/1/missing.png");
    qint64 reported = 0;
    TCloudCallbacks callbacks;
    callbacks.OnWork = [&](TFtpSession &, TWorkMode, qint64 count) {
        EXPECT_GE(count, reported) << "the bytes so far never go back";
        reported = count;
    };
    QStringList errors;
    callbacks.ReportError = [&](const QString &message) { errors.append(message); };
    const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("web/DataBase", names, callbacks, Sources({Mirror()}));
    ASSERT_EQ(files.size(), size_t(names.size()));
    qint64 total = 0;
    for (qsizetype k = 0; k < names.size(); ++k) {
        if (k == 5) {
            EXPECT_FALSE(files[size_t(k)]) << "no source has it";
            continue;
        }
        const int i = k < 5 ? int(k) : int(k) - 1;
        ASSERT_TRUE(files[size_t(k)]) << names[k].toStdString();
        EXPECT_EQ(*files[size_t(k)], Png(QByteArray((i % 3 == 0 ? 200000 : 50) + i, char('a' + i % 26)))) << names[k].toStdString();
        total += files[size_t(k)]->size();
    }
    EXPECT_GE(reported, total);
    EXPECT_EQ(errors.size(), 1) << "the one missing file, told once";
}

namespace {

TFileRecord RecordOf(const QByteArray &bytes)
{
    return {QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), bytes.size()};
}

qint64 PeakResidentMegabytes()
{
#ifndef _WIN32
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
#else
    return 0; // these tests run on Linux alone
#endif
}

} // namespace

// A mirror is somebody else's server: not one request to it carries an account of ours, whoever
// configured the FTP account (a learner's client, the updater, the bank tool all read through this
// one path), and for a mirror's own account written into its URL, that one alone.
TEST(Mirrors, NoCredentialOfOursGoesToAMirror)
{
    THostileMirror mirror;
    ASSERT_TRUE(mirror.Running());
    PutPicturesOnTheCloud();
    TServerConfig config = Sources({mirror.Url("honest"), Ftp()}, TTlsMode::Off);
    config.FtpUser = "tavelko";
    config.FtpPassword = "the-cloud's-password";
    const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("web/DataBase", Pictures, {}, config);
    ASSERT_EQ(files.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(files[size_t(i)].value_or("-"), Png("ftp " + Pictures[i].toUtf8()));
    EXPECT_EQ(TTavelkoCloud::DownLoadFile("web/DataBase", Pictures[0], {}, config), Png("ftp " + Pictures[0].toUtf8()));
    // The FTP server after the mirror still logs in with the account: the mirror lacks this file.
    Put("web/DataBase/9/1/1/only-on-ftp.png", Png("ftp only"));
    const QString base = mirror.Url("honest") + "/missing-tree";
    EXPECT_EQ(TTavelkoCloud::DownLoadFile("web/DataBase", "9/1/1/only-on-ftp.png", {}, Sources({base, Ftp()})), Png("ftp only"));

    QStringList headers = mirror.Authorizations();
    ASSERT_GE(headers.size(), 4);
    EXPECT_EQ(headers.count("-"), headers.size()) << headers.join(u' ').toStdString();

    // A mirror's own account, written into its URL, goes to it and to it alone.
    QString own = mirror.Url("honest");
    own.replace("https://", "https://mirror-user:mirror-secret@");
    EXPECT_EQ(TTavelkoCloud::DownLoadFile("web/DataBase", Pictures[1], {}, Sources({own, Ftp()})), Png("ftp " + Pictures[1].toUtf8()));
    headers = mirror.Authorizations();
    EXPECT_EQ(headers.last(), "Basic " + QByteArray("mirror-user:mirror-secret").toBase64());
}

// What a mirror serves is shown only when it is the recorded picture: other bytes of the very
// size, an endless body, a body cut short, a certificate of another authority: each time the
// picture comes whole and right from the next source, and memory stays bounded.
TEST(Mirrors, OnlyTheRecordedBytesAreTakenAndEveryDownloadIsBounded)
{
    THostileMirror mirror;
    ASSERT_TRUE(mirror.Running());
    PutPicturesOnTheCloud();
    QList<TFileRecord> records;
    for (const QString &name : Pictures)
        records.append(RecordOf(Png("ftp " + name.toUtf8())));
    const QString other = qEnvironmentVariable("TAVELKO_SERVERS_OTHER_CA");
    const qint64 peakBefore = PeakResidentMegabytes();
    const struct
    {
        const char *name;
        TServerConfig config;
        QList<TFileRecord> records;
    } cases[] = {
        {"other bytes of the recorded size", Sources({mirror.Url("same-size"), Ftp()}), records},
        {"an endless body, the size recorded", Sources({mirror.Url("endless"), Ftp()}), records},
        {"an endless body, nothing recorded", Sources({mirror.Url("endless"), Ftp()}), {}},
        {"a body cut short", Sources({mirror.Url("truncated"), Ftp()}), records},
        {"another authority, the FTP servers' TLS unchecked", Sources({mirror.Url("honest"), Ftp()}, TTlsMode::Required, other), records},
    };
    for (const auto &c : cases) {
        const TDownloadFiles files =
            TTavelkoCloud::DownLoadFiles("web/DataBase", Pictures, {}, c.config, c.records, qint64(4) << 20);
        ASSERT_EQ(files.size(), 3u) << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(files[size_t(i)].value_or("-"), Png("ftp " + Pictures[i].toUtf8())) << c.name;
        EXPECT_EQ(TTavelkoCloud::DownLoadFile("web/DataBase", Pictures[0], {}, c.config, qint64(4) << 20, c.records.value(0)),
                  Png("ftp " + Pictures[0].toUtf8()))
            << c.name;
    }
    // Four transfers at once of at most 4 MiB each, and one more: far below what an endless body
    // left unbounded takes in the same time.
    EXPECT_LT(PeakResidentMegabytes() - peakBefore, 64);

    // With the digest recorded, a mirror's other bytes are never taken, not even where no source
    // has the recorded ones.
    EXPECT_TRUE(TTavelkoCloud::DownLoadFile("web/DataBase", Pictures[0], {}, Sources({mirror.Url("same-size")}),
                                            TTavelkoCloud::DefaultMaxBytes, records[0])
                    .isEmpty());
    // A record beyond the bound is refused before anything is asked or allocated.
    EXPECT_TRUE(TTavelkoCloud::DownLoadFile("web/DataBase", Pictures[0], {}, Sources({Ftp()}), qint64(4) << 20,
                                            {records[0].Sha256, qint64(1000000000000)})
                    .isEmpty());
}
