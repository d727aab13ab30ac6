// The client from start page to an assembled exam, against the real local servers.

#include "ClientFixture.h"
#include "UnitDataModule.h"
#include "UnitExamModel.h"
#include "UnitInstance.h"
#include "UnitMain.h"
#include "UnitPlatform.h"
#include "UnitMessageBox.h"
#include "UnitRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QtTest>

namespace {

// Gathers the captions of the push buttons in the model layout in layout order; items that hold no
// QPushButton, such as spacers, are skipped, so the list has one caption per model button.
QStringList ModelButtonCaptions(TFormMain &window)
{
    QStringList captions;
    for (int i = 0; i < window.BG_ExamModelsLayout->count(); ++i)
        if (auto *button = qobject_cast<QPushButton *>(window.BG_ExamModelsLayout->itemAt(i)->widget()))
            captions.append(button->text());
    return captions;
}

// The index counts layout items, not only buttons, so index 0 is the first item of the layout; the
// result is null when that item holds no QPushButton.
QPushButton *ModelButton(TFormMain &window, int index)
{
    return qobject_cast<QPushButton *>(window.BG_ExamModelsLayout->itemAt(index)->widget());
}

// The topic nodes under a container or sub-branch node with the given text.
QList<QTreeWidgetItem *> Topics(TFormMain &window, const QString &parent)
{
    // The search runs over the whole tree and keeps only the first exact match; its direct
    // children are returned, so for "Physics" these are the two sub-branch nodes rather than
    // topics.
    const QList<QTreeWidgetItem *> found = window.DB_Structure->findItems(parent, Qt::MatchExactly | Qt::MatchRecursive);
    QList<QTreeWidgetItem *> topics;
    if (!found.isEmpty())
        for (int i = 0; i < found.first()->childCount(); ++i)
            topics.append(found.first()->child(i));
    return topics;
}

} // namespace

// Slots run in declaration order; initTestCase prepares settings and the catalogue once, and init
// resets the per-test state before every slot.
class TestClientCatalogue : public QObject
{
    Q_OBJECT

    QTemporaryDir fSettings;
    // Holds what Install returns: 15 Algebra "#" questions, 2 three-group questions and 12 Physics
    // questions, 29 in all.
    int fQuestions = 0;

    // A window past its creation, on its start page, with the test's answers to questions.
    std::unique_ptr<TFormMain> NewWindow(const QStringList &args = {})
    {
        // OnTerminate only records the request, so a test can check whether the application would
        // have ended without the test process quitting.
        auto window = std::make_unique<TFormMain>(args);
        window->OnTerminate = [this] { fTerminated = true; };
        window->show();
        return window;
    }

    void WaitForFinish(TFormMain &window)
    {
        // Polls the event loop for up to 15 seconds until the window's download mode reaches
        // dmFinish.
        QTRY_COMPARE_WITH_TIMEOUT(window.fDownloadMode, dmFinish, 15000);
    }

    // New exam, then the given model's button: the topic page of that model.
    void OpenModel(TFormMain &window, int index)
    {
        // Two downloads in turn: the model list fills the button layout, then the chosen model's
        // definition and the topic tree are fetched.
        window.ActionNewExecute();
        WaitForFinish(window);
        ModelButton(window, index)->click();
        WaitForFinish(window);
    }

    // Set by OnTerminate of windows from NewWindow and cleared by init before every test.
    bool fTerminated = false;

private slots:
    void initTestCase()
    {
        // Settings, registry values and the learner's data folder are redirected into the
        // temporary directory, so the tests write nothing outside it.
        QVERIFY2(LoadServerEnvironment(), "the servers fixture must run first");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, fSettings.path());
        qputenv("TAVELKO_SETTINGS", fSettings.filePath("Tavelko.ini").toLocal8Bit());
        qputenv("TAVELKO_DATA_DIR", fSettings.filePath("data").toLocal8Bit()); // the learner's data folder too
        // Install also empties the question, text and message tables before filling them, so each
        // run starts from the same bank.
        fQuestions = ClientFixture::Install();
    }

    void init()
    {
        // Test mode makes message boxes take queued answers and record their texts in History.
        TMessageBox::SetTestMode(true);
        fTerminated = false;
        TTavelkoRegistry().SetLanguageIndex(langEnglish);
        TTavelkoRegistry().SetShareAnswers(false); // the question after a first exam is another test's
    }

    // The identifier is shown masked as 32 stars; the mask button toggles between the stored GUID
    // and the mask.
    void startPage()
    {
        auto window = NewWindow();
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
        QCOMPARE(window->windowTitle(), QString("Tavelko"));
        QCOMPARE(window->ButtonNewExam->text(), QString("New exam"));
        QCOMPARE(window->EditIdentifier->text(), QString(32, u'*'));
        window->ButtonIdentifierMaskClick();
        QCOMPARE(window->EditIdentifier->text(), TTavelkoRegistry().GetGUID());
        window->ButtonIdentifierMaskClick();
        QCOMPARE(window->EditIdentifier->text(), QString(32, u'*'));
        QCOMPARE(window->DataModule->fPrelvinr_id, qint64(-1)); // a new installation has no account
        QVERIFY(TMessageBox::History().isEmpty());

        // Separators are recorded as "-" so the menu's grouping is compared as well as its texts.
        const QStringList menu = [&] {
            QStringList texts;
            for (QAction *action : window->MenuFile->actions())
                texts.append(action->isSeparator() ? "-" : action->text());
            return texts;
        }();
        QCOMPARE(menu, QStringList({"Start page", "New exam", "Progress", "-", "Open the exam", "Reopen", "-", "Save exam", "Save exam as",
                                    "-", Tr(179), "-", "Close exam", "Exit"}));
    }

    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand to run the window's handler.
    void languageChangeRecaptionsAndIsStoredAtOnce()
    {
        {
            auto window = NewWindow();
            const int before = window->LabelSelectLangugae->x();
            window->ComboBoxExLanguage->setCurrentIndex(langRussian);
            emit window->ComboBoxExLanguage->activated(langRussian);
            QCOMPARE(window->ButtonNewExam->text(), TrIn(1, langRussian));
            QCOMPARE(window->MenuFile->title(), TrIn(71, langRussian));
            QCOMPARE(window->LabelSelectLangugae->text(), TrIn(10, langRussian));
            QCOMPARE(window->windowTitle(), QString("Tavelko"));
            QVERIFY(window->LabelSelectLangugae->x() != before); // centred again for its new width
            // The new index must be in the registry while the window is still open, not only when
            // it closes.
            QCOMPARE(TTavelkoRegistry().GetLanguageIndex(), langRussian); // a crash now would not lose it

            // Typing into the box changes nothing.
            QTest::keyClicks(window->ComboBoxExLanguage, "eng");
            // The box takes no typed text, so the keystrokes leave the Russian entry selected.
            QCOMPARE(window->ComboBoxExLanguage->currentIndex(), int(langRussian));
        }
        // After the window is destroyed the stored choice is still Russian.
        QCOMPARE(TTavelkoRegistry().GetLanguageIndex(), langRussian);
        // init resets only the stored language, so the process's current language is set back here
        // for the tests that follow.
        SetCurrentLanguageIndex(langEnglish);
    }

    // Captions come from the model list's names and durations in seconds: 10800 shows as 03:00:00,
    // 600 as 00:10:00 and 3600 as 01:00:00.
    void newExamShowsOneButtonPerModel()
    {
        auto window = NewWindow();
        window->ActionNewExecute();
        QCOMPARE(window->CurrentCard(), TFormMain::CardNew);
        // While the list downloads the status line shows row 14 and the progress panel is visible;
        // both are cleared once it finishes.
        QCOMPARE(window->StatusText->text(), Tr(14));
        QVERIFY(window->PanelProgress->isVisibleTo(window.get()));
        WaitForFinish(*window);
        QCOMPARE(ModelButtonCaptions(*window),
                 QStringList({"Small {Duration: 03:00:00}", "Gone {Duration: 00:10:00}", "Too many {Duration: 01:00:00}"}));
        QCOMPARE(window->StatusText->text(), QString());
        QVERIFY(!window->PanelProgress->isVisibleTo(window.get()));
        QVERIFY(window->ProgressBar->maximum() > 100); // the sizes of both catalogue files
        QCOMPARE(window->ProgressBar->value(), window->ProgressBar->maximum());
    }

    // The first model opens on the topic page with its title, its 10800-second limit and a tree of
    // one root holding the two subjects.
    void aModelShowsItsTopicTreeAndTheMarkingRule()
    {
        auto window = NewWindow();
        OpenModel(*window, 0);
        QCOMPARE(window->CurrentCard(), TFormMain::CardParams);
        QCOMPARE(window->LabelExamTitle->text(), QString("Small"));
        QCOMPARE(window->LabelExamTime->text(), QString("03:00:00"));
        QCOMPARE(window->ExamModel->RestTime, 10800);
        QCOMPARE(window->DB_Structure->topLevelItemCount(), 1);
        QTreeWidgetItem *root = window->DB_Structure->topLevelItem(0);
        QCOMPARE(root->text(0), QString("DataBase"));
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(Topics(*window, "Physics").size(), 2); // the two sub-branches
        QCOMPARE(Topics(*window, "Electricity").size(), 2);

        const QList<QTreeWidgetItem *> topics = Topics(*window, "Algebra");
        QCOMPARE(topics.size(), 5);
        // Reads the Check flag of Algebra's topics 1 to 5 into a string of 0s and 1s.
        auto marks = [&] {
            QString text;
            for (int t = 1; t <= 5; ++t)
                text += FindStructureRec(window->Structure, 1, 0, t)->Check ? '1' : '0';
            return text;
        };
        // Starting from all topics marked, clicking the third leaves 11000 with 2 as the highest
        // marked topic, clicking the fifth marks 11111, and clicking the first keeps only 10000:
        // the marks stay a leading run of topics.
        window->DB_StructureNodeClick(topics[2]);
        QCOMPARE(marks(), QString("11000"));
        QCOMPARE(GetMaxThemeIndex(window->Structure, 1, 0), 2);
        window->DB_StructureNodeClick(topics[4]);
        QCOMPARE(marks(), QString("11111"));
        window->DB_StructureNodeClick(topics[0]);
        QCOMPARE(marks(), QString("10000"));
        window->DB_StructureNodeClick(root); // not a topic: only the focus moves
        QCOMPARE(marks(), QString("10000"));

        // The selected row still shows its text: dark pixels on the highlight.
        window->DB_Structure->setCurrentItem(topics[1]);
        topics[1]->setSelected(true);
        const QRect row = window->DB_Structure->visualItemRect(topics[1]);
        // The row is counted as readable when more than 20 of its grabbed pixels have a grey level
        // under 100.
        const QImage shot = window->DB_Structure->viewport()->grab().toImage();
        int dark = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
        QVERIFY2(dark > 20, "the selected topic's text is invisible");
    }

    void createExamDrawsPerSubBranchAndOffersStart()
    {
        auto window = NewWindow();
        OpenModel(*window, 0);
        window->ButtonCreate->click();
        QCOMPARE(window->CurrentCard(), TFormMain::CardBuildExam);
        WaitForFinish(*window);
        QVERIFY(window->ButtonStart->isVisibleTo(window.get()));
        QVERIFY(!window->LabelCreateInfo->isVisibleTo(window.get()));

        TExamModel &exam = *window->ExamModel;
        // Twelve questions: Algebra's 4 "#" and 1 three-group, Physics' 5 "#" and 2 "(######)".
        QCOMPARE(exam.QuestionsCount(), 12);
        QVERIFY(exam.Saveable());
        QCOMPARE(exam.IDS.size(), 12);
        QCOMPARE(exam.images.size(), 12);
        for (const QByteArray &picture : exam.images)
            QVERIFY(picture.startsWith("\x89PNG"));
        // Physics "#": 2 from sub-branch 1 (2.5 rounds to even), then 3 from sub-branch 2.
        // Algebra: 4 + 1; Physics "#": 2 from sub-branch 1 (2.5 rounds to even), then 3 from
        // sub-branch 2; Physics "(######)": 1 and 1.
        const QStringList files = window->Files;
        QCOMPARE(files.size(), 12);
        QCOMPARE(files.mid(5, 5).filter(QRegularExpression("^2/1/")).size(), 2);
        QVERIFY(files[5].startsWith("2/1/") && files[6].startsWith("2/1/"));
        QVERIFY(files[7].startsWith("2/2/") && files[9].startsWith("2/2/"));
        QVERIFY(files[10].startsWith("2/1/") && files[11].startsWith("2/2/"));
        // Ids map to their running index; the answers follow the same order.
        for (qint32 i = 0; i < 12; ++i)
            QVERIFY(exam.GetBaseIndex(i) != 0);
        // Physics' first part has five "#" places, so its answer string is five characters long.
        QCOMPARE(exam.Predmets[1]->Parts[0]->Answer.size(), 5);
    }

    // The third model asks for 50 "#" questions in Algebra, but the bank holds 15; row 19 is shown
    // and the window goes back to the start page with no exam and no download.
    void tooFewQuestionsGiveRow19AndTheStartPage()
    {
        auto window = NewWindow();
        OpenModel(*window, 2);
        window->ButtonCreate->click();
        QCOMPARE(TMessageBox::History().last(), Tr(19));
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
        QVERIFY(!window->ExamModel);
        QCOMPARE(window->fDownloadMode, dmNone);

        // Marking only topic 1 is too few for a part of four.
        OpenModel(*window, 0);
        window->DB_StructureNodeClick(Topics(*window, "Algebra")[0]);
        window->ButtonCreate->click();
        QCOMPARE(TMessageBox::History().last(), Tr(19));
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
    }

    // With the bank out of reach, Create exam says which server could not be reached and leaves
    // the learner on the topic page, the choices kept: Create again tries again, and every
    // command works; no page waits for nothing.
    void aBankOutOfReachLeavesTheTopicPageToTryAgain()
    {
        // Port 1 makes the bank unreachable; the scope guard puts the old port back even when a
        // check fails and returns early.
        const QByteArray port = qgetenv("TAVELKO_DB_PORT");
        qputenv("TAVELKO_DB_PORT", "1");
        const auto restore = qScopeGuard([&] { qputenv("TAVELKO_DB_PORT", port); });
        auto window = NewWindow();
        OpenModel(*window, 0);
        // The topic page's card number is kept to check that both failed attempts leave the window
        // on it.
        const int topics = window->CurrentCard();
        QVERIFY(window->ButtonCreate->isVisibleTo(window.get()));
        window->ButtonCreate->click();
        QCOMPARE(window->CurrentCard(), topics);
        const QString message = TMessageBox::History().last();
        QVERIFY2(message.startsWith(Tr(7)) && message.contains("127.0.0.1:1"), qPrintable(message));
        QVERIFY(window->ButtonCreate->isVisibleTo(window.get()) && window->ButtonCreate->isEnabled());
        QVERIFY(!window->Busy());
        // The second attempt must add exactly one more message: it reaches the server again rather
        // than staying silent.
        const qsizetype told = TMessageBox::History().size();
        window->ButtonCreate->click();
        QCOMPARE(TMessageBox::History().size(), told + 1);
        QCOMPARE(window->CurrentCard(), topics);
        TMessageBox::SetNextAnswer(TMessageBox::Yes); // close the exam being built: the start page
        window->ActionStartExecute();
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
    }

    // The second model's definition carries G-NOT-IN-THE-LIST, which the model list does not have,
    // so row 51 is shown; the download itself finished, hence dmFinish.
    void aModelNoLongerListedGivesRow51()
    {
        auto window = NewWindow();
        OpenModel(*window, 1);
        QCOMPARE(TMessageBox::History().last(), Tr(51));
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
        QVERIFY(!window->ExamModel);
        QCOMPARE(window->fDownloadMode, dmFinish);

        // The next New exam asks first.
        TMessageBox::SetNextAnswer(TMessageBox::No);
        window->ActionNewExecute();
        QCOMPARE(TMessageBox::History().last(), Tr(39));
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
    }

    // While the catalogue downloads, Start page, New exam and Close exam are each refused with row
    // 37, three messages in all, and the page stays on CardNew until the download finishes.
    void busyRuleDuringADownload()
    {
        auto window = NewWindow();
        window->ActionNewExecute(); // the catalogue download is armed: busy until it ends
        QVERIFY(window->Busy());
        const qsizetype before = TMessageBox::History().size();
        window->ActionStartExecute();
        window->ActionNewExecute();
        window->ActionCloseExecute();
        QCOMPARE(TMessageBox::History().size(), before + 3);
        for (qsizetype i = before; i < before + 3; ++i)
            QCOMPARE(TMessageBox::History()[i], Tr(37));
        QCOMPARE(window->CurrentCard(), TFormMain::CardNew);
        WaitForFinish(*window);
        QCOMPARE(ModelButtonCaptions(*window).size(), 3);
    }

    // Close with nothing loaded asks nothing; once the model buttons are shown, Close asks row 40
    // and Start page asks row 38, and Yes to the latter ends the download mode with dmNone.
    void confirmationsOfTheCommands()
    {
        auto window = NewWindow();
        window->ActionCloseExecute(); // nothing loaded: just the start page
        QVERIFY(TMessageBox::History().isEmpty());
        window->ActionNewExecute();
        WaitForFinish(*window);
        TMessageBox::SetNextAnswer(TMessageBox::No);
        window->ActionCloseExecute();
        QCOMPARE(TMessageBox::History().last(), Tr(40)); // asked even with only the model buttons
        QCOMPARE(window->CurrentCard(), TFormMain::CardNew);
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ActionStartExecute();
        QCOMPARE(TMessageBox::History().last(), Tr(38));
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
        QCOMPARE(window->fDownloadMode, dmNone);

        // Closing by the frame: at once without an exam, after row 49 with one.
        OpenModel(*window, 0);
        TMessageBox::SetNextAnswer(TMessageBox::No);
        // Answering No to row 49 refuses the close event, so close() returns false and the window
        // stays open.
        QVERIFY(!window->close());
        QCOMPARE(TMessageBox::History().last(), Tr(49));
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        QVERIFY(window->close());
    }

    // Clicking Abort once the first bytes arrive hides the window and leaves dmAbort, with no
    // network message and no call to OnTerminate.
    void abortClosesTheWindow()
    {
        auto window = NewWindow();
        // The abort arrives while the transfer runs: as soon as the first bytes are in.
        connect(window->ProgressBar, &QProgressBar::valueChanged, window.get(), [&](int value) {
            if (value > 0 && window->ButtonAbort->isVisible())
                window->ButtonAbort->click();
        });
        window->ActionNewExecute();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
        QCOMPARE(window->fDownloadMode, dmAbort);
        QVERIFY(!TMessageBox::History().contains(Tr(7))); // an abort is no network failure
        QVERIFY(!fTerminated);
    }

    void answersTheUpdatersCloseRequest()
    {
        // A channel name built from this process's id keeps the close request away from other
        // running clients.
        qputenv("TAVELKO_INSTANCE_CHANNEL", QByteArray("tavelko-client-test-") + QByteArray::number(QCoreApplication::applicationPid()));
        auto window = NewWindow();
        QVERIFY(Platform::MainWindowOpen());
        // RequestClose reaches this window through the channel, and the window answers by closing.
        QVERIFY(Platform::RequestClose());
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 5000);
        qunsetenv("TAVELKO_INSTANCE_CHANNEL");
    }

    void offersANewerVersionBeforeOpeningTheCommandLine()
    {
        // This build's own version is 65536; the table holds the newest version the server offers.
        QCOMPARE(TFormMain::GetOwnVersion(), 65536u); // this program carries the build's stamp
        TSqlConnection connection(AdminConfig());
        connection.Open();
        {
            // A build that takes no updates never offers one.
            ClientFixture::Sql(connection, "DELETE FROM e_versions");
            ClientFixture::Sql(connection, "INSERT INTO e_versions (version) VALUES (65537)");
            // With UpdatesTaken false, even the newer 65537 brings no row 83 and the exam named on
            // the command line is still taken up.
            TFormMain::UpdatesTaken = false;
            auto window = std::make_unique<TFormMain>(QStringList{"/nowhere/exam.qmvx"});
            window->FormShow();
            QVERIFY(!TMessageBox::History().contains(Tr(83)));
            QCOMPARE(window->fSaveFileName, QString("/nowhere/exam.qmvx"));
            WaitForFinish(*window);
        }
        // The scope guard sets UpdatesTaken back to false when the test ends, whichever check
        // fails.
        TFormMain::UpdatesTaken = true;
        const auto restore = qScopeGuard([] { TFormMain::UpdatesTaken = false; });
        ClientFixture::Sql(connection, "DELETE FROM e_versions");
        ClientFixture::Sql(connection, "INSERT INTO e_versions (version) VALUES (65536)");
        {
            auto window = std::make_unique<TFormMain>(QStringList{"/nowhere/exam.qmvx"});
            window->FormShow();
            QVERIFY(!TMessageBox::History().contains(Tr(83))); // equal versions: no question
            QCOMPARE(window->fSaveFileName, QString("/nowhere/exam.qmvx"));
            WaitForFinish(*window);
        }
        ClientFixture::Sql(connection, "INSERT INTO e_versions (version) VALUES (65537)");
        {
            // Installed by the system's packages: told where the update comes from, and goes on.
            const QString marker = QDir(QCoreApplication::applicationDirPath()).filePath(Platform::PackagedMarker);
            // The empty marker file beside the program marks a packaged install; the client then
            // shows row 155 with "1.1" for version 65537 instead of offering the update, and goes
            // on to the file.
            QFile(marker).open(QIODevice::WriteOnly);
            const auto remove = qScopeGuard([&] { QFile::remove(marker); });
            auto window = std::make_unique<TFormMain>(QStringList{"/nowhere/exam.qmvx"});
            window->FormShow();
            QVERIFY(!TMessageBox::History().contains(Tr(83)));
            QVERIFY(TMessageBox::History().contains(TrFormat(155, {"1.1"})));
            QCOMPARE(window->fSaveFileName, QString("/nowhere/exam.qmvx"));
            WaitForFinish(*window);
        }
        // Answering Yes to row 83 hands over to the updater: the window stays hidden, the stored
        // execute parameter keeps "before" and the command-line file is dropped.
        TTavelkoRegistry().SetExecuteParam("before");
        auto window = NewWindow({"/nowhere/exam.qmvx"});
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->FormShow();
        QCOMPARE(TMessageBox::History().last(), Tr(83));
        QVERIFY(!window->isVisible()); // handed over to the updater
        QCOMPARE(TTavelkoRegistry().GetExecuteParam(), QString("before"));
        QVERIFY(window->fSaveFileName.isEmpty());
        ClientFixture::Sql(connection, "DELETE FROM e_versions");
    }

    // Closing the window while bytes arrive ends the transfer as an abort: dmAbort within five
    // seconds, no network message and no OnTerminate.
    void closingDuringADownloadEndsQuietly()
    {
        auto window = NewWindow();
        connect(window->ProgressBar, &QProgressBar::valueChanged, window.get(), [&](int value) {
            if (value > 0 && window->isVisible())
                window->close();
        });
        window->ActionNewExecute();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window->fDownloadMode, dmAbort, 5000);
        // The 300-millisecond wait lets the transfer return, so a late network message would be
        // caught by the next check.
        QTest::qWait(300); // the transfer has returned by now
        QVERIFY(!TMessageBox::History().contains(Tr(7)));
        QVERIFY(!fTerminated);
    }

    // With the file cloud on port 1 the catalogue cannot download; the client shows row 7 and asks
    // to terminate, which here only sets fTerminated.
    void noFileCloudEndsTheApplicationAfterRow7()
    {
        const QByteArray port = qgetenv("TAVELKO_FTP_PORT");
        qputenv("TAVELKO_FTP_PORT", "1");
        auto window = NewWindow();
        window->ActionNewExecute();
        QTRY_VERIFY_WITH_TIMEOUT(fTerminated, 10000);
        qputenv("TAVELKO_FTP_PORT", port);
        QCOMPARE(TMessageBox::History().last(), Tr(7));
    }
};

// QTEST_MAIN builds the application object and runs the slots of TestClientCatalogue, with
// initTestCase first and init before every test.
QTEST_MAIN(TestClientCatalogue)
#include "test_client_catalogue.moc"
