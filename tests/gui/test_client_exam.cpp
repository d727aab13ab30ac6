// Taking an exam, its result, and exam files, against the real local servers.

#include "ClientFixture.h"
#include "TavelkoError.h"
#include "UnitActivityIndicator.h"
#include "UnitAnswerControl.h"
#include "UnitExamModel.h"
#include "UnitExamKeys.h"
#include "UnitExamNavigator.h"
#include "UnitHistory.h"
#include "UnitLearnerData.h"
#include "UnitLearnerPages.h"
#include "UnitProgressPage.h"
#include "UnitReviewPage.h"
#include "UnitExamRecovery.h"
#include "UnitMain.h"
#include "UnitMessageBox.h"
#include "UnitOpenExamOption.h"
#include "UnitPaintBox.h"
#include "UnitPracticeButtons.h"
#include "UnitQuestionPicture.h"
#include "UnitRecoveryDialog.h"
#include "UnitRegistry.h"
#include "UnitReopenManager.h"
#include "UnitResultControl.h"

#include <QAbstractButton>
#include <QStyle>
#include <QScrollBar>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QAccessible>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QDate>
#include <QFileDialog>
#include "UnitInterfaceDates.h"
#include "UnitScoreChart.h"
#include "UnitShareConsent.h"
#include "UnitAnswerSender.h"
#include <QAction>
#include <QElapsedTimer>
#include "UnitTavelkoStyle.h"
#include <QHeaderView>
#include <QRegularExpression>
#include <QAction>
#include <QElapsedTimer>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTableWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

class TestClientExam : public QObject
{
    Q_OBJECT

    QTemporaryDir fSettings;
    QTemporaryDir fFiles;
    QTemporaryDir fData; // the learner's data folder, with the recovery copy

    std::unique_ptr<TFormMain> NewWindow(const QStringList &args = {})
    {
        auto window = std::make_unique<TFormMain>(args);
        window->OnTerminate = [] {};
        window->Recovery->ShowOffer = [](TFormRecovery &) { return int(TFormRecovery::roDiscard); };
        window->resize(1280, 800);
        window->show();
        return window;
    }

    static void WaitForFinish(TFormMain &window)
    {
        QTRY_COMPARE_WITH_TIMEOUT(window.fDownloadMode, dmFinish, 15000);
    }

    // New exam with the "Small" model, all topics, assembled and started.
    // build: the button that builds the exam on the topic page; Create exam without.
    static void StartExam(TFormMain &window, QPushButton *TFormMain::*build = nullptr, TPracticeButtons *practice = nullptr,
                          QPushButton *TPracticeButtons::*practiceBuild = nullptr)
    {
        if (window.fDownloadMode == dmFinish)
            TMessageBox::SetNextAnswer(TMessageBox::Yes); // yes, a new exam
        window.ActionNewExecute();
        WaitForFinish(window);
        ClickAsLearner(qobject_cast<QPushButton *>(window.BG_ExamModelsLayout->itemAt(0)->widget()));
        WaitForFinish(window);
        ClickAsLearner(practice ? practice->*practiceBuild : window.*(build ? build : &TFormMain::ButtonCreate));
        WaitForFinish(window);
        QVERIFY(window.ButtonStart->isVisibleTo(&window));
        ClickAsLearner(window.ButtonStart);
        QCOMPARE(window.CurrentCard(), TFormMain::CardExam);
    }

    // A left click at the widget's centre as the learner's mouse gives it: through the window,
    // which hands it to whatever lies on top there (a widget over it takes it instead).
    static void ClickAsLearner(QWidget *target)
    {
        QVERIFY2(target->isVisible(), "it is not on screen");
        QWidget *window = target->window();
        const QPoint at = target->mapTo(window, target->rect().center());
        QWidget *hit = window->childAt(at);
        QVERIFY2(hit == target || target->isAncestorOf(hit),
                 qPrintable(QStringLiteral("a %1 \"%2\" lies over it").arg(hit ? hit->metaObject()->className() : "nothing",
                                                                             hit ? hit->objectName() : QString())));
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }

    // Enters an answer for the question on screen the way a learner does: clicks on the tool.
    static void Answer(TFormMain &window, const QString &answer)
    {
        const QString format = window.AnswerControl->Format();
        auto click = [&](int column, int row) {
            for (const TAnswerControl::TCell &cell : window.AnswerControl->OptionCells()) {
                if (cell.column == column && cell.row == row) {
                    const QPoint at(int(cell.x + cell.s / 2), int(cell.y + cell.s / 2));
                    QTest::mousePress(window.AnswerTool, Qt::LeftButton, {}, at);
                    QTest::mouseRelease(window.AnswerTool, Qt::LeftButton, {}, at);
                    return;
                }
            }
            QFAIL("no such cell");
        };
        static const QString digits = QStringLiteral("0123456789.-");
        if (format == FormatClassic) {
            click(-1, answer.at(0).unicode() - 'A');
        } else if (format == FormatDigits) {
            for (int c = 0; c < 6; ++c)
                if (answer.at(c + 1) != u'#')
                    click(c, int(digits.indexOf(answer.at(c + 1))));
        } else {
            for (int g = 0; g < 3; ++g)
                for (int r = 0; r < 5; ++r)
                    if (answer.at(7 * g + 1 + r) != u'#')
                        click(g, r);
        }
    }

    // Every control the page shows takes the mouse at its centre: none lies under another
    // widget placed over the page (a hand-placed one over a layout, or the other way round).
    static void ExpectEveryControlTakesTheMouse(QWidget *window, const char *page)
    {
        for (QWidget *control : window->findChildren<QWidget *>()) {
            if (!control->isVisible() || !(qobject_cast<QAbstractButton *>(control) || qobject_cast<QComboBox *>(control) ||
                                           qobject_cast<QLineEdit *>(control) || qobject_cast<QAbstractItemView *>(control)))
                continue;
            const QPoint centre = control->rect().center();
            if (!control->visibleRegion().contains(centre))
                continue; // scrolled out of its view
            QWidget *hit = window->childAt(control->mapTo(window, centre));
            QVERIFY2(hit == control || control->isAncestorOf(hit),
                     qPrintable(QStringLiteral("%1: a %2 \"%3\" lies over the %4 \"%5\"")
                                    .arg(page, hit ? hit->metaObject()->className() : "nothing", hit ? hit->objectName() : QString(),
                                         control->metaObject()->className(), control->objectName())));
        }
    }

    // Every control on screen that takes the keyboard carries a name a screen reader says, as
    // Qt's own accessibility interfaces give it (what AT-SPI or UI Automation read from).
    static QStringList UnnamedControls(QWidget *window)
    {
        QStringList unnamed;
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
            if (!node || depth > 40)
                return;
            const QAccessible::State state = node->state();
            if (state.invisible || state.offscreen)
                return;
            static const QList<QAccessible::Role> operated = {
                QAccessible::PushButton, QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::ComboBox,
                QAccessible::EditableText, QAccessible::ButtonMenu, QAccessible::Tree, QAccessible::List, QAccessible::Table,
                QAccessible::SpinBox, QAccessible::Slider};
            if (state.focusable && operated.contains(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
                QObject *object = node->object();
                unnamed << QStringLiteral("%1 %2 \"%3\"").arg(int(node->role())).arg(object ? object->metaObject()->className() : "item",
                                                                                      object ? object->objectName() : QString());
            }
            // The rows of a tree or a list are named by their texts; their own children are not walked.
            if (node->role() == QAccessible::Tree || node->role() == QAccessible::List || node->role() == QAccessible::Table)
                return;
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(window), 0);
        return unnamed;
    }

    // The node on screen that a screen reader finds by what it says of it; nullptr when none.
    static QAccessibleInterface *Heard(QWidget *window, const std::function<bool(QAccessibleInterface *)> &match)
    {
        QAccessibleInterface *found = nullptr;
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
            if (!node || found || depth > 40 || node->state().invisible || node->state().offscreen)
                return;
            if (match(node)) {
                found = node;
                return;
            }
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(window), 0);
        return found;
    }

    // What has the keyboard focus, as a screen reader is told: down to the row or cell.
    static QAccessibleInterface *Focused(QWidget *window)
    {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(window);
        for (QAccessibleInterface *child; node && (child = node->focusChild()) && child != node;)
            node = child;
        return node;
    }

    // Tab, as a learner does, until the focus is on what match hears; false when it never is.
    static bool TabTo(QWidget *window, const std::function<bool(QAccessibleInterface *)> &match)
    {
        for (int press = 0; press < 60; ++press) {
            // The control that has it, or the row of it that a tree tells of.
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(window);
            for (QAccessibleInterface *child; node && (child = node->focusChild()) && child != node;) {
                node = child;
                // A row is told with the tree it is in.
                if (match(node) || (!node->object() && node->parent() && match(node->parent())))
                    return true;
            }
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        }
        return false;
    }

    static std::function<bool(QAccessibleInterface *)> Says(QAccessible::Role role, const QString &start)
    {
        return [=](QAccessibleInterface *node) { return node->role() == role && node->text(QAccessible::Name).startsWith(start); };
    }

    static QString Correct(TFormMain &window)
    {
        return window.ExamModel->GetQuestion(window.fSelectedQuestionIndex).Answer;
    }

    QString FilePath(const QString &name) const { return fFiles.filePath(name); }

    // With TAVELKO_SCREENSHOTS naming a folder, keeps a picture of what the learner sees.
    static void Snapshot(QWidget *widget, const QString &name)
    {
        const QString folder = qEnvironmentVariable("TAVELKO_SCREENSHOTS");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            widget->grab().save(QDir(folder).filePath(name + ".png"));
    }

private slots:
    // New exam forgets the file of the exam before it, in the title too.
    void aNewExamNamesNoFileInTheTitle()
    {
        auto window = NewWindow();
        StartExam(*window);
        TFileDialog::SetNextFileName(FilePath("titled"));
        window->ActionSaveExecute();
        QCOMPARE(window->windowTitle(), "Tavelko 1.0 { " + FilePath("titled.qmvx") + " }");
        window->ActionNewExecute();
        QCOMPARE(window->windowTitle(), QString("Tavelko"));
        WaitForFinish(*window);
    }

    // A learner who does not see the screen builds, takes and finishes an exam with the keyboard
    // alone, and a screen reader finds a name on every control and the scores as text.
    void anExamByKeyboardAndScreenReader()
    {
        auto window = NewWindow();
        QVERIFY2(UnnamedControls(window.get()).isEmpty(), qPrintable("start page: " + UnnamedControls(window.get()).join(", ")));
        window->ActionNewExecute();
        WaitForFinish(*window);
        QTest::keyClick(qobject_cast<QPushButton *>(window->BG_ExamModelsLayout->itemAt(0)->widget()), Qt::Key_Space);
        WaitForFinish(*window);
        QCOMPARE(window->CurrentCard(), TFormMain::CardParams);
        QVERIFY2(UnnamedControls(window.get()).isEmpty(), qPrintable("topic page: " + UnnamedControls(window.get()).join(", ")));

        // The topics: Space on one marks the topics up to it, as a click does, and the row says so.
        QTreeWidgetItem *topic = nullptr;
        for (QTreeWidgetItemIterator it(window->DB_Structure); *it && !topic; ++it)
            if ((*it)->childCount() == 0 && (*it)->parent() && (*it)->parent()->indexOfChild(*it) == 1)
                topic = *it;
        QVERIFY(topic);
        window->DB_Structure->setFocus();
        window->DB_Structure->setCurrentItem(topic);
        const QString before = topic->data(0, Qt::AccessibleTextRole).toString();
        QTest::keyClick(window->DB_Structure, Qt::Key_Space);
        const QString after = topic->data(0, Qt::AccessibleTextRole).toString();
        QVERIFY2(before != after && (after == TrFormat(186, {topic->text(0)}) || after == TrFormat(187, {topic->text(0)})),
                 qPrintable(before + " / " + after));
        QTest::keyClick(window->DB_Structure, Qt::Key_Return);
        QCOMPARE(topic->data(0, Qt::AccessibleTextRole).toString(), before);

        // Tab from the topics goes to Create, and Enter presses it; then Start.
        QTest::keyClick(window->DB_Structure, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window->ButtonCreate);
        QTest::keyClick(window->ButtonCreate, Qt::Key_Return);
        WaitForFinish(*window);
        QVERIFY(window->ButtonStart->isVisibleTo(window.get()));
        window->ButtonStart->setFocus();
        QTest::keyClick(window->ButtonStart, Qt::Key_Return);
        QCOMPARE(window->CurrentCard(), TFormMain::CardExam);
        QVERIFY2(UnnamedControls(window.get()).isEmpty(), qPrintable("exam page: " + UnnamedControls(window.get()).join(", ")));
        QCOMPARE(window->LabelTime->accessibleName(), TrFormat(185, {window->LabelTime->text()}));

        // F1 tells how to finish, and Ctrl+Enter does.
        QTest::keyClick(window->VST_TreeExam, Qt::Key_F1);
        QVERIFY(TMessageBox::History().last().contains("Ctrl+Enter"));
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        QTest::keyClick(window->VST_TreeExam, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(window->CurrentCard(), TFormMain::CardResult);
        QVERIFY2(UnnamedControls(window.get()).isEmpty(), qPrintable("result page: " + UnnamedControls(window.get()).join(", ")));
        const QString scores = QAccessible::queryAccessibleInterface(window->PaintBoxResult)->text(QAccessible::Description);
        const TTotalResult total = window->ExamModel->TotalResult();
        QVERIFY2(scores.startsWith(TrFormat(26, {total.Score, total.Correct, total.InCorrect, total.Unanswered})), qPrintable(scores));
        QCOMPARE(scores.count(u'\n'), qsizetype(window->ExamModel->Predmets.size()));
    }

    // A learner who cannot see the screen builds, takes and finishes an exam with the keyboard,
    // hearing what Qt's accessibility interfaces tell a screen reader, and hears the score.
    void aBlindLearnerTakesAnExamByKeyboardAndHearsTheScore()
    {
        auto window = NewWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keySequence(window.get(), QKeySequence::New);
        WaitForFinish(*window);
        QVERIFY(TabTo(window.get(), Says(QAccessible::PushButton, "Small")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        WaitForFinish(*window);

        // The topics: a row says whether it is marked, and Space changes it.
        QVERIFY(TabTo(window.get(), Says(QAccessible::Tree, Tr(188))));
        for (int row = 0; row < 3; ++row) // the root, the first subject, its first topic, its second
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        const QString topic = Focused(window.get())->text(QAccessible::Name);
        QVERIFY2(topic.endsWith(Tr(186).mid(2)) || topic.endsWith(Tr(187).mid(2)), qPrintable(topic));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(Focused(window.get())->text(QAccessible::Name) != topic);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(Focused(window.get())->text(QAccessible::Name), topic);

        QVERIFY(TabTo(window.get(), Says(QAccessible::PushButton, Tr(20))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        WaitForFinish(*window);
        QVERIFY(TabTo(window.get(), Says(QAccessible::PushButton, Tr(18))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(Heard(window.get(), Says(QAccessible::StaticText, TrFormat(185, {QString()}))));

        // The first question speaks its words, or says it has none, as the bank keeps them.
        const qint64 first = window->ExamModel->IDS.key(0);
        const QString words = ClientFixture::QuestionWords(first);
        const QString name = words.isEmpty() ? TrFormat(190, {1}) : TrFormat(191, {1, words});
        QVERIFY2(TabTo(window.get(), [&](QAccessibleInterface *node) { return node->text(QAccessible::Name) == name; }), qPrintable(name));
        QVERIFY(words.isEmpty() || Focused(window.get())->text(QAccessible::Description).startsWith(words));

        // Answered on the answer sheet: a cell pressed, as a screen reader presses it.
        QVERIFY(TabTo(window.get(), Says(QAccessible::Grouping, Tr(106))));
        QAccessibleInterface *sheet = Focused(window.get());
        QAccessibleInterface *cell = nullptr;
        for (int i = 0; i < sheet->childCount() && !cell; ++i)
            if (sheet->child(i)->state().checkable)
                cell = sheet->child(i);
        QVERIFY(cell && cell->actionInterface());
        cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QAccessibleInterface *row = nullptr;
        QTRY_VERIFY((row = Heard(window.get(), [](QAccessibleInterface *node) {
                         return node->text(QAccessible::Name) == TrFormat(100, {1}) + QStringLiteral(", ") + Tr(101);
                     })));
        // Heard while moving through the questions; a machine's words say so.
        const QString heard = row->text(QAccessible::Description);
        QVERIFY2(words.isEmpty() ? heard.isEmpty() : heard.startsWith(words) && heard.endsWith(first % 3 == 2 ? Tr(192) + u')' : words),
                 qPrintable(heard));

        // Finished by its keys; the score is heard on the result page.
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QAccessibleInterface *result = nullptr;
        QTRY_VERIFY((result = Heard(window.get(), [](QAccessibleInterface *node) { return node->text(QAccessible::Name) == Tr(109); })));
        const TTotalResult total = window->ExamModel->TotalResult();
        QVERIFY(result->text(QAccessible::Description).startsWith(TrFormat(26, {total.Score, total.Correct, total.InCorrect, total.Unanswered})));
        QCOMPARE(total.Correct + total.InCorrect, 1);
    }

    void initTestCase()
    {
        QVERIFY2(LoadServerEnvironment(), "the servers fixture must run first");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, fSettings.path());
        qputenv("TAVELKO_SETTINGS", fSettings.filePath("Tavelko.ini").toLocal8Bit());
        qputenv("TAVELKO_DATA_DIR", fData.path().toLocal8Bit());
        ClientFixture::Install();
        UseTavelkoStyle();
    }

    void init()
    {
        TRecoveryStore().Remove();
        TMessageBox::SetTestMode(true);
        TTavelkoRegistry().SetLanguageIndex(langEnglish);
        TTavelkoRegistry().SetReopenList({});
        TTavelkoRegistry().SetShareAnswers(false); // asked once: asked and answered for every test but its own
    }

    void theWholeRoadOfOneExam()
    {
        auto window = NewWindow();
        StartExam(*window);
        TExamModel *exam = window->ExamModel.get();
        QCOMPARE(window->LabelQuestionInfo->text(), QString("Subject: \"Algebra\", question number: 1"));
        QCOMPARE(window->LabelTime->text(), QString("03:00:00"));
        QCOMPARE(window->fSelectedQuestionIndex, 0);

        // Question 1 right, question 2 wrong, the three-group question (5) right, the first digit
        // question (11) right; the others blank.
        Answer(*window, Correct(*window));
        window->ButtonNextClick();
        const QString correct2 = Correct(*window);
        Answer(*window, correct2 == "A" ? "B" : "A");
        QCOMPARE(window->VST_TreeExam->currentItem()->text(0), QString("2"));
        for (int i = 0; i < 3; ++i)
            window->ButtonNextClick();
        QCOMPARE(window->AnswerControl->Format(), FormatMatch);
        Answer(*window, Correct(*window));
        Snapshot(window.get(), "exam-page-match");
        while (window->fSelectedQuestionIndex < 10)
            window->ButtonNextClick();
        QCOMPARE(window->AnswerControl->Format(), FormatDigits);
        Answer(*window, Correct(*window));
        Snapshot(window.get(), "exam-page-digits");
        QCOMPARE(exam->GetQuestion(10).UserAnswer, exam->GetQuestion(10).Answer);
        QCOMPARE(exam->UnUnsweredCount(), 12 - 4);

        // A few seconds pass; the exam is saved under a new name in the middle.
        for (int tick = 0; tick < 5; ++tick)
            window->TimerExamTimer();
        QCOMPARE(window->LabelTime->text(), QString("02:59:55"));
        const QList<qint64> ids = exam->IDS.keys();
        TFileDialog::SetNextFileName(FilePath("road"));
        window->ActionSaveExecute();
        const QString saved = FilePath("road.qmvx");
        QVERIFY(QFileInfo::exists(saved));
        QCOMPARE(window->windowTitle(), "Tavelko 1.0 { " + saved + " }");
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
        QVERIFY(!window->ExamModel);
        QCOMPARE(window->ReopenManager->GetItem(0), saved);

        // Open it again and continue where it stood.
        int offered = -1;
        window->ShowOpenExamOption = [&](TFormOpenExamOption &dialog) {
            Snapshot(&dialog, "open-exam-options");
            offered = dialog.ValueList->rowCount();
            EXPECT_ROWS(dialog);
            return int(TFormOpenExamOption::ooContinue);
        };
        window->OpenExamFile(saved);
        WaitForFinish(*window);
        QCOMPARE(offered, 6);
        exam = window->ExamModel.get();
        QCOMPARE(exam->RestTime, 10795);
        QCOMPARE(exam->CreatedDeviceGUID, TTavelkoRegistry().GetGUID());
        ClickAsLearner(window->ButtonStart);
        QCOMPARE(window->fSelectedQuestionIndex, 10);
        QCOMPARE(window->LabelTime->text(), QString("02:59:55"));
        QCOMPARE(window->AnswerControl->Answer(), NormalizeAnswer(FormatDigits, exam->GetQuestion(10).Answer));

        // Finish: the four blank answers are counted in the question.
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        QCOMPARE(TMessageBox::History().last(), QString("There are 8 unanswered questions! Shall we finish the exam?"));
        QCOMPARE(window->CurrentCard(), TFormMain::CardResult);
        QVERIFY(exam->Finished);
        const TTotalResult total = exam->TotalResult();
        QCOMPARE(total.Correct, 3);
        QCOMPARE(total.InCorrect, 1);
        QCOMPARE(total.Unanswered, 8);
        QCOMPARE(window->LabelResultInfo->text(), QString("Exam: Small; Duration: 03:00:00; Remaining time: 02:59:55"));
        int right = 0, wrong = 0;
        for (const TResultControl::TColumn &column : window->ResultControl->Layout().columns) {
            right += column.mark == TResultControl::mkRight;
            wrong += column.mark == TResultControl::mkWrong;
        }
        QCOMPARE(right, total.Correct);
        QCOMPARE(wrong, total.InCorrect);
        QCOMPARE(window->PaintBoxResult->height(), window->ResultControl->Height());
        Snapshot(window.get(), "result-page");

        // Retake: same questions, no answers, full time, from the first question.
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonReExamClick();
        QCOMPARE(window->CurrentCard(), TFormMain::CardBuildExam);
        QVERIFY(!window->ResultControl);
        QCOMPARE(exam->UnUnsweredCount(), 12);
        QCOMPARE(exam->IDS.keys(), ids);
        QVERIFY(!exam->Finished);
        ClickAsLearner(window->ButtonStart);
        QCOMPARE(window->LabelTime->text(), QString("03:00:00"));
        QCOMPARE(window->fSelectedQuestionIndex, 0);
    }

    // The rows the bank holds of shared answers, by exam key: each key's row count.
    static QMap<QString, int> SharedRows()
    {
        TSqlConnection connection(AdminConfig());
        connection.Open();
        TSqlStatement query(connection, "SELECT AttemptKey, COUNT(*) FROM e_answers GROUP BY AttemptKey");
        query.Execute();
        QMap<QString, int> rows;
        while (query.Next())
            rows.insert(query.Text(0), int(query.Integer(1)));
        return rows;
    }

    void answersAreSharedOnlyWithConsent()
    {
        AdminSql("DELETE FROM e_answers");
        TTavelkoRegistry().SetShareAnswers(std::nullopt);
        auto window = NewWindow();
        QVERIFY(!window->ShareConsent->Action()->isChecked());
        QVERIFY(window->MenuFile->actions().contains(window->ShareConsent->Action()));

        // The first finished exam asks; no keeps everything here.
        StartExam(*window);
        Answer(*window, Correct(*window));
        TMessageBox::SetNextAnswer(TMessageBox::Yes); // finish
        TMessageBox::SetNextAnswer(TMessageBox::No);  // share? no
        window->ButtonFinishClick();
        QCOMPARE(TMessageBox::History().last(), Tr(180));
        QCOMPARE(TTavelkoRegistry().GetShareAnswers(), std::optional<bool>(false));
        QVERIFY(!window->ShareConsent->Action()->isChecked());

        // Asked once: the next exam finishes without the question, and sends nothing.
        const qsizetype told = TMessageBox::History().size();
        StartExam(*window);
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        QCOMPARE(TMessageBox::History().size(), told + 2); // the new exam's and the finish's questions
        QTest::qWait(200);
        QVERIFY(SharedRows().isEmpty());

        // Turned on in the menu: the next exam's answers reach the bank, one row per question.
        window->ShareConsent->Action()->trigger();
        QCOMPARE(TTavelkoRegistry().GetShareAnswers(), std::optional<bool>(true));
        StartExam(*window);
        Answer(*window, Correct(*window));
        const int questions = window->ExamModel->QuestionsCount();
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        QElapsedTimer onWindowThread;
        onWindowThread.start();
        window->ButtonFinishClick();
        qInfo("finishing with the answers shared took %lld ms on the window's thread", onWindowThread.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(!window->AnswerSender->Busy(), 15000);
        const QMap<QString, int> rows = SharedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), questions);
        QVERIFY(window->Learner->Outbox().Pending().empty());

        // Turned off: nothing more leaves.
        window->ShareConsent->Action()->trigger();
        StartExam(*window);
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        QTest::qWait(300);
        QCOMPARE(SharedRows(), rows);
        TTavelkoRegistry().SetShareAnswers(false);
    }

    void treeIconsFollowTheAnswer()
    {
        auto window = NewWindow();
        StartExam(*window);
        QTreeWidgetItem *node = window->VST_TreeExam->currentItem();
        const qint64 blank = node->icon(0).cacheKey();
        Answer(*window, "C");
        QVERIFY(node->icon(0).cacheKey() != blank);
        Answer(*window, "C"); // clicking the chosen letter again clears it
        QCOMPARE(window->ExamModel->GetQuestion(0).UserAnswer, QString("#"));
        QCOMPARE(window->ExamModel->UnUnsweredCount(), 12);
    }

    // The keys answer on the exam page as the mouse does, and F1 shows them.
    void keysAnswerOnTheExamPage()
    {
        auto window = NewWindow();
        StartExam(*window);
        window->VST_TreeExam->setCurrentItem(window->QuestionNode(0));
        QTest::keyClick(window->VST_TreeExam, Qt::Key_B);
        QCOMPARE(window->ExamModel->GetQuestion(0).UserAnswer, QString("B"));
        QCOMPARE(window->AnswerControl->Answer(), QString("B"));
        QCOMPARE(window->ExamModel->UnUnsweredCount(), 11);
        QTest::keyClick(window->VST_TreeExam, Qt::Key_Delete);
        QCOMPARE(window->ExamModel->GetQuestion(0).UserAnswer, QString("#"));
        QTest::keyClick(window->VST_TreeExam, Qt::Key_F1);
        QCOMPARE(TMessageBox::History().last(), Tr(93));
        QCOMPARE(window->AnswerTool->toolTip(), Tr(94));

        window->VST_TreeExam->setCurrentItem(window->QuestionNode(10)); // "(######)"
        for (const char *key : {"4", ".", "2"})
            QTest::keyClick(window->VST_TreeExam, key[0]);
        QCOMPARE(window->ExamModel->GetQuestion(10).UserAnswer, QString("(4.2###)"));
        QTest::keyClick(window->VST_TreeExam, Qt::Key_Right); // the keys that move still move
        QCOMPARE(window->fSelectedQuestionIndex, 11);

        // The picture zooms with Ctrl and the wheel or the keys, and fits again with Ctrl+0.
        const QRectF fit = window->QuestionPicture->Target();
        QWheelEvent wheel(QPointF(100, 100), window->PaintBoxQuestion->mapToGlobal(QPointF(100, 100)), {}, {0, 120},
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->PaintBoxQuestion, &wheel);
        QVERIFY(window->QuestionPicture->Target().width() > fit.width());
        QTest::keyClick(window->VST_TreeExam, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(window->QuestionPicture->Target(), fit);
        QTest::keyClick(window->VST_TreeExam, Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(!window->QuestionPicture->Zoom().IsFit());
        window->VST_TreeExam->setCurrentItem(window->QuestionNode(3)); // a new question starts fitted
        QVERIFY(window->QuestionPicture->Zoom().IsFit());

        // In a three-group answer the sheet frames the group that the letters mark.
        window->VST_TreeExam->setCurrentItem(window->QuestionNode(4)); // "[#####][#####][#####]"
        QCOMPARE(window->ExamKeys->ActiveGroup(), 0);
        QTest::keyClick(window->VST_TreeExam, '2');
        QCOMPARE(window->ExamKeys->ActiveGroup(), 1);
        const QImage second = window->AnswerTool->grab().toImage();
        QTest::keyClick(window->VST_TreeExam, Qt::Key_C);
        QCOMPARE(window->ExamModel->GetQuestion(4).UserAnswer, QString("[#####][##C##][#####]"));
        QTest::keyClick(window->VST_TreeExam, '3');
        QTest::keyClick(window->VST_TreeExam, Qt::Key_Delete);
        const QImage third = window->AnswerTool->grab().toImage();
        QVERIFY(second != third);
        auto blueIn = [](const QImage &image, int column, const TAnswerControl &sheet) {
            QRectF group; // the column's squares
            for (const TAnswerControl::TCell &cell : sheet.OptionCells())
                if (cell.column == column)
                    group |= QRectF(cell.x, cell.y, cell.s, cell.s);
            const qreal ratio = image.devicePixelRatio();
            int blue = 0;
            for (int y = int(group.top() * ratio); y < int(group.bottom() * ratio); ++y)
                for (int x = int(group.left() * ratio); x < int(group.right() * ratio); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    blue += c.blue() > 150 && c.red() < 120 ? 1 : 0;
                }
            return blue;
        };
        QVERIFY(blueIn(second, 1, *window->AnswerControl) > 20);
        QCOMPARE(blueIn(second, 2, *window->AnswerControl), 0);
        QVERIFY(blueIn(third, 2, *window->AnswerControl) > 20);
        window->VST_TreeExam->setCurrentItem(window->QuestionNode(5));
        window->VST_TreeExam->setCurrentItem(window->QuestionNode(4));
        QCOMPARE(window->ExamKeys->ActiveGroup(), 0); // a new question starts in the first group
        Snapshot(window->AnswerTool, "answer-sheet-active-group");
    }

    // On a small screen the tree narrows to its numbers and states, and the picture takes the room.
    void aCompactTreeGivesThePictureItsRoom()
    {
        auto window = NewWindow();
        window->TavelkoRegistry->SetCompactTree(std::nullopt); // the learner has not chosen
        auto restore = qScopeGuard([&] { window->TavelkoRegistry->SetCompactTree(std::nullopt); });
        // Where the window is narrow the tree starts compact, and the answer panel is as narrow as
        // the exam's sheets: the picture takes the rest.
        window->resize(800, 600);
        StartExam(*window);
        QTest::qWait(20);
        QVERIFY(window->Navigator->Compact());
        QCOMPARE(window->VST_TreeExam->width(), window->Navigator->CompactWidth());
        QVERIFY2(window->PanelAnswerTool->width() < 256, qPrintable(QString::number(window->PanelAnswerTool->width())));
        QVERIFY2(window->PaintBoxQuestion->width() >= 400, qPrintable(QString::number(window->PaintBoxQuestion->width())));
        QTreeWidgetItem *subject = window->VST_TreeExam->topLevelItem(0);
        QVERIFY(subject->text(0).isEmpty());
        QVERIFY(subject->toolTip(0).contains("Algebra")); // the name where the pointer asks for it
        window->VST_TreeExam->setCurrentItem(window->QuestionNode(0));
        QTest::keyClick(window->VST_TreeExam, Qt::Key_B); // the keys still answer
        QCOMPARE(window->ExamModel->GetQuestion(0).UserAnswer, QString("B"));
        Snapshot(window.get(), "exam-compact-800x600");
        // The whole tree where the window is wide.
        window->resize(1280, 800);
        StartExam(*window);
        QTest::qWait(20);
        QVERIFY(!window->Navigator->Compact());
        const int boxBefore = window->PaintBoxQuestion->width();
        // The learner's choice beats the width, and outlives the run.
        ClickAsLearner(window->Navigator->CompactButton());
        QTest::qWait(20);
        QCOMPARE(window->VST_TreeExam->width(), window->Navigator->CompactWidth());
        QCOMPARE(window->PaintBoxQuestion->width(), boxBefore + TExamNavigator::TreeWidth - window->Navigator->CompactWidth());
        StartExam(*window);
        QVERIFY(window->Navigator->Compact());
        QCOMPARE(window->TavelkoRegistry->GetCompactTree(), std::optional<bool>(true));
        ClickAsLearner(window->Navigator->CompactButton());
        QCOMPARE(window->VST_TreeExam->width(), TExamNavigator::TreeWidth);
        QCOMPARE(window->VST_TreeExam->topLevelItem(0)->text(0), QString("Algebra"));
        window->resize(800, 600);
        StartExam(*window);
        QVERIFY2(!window->Navigator->Compact(), "the learner chose the whole tree");
    }

    void flagsCountsAndTheNavigator()
    {
        auto window = NewWindow();
        StartExam(*window);
        TExamNavigator &navigator = *window->Navigator;
        QTreeWidget *tree = window->VST_TreeExam;
        QTreeWidgetItem *algebra = tree->topLevelItem(0);
        auto totals = [&] { return navigator.Footer()->findChild<QLabel *>()->text(); };
        QCOMPARE(algebra->text(1), QString("0/5"));
        QCOMPARE(totals(), QString("Answered: 0\nUnanswered: 12\nFlagged: 0"));

        QTest::keyClick(tree, Qt::Key_F);
        QVERIFY(navigator.FlagButton()->isChecked());
        QTest::keyClick(tree, Qt::Key_B);
        tree->setCurrentItem(window->QuestionNode(2));
        QVERIFY(!navigator.FlagButton()->isChecked());
        ClickAsLearner(navigator.FlagButton());
        tree->setCurrentItem(window->QuestionNode(3));
        QKeyEvent cyrillicF(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("а")); // the F key, Russian layout
        QApplication::sendEvent(tree, &cyrillicF);
        QCOMPARE(navigator.Flags(), QSet<int>({0, 2, 3}));
        QTest::keyClick(tree, Qt::Key_F); // and off again
        QCOMPARE(navigator.Flags(), QSet<int>({0, 2}));
        QCOMPARE(algebra->text(1), QString("1/5"));
        QCOMPARE(algebra->text(2), QString("2"));
        QCOMPARE(algebra->data(0, Qt::AccessibleTextRole).toString(), QString("Algebra: 1 answered, 4 unanswered, 2 flagged"));
        QCOMPARE(window->QuestionNode(0)->data(0, Qt::AccessibleTextRole).toString(),
                 QString("Question 1, answered, flagged for review"));
        QCOMPARE(totals(), QString("Answered: 1\nUnanswered: 11\nFlagged: 2"));
        // Each of the four states looks different.
        QSet<qint64> looks;
        Answer(*window, Correct(*window)); // question 4: answered, not flagged
        for (int index : {0, 1, 2, 3})
            looks.insert(window->QuestionNode(index)->icon(0).cacheKey());
        QCOMPARE(looks.size(), 4);
        window->resize(1024, 700);
        Snapshot(window.get(), "exam-flags-1024x700");

        // Next flagged and next unanswered go round from the current question.
        QTest::keyClick(tree, Qt::Key_F, Qt::ShiftModifier);
        QCOMPARE(window->fSelectedQuestionIndex, 0);
        QTest::keyClick(tree, Qt::Key_F, Qt::ShiftModifier);
        QCOMPARE(window->fSelectedQuestionIndex, 2);
        QTest::keyClick(tree, Qt::Key_U);
        QCOMPARE(window->fSelectedQuestionIndex, 4);
        ClickAsLearner(navigator.Footer()->findChildren<QToolButton *>().at(0)); // next unanswered
        QCOMPARE(window->fSelectedQuestionIndex, 5);

        // Kept per exam: saved, closed and opened again, the flags come back.
        TFileDialog::SetNextFileName(FilePath("flagged.qmvx"));
        window->ActionSaveAsExecute();
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ActionCloseExecute();
        QCOMPARE(window->VST_TreeExam->topLevelItemCount(), 0);
        window->ShowOpenExamOption = [](TFormOpenExamOption &) { return int(TFormOpenExamOption::ooContinue); };
        window->OpenExamFile(FilePath("flagged.qmvx"));
        WaitForFinish(*window);
        ClickAsLearner(window->ButtonStart);
        QCOMPARE(window->Navigator->Flags(), QSet<int>({0, 2}));
        QCOMPARE(window->VST_TreeExam->topLevelItem(0)->text(2), QString("2"));
        auto restarted = NewWindow(); // another run of the program finds them in the learner's store
        restarted->ShowOpenExamOption = [](TFormOpenExamOption &) { return int(TFormOpenExamOption::ooRetake); };
        restarted->OpenExamFile(FilePath("flagged.qmvx"));
        WaitForFinish(*restarted);
        ClickAsLearner(restarted->ButtonStart);
        QCOMPARE(restarted->Navigator->Flags(), QSet<int>());
    }

    // Flags belong to one exam as the learner met it: a new exam and a retake start with none, a
    // saved exam comes back with its own, an attempt keeps those it was finished with.
    void flagsBelongToOneExamAsTheLearnerMetIt()
    {
        auto window = NewWindow();
        auto flagged = [&] {
            QSet<int> flags;
            for (const TAttemptQuestion &question : window->Learner->Attempt(*window->ExamModel).questions)
                if (question.flagged)
                    flags.insert(question.number - 1);
            return flags;
        };
        StartExam(*window);
        QTest::keyClick(window->VST_TreeExam, Qt::Key_F);
        QCOMPARE(window->Navigator->Flags(), QSet<int>({0}));
        StartExam(*window); // the same small bank: the same questions, maybe
        QCOMPARE(window->Navigator->Flags(), QSet<int>());
        window->VST_TreeExam->setCurrentItem(window->QuestionNode(1));
        QTest::keyClick(window->VST_TreeExam, Qt::Key_F);
        window->VST_TreeExam->setCurrentItem(window->QuestionNode(8));
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        QCOMPARE(flagged(), QSet<int>({1}));
        TFileDialog::SetNextFileName(FilePath("first-attempt.qmvx"));
        window->ActionSaveAsExecute();

        // Opened again and retaken: no flags, and the first question.
        window->OpenExamFile(FilePath("first-attempt.qmvx"));
        WaitForFinish(*window);
        QCOMPARE(window->CurrentCard(), TFormMain::CardResult);
        QCOMPARE(flagged(), QSet<int>({1})); // the attempt's review shows the flags it was finished with
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonReExamClick();
        ClickAsLearner(window->ButtonStart);
        QCOMPARE(window->fSelectedQuestionIndex, 0);
        QCOMPARE(window->VST_TreeExam->currentItem(), window->QuestionNode(0));
        QCOMPARE(window->Navigator->Flags(), QSet<int>());
        window->VST_TreeExam->setCurrentItem(window->QuestionNode(2));
        QTest::keyClick(window->VST_TreeExam, Qt::Key_F);
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        QCOMPARE(flagged(), QSet<int>({2}));

        // The first attempt's file still shows its own.
        TMessageBox::SetNextAnswer(TMessageBox::No); // do not save the retake
        window->OpenExamFile(FilePath("first-attempt.qmvx"));
        WaitForFinish(*window);
        QCOMPARE(flagged(), QSet<int>({1}));
    }

    // The clock stops for a save and runs on when the save does not close the exam.
    void theClockRunsOnWhenASaveDoesNotCloseTheExam()
    {
        auto window = NewWindow();
        StartExam(*window);
        QVERIFY(window->TimerExam.isActive());
        TFileDialog::SetNextFileName(QString()); // Save as cancelled
        window->ActionSaveExecute();
        QVERIFY(window->ExamModel);
        QVERIFY(window->TimerExam.isActive());
        window->fSaveFileName = FilePath("no-such-folder/exam.qmvx"); // a save that fails
        bool failed = false;
        try {
            window->ActionSaveExecute();
        } catch (const TTavelkoError &error) {
            failed = error.Message() == Tr(64);
        }
        QVERIFY(failed);
        QVERIFY(window->ExamModel);
        QVERIFY(window->TimerExam.isActive());
        const qint32 rest = window->ExamModel->RestTime;
        window->TimerExamTimer();
        QCOMPARE(window->ExamModel->RestTime, rest - 1);
        // A clock that was not running stays still.
        window->StopExamClock();
        TFileDialog::SetNextFileName(QString());
        window->fSaveFileName.clear();
        window->ActionSaveExecute();
        QVERIFY(!window->TimerExam.isActive());
    }

    // The answer sheet, the question tree and the result list tell assistive technology what they
    // show, and take the keyboard.
    void theExamPageSpeaksToAssistiveTechnology()
    {
        auto window = NewWindow();
        StartExam(*window);
        QAccessibleInterface *sheet = QAccessible::queryAccessibleInterface(window->AnswerTool);
        QVERIFY(sheet);
        QCOMPARE(sheet->text(QAccessible::Name), QString("Answer sheet"));
        QCOMPARE(sheet->childCount(), 5);
        QStringList names;
        for (int i = 0; i < sheet->childCount(); ++i)
            names << sheet->child(i)->text(QAccessible::Name);
        QCOMPARE(names, QStringList({"A", "B", "C", "D", "E"}));
        QAccessibleInterface *b = sheet->child(1);
        QCOMPARE(b->role(), QAccessible::CheckBox);
        QCOMPARE(sheet->indexOfChild(b), 1);
        QVERIFY(!b->state().checked);
        b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(window->ExamModel->GetQuestion(0).UserAnswer, QString("B"));
        QVERIFY(b->state().checked);
        QCOMPARE(sheet->childAt(b->rect().center().x(), b->rect().center().y()), b);

        // Tab reaches the sheet from the tree in one press; its keys answer there and leave the
        // focus on it.
        window->VST_TreeExam->setFocus();
        QTest::keyClick(window->VST_TreeExam, Qt::Key_Tab);
        QVERIFY(window->AnswerTool->hasFocus());
        QTest::keyClick(window->AnswerTool, Qt::Key_D);
        QCOMPARE(window->ExamModel->GetQuestion(0).UserAnswer, QString("D"));
        QVERIFY(window->AnswerTool->hasFocus());

        window->VST_TreeExam->setCurrentItem(window->QuestionNode(10)); // "(######)"
        QCOMPARE(sheet->childCount(), 6 * 12);
        QCOMPARE(sheet->child(12 + 1)->text(QAccessible::Name), QString("Column 2: 1"));

        // The tree's rows read their state.
        QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(window->VST_TreeExam);
        std::function<bool(QAccessibleInterface *, const QString &)> has = [&](QAccessibleInterface *node, const QString &name) {
            if (node->text(QAccessible::Name) == name)
                return true;
            for (int i = 0; i < node->childCount(); ++i)
                if (QAccessibleInterface *child = node->child(i); child && has(child, name))
                    return true;
            return false;
        };
        QVERIFY(has(tree, "Question 1, answered"));
        QVERIFY(has(tree, "Question 2, unanswered"));

        // The result list: a column per question, and the keyboard moves through them.
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(window->PaintBoxResult);
        QCOMPARE(list->text(QAccessible::Name), QString("Result list"));
        QCOMPARE(list->childCount(), 12);
        QCOMPARE(list->child(0)->text(QAccessible::Name), QString("Question 1"));
        QVERIFY(list->child(0)->text(QAccessible::Value).startsWith("correct answer "));
        QVERIFY(list->child(1)->text(QAccessible::Value).endsWith(", no answer"));
        window->PaintBoxResult->setFocus();
        QTest::keyClick(window->PaintBoxResult, Qt::Key_End);
        QCOMPARE(window->ResultControl->HotIndex(), 12);
        QTest::keyClick(window->PaintBoxResult, Qt::Key_Left);
        QCOMPARE(window->ResultControl->HotIndex(), 11);
    }

    // A finished exam goes into the history; the result page reviews it by filter, exports it as
    // PDF and CSV, and the progress page shows it by subject and topic.
    // What was answered wrong or left blank comes back in a retake of the mistakes, in the
    // model's shape and time per question; weak-topic practice says why it favoured its topics;
    // both are kept as attempts of their own kind.
    void weakTopicsAndTheMistakesQueue()
    {
        // A learner of its own, with a data folder of its own.
        QTemporaryDir data;
        const QByteArray shared = qgetenv("TAVELKO_DATA_DIR");
        qputenv("TAVELKO_DATA_DIR", data.path().toLocal8Bit());
        auto restore = qScopeGuard([&] { qputenv("TAVELKO_DATA_DIR", shared); });
        auto window = NewWindow();
        StartExam(*window);
        const qint32 modelTime = window->ExamModel->Time;
        const qint32 modelCount = window->ExamModel->QuestionsCount();
        Answer(*window, Correct(*window) == "A" ? "B" : "A"); // question 1 wrong, the rest blank
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        // The queue: this exam's questions, and those that earlier exams here left.
        QSet<qint64> queued;
        for (const TMistake &mistake : window->Learner->History().Mistakes())
            queued.insert(mistake.questionId);
        for (qint64 id : window->ExamModel->IDS.keys())
            QVERIFY(queued.contains(id));

        TPracticeButtons &practice = *window->Practice;
        StartExam(*window, nullptr, &practice, &TPracticeButtons::ButtonMistakes);
        const TExamModel &mistakes = *window->ExamModel;
        QCOMPARE(mistakes.QuestionsCount(), modelCount); // each part holds what the model's holds
        QVERIFY(queued.size() >= modelCount);
        for (qint64 id : mistakes.IDS.keys())
            QVERIFY2(queued.contains(id), qPrintable(QString::number(id)));
        QCOMPARE(mistakes.Time, qint32(std::ceil(double(modelTime) / modelCount * mistakes.QuestionsCount())));
        // Saved unfinished (which closes it), opened in a later run of the client and retaken
        // there: still a mistakes exam when it is finished.
        TFileDialog::SetNextFileName(FilePath("mistakes.qmvx"));
        window->ActionSaveAsExecute();
        {
            auto later = NewWindow();
            later->ShowOpenExamOption = [](TFormOpenExamOption &) { return int(TFormOpenExamOption::ooRetake); };
            later->OpenExamFile(FilePath("mistakes.qmvx"));
            WaitForFinish(*later);
            ClickAsLearner(later->ButtonStart);
            TMessageBox::SetNextAnswer(TMessageBox::Yes);
            later->ButtonFinishClick();
            QCOMPARE(later->Learner->History().Progress().attempts.back().kind, TAttemptKind::Mistakes);
        }
        QCOMPARE(window->Learner->History().Progress().attempts.back().kind, TAttemptKind::Mistakes);

        StartExam(*window, nullptr, &practice, &TPracticeButtons::ButtonWeakTopics);
        QCOMPARE(window->ExamModel->QuestionsCount(), modelCount);
        window->ShowCard(TFormMain::CardBuildExam);
        QVERIFY(practice.Reasons->isVisibleTo(window.get()));
        QVERIFY(practice.Reasons->text().startsWith(Tr(164)));
        // The questions asked, blanks among them, are counted as questions, never as "answers".
        QVERIFY2(!practice.Reasons->text().contains("answers") && practice.Reasons->text().contains("(questions: "),
                 qPrintable(practice.Reasons->text()));
        Snapshot(window.get(), "weak-topics-en");
        window->ShowCard(TFormMain::CardExam);
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        const std::vector<TAttemptPoint> attempts = window->Learner->History().Progress().attempts;
        QVERIFY(attempts.size() >= 3);
        QCOMPARE(attempts[attempts.size() - 2].kind, TAttemptKind::Mistakes);
        QCOMPARE(attempts.back().kind, TAttemptKind::WeakTopics);
        window->LearnerPages->ActionProgress->trigger(); // File > Progress: the button is on the start page
        // Three exams of twelve questions: enough answers for the readiness of the next.
        QVERIFY2(window->LearnerPages->Progress->ReadinessText().contains("Next full exam of"),
                 qPrintable(window->LearnerPages->Progress->ReadinessText()));
        Snapshot(window.get(), "progress-kinds-en");
        // A plain exam again: no reasons on its build page.
        StartExam(*window);
        QVERIFY(!practice.Reasons->isVisibleTo(window.get()));
    }

    // Every page a learner passes through, in the order of a weak-topic exam: each of its
    // controls is pressed where the learner's mouse presses it.
    void everyControlOnEveryPageTakesTheMouse()
    {
        auto window = NewWindow();
        ExpectEveryControlTakesTheMouse(window.get(), "the start page");
        StartExam(*window);
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        StartExam(*window, nullptr, window->Practice, &TPracticeButtons::ButtonWeakTopics);
        for (const auto &[card, page] : {std::pair{TFormMain::CardBuildExam, "the build page with its reasons"},
                                         {TFormMain::CardExam, "the exam page"}}) {
            window->ShowCard(card);
            ExpectEveryControlTakesTheMouse(window.get(), page);
        }
        window->ShowCard(TFormMain::CardParams);
        ExpectEveryControlTakesTheMouse(window.get(), "the topic page");
        window->ShowCard(TFormMain::CardExam);
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        ExpectEveryControlTakesTheMouse(window.get(), "the result page");
        ClickAsLearner(window->LearnerPages->ButtonReview);
        ExpectEveryControlTakesTheMouse(window.get(), "the review page");
        window->LearnerPages->ActionProgress->trigger();
        ExpectEveryControlTakesTheMouse(window.get(), "the progress page");
    }

    // Before the first finished exam the chart says so, with no axes over nothing (the chart
    // alone: under Wine the learner's data folder is shared by the tests).
    void anEmptyProgressChartSaysSo()
    {
        TScoreChart chart;
        chart.resize(800, 260);
        chart.SetTitle(Tr(132));
        chart.SetEmptyText(Tr(178));
        chart.SetPoints({});
        // An axis or a grid line is a row drawn across most of the chart; text is not.
        const QImage image = chart.grab().toImage();
        const QColor background = image.pixelColor(0, image.height() - 1);
        bool line = false, text = false;
        for (int y = 0; y < image.height(); ++y) {
            int drawn = 0;
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixelColor(x, y) != background;
            line = line || drawn > image.width() * 6 / 10;
            text = text || drawn > 0;
        }
        QVERIFY2(!line, "no axes over no attempt");
        QVERIFY2(text, "the chart tells why it is empty");
        QCOMPARE(chart.accessibleName(), Tr(132));
        QCOMPARE(chart.accessibleDescription(), Tr(178)); // and says it to a screen reader
        // The attempts in words: how many, when, first, last and best.
        SetCurrentLanguageIndex(langEnglish);
        const TInterfaceDates dates(langEnglish);
        const QDateTime day(QDate(2026, 3, 2), QTime(10, 0));
        const auto date = [&](int later) { return dates.Text(day.addDays(later), dates.DateFormat()); };
        chart.SetPoints({{day, 12.5, 50, 0}});
        QCOMPARE(chart.accessibleDescription(), QStringLiteral("One attempt, on %1: 12.50 points").arg(date(0)));
        chart.SetPoints({{day, 12.5, 50, 0}, {day.addDays(3), 40, 50, 0}, {day.addDays(9), 31.25, 50, 1}});
        QCOMPARE(chart.accessibleDescription(),
                 QStringLiteral("Attempts: 3, from %1 to %2. Points: first 12.50, last 31.25, best 40.00").arg(date(0), date(9)));
        Snapshot(&chart, "progress-empty-chart-en");
    }

    void historyReviewProgressAndExport()
    {
        auto window = NewWindow();
        const int before = window->Learner->History().AttemptCount();
        StartExam(*window);
        Answer(*window, Correct(*window)); // question 1 right
        window->ButtonNextClick();
        const QString correct = Correct(*window);
        const QString wrong = correct == "A" ? "B" : "A";
        Answer(*window, wrong); // question 2 wrong
        window->ButtonNextClick();
        QTest::keyClick(window->VST_TreeExam, Qt::Key_F); // question 3 flagged, unanswered
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        QCOMPARE(window->Learner->History().AttemptCount(), before + 1);

        TLearnerPages &pages = *window->LearnerPages;
        ClickAsLearner(pages.ButtonReview);
        QCOMPARE(window->CurrentCard(), TFormMain::CardReview);
        TReviewPage &review = *pages.Review;
        QCOMPARE(review.Shown().size(), 12);
        struct TCase
        {
            TReviewPage::TFilter filter;
            QList<int> shown;
            QString given; // of the first shown
        };
        const TCase cases[] = {
            {TReviewPage::rfRight, {1}, "Your answer: " + NormalizeAnswer(FormatClassic, window->ExamModel->GetQuestion(0).Answer)},
            {TReviewPage::rfWrong, {2}, "Your answer: " + wrong},
            {TReviewPage::rfFlagged, {3}, "Your answer: no answer"},
            {TReviewPage::rfUnanswered, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "Your answer: no answer"},
        };
        for (const TCase &c : cases) {
            ClickAsLearner(review.FilterButton(c.filter));
            QCOMPARE(review.Shown(), c.shown);
            QCOMPARE(review.Current(), c.shown.first());
            QCOMPARE(review.GivenText(), c.given);
        }
        QCOMPARE(review.FilterButton(TReviewPage::rfWrong)->text(), QString("Wrong (1)"));
        QTest::keyClick(review.List(), Qt::Key_Down); // keys move through the filtered list
        QCOMPARE(review.Current(), 4);
        review.SetFilter(TReviewPage::rfAll);
        // A worked solution under the questions that have one (every other question of the bank).
        for (int row = 0; row < review.List()->count(); ++row) {
            review.List()->setCurrentRow(row);
            const qint64 id = window->ExamModel->GetBaseIndex(review.Current() - 1);
            QCOMPARE(review.SolutionShown(), id % 2 == 0);
            // The picture speaks the question's words, as on the exam page.
            const QString words = ClientFixture::QuestionWords(id);
            const QString name = words.isEmpty() ? TrFormat(190, {review.Current()}) : TrFormat(191, {review.Current(), words});
            QVERIFY2(Heard(&review, [&](QAccessibleInterface *node) { return node->text(QAccessible::Name) == name; }), qPrintable(name));
        }
        review.List()->setCurrentRow(0);
        Snapshot(window.get(), "review-en");
        QVERIFY2(UnnamedControls(window.get()).isEmpty(), qPrintable("review page: " + UnnamedControls(window.get()).join(", ")));
        review.List()->setCurrentRow(5);
        review.OnBack();
        QCOMPARE(window->CurrentCard(), TFormMain::CardResult);
        // The review of another attempt opens on its first question, wherever the last one was.
        review.Show(window->Learner->Attempt(*window->ExamModel), {});
        QCOMPARE(review.Current(), 1);
        review.OnBack();

        // Exports: a CSV of one row per question, a PDF whose first page becomes a picture.
        TTavelkoRegistry().SetLastFolder(fFiles.path());
        TFileDialog::SetNextFileName(FilePath("result"));
        ClickAsLearner(pages.ButtonCsv);
        // Proposed: the exam's name and the date, in the folder last used; said where it went.
        QCOMPARE(TFileDialog::LastProposal(), QDir(fFiles.path()).filePath(TFileDialog::SuggestedName(window->ExamModel->Name) + ".csv"));
        QVERIFY(TFileDialog::SuggestedName(window->ExamModel->Name).endsWith(QDate::currentDate().toString(Qt::ISODate)));
        QCOMPARE(window->statusBar()->currentMessage(), TrFormat(159, {QDir::toNativeSeparators(FilePath("result.csv"))}));
        QFile csv(FilePath("result.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray text = csv.readAll();
        QVERIFY(text.startsWith("\xEF\xBB\xBF" "Number,Subject,Topic,Correct answer,Your answer,Result,Flagged\r\n"));
        QCOMPARE(text.count("\r\n"), 13);
        QVERIFY(text.contains("\r\n2,Algebra,"));
        // Topics by their names, sub-branches told apart; never a bare number.
        const QStringList rows = QString::fromUtf8(text.mid(3)).split("\r\n", Qt::SkipEmptyParts).mid(1);
        for (const QString &row : rows) {
            const QString topic = row.section(u',', 2, 2);
            QVERIFY2(QRegularExpression("^(A[1-5]|(Mechanics|Electricity) › [ME][12])$").match(topic).hasMatch(), qPrintable(row));
        }
        TFileDialog::SetNextFileName(FilePath("result.PDF"));
        ClickAsLearner(pages.ButtonPdf);
        QFile pdf(FilePath("result.PDF"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
            QSKIP("no pdftoppm here to look at the PDF's page (a Windows build under Wine)");
        const QString folder = qEnvironmentVariable("TAVELKO_SCREENSHOTS", fFiles.path());
        QDir().mkpath(folder);
        const QString page = QDir(folder).filePath("result-pdf");
        QCOMPARE(QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf.fileName(), page}), 0);
        QImage rendered(page + ".png");
        QVERIFY(rendered.width() > 400 && rendered.height() > rendered.width()); // an A4 page
        int ink = 0;
        for (int y = 0; y < rendered.height(); y += 4)
            for (int x = 0; x < rendered.width(); x += 4)
                ink += qGray(rendered.pixel(x, y)) < 128;
        QVERIFY2(ink > 200, "the page carries text");

        // Progress: both subjects, every attempt on the chart.
        pages.ActionProgress->trigger(); // File > Progress: the button is on the start page
        QCOMPARE(window->CurrentCard(), TFormMain::CardProgress);
        QTreeWidget *table = pages.Progress->Table();
        QCOMPARE(table->topLevelItemCount(), 2);
        QVERIFY(table->topLevelItem(0)->childCount() > 0);
        QVERIFY(!table->topLevelItem(0)->child(0)->text(0).isEmpty());
        const TScoreChart &chart = *pages.Progress->Chart();
        QCOMPARE(chart.PointCount(), before + 1);
        // The score from 0 to the exam's maximum; attempts of one day told apart by their hour.
        QCOMPARE(chart.ScoreMin(), 0.0);
        QCOMPARE(chart.ScoreMax(), window->Learner->Attempt(*window->ExamModel).maxScore);
        for (int i = 0; i < chart.PointCount(); ++i) // every attempt inside the frame
            QVERIFY(QRectF(chart.rect()).contains(chart.PointAt(i)));
        QVERIFY(window->Learner->Attempt(*window->ExamModel).maxScore > 0);
        Snapshot(window.get(), "progress-en");
        QVERIFY2(UnnamedControls(window.get()).isEmpty(), qPrintable("progress page: " + UnnamedControls(window.get()).join(", ")));
        pages.Progress->OnBack();
        QCOMPARE(window->CurrentCard(), TFormMain::CardResult);

        // A retake finished again is a second attempt; the first stays.
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonReExamClick();
        ClickAsLearner(window->ButtonStart);
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        QCOMPARE(window->Learner->History().AttemptCount(), before + 2);

        // Closed (the topic structure gone with it) and in another run: the names stay.
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ActionCloseExecute();
        auto later = NewWindow();
        QVERIFY(later->Structure.isEmpty());
        later->LearnerPages->ShowProgress();
        QTreeWidget *names = later->LearnerPages->Progress->Table();
        QStringList topics;
        for (int s = 0; s < names->topLevelItemCount(); ++s) {
            QVERIFY(!names->topLevelItem(s)->text(3).isEmpty()); // each subject has its trend
            for (int t = 0; t < names->topLevelItem(s)->childCount(); ++t)
                topics.append(names->topLevelItem(s)->child(t)->text(0));
        }
        QVERIFY2(topics.contains("A1") && topics.contains("Mechanics › M1") && topics.contains("Electricity › E1"), qPrintable(topics.join(", ")));
        const QStringList labels = later->LearnerPages->Progress->Chart()->TimeLabels();
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size()); // no two ticks read alike
    }

    void prevAndNextAtTheEnds()
    {
        auto window = NewWindow();
        StartExam(*window);
        window->ButtonPrevClick();
        QCOMPARE(window->fSelectedQuestionIndex, 0); // nothing before the first
        for (int i = 0; i < 4; ++i)
            window->ButtonNextClick();
        QCOMPARE(window->fSelectedQuestionIndex, 4); // the last of Algebra
        QTest::keyClick(window->VST_TreeExam, Qt::Key_Right);
        QCOMPARE(window->fSelectedQuestionIndex, 5);
        QCOMPARE(window->LabelQuestionInfo->text(), QString("Subject: \"Physics\", question number: 6"));
        QTest::keyClick(window->VST_TreeExam, Qt::Key_Up);
        QCOMPARE(window->fSelectedQuestionIndex, 4);
        QTest::keyClick(window->VST_TreeExam, Qt::Key_End);
        QTest::keyClick(window->VST_TreeExam, Qt::Key_Home);
        QTest::keyClick(window->VST_TreeExam, Qt::Key_P);
        QCOMPARE(window->fSelectedQuestionIndex, 4); // the tree's own keys do nothing
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(window->VST_TreeExam, Qt::Key_Space);
        QCOMPARE(window->fSelectedQuestionIndex, 11); // nothing after the last
    }

    void warningColourAndTimeOut()
    {
        auto window = NewWindow();
        StartExam(*window);
        window->SetTime(601);
        QCOMPARE(window->LabelTime->palette().color(QPalette::WindowText), QColor(Qt::black));
        window->TimerExamTimer();
        QCOMPARE(window->LabelTime->text(), QString("00:10:00"));
        QCOMPARE(window->LabelTime->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // What a screen reader is given to say at once (with an alert) as the clock passes a warning.
        QCOMPARE(window->LabelTime->accessibleDescription(), TrFormat(185, {"00:10:00"}));
        window->TimerExamTimer();
        window->SetTime(61);
        QCOMPARE(window->LabelTime->accessibleDescription(), TrFormat(185, {"00:10:00"}));
        window->TimerExamTimer();
        QCOMPARE(window->LabelTime->accessibleDescription(), TrFormat(185, {"00:01:00"}));
        window->SetTime(1);
        window->TimerExamTimer();
        QCOMPARE(window->LabelTime->text(), QString("00:00:00"));
        QCOMPARE(TMessageBox::History().last(), Tr(36));
        QCOMPARE(window->CurrentCard(), TFormMain::CardResult);
        QVERIFY(!window->TimerExam.isActive());
        QVERIFY(window->LabelResultInfo->text().endsWith("Remaining time: 00:00:00"));
    }

    void finishedExamsOpenOnTheirResultAndRetakeStartsOver()
    {
        auto window = NewWindow();
        StartExam(*window);
        Answer(*window, Correct(*window));
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        QCOMPARE(TMessageBox::History().last(), QString("There are 11 unanswered questions! Shall we finish the exam?"));
        TFileDialog::SetNextFileName(FilePath("finished.QMVX"));
        window->ActionSaveAsExecute();
        const QString saved = FilePath("finished.QMVX.qmvx");
        QVERIFY(QFileInfo::exists(saved));

        window->OpenExamFile(saved);
        WaitForFinish(*window);
        QCOMPARE(window->CurrentCard(), TFormMain::CardResult);
        QCOMPARE(window->ResultControl->Layout().columns.first().mark, TResultControl::mkRight);

        // An unfinished exam, retaken: full time, no answers, the same questions.
        StartExam(*window);
        Answer(*window, "A");
        window->TimerExamTimer();
        TFileDialog::SetNextFileName(FilePath("halfway.qmvx"));
        window->ActionSaveExecute();
        window->ShowOpenExamOption = [](TFormOpenExamOption &) { return int(TFormOpenExamOption::ooRetake); };
        window->OpenExamFile(FilePath("halfway.qmvx"));
        WaitForFinish(*window);
        QCOMPARE(window->CurrentCard(), TFormMain::CardBuildExam);
        QCOMPARE(window->ExamModel->RestTime, 10800);
        QCOMPARE(window->ExamModel->UnUnsweredCount(), 12);

        // Cancel (or closing the dialog) discards the exam.
        window->ShowOpenExamOption = [](TFormOpenExamOption &dialog) {
            dialog.close();
            return dialog.result();
        };
        TMessageBox::SetNextAnswer(TMessageBox::No); // do not save the open one
        window->ReopenExecute(window->MenuReopen->actions().at(0));
        WaitForFinish(*window);
        QVERIFY(!window->ExamModel);
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
    }

    // A retake starts on its first subject's heading, however far down the last one was left. The
    // tree is made shorter than the exam, as a long exam's is on a small screen.
    void aRetakeOpensOnTheFirstHeading()
    {
        auto window = NewWindow();
        window->resize(800, 600);
        StartExam(*window);
        QTreeWidget *tree = window->VST_TreeExam;
        tree->setMaximumHeight(5 * TExamNavigator::RowHeight);
        QTest::qWait(20);
        QTreeWidgetItem *last = tree->topLevelItem(tree->topLevelItemCount() - 1);
        tree->setCurrentItem(last->child(last->childCount() - 1));
        QVERIFY(tree->verticalScrollBar()->value() > 0);
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        ClickAsLearner(window->ButtonReExam);
        ClickAsLearner(window->ButtonStart);
        QCOMPARE(window->CurrentCard(), TFormMain::CardExam);
        QTest::qWait(20);
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0)->child(0));
        QCOMPARE(tree->verticalScrollBar()->value(), 0);
        QVERIFY(tree->visualItemRect(tree->topLevelItem(0)).top() >= 0);
    }

    // The file dialogs open where the learner was last, else in the documents folder, and
    // propose a name a learner can tell apart.
    void fileDialogsOpenWhereTheLearnerWasLast()
    {
        TTavelkoRegistry().SetLastFolder(QString());
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(TFileDialog::StartFolder(), QFileInfo(documents).isDir() ? documents : QDir::homePath());
        TFileDialog::SetNextFileName(FilePath("opened.qmvx"));
        TFileDialog::GetOpenFileName(nullptr);
        QCOMPARE(TFileDialog::StartFolder(), fFiles.path());
        TFileDialog::SetNextFileName(QString()); // cancelled: the folder stays
        TFileDialog::GetSaveFileName(nullptr, TFileDialog::ExamFileFilter(), "x.qmvx");
        QCOMPARE(TFileDialog::LastProposal(), fFiles.filePath("x.qmvx"));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(TFileDialog::SuggestedName("Full mock exam"), "Full mock exam " + today);
        QCOMPARE(TFileDialog::SuggestedName(" Math: a/b?\t<c>|\"d\" "), "Math ab cd " + today);
        QCOMPARE(TFileDialog::SuggestedName("/"), today);
    }

    // Qt's own texts (here the file dialog's) follow the interface language, Azerbaijani included.
    void qtTextsFollowTheLanguage()
    {
        auto window = NewWindow();
        const auto lookIn = [] {
            QFileDialog dialog(nullptr, QString(), QString(), TFileDialog::ExamFileFilter());
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            QStringList labels;
            for (const QLabel *label : dialog.findChildren<QLabel *>())
                labels.append(label->text());
            return labels;
        };
        QVERIFY(lookIn().contains("Look in:"));
        const struct
        {
            int language;
            const char *text;
        } languages[] = {{langAzerbaijani, "Baxılan yer:"}, {langRussian, "Перейти к:"}, {langTurkish, "Arama konumu:"}};
        for (const auto &l : languages) {
            window->ComboBoxExLanguageSelect(l.language);
            QVERIFY2(lookIn().contains(QString::fromUtf8(l.text)), qPrintable(lookIn().join(" | ")));
        }
        window->ComboBoxExLanguageSelect(langEnglish);
        QVERIFY(lookIn().contains("Look in:"));
    }

    void damagedAndMissingFiles()
    {
        auto window = NewWindow();
        const QString damaged = FilePath("damaged.qmvx");
        {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x\x9c not an exam file at all");
        }
        window->OpenExamFile(damaged);
        WaitForFinish(*window);
        QCOMPARE(TMessageBox::History().last(), Tr(65) + "\n" + QDir::toNativeSeparators(damaged)); // the file named
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
        QVERIFY(!window->ExamModel);
        QVERIFY(!window->Busy());
        QCOMPARE(window->ReopenManager->Count(), 0);

        // A path that does not exist (a command line, say): row 48, and it is not remembered.
        window->OpenExamFile(FilePath("no such exam.qmvx"));
        WaitForFinish(*window);
        QCOMPARE(TMessageBox::History().last(), Tr(48) + "\n" + QDir::toNativeSeparators(FilePath("no such exam.qmvx")));
        QCOMPARE(window->ReopenManager->Count(), 0);

#ifndef Q_OS_WIN
        // A device handed over as an exam (a command line, another start, a link named .qmvx) is
        // a damaged file at once, not an endless read.
        window->OpenExamFile("/dev/zero");
        WaitForFinish(*window);
        QCOMPARE(TMessageBox::History().last(), Tr(65) + "\n/dev/zero");
        QVERIFY(!window->ExamModel);
#endif

        // The window is still usable: a new exam can be made.
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ActionNewExecute();
        WaitForFinish(*window);
        QCOMPARE(window->CurrentCard(), TFormMain::CardNew);
    }

    void aRecentItemWhoseFileIsGone()
    {
        auto window = NewWindow();
        const QString gone = FilePath("gone.qmvx");
        window->ReopenManager->AddNewItem(gone);
        window->ReopenExecute(window->MenuReopen->actions().at(0));
        QCOMPARE(TMessageBox::History().last(), Tr(48) + "\n" + QDir::toNativeSeparators(gone));
        QCOMPARE(window->ReopenManager->GetItem(0), gone);
        QCOMPARE(window->fDownloadMode, dmNone);

        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ReopenClearExecute(nullptr);
        QCOMPARE(TMessageBox::History().last(), Tr(47));
        QCOMPARE(window->ReopenManager->Count(), 0);
    }

    void droppedFiles()
    {
        auto window = NewWindow();
        window->FormDropFiles({FilePath("a.qmvx"), FilePath("b.qmvx")});
        window->FormDropFiles({FilePath("a.Qmvx")});
        window->FormDropFiles({FilePath("a.txt")});
        QCOMPARE(window->fDownloadMode, dmNone);
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
        QVERIFY(TMessageBox::History().isEmpty());
        window->FormDropFiles({FilePath("a.QMVX")});
        QCOMPARE(window->fDownloadMode, dmModelListOffline);
        WaitForFinish(*window);
        QCOMPARE(TMessageBox::History().last(), Tr(48) + "\n" + QDir::toNativeSeparators(FilePath("a.QMVX")));
    }

    void savingWithoutAnExamOrWhileBusy()
    {
        auto window = NewWindow();
        window->ActionSaveExecute();
        QCOMPARE(TMessageBox::History().last(), Tr(41));
        window->ActionSaveAsExecute();
        QCOMPARE(TMessageBox::History().size(), 2);
        window->ActionNewExecute();
        window->ActionSaveExecute(); // busy: nothing at all
        window->ActionSaveAsExecute();
        QCOMPARE(TMessageBox::History().size(), 2);
        WaitForFinish(*window);

        // Cancelling the save dialog leaves the exam open with its clock running again.
        ClickAsLearner(qobject_cast<QPushButton *>(window->BG_ExamModelsLayout->itemAt(0)->widget()));
        WaitForFinish(*window);
        ClickAsLearner(window->ButtonCreate);
        WaitForFinish(*window);
        ClickAsLearner(window->ButtonStart);
        window->ActionSaveExecute();
        QVERIFY(window->ExamModel);
        QVERIFY(window->TimerExam.isActive());
    }

    void commandLineArgumentsAreOnePath()
    {
        auto window = NewWindow({FilePath("My"), "Exams.qmvx"});
        window->FormShow();
        const QString joined = FilePath("My") + " Exams.qmvx";
        QCOMPARE(TTavelkoRegistry().GetExecuteParam(), joined);
        QCOMPARE(window->fSaveFileName, joined);
        WaitForFinish(*window);
        QCOMPARE(TMessageBox::History().last(), Tr(48) + "\n" + QDir::toNativeSeparators(joined));
    }

    // The copy is written while there is unsaved work, goes when the exam is saved or discarded on
    // purpose, stays when the window closes, and is offered at the next start.
    void theRecoveryCopyFollowsTheExamUntilItIsSavedOrDiscarded()
    {
        const TRecoveryStore store;
        auto copyAnswers = [&] {
            const auto copy = store.ReadExam();
            return copy->GetQuestion(0).UserAnswer + copy->GetQuestion(1).UserAnswer;
        };
        {
            auto window = NewWindow();
            StartExam(*window);
            Answer(*window, "B");
            window->Recovery->Flush();
            QCOMPARE(copyAnswers(), QString("B#"));
            TFileDialog::SetNextFileName(FilePath("kept.qmvx"));
            window->ActionSaveAsExecute();
            window->Recovery->Flush();
            QVERIFY(!store.Exists()); // the file holds it all

            StartExam(*window);
            Answer(*window, "C");
            TMessageBox::SetNextAnswer(TMessageBox::Yes);
            window->ActionCloseExecute();
            window->Recovery->Flush();
            QVERIFY(!store.Exists()); // discarded on purpose

            StartExam(*window);
            Answer(*window, "D");
            window->VST_TreeExam->setCurrentItem(window->QuestionNode(1));
            window->SetTime(4000);
            QCOMPARE(window->fSelectedQuestionIndex, 1);
        } // the window goes, as at Exit: the copy stays, up to the latest state
        QCOMPARE(copyAnswers(), QString("D#"));
        QCOMPARE(store.ReadExam()->LastFocusedIndex, 1);

        auto window = NewWindow();
        QString offered;
        window->Recovery->ShowOffer = [&](TFormRecovery &dialog) {
            offered = dialog.LabelInfo->text();
            return int(TFormRecovery::roContinue);
        };
        window->FormShow();
        QVERIFY2(offered.contains("Answered: 1, unanswered: 11. Time left: 01:06:40."), qPrintable(offered));
        QTRY_COMPARE_WITH_TIMEOUT(window->CurrentCard(), TFormMain::CardExam, 15000);
        QCOMPARE(window->fSelectedQuestionIndex, 1);
        QCOMPARE(window->ExamModel->RestTime, 4000);
        QCOMPARE(window->ExamModel->GetQuestion(0).UserAnswer, QString("D"));
        QVERIFY(window->fSaveFileName.isEmpty()); // never saved: Save asks where
        QCOMPARE(window->ReopenManager->GetItem(0), FilePath("kept.qmvx")); // the copy is not a recent file
    }

    void aDamagedRecoveryCopyIsMovedAsideAndSaidOnce()
    {
        const TRecoveryStore store;
        QDir().mkpath(store.Folder());
        {
            QFile file(store.ExamPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x\x9c half an exam");
        }
        bool offered = false;
        auto window = NewWindow();
        window->Recovery->ShowOffer = [&](TFormRecovery &) { return offered = true, int(TFormRecovery::roContinue); };
        window->FormShow();
        QVERIFY(!offered);
        QCOMPARE(TMessageBox::History().size(), 1);
        QVERIFY(TMessageBox::History().first().startsWith("The recovery copy of the last exam is damaged"));
        QVERIFY(!store.Exists());
        QCOMPARE(QDir(store.Folder()).entryList({"recovery-damaged-*.qmvx"}).size(), 1);
        QCOMPARE(window->CurrentCard(), TFormMain::CardStart);
    }

    // After "Save exam as", a new exam saved with Save asks for its own file.
    void aNewExamNeverOverwritesTheLastSavedOne()
    {
        auto window = NewWindow();
        StartExam(*window);
        Answer(*window, "A");
        TFileDialog::SetNextFileName(FilePath("earlier.qmvx"));
        window->ActionSaveAsExecute();
        const QByteArray earlier = ClientFixture::ReadAll(FilePath("earlier.qmvx"));
        QVERIFY(!earlier.isEmpty());

        StartExam(*window);
        Answer(*window, "E");
        TFileDialog::SetNextFileName(QString()); // the learner cancels the save dialog
        window->ActionSaveExecute();
        QCOMPARE(ClientFixture::ReadAll(FilePath("earlier.qmvx")), earlier);
        QVERIFY(window->ExamModel); // still there, unsaved
    }

    // Replacing the exam resets the result list that borrowed the one before; run under
    // AddressSanitizer too (test_client_exam_sanitized).
    void replacingTheExamResetsWhatBorrowsIt()
    {
        auto window = NewWindow();
        StartExam(*window);
        Answer(*window, "A");
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        TFileDialog::SetNextFileName(FilePath("done.qmvx"));
        window->ActionSaveAsExecute();
        StartExam(*window);
        TFileDialog::SetNextFileName(FilePath("open.qmvx"));
        window->ActionSaveAsExecute();

        window->OpenExamFile(FilePath("done.qmvx")); // a finished exam: its result list
        WaitForFinish(*window);
        QVERIFY(window->ResultControl);
        window->ShowOpenExamOption = [](TFormOpenExamOption &) { return int(TFormOpenExamOption::ooContinue); };
        window->OpenExamFile(FilePath("open.qmvx")); // replaces it while the list still shows
        WaitForFinish(*window);
        QVERIFY(!window->ResultControl);
        ClickAsLearner(window->ButtonStart);
        window->resize(1000, 700);
        QTest::qWait(50);
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        QCOMPARE(window->CurrentCard(), TFormMain::CardResult);
        window->resize(1300, 900);
        QTest::qWait(50);
        window->PaintBoxResult->repaint();
    }

    // At both sizes and in every language, the status text and the result heading show whole; the
    // pictures go to TAVELKO_SCREENSHOTS when it names a folder.
    void noTextTheLearnerNeedsIsCut_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QSize>("size");
        for (int language = 0; language < LanguageCount; ++language)
            for (const QSize size : {QSize(800, 600), QSize(1024, 700), QSize(1600, 1000)})
                QTest::addRow("%s %dx%d", qPrintable(LanguageName(language)), size.width(), size.height()) << language << size;
    }

    void noTextTheLearnerNeedsIsCut()
    {
        QFETCH(int, language);
        QFETCH(QSize, size);
        const auto whole = [](QLabel *label) {
            label->window()->layout()->activate();
            QApplication::processEvents();
            if (label->wordWrap())
                return label->heightForWidth(label->contentsRect().width()) <= label->contentsRect().height();
            return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
        };
        // A button's text keeps clear of its border (its frame is 2 pixels).
        const auto clearOfBorder = [](QPushButton *button) {
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            return (button->width() - icon - button->fontMetrics().horizontalAdvance(button->text())) / 2 - 2 >= 8;
        };
        const char *codes[] = {"en", "az", "ru", "tr"};
        const QString name = QStringLiteral("%1-%2x%3").arg(codes[language]).arg(size.width()).arg(size.height());
        auto window = NewWindow();
        window->ComboBoxExLanguage->setCurrentIndex(language);
        emit window->ComboBoxExLanguage->activated(language);
        window->resize(size);
        window->ActionNewExecute();
        QVERIFY(!window->StatusText->text().isEmpty());
        QVERIFY2(whole(window->StatusText), qPrintable(window->StatusText->text()));
        Snapshot(window.get(), "status-" + name);
        WaitForFinish(*window);
        ClickAsLearner(qobject_cast<QPushButton *>(window->BG_ExamModelsLayout->itemAt(0)->widget()));
        WaitForFinish(*window);
        // The three ways to build an exam, each with the room its text asks for.
        window->layout()->activate();
        Snapshot(window.get(), "topics-" + name);
        for (QPushButton *button : {window->ButtonCreate, window->Practice->ButtonWeakTopics, window->Practice->ButtonMistakes}) {
            QVERIFY2(button->isVisibleTo(window.get()), qPrintable(button->text()));
            QVERIFY2(button->width() >= button->sizeHint().width() && clearOfBorder(button),
                     qPrintable(QStringLiteral("%1: %2 px").arg(button->text()).arg(button->width())));
        }
        ClickAsLearner(window->ButtonCreate);
        // While the questions come, the spinner stays clear of the waiting text.
        QVERIFY(window->ActivityIndicator && window->ActivityIndicator->isVisible());
        const QRect text = window->LabelCreateInfo->fontMetrics().boundingRect(
            window->LabelCreateInfo->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, window->LabelCreateInfo->text());
        QVERIFY(!window->ActivityIndicator->geometry().intersects(
            QRect(window->LabelCreateInfo->mapTo(window->ActivityIndicator->parentWidget(), text.topLeft()), text.size())));
        Snapshot(window.get(), "build-" + name);
        WaitForFinish(*window);
        ClickAsLearner(window->ButtonStart);
        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        QCOMPARE(window->CurrentCard(), TFormMain::CardResult);
        QTest::qWait(20);
        Snapshot(window.get(), "result-" + name);
        QVERIFY2(whole(window->LabelResultInfo), qPrintable(window->LabelResultInfo->text()));
        // The heading in two lines at most, beside the buttons or over them, and every button whole
        // in the window.
        QLabel *heading = window->LabelResultInfo;
        QVERIFY2(heading->heightForWidth(heading->contentsRect().width()) <= 2 * heading->fontMetrics().lineSpacing(),
                 qPrintable(QStringLiteral("%1: %2 px wide").arg(heading->text()).arg(heading->contentsRect().width())));
        for (QPushButton *button : heading->parentWidget()->findChildren<QPushButton *>()) {
            const QRect place(button->mapTo(window.get(), QPoint(0, 0)), button->size());
            QVERIFY2(window->rect().contains(place) && clearOfBorder(button), qPrintable(button->text()));
        }
        // The retake button keeps its width and its text keeps clear of its edges.
        QPushButton *retake = window->ButtonReExam;
        QCOMPARE(retake->width(), 249);
        QVERIFY2(retake->fontMetrics().horizontalAdvance(retake->text()) + retake->iconSize().width() + 6 + 2 * 12 <= retake->width(),
                 qPrintable(retake->text()));
        // The list's own heading and titles, drawn at their size or smaller, never past the width.
        const TResultControl::TLayout &layout = window->ResultControl->Layout();
        const qreal room = window->ResultControl->Width() - 2 * 30;
        const auto fits = [room](const QString &text, int pixels) {
            QFont font;
            font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
            font.setPixelSize(pixels);
            return QFontMetricsF(font).horizontalAdvance(text) <= room;
        };
        QVERIFY2(fits(layout.headingText, layout.headingPixels), qPrintable(layout.headingText));
        for (qsizetype i = 0; i < layout.titleTexts.size(); ++i) {
            QVERIFY2(fits(layout.titleTexts[i], layout.titlePixels[i]), qPrintable(layout.titleTexts[i]));
            // The subjects' titles are one kind of heading: one size for all, whatever their lengths.
            QCOMPARE(layout.titlePixels[i], layout.titlePixels.first());
        }
        window->ComboBoxExLanguage->setCurrentIndex(langEnglish);
        emit window->ComboBoxExLanguage->activated(langEnglish);
    }

    // The pages that show names the learner did not choose (the demo's long subject names) in
    // every language and at small and large sizes: the question tree, the review list, the
    // progress table and the exported PDF keep every word whole.
    void learnerPagesKeepEveryWordWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QSize>("size");
        for (int language = 0; language < LanguageCount; ++language)
            for (const QSize size : {QSize(800, 600), QSize(1024, 700), QSize(1600, 1000)})
                QTest::addRow("%s %dx%d", qPrintable(LanguageName(language)), size.width(), size.height()) << language << size;
    }

    void learnerPagesKeepEveryWordWhole()
    {
        QFETCH(int, language);
        QFETCH(QSize, size);
        const char *codes[] = {"en", "az", "ru", "tr"};
        const QString name = QStringLiteral("%1-%2x%3").arg(codes[language]).arg(size.width()).arg(size.height());
        // Whether text, wrapped at blanks into the width, keeps every word whole within the height.
        const auto whole = [](const QFontMetrics &metrics, const QString &text, int width, int height) {
            int lines = 0;
            for (const QString &paragraph : text.split(u'\n')) {
                int used = width + 1;
                for (const QString &word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
                    const int advance = metrics.horizontalAdvance(word);
                    if (advance > width)
                        return false; // a word that no line holds is cut
                    const int blank = used == 0 ? 0 : metrics.horizontalAdvance(u' ');
                    if (used + blank + advance > width) {
                        ++lines;
                        used = advance;
                    } else {
                        used += blank + advance;
                    }
                }
            }
            return lines * metrics.lineSpacing() <= height;
        };
        auto window = NewWindow();
        window->ComboBoxExLanguageSelect(language);
        window->resize(size);
        StartExam(*window);
        window->ExamModel->Predmets[0]->Name = "Units of measurement"; // the demo's longest
        window->ExamModel->Predmets[1]->Name = "Mathematics";
        window->FillExamTree();
        QTest::qWait(20);
        Snapshot(window.get(), "exam-" + name);
        QLabel *info = window->LabelQuestionInfo;
        QVERIFY2(info->fontMetrics().horizontalAdvance(info->text()) <= info->contentsRect().width(), qPrintable(info->text()));
        QTreeWidget *tree = window->VST_TreeExam;
        // The tree as the learner sees it: without flags, with a flag in each subject, compact.
        // Counted as if the scroll bar were there, as a longer exam has it.
        const int scrollBar = tree->verticalScrollBar()->isVisible() ? 0 : tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        auto treeWhole = [&](const char *how) {
            window->layout()->activate();
            QApplication::processEvents();
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem *subject = tree->topLevelItem(i);
                const QRect cell = tree->visualRect(tree->model()->index(i, 0));
                const int room = cell.width() - scrollBar - tree->iconSize().width() - 10;
                QVERIFY2(whole(QFontMetrics(subject->font(0)), subject->text(0), room, cell.height()),
                         qPrintable(QStringLiteral("%1 %2: %3").arg(name, how, subject->text(0))));
                for (int q = 0; q < subject->childCount(); ++q) {
                    const QRect number = tree->visualRect(tree->model()->index(q, 0, tree->model()->index(i, 0)));
                    QVERIFY2(tree->fontMetrics().horizontalAdvance(subject->child(q)->text(0))
                                 <= number.width() - scrollBar - tree->iconSize().width() - 10,
                             qPrintable(QStringLiteral("%1 %2: question %3").arg(name, how, subject->child(q)->text(0))));
                }
            }
        };
        treeWhole("without flags");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            tree->setCurrentItem(tree->topLevelItem(i)->child(0));
            QTest::keyClick(tree, Qt::Key_F);
        }
        treeWhole("with flags");
        Snapshot(window.get(), "exam-flags-" + name);
        window->Navigator->SetCompact(true);
        treeWhole("compact");
        Snapshot(window.get(), "exam-compact-" + name);
        window->Navigator->SetCompact(false);

        TMessageBox::SetNextAnswer(TMessageBox::Yes);
        window->ButtonFinishClick();
        TLearnerPages &pages = *window->LearnerPages;
        ClickAsLearner(pages.ButtonReview);
        QTest::qWait(20);
        Snapshot(window.get(), "review-" + name);
        QListWidget *list = pages.Review->List();
        for (int i = 0; i < list->count(); ++i) {
            const QRect row = list->visualItemRect(list->item(i));
            QVERIFY2(whole(list->fontMetrics(), list->item(i)->text(), list->viewport()->width() - 8, row.height()),
                     qPrintable(list->item(i)->text()));
        }
        window->layout()->activate();
        for (QLabel *answer : pages.Review->findChildren<QLabel *>())
            if (answer->text() == pages.Review->GivenText() || answer->text() == pages.Review->CorrectText())
                QVERIFY2(whole(answer->fontMetrics(), answer->text(), answer->contentsRect().width(), answer->contentsRect().height()),
                         qPrintable(answer->text()));
        // A matching answer ("B-E-A") is one word: wherever its label's line breaks, in its width
        // or in one a pixel too narrow for the whole line, it breaks at a blank.
        list->setCurrentRow(4);
        QCOMPARE(window->ExamModel->GetQuestion(4).Format, QString(FormatMatch));
        for (QLabel *answer : pages.Review->findChildren<QLabel *>()) {
            const QString text = answer->text();
            if (text != pages.Review->CorrectText())
                continue;
            for (const int width : {answer->contentsRect().width(), answer->fontMetrics().horizontalAdvance(text) - 1}) {
                QTextLayout lines(text, answer->font());
                QTextOption wrap;
                wrap.setWrapMode(QTextOption::WordWrap);
                lines.setTextOption(wrap);
                lines.beginLayout();
                for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
                    line.setLineWidth(width);
                    const int end = line.textStart() + line.textLength();
                    QVERIFY2(end == text.size() || text[end - 1].isSpace(), qPrintable(QStringLiteral("%1: %2 | %3").arg(name, text.left(end), text.mid(end))));
                }
                lines.endLayout();
            }
        }

        pages.Progress->OnBack = {};
        pages.ShowProgress();
        QTest::qWait(20);
        Snapshot(window.get(), "progress-" + name);
        QTreeWidget *table = pages.Progress->Table();
        for (int s = 0; s < table->topLevelItemCount(); ++s) {
            QTreeWidgetItem *subject = table->topLevelItem(s);
            QList<QTreeWidgetItem *> rows{subject};
            for (int t = 0; t < subject->childCount(); ++t)
                rows.append(subject->child(t));
            for (QTreeWidgetItem *item : rows) {
                const int depth = item == subject ? 1 : 2;
                QFont font = table->font();
                font.setBold(item->font(0).bold());
                const int room = table->header()->sectionSize(0) - depth * table->indentation() - 8;
                QVERIFY2(QFontMetrics(font).horizontalAdvance(item->text(0)) <= room, qPrintable(item->text(0)));
                for (int column = 1; column < table->columnCount(); ++column)
                    QVERIFY2(table->fontMetrics().horizontalAdvance(item->text(column)) <= table->header()->sectionSize(column),
                             qPrintable(item->text(column)));
            }
        }

        // The PDF's pages do not depend on the window; pdftotext reads them where it is found.
        if (size.width() == 1600 && !QStandardPaths::findExecutable("pdftotext").isEmpty()) {
            window->ShowCard(TFormMain::CardResult);
            TFileDialog::SetNextFileName(FilePath("words-" + name + ".pdf"));
            ClickAsLearner(pages.ButtonPdf);
            QProcess text;
            text.start("pdftotext", {"-layout", FilePath("words-" + name + ".pdf"), "-"});
            QVERIFY(text.waitForFinished(30000));
            const QString words = QString::fromUtf8(text.readAllStandardOutput());
            // The day the exam was finished, as the interface language writes dates.
            const TInterfaceDates dates(language);
            QVERIFY2(words.contains(dates.Text(QDateTime::currentDateTime(), dates.DateFormat())), qPrintable(words.left(400)));
            for (const char *subject : {"Units of measurement", "Mathematics"})
                QVERIFY2(QRegularExpression(QStringLiteral("\\b%1\\b").arg(subject).replace(u' ', QStringLiteral("\\s+"))).match(words).hasMatch(),
                         subject);
            // No word of the tables broken inside: a word cut in two leaves a piece that is the
            // start of a word the tables hold and no word itself, wherever the text of the PDF
            // puts the rest.
            text.start("pdftotext", {"-raw", FilePath("words-" + name + ".pdf"), "-"});
            QVERIFY(text.waitForFinished(30000));
            const QStringList tokens = QString::fromUtf8(text.readAllStandardOutput()).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            QStringList cellTexts{"Units of measurement", "Mathematics"};
            cellTexts << Tr(136).split(u';') << Tr(139) << Tr(140) << Tr(141) << Tr(142) << Tr(143) << Tr(144) << Tr(145) << Tr(147)
                      << Tr(129) << Tr(111) << Tr(112) << Tr(113) << window->Learner->History().TopicNames().values();
            QSet<QString> vocabulary;
            for (const QString &cell : cellTexts)
                for (const QString &word : cell.split(QRegularExpression("[\\s›·]+"), Qt::SkipEmptyParts))
                    vocabulary.insert(word);
            for (const QString &token : tokens) {
                if (token.size() < 3 || vocabulary.contains(token) || !token.front().isLetter())
                    continue;
                for (const QString &word : vocabulary)
                    QVERIFY2(!(word.size() > token.size() && word.startsWith(token)),
                             qPrintable(QStringLiteral("%1: \"%2\" broken after \"%3\"").arg(name, word, token)));
            }
        }
        window->ComboBoxExLanguageSelect(langEnglish);
    }

    // The buttons of a real message box speak the interface language, and with questions left
    // unanswered Enter does not end the exam.
    void enterInTheFinishQuestionKeepsAnUnfinishedExam()
    {
        auto window = NewWindow();
        StartExam(*window);
        window->ComboBoxExLanguage->setCurrentIndex(langRussian);
        emit window->ComboBoxExLanguage->activated(langRussian);
        TMessageBox::SetTestMode(false);
        QStringList buttons;
        QTimer::singleShot(100, [&] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            for (QAbstractButton *button : box->findChildren<QAbstractButton *>())
                buttons << button->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        window->ButtonFinishClick();
        TMessageBox::SetTestMode(true);
        buttons.sort();
        QCOMPARE(buttons, QStringList({TrIn(89, langRussian), TrIn(90, langRussian)}));
        QCOMPARE(window->CurrentCard(), TFormMain::CardExam);
        window->ComboBoxExLanguage->setCurrentIndex(langEnglish);
        emit window->ComboBoxExLanguage->activated(langEnglish);
    }

private:
    static void EXPECT_ROWS(TFormOpenExamOption &dialog)
    {
        QCOMPARE(dialog.windowTitle(), Tr(57));
        QCOMPARE(dialog.ValueList->item(0, 0)->text(), Tr(54));
        QCOMPARE(dialog.ValueList->item(0, 1)->text(), QString("03:00:00"));
        QCOMPARE(dialog.ValueList->item(1, 1)->text(), QString("02:59:55"));
        QCOMPARE(dialog.ValueList->item(2, 1)->text(), QString("00:00:05"));
        QCOMPARE(dialog.ValueList->item(3, 1)->text(), QString("12"));
        QCOMPARE(dialog.ValueList->item(4, 1)->text(), QString("4"));
        QCOMPARE(dialog.ValueList->item(5, 1)->text(), QString("8"));
        QCOMPARE(dialog.ButtonContinue->text(), Tr(63));
    }
};

QTEST_MAIN(TestClientExam)
#include "test_client_exam.moc"
