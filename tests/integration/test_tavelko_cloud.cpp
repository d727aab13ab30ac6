/*
 * Integration tests of the file-cloud downloads against the test FTP server. Put writes files
 * under FtpRoot(), DownLoadFiles or DownLoadFile fetches them, and a TRecorder logs every callback
 * so each test can check begin and end counts, rising progress and error reports. Other tests
 * cover cancelling through DownLoadAborted and Abort, refusing a download started from inside a
 * callback, and caching solution pictures. The last tests use a server the test can kill
 * mid-batch, and one that never answers. Files written by Put stay under FtpRoot() after a test
 * ends, so later tests may find them.
 */
#include "ServerEnvironment.h"
#include "SilentServer.h"
#include "UnitSolutionPictures.h"
#include "UnitTavelkoCloud.h"
#include "UnitTranslate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// Each lambda from Callbacks captures this, so the recorder must outlive every call it is handed
// to.
struct TRecorder
{
    // These counts are 1 for a call that reached the server, including one that was given an empty
    // list, and 0 when the connection failed.
    int begins = 0;
    int ends = 0;
    // This is the last progress count seen. Because counts never fall, reading it after the call
    // gives the batch total, e.g. 1500 for files of 1000 and 500 bytes.
    qint64 lastCount = 0;
    QStringList errors;
    // These are optional test hooks, run inside the callbacks, to act in the middle of a transfer:
    // abort, stop the server, read sizes or start a nested download.
    std::function<void(TFtpSession &, qint64)> onWork;
    std::function<void(TFtpSession &)> onBegin;

    TCloudCallbacks Callbacks()
    {
        TCloudCallbacks callbacks;
        callbacks.OnWorkBegin = [this](TFtpSession &sender, TWorkMode, qint64 max) {
            // Every call under test starts its work with a maximum of 0; a test that needs sizes
            // asks the session for them in onBegin.
            EXPECT_EQ(max, 0);
            ++begins;
            if (onBegin)
                onBegin(sender);
        };
        callbacks.OnWork = [this](TFtpSession &sender, TWorkMode, qint64 count) {
            // Progress runs across the whole batch, not per file, so any drop between files fails
            // here.
            EXPECT_GE(count, lastCount);
            lastCount = count;
            if (onWork)
                onWork(sender, count);
        };
        callbacks.OnWorkEnd = [this](TFtpSession &, TWorkMode) { ++ends; };
        callbacks.ReportError = [this](const QString &message) { errors.append(message); };
        return callbacks;
    }
};

// The fixture only provides static helpers; it has no SetUp or TearDown.
class CloudTest : public ::testing::Test
{
protected:
    // The ASSERT in this void helper leaves only the helper, not the test that called it.
    static void Put(const QString &relative, const QByteArray &content)
    {
        const QString path = QDir(FtpRoot()).filePath(relative);
        // Nested paths such as "9/1/3/..." need their folders made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // This fills a deterministic pattern that wraps through char, e.g. seed 'a' gives 97, 104,
    // 111, ... Different seeds make the files differ, so an entry returned in the wrong order
    // fails the comparison.
    static QByteArray Bytes(int size, char seed)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(seed + i * 7);
        return bytes;
    }
};

} // namespace

TEST_F(CloudTest, CatalogueFromTheAbsoluteFolder)
{
    // The folder is given with a leading slash; files come back in the order they were asked for,
    // with one begin and one end for the whole batch.
    Put("web/Tavelko/ModelList.txt", "1#G#Model#60#0#0#\r\n");
    Put("web/Tavelko/DB_Structure.dbstf", "DataBase#\r\n");
    TRecorder recorder;
    const TDownloadFiles files =
        TTavelkoCloud::DownLoadFiles("/web/Tavelko", {"ModelList.txt", "DB_Structure.dbstf"}, recorder.Callbacks());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].value_or("-"), "1#G#Model#60#0#0#\r\n");
    EXPECT_EQ(files[1].value_or("-"), "DataBase#\r\n");
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_TRUE(recorder.errors.isEmpty());
}

TEST_F(CloudTest, ProgressCountsAcrossFilesAndSizesAreKnownBeforehand)
{
    Put("web/Tavelko/Models/1.ttprf", Bytes(1000, 'a'));
    Put("web/Tavelko/Models/2.ttprf", Bytes(500, 'b'));
    TRecorder recorder;
    qint64 sizes = 0;
    // The sizes are read when work begins, before any byte is transferred; 1000 + 500 = 1500 must
    // equal the final progress count.
    recorder.onBegin = [&](TFtpSession &sender) { sizes = sender.Size("1.ttprf") + sender.Size("2.ttprf"); };
    const TDownloadFiles files =
        TTavelkoCloud::DownLoadFiles("web/Tavelko/Models", {"1.ttprf", "2.ttprf"}, recorder.Callbacks());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].value_or(""), Bytes(1000, 'a'));
    EXPECT_EQ(files[1].value_or(""), Bytes(500, 'b'));
    EXPECT_EQ(sizes, 1500);
    EXPECT_EQ(recorder.lastCount, 1500);
}

TEST_F(CloudTest, PicturesInSubfoldersWithAnyName)
{
    // The name carries subfolders, non-ASCII letters and a space, and is passed to the call
    // unchanged.
    const QString name = QString::fromUtf8("4/1/3/sual nömrə 1.png");
    Put("web/DataBase/" + name, "\x89PNG picture");
    TRecorder recorder;
    const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("web/DataBase", {name}, recorder.Callbacks());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].value_or(""), "\x89PNG picture");
}

TEST_F(CloudTest, AMissingFileLeavesItsEntryEmpty)
{
    Put("web/DataBase/9/1/a.png", "first");
    Put("web/DataBase/9/1/c.png", "third");
    TRecorder recorder;
    // The middle file does not exist: its entry stays nullopt while both neighbours still arrive.
    const TDownloadFiles files =
        TTavelkoCloud::DownLoadFiles("web/DataBase", {"9/1/a.png", "9/1/b.png", "9/1/c.png"}, recorder.Callbacks());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].value_or(""), "first");
    EXPECT_FALSE(files[1].has_value());
    EXPECT_EQ(files[2].value_or(""), "third");
    // One error is reported for the missing file. It has the expected prefix of 8 characters and
    // some text after it.
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_TRUE(recorder.errors[0].startsWith(QString::fromUtf8("Ошибка: "))) << recorder.errors[0].toStdString();
    EXPECT_GT(recorder.errors[0].size(), 8);
    EXPECT_EQ(recorder.ends, 1);
}

TEST_F(CloudTest, EmptyListStillBeginsAndEnds)
{
    Put("web/Tavelko/ModelList.txt", "x"); // the folder exists, whichever tests ran before
    TRecorder recorder;
    EXPECT_TRUE(TTavelkoCloud::DownLoadFiles("/web/Tavelko", {}, recorder.Callbacks()).empty());
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.ends, 1);
}

TEST_F(CloudTest, WrongFolderOrLoginGivesNothingAndNoCallback)
{
    Put("web/Tavelko/ModelList.txt", "x");
    // These are three ways of failing before work begins: a folder that does not exist, a wrong
    // password, and port 1, where no server is expected. None of them reaches a callback or
    // reports an error.
    TServerConfig badLogin = TServerConfig::Load();
    badLogin.FtpPassword = "wrong";
    TServerConfig noServer = TServerConfig::Load();
    noServer.FtpPort = 1;
    struct Case { const char *name; QString dir; TServerConfig config; };
    const Case cases[] = {{"wrong folder", "web/NoSuchFolder", TServerConfig::Load()},
                          {"login refused", "/web/Tavelko", badLogin},
                          {"no server", "/web/Tavelko", noServer}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRecorder recorder;
        EXPECT_TRUE(TTavelkoCloud::DownLoadFiles(c.dir, {"ModelList.txt"}, recorder.Callbacks(), c.config).empty());
        EXPECT_TRUE(TTavelkoCloud::DownLoadFile(c.dir, "ModelList.txt", recorder.Callbacks(), c.config).isEmpty());
        EXPECT_EQ(recorder.begins + recorder.ends, 0);
        EXPECT_TRUE(recorder.errors.isEmpty());
    }
}

TEST_F(CloudTest, DownLoadFileFetchesOneFileAndSwallowsFailures)
{
    Put("E_Versions/Tavelko_65537", Bytes(70000, 'z'));
    TRecorder recorder;
    // At 70000 bytes the file spans many progress steps; the single-file call still gives one
    // begin, one end and the full count.
    EXPECT_EQ(TTavelkoCloud::DownLoadFile("E_Versions", "Tavelko_65537", recorder.Callbacks()), Bytes(70000, 'z'));
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_EQ(recorder.lastCount, 70000);
    TRecorder missing;
    EXPECT_TRUE(TTavelkoCloud::DownLoadFile("E_Versions", "Tavelko_1", missing.Callbacks()).isEmpty());
    EXPECT_EQ(missing.ends, 1) << "work ends also when the transfer failed";
    // A missing single file returns an empty array without reporting an error, unlike a missing
    // entry in DownLoadFiles.
    EXPECT_TRUE(missing.errors.isEmpty());

    // A file larger than the caller takes is cut off and nothing of it returned.
    const TServerConfig config = TServerConfig::Load();
    EXPECT_EQ(TTavelkoCloud::DownLoadFile("E_Versions", "Tavelko_65537", {}, config, 70000), Bytes(70000, 'z'));
    // The size limit is inclusive: 70000 accepts the 70000-byte file, and 69999 rejects all of it.
    EXPECT_TRUE(TTavelkoCloud::DownLoadFile("E_Versions", "Tavelko_65537", {}, config, 69999).isEmpty());
}

TEST_F(CloudTest, AbortDuringTheSecondTransferDiscardsEverything)
{
    // Three files of 4 MiB each; the abort fires past size + size/4 = 5 MiB of progress, a quarter
    // of the way into the second file.
    const int size = 4 * 1024 * 1024;
    for (const char *name : {"1.png", "2.png", "3.png"})
        Put(QStringLiteral("web/DataBase/8/1/%1").arg(name), Bytes(size, name[0]));
    TRecorder recorder;
    int worksAfterAbort = 0;
    recorder.onWork = [&](TFtpSession &sender, qint64 count) {
        if (DownLoadAborted)
            ++worksAfterAbort;
        if (count > size + size / 4 && !DownLoadAborted) {
            // The global flag is set before Abort, so callbacks after it can tell the call was
            // cancelled.
            DownLoadAborted = true;
            sender.Abort();
        }
    };
    const TDownloadFiles files =
        TTavelkoCloud::DownLoadFiles("web/DataBase", {"8/1/1.png", "8/1/2.png", "8/1/3.png"}, recorder.Callbacks());
    // Even the first file, already complete, is not returned; the whole batch is discarded.
    EXPECT_TRUE(files.empty());
    EXPECT_LT(recorder.lastCount, 2 * qint64(size)) << "the second transfer was cut short";
    EXPECT_TRUE(recorder.errors.isEmpty());
    EXPECT_EQ(recorder.ends, 1);

    // The flag alone, set during a transfer that then completes, discards the call as well.
    TRecorder flagOnly;
    flagOnly.onWork = [&](TFtpSession &, qint64 count) {
        if (count > size + size / 4)
            DownLoadAborted = true;
    };
    EXPECT_TRUE(TTavelkoCloud::DownLoadFiles("web/DataBase", {"8/1/1.png", "8/1/2.png", "8/1/3.png"},
                                             flagOnly.Callbacks()).empty());
    // Without Abort, progress still stops by the end of the transfer that was running: no more
    // than the first two files, 8 MiB.
    EXPECT_LE(flagOnly.lastCount, 2 * qint64(size));
}

TEST_F(CloudTest, ADownloadFromInsideACallbackIsRefused)
{
    Put("web/Tavelko/ModelList.txt", "outer");
    TRecorder recorder;
    bool innerEmpty = false;
    // A second DownLoadFiles started while the outer one is beginning must return nothing, and the
    // outer call still delivers its file.
    recorder.onBegin = [&](TFtpSession &) {
        TRecorder inner;
        innerEmpty = TTavelkoCloud::DownLoadFiles("/web/Tavelko", {"ModelList.txt"}, inner.Callbacks()).empty();
    };
    const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("/web/Tavelko", {"ModelList.txt"}, recorder.Callbacks());
    EXPECT_TRUE(innerEmpty);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].value_or(""), "outer");
}

// A question's worked solution beside its picture: fetched once and kept, a question without one
// shows none, a solution cut short is neither shown nor kept, a path that would leave the
// folder is never asked for.
TEST_F(CloudTest, SolutionPicturesAreFetchedOnceAndKept)
{
    // The complete picture is 8 + 3000 + 8 = 3016 bytes; q8 gets only its first 1000, so it is cut
    // short.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + Bytes(3000, 's') + QByteArray("IEND\xae\x42\x60\x82", 8);
    Put("web/DataBase/9/1/3/q7.solution.png", png);
    Put("web/DataBase/9/1/3/q8.solution.png", png.left(1000));
    QTemporaryDir cache;
    TSolutionPictures solutions(cache.path());
    QStringList asked;
    // Every name the cache requests is recorded, so the test can count trips to the cloud.
    auto fetch = [&asked](const QString &file) {
        asked.append(file);
        return TTavelkoCloud::DownLoadFile("web/DataBase", file, {});
    };
    EXPECT_EQ(solutions.Picture("DataBase/9/1/3/q7", fetch), png);
    // With the server copy deleted, a fresh instance on the same cache folder can only serve q7
    // from disk.
    QFile::remove(QDir(FtpRoot()).filePath("web/DataBase/9/1/3/q7.solution.png"));
    EXPECT_EQ(TSolutionPictures(cache.path()).Picture("DataBase/9/1/3/q7", fetch), png) << "kept for later runs";
    EXPECT_EQ(asked, QStringList{"9/1/3/q7.solution.png"});

    // An absent solution is remembered by the instance: asking twice requests the name only once.
    EXPECT_TRUE(solutions.Picture("DataBase/9/1/3/q9", fetch).isEmpty()) << "none on the cloud";
    EXPECT_TRUE(solutions.Picture("DataBase/9/1/3/q9", fetch).isEmpty());
    EXPECT_EQ(asked.count("9/1/3/q9.solution.png"), 1) << "looked for once a run";
    EXPECT_TRUE(solutions.Picture("DataBase/9/1/3/q8", fetch).isEmpty()) << "cut short";
    // The truncated picture is not written to the cache.
    EXPECT_FALSE(QFile::exists(cache.filePath("9/1/3/q8.solution.png")));
    // After q7, q9 and q8, asked holds 3 names. Each of these paths must be refused without a
    // fourth request.
    for (const char *path : {"DataBase/../../etc/q", "DataBase/9/1/3/q.x", "q7"}) {
        EXPECT_TRUE(solutions.Picture(path, fetch).isEmpty()) << path;
        EXPECT_EQ(asked.size(), 3) << path;
    }
}

TEST_F(CloudTest, FreeStreamsEmptiesTheArray)
{
    TDownloadFiles files;
    // FreeStreams clears filled and empty entries alike.
    files.emplace_back(QByteArray("a"));
    files.emplace_back(std::nullopt);
    TTavelkoCloud::FreeStreams(files);
    EXPECT_TRUE(files.empty());
}

namespace {

// A file cloud of the test's own, to be stopped in the middle of a call.
class TOwnFtpServer
{
public:
    explicit TOwnFtpServer(const QString &root)
    {
        fPortFile = QDir(root).filePath("port");
        // The server writes its chosen port into fPortFile. The constructor polls up to 100 × 50
        // ms = 5 s for that file to be non-empty.
        fProcess.start("/usr/bin/python3", {QStringLiteral(TAVELKO_SOURCE_DIR "/scripts/ftp_server.py"), "--root", root, "--user", "u",
                                   "--password", "p", "--port-file", fPortFile});
        for (int i = 0; i < 100 && !QFileInfo(fPortFile).size(); ++i)
            QThread::msleep(50);
    }
    ~TOwnFtpServer() { Stop(); }
    TServerConfig Config() const
    {
        TServerConfig config = TServerConfig::Load();
        QFile file(fPortFile);
        file.open(QIODevice::ReadOnly);
        config.FtpHost = "127.0.0.1";
        // If the port file never appeared, the port reads as 0, and the test's ASSERT_GT catches
        // it.
        config.FtpPort = file.readAll().trimmed().toInt();
        config.FtpUser = "u";
        config.FtpPassword = "p";
        return config;
    }
    // A test can call this in the middle of a download; the destructor calls it again when the
    // server goes out of scope.
    void Stop()
    {
        fProcess.kill();
        fProcess.waitForFinished(5000);
    }

private:
    QProcess fProcess;
    QString fPortFile;
};

} // namespace

// The file cloud gone in the middle of a batch: one reconnection is tried, then every file left
// fails at once, and the learner hears of them in one message.
TEST_F(CloudTest, ACloudGoneMidBatchFailsTheRestAtOnceInOneMessage)
{
    // English is set so the message can be matched against the text " files".
    SetCurrentLanguageIndex(langEnglish);
    QTemporaryDir root;
    QStringList names;
    // Forty files of 20000 bytes, each with its own seed.
    for (int i = 0; i < 40; ++i) {
        names.append(QStringLiteral("pictures/%1.png").arg(i));
        const QString path = root.filePath(names.last());
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes(20000, char(i)));
    }
    TOwnFtpServer server(root.path());
    const TServerConfig config = server.Config();
    ASSERT_GT(config.FtpPort, 0);
    TRecorder recorder;
    recorder.onWork = [&](TFtpSession &, qint64 count) {
        // A count past 20000 means the first file is complete.
        if (count > 20000)
            server.Stop(); // the first file is in, the second on its way: the cloud goes
    };
    QElapsedTimer clock;
    clock.start();
    // The folder is empty and each name carries its own subfolder.
    const TDownloadFiles files = TTavelkoCloud::DownLoadFiles("", names, recorder.Callbacks(), config);
    EXPECT_LT(clock.elapsed(), 10000) << "each file waited on its own";
    ASSERT_EQ(files.size(), 40u);
    EXPECT_TRUE(files[0].has_value());
    int missing = 0;
    for (const auto &file : files)
        missing += file.has_value() ? 0 : 1;
    // The first file arrived, and the second may or may not have; every other file must be
    // missing.
    EXPECT_GE(missing, 38);
    ASSERT_EQ(recorder.errors.size(), 1);
    // The single message starts with the prefix, then the number of missing files, then " files",
    // and it names their paths.
    EXPECT_TRUE(recorder.errors[0].startsWith(QString::fromUtf8("Ошибка: ") + QString::number(missing) + " files"))
        << recorder.errors[0].toStdString();
    EXPECT_TRUE(recorder.errors[0].contains("pictures/"));
}

// A server that accepts and never answers: the caller is served all the while, and Abort ends
// the call at once.
TEST_F(CloudTest, ASilentServerNeverFreezesTheCallerAndAbortEndsIt)
{
    TRecorder recorder;
    // This only checks the fields this helper returns; a call that never began its work must give
    // an empty result.
    const TSilentServerCall call = CallASilentServer(1000, recorder.Callbacks());
    ASSERT_TRUE(call.listening);
    // The figures against their goals are bench_file_cloud's; here only what no load excuses:
    // the caller is served well within a second, and Abort ends the call.
    EXPECT_TRUE(call.files.empty());
    EXPECT_GE(call.abortToEndMs, 0) << "Abort did not end the call";
    EXPECT_LT(call.longestGapMs, 1000);
    EXPECT_LT(call.abortToEndMs, 1000);
    EXPECT_EQ(recorder.begins, 0);
}
