/*
 * Tests the results list, the attempt PDF report and the complaint dialog in process, against the
 * real local database where a complaint is stored. The helpers in the anonymous namespace build an
 * exam model of subjects and parts, and the list built on that model sets out its columns from the
 * parts' key and given answers. The tests then check the layout numbers, painting in a scroll box,
 * hovering and pressing, what a complaint writes to e_messages, and the PDF as pdftotext reads it
 * back. Qt Test calls init before each test, so every test starts in English with message boxes in
 * test mode.
 */
#include "AdminAccount.h"
#include "ServerEnv.h"
#include "UnitAttemptReport.h"
#include "UnitComplain.h"
#include "UnitDataModule.h"
#include "UnitExamModel.h"
#include "UnitMessageBox.h"
#include "UnitPaintBox.h"
#include "UnitResultControl.h"
#include "UnitSqlConnection.h"
#include "UnitTranslate.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// Appends one part, with its format, key and learner's answer, to a subject and returns the stored
// part. The reference stays valid after later appends, because the vector holds unique_ptrs and
// the part itself never moves.
TPredmetPart &AddPart(TExamPredmet &predmet, const QString &format, const QString &answers, const QString &given)
{
    auto part = std::make_unique<TPredmetPart>(format, 1, 1, true, 4, 1.0);
    part->Answer = answers;
    part->UserAnswer = given;
    predmet.Parts.push_back(std::move(part));
    return *predmet.Parts.back();
}

// Appends a subject to the model and returns it; the subject sits on the heap, so later push_backs
// leave the reference valid.
TExamPredmet &AddPredmet(TExamModel &model, const QString &name)
{
    model.Predmets.push_back(std::make_unique<TExamPredmet>(name, 1, 1, false));
    return *model.Predmets.back();
}

// Encodes a solid colour image as PNG bytes, for use as a question's picture in a model or in the
// dialog.
QByteArray Png(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Reads every complaint row back over the admin connection as "QID|Prelvinr_id|MESSAGE", in Id
// order, so a test can compare the whole table with one list.
QStringList StoredComplaints()
{
    TSqlConnection connection(AdminConfig());
    connection.Open();
    TSqlStatement query(connection, "SELECT CONCAT(QID, '|', Prelvinr_id, '|', MESSAGE) FROM e_messages ORDER BY Id");
    query.Execute();
    QStringList rows;
    while (query.Next())
        rows.append(query.Text(0));
    return rows;
}

} // namespace

class TestResultControl : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; without the servers' environment the whole run fails here.
    void initTestCase()
    {
        QVERIFY2(LoadServerEnvironment(), "the servers fixture must run first");
        TMessageBox::SetTestMode(true);
    }

    // The subjects' titles are one kind of heading: where a long one must shrink to fit, the
    // others take its size, in every language.
    void subjectTitlesShareOneSize()
    {
        TExamModel model("Titles", 600, 60);
        AddPart(AddPredmet(model, "Mathematics"), "#", "A", "A");
        // A blank given ('#') next to a right answer, under a title long enough to need shrinking.
        AddPart(AddPredmet(model, "Units of measurement and their conversion in practical problems"), "#", "B", "#");
        for (qint32 language : {langEnglish, langAzerbaijani, langRussian, langTurkish}) {
            SetCurrentLanguageIndex(language);
            // The list is built again after each switch, so its layout is worked out in that
            // language.
            TResultControl list(nullptr, &model, 700, 30, 30);
            const TResultControl::TLayout &layout = list.Layout();
            QCOMPARE(layout.titlePixels.size(), 2);
            // A long title is set below 24 px, smaller than designed; the short one at index 0
            // must then match it.
            QVERIFY2(layout.titlePixels[1] < 24, "the long title is set smaller than designed");
            QCOMPARE(layout.titlePixels[0], layout.titlePixels[1]);
        }
    }

    // A report of many questions, in every language: no word of it broken inside, whatever the
    // words (those the program hands to the page, read back from the PDF), and no row of a table
    // split across two pages.
    void aLongReportBreaksNoWordAndNoRow()
    {
        // The PDF is only read back through pdftotext; if it is not on the PATH the test is
        // skipped, not failed.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("no pdftotext here to read the PDF (a Windows build under Wine)");
        const QStringList subjects{"Mathematics", "Units of measurement", "Azerbaijani language and literature"};
        // Long words among them, which leave the other columns little room.
        const QStringList topics{"Linear equations and inequalities", "Quadratic functions and their graphs",
                                 "Electroencephalographically measured reaction times", "Internationalization and counterrevolutionaries"};
        TAttempt attempt;
        attempt.modelName = "Entrance examination, group I";
        attempt.finishedAt = QDateTime::currentDateTimeUtc();
        attempt.durationSeconds = 5400;
        // The first score, with both indices -1, holds the totals for the whole attempt that the
        // loop below adds up; one entry per subject follows it.
        attempt.scores.push_back({-1, -1, attempt.modelName, {}});
        for (int s = 0; s < subjects.size(); ++s)
            attempt.scores.push_back({s, -1, subjects[s], {}});
        // 58 questions, enough to fill more than two pages (checked below).
        for (int i = 0; i < 58; ++i) {
            TAttemptQuestion question;
            question.number = i + 1;
            // i*3/58 splits the questions into three runs: i=19 gives 57/58=0, i=20 gives 60/58=1,
            // i=38 gives 114/58=1 and i=39 gives 117/58=2.
            question.subjectIndex = i * 3 / 58;
            question.subject = subjects[question.subjectIndex];
            question.subjectBase = question.subjectIndex + 1;
            question.topic = i % 4 + 1;
            question.topicName = topics[i % 4];
            question.sub = i % 5 == 0 ? 1 : 0;
            question.subName = question.sub ? QStringLiteral("Algebra and the beginnings of analysis") : QString();
            // Every sixth question has three bracketed groups and the rest a single letter, so
            // both kinds of answer cell appear.
            question.format = i % 6 == 0 ? QStringLiteral("[#####][#####][#####]") : QStringLiteral("#");
            question.correct = question.format == "#" ? QStringLiteral("C") : QStringLiteral("[A####][#B###][##C##]");
            // Two of every three are blank (i%3 != 2). A blank one's given is its format with any
            // letter A–E turned to '#'; a wrong one gives D for C, or E in the last group.
            const bool blank = i % 3 != 2;
            question.given = blank ? QString(question.format).replace(QRegularExpression("[A-E]"), "#")
                                   : question.format == "#" ? QStringLiteral("D") : QStringLiteral("[A####][#B###][####E]");
            question.outcome = blank ? TAnswerOutcome::Blank : TAnswerOutcome::Wrong;
            question.flagged = i % 7 == 0;
            attempt.questions.push_back(question);
            // The totals on the front score: of i=0..57, 19 have i%3==2 and count as InCorrect,
            // and the other 39 count as Unanswered.
            TTotalResult &total = attempt.scores.front().result;
            (blank ? total.Unanswered : total.InCorrect) += 1;
        }
        for (qint32 language : {langEnglish, langAzerbaijani, langRussian, langTurkish}) {
            SetCurrentLanguageIndex(language);
            QString handed;
            // Besides the PDF bytes, AttemptPdf hands back through handed the text it put on the
            // page; that text becomes the allowed vocabulary.
            const QByteArray pdf = AttemptPdf(attempt, &handed);
            QTemporaryDir dir;
            QFile file(dir.filePath("report.pdf"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
            file.close();
            QSet<QString> vocabulary;
            for (const QString &word : handed.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                vocabulary.insert(word);
            QProcess text;
            // -raw keeps the text in the order it was drawn, and "-" sends it to standard output.
            text.start("pdftotext", {"-raw", file.fileName(), "-"});
            QVERIFY(text.waitForFinished(30000));
            const QString read = QString::fromUtf8(text.readAllStandardOutput());
            // Every word read back is one the program gave: a word broken in two reads as two pieces
            // that are none ("answe", "r").
            for (const QString &token : read.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                QVERIFY2(vocabulary.contains(token), qPrintable(QStringLiteral("%1: \"%2\" is no word of the report").arg(language).arg(token)));
            // No row cut by a page's end: every page after the first goes on, below the headings and
            // the header of its table, with the start of a row (a question's number, a subject's
            // name, the total), never with the rest of one.
            QSet<QString> headerWords, rowStarts{Tr(147).section(u' ', 0, 0)};
            // Collects the words of the headings and table headers: the first six ';'-separated
            // fields of text 136 and the listed texts. A page may start with any number of these.
            for (const QString &header : Tr(136).split(u';').mid(0, 6) + QStringList{Tr(139), Tr(140), Tr(141), Tr(142), Tr(143), Tr(144), Tr(145), Tr(129)})
                for (const QString &word : header.split(u' ', Qt::SkipEmptyParts))
                    headerWords.insert(word);
            for (const QString &subject : subjects)
                rowStarts.insert(subject.section(u' ', 0, 0));
            for (const TAttemptQuestion &question : attempt.questions)
                rowStarts.insert(QString::number(question.number));
            // pdftotext ends each page with a form feed; SkipEmptyParts drops the empty piece
            // after the last one.
            const QStringList pages = read.split(u'\f', Qt::SkipEmptyParts);
            // More than two pages, so at least two page breaks are tested.
            QVERIFY(pages.size() > 2);
            // From the second page on, skip the leading header words; the first token after them
            // must start a row.
            for (qsizetype p = 1; p < pages.size(); ++p) {
                const QStringList tokens = pages[p].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
                qsizetype at = 0;
                while (at < tokens.size() && headerWords.contains(tokens[at]))
                    ++at;
                // The at < tokens.size() check also fails a page that holds nothing but header
                // words.
                QVERIFY2(at < tokens.size() && rowStarts.contains(tokens[at]),
                         qPrintable(QStringLiteral("%1: page %2 goes on with \"%3\"").arg(language).arg(p + 1).arg(tokens.mid(at, 6).join(u' '))));
            }
        }
        SetCurrentLanguageIndex(langEnglish);
    }

    // Tests switch the language and leave it switched, so each test is reset here to English and
    // to test mode.
    void init()
    {
        SetCurrentLanguageIndex(langEnglish);
        TMessageBox::SetTestMode(true);
    }

    void layoutOfOneSubject()
    {
        TExamModel model("", 0, 0);
        // Key "ABC" against given "A#D" under the single-letter format yields three columns:
        // right, blank and wrong, as checked below.
        AddPart(AddPredmet(model, "P"), "#", "ABC", "A#D");
        TResultControl list(nullptr, &model, 760, 30, 30);
        // Building the list marks the model finished.
        QVERIFY2(model.Finished, "finished as soon as the list exists");
        const TResultControl::TLayout &layout = list.Layout();
        QCOMPARE(layout.heading, QPointF(30, 30));
        // From the 30 px margins: the heading at (30,30), the first row of column centres at
        // y=186, the centres 36 px apart (30, then 66), and a height of 346, which is 186 plus one
        // 160 px row.
        QCOMPARE(layout.lines, QList<qreal>({78, 150}));
        QCOMPARE(layout.titles, QList<QPointF>({QPointF(30, 114)}));
        QCOMPARE(layout.columns.size(), 3);
        QCOMPARE(layout.columns[0].centre, QPointF(30, 186));
        QCOMPARE(layout.columns[1].centre, QPointF(66, 186));
        QCOMPARE(list.Height(), 346);
        QCOMPARE(layout.columns[0].mark, TResultControl::mkRight);
        QCOMPARE(layout.columns[1].mark, TResultControl::mkBlank);
        QCOMPARE(layout.columns[2].mark, TResultControl::mkWrong);
    }

    void classicColumnsWrapAfterTheEighteenth()
    {
        TExamModel model("", 0, 0);
        // 20 columns: 18 fit on a row (the last centre at 30+36*17=642), and the 19th starts a
        // second row 160 px lower.
        AddPart(AddPredmet(model, "P"), "#", QString(20, 'A'), QString(20, '#'));
        TResultControl list(nullptr, &model, 760, 30, 30);
        const auto &columns = list.Layout().columns;
        for (int i = 0; i < 18; ++i)
            QCOMPARE(columns[i].centre, QPointF(30 + 36 * i, 186));
        QCOMPARE(columns[17].centre.x(), 642.0);
        QCOMPARE(columns[18].centre, QPointF(30, 186 + 160));
        // Two rows, so the height grows by one more 160 px row: 506.
        QCOMPARE(list.Height(), 186 + 160 + 160);
    }

    void columnTextsAndWidths()
    {
        TExamModel model("", 0, 0);
        TExamPredmet &predmet = AddPredmet(model, "P");
        // '#' is dropped from the shown texts: key "(12.5##)" reads "(12.5)" and given "(12###.)"
        // reads "(12.)". Because they differ, the column is marked wrong.
        AddPart(predmet, "(######)", "(12.5##)", "(12###.)");
        AddPart(predmet, "[#####][#####][#####]", "[A####][#B###][##C##]", "[#####][#####][#####]");
        TResultControl list(nullptr, &model, 760, 30, 30);
        const auto &columns = list.Layout().columns;
        QCOMPARE(columns[0].correct, QString("(12.5)"));
        QCOMPARE(columns[0].given, QString("(12.)"));
        // This column takes 108 px, three times the usual 36, and the next centre moves on by
        // those 108 px instead of 36.
        QCOMPARE(columns[0].width, 108.0);
        QCOMPARE(columns[0].mark, TResultControl::mkWrong);
        // An all-'#' grouped answer keeps only its brackets, "[][][]", and is marked blank.
        QCOMPARE(columns[1].given, QString("[][][]"));
        QCOMPARE(columns[1].mark, TResultControl::mkBlank);
        QCOMPARE(columns[1].centre.x(), 30.0 + 108);

        // Draw renders into the list's own image, which Image() returns.
        list.Draw();
        // Red text in the wrong column, black outlines.
        const QImage &image = list.Image();
        bool red = false;
        // Scans a 24 px band around y=222 across the wide column's 108 px for a pure red pixel.
        for (int y = 186 + 36 - 12; y < 186 + 36 + 12; ++y)
            for (int x = 30 - 18; x < 30 - 18 + 108; ++x)
                red = red || image.pixelColor(x, y) == QColor(0xFF, 0, 0);
        QVERIFY(red);
        // The column's left edge at x=12 is a black outline.
        QCOMPARE(image.pixelColor(30 - 18, 200), QColor(Qt::black));
    }

    // In a scroll box the list paints only what is exposed, pixel for pixel as the whole list
    // drawn at once, and a hovered column repaints only itself.
    void aScrolledListPaintsOnlyWhatShows()
    {
        TExamModel model("", 0, 0);
        // Four subjects of 125 columns each. Given "AC#DE" against key "ABCDE" makes every fifth
        // column's second answer wrong and its third blank.
        for (int subject = 0; subject < 4; ++subject)
            AddPart(AddPredmet(model, QStringLiteral("Subject %1").arg(subject)), "#", QString("ABCDE").repeated(25),
                    QString("AC#DE").repeated(25));
        TResultControl whole(nullptr, &model, 760, 30, 30);
        // The reference: the whole list, drawn at once with the same hot column.
        whole.SetHotIndex(130);
        whole.Render();

        QScrollArea scroll;
        // Adding the scroll bar's width leaves a 760 px viewport. Keeping the bar always on stops
        // that width from changing when it appears.
        scroll.resize(760 + scroll.verticalScrollBar()->sizeHint().width(), 400);
        scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The scroll area owns the box once setWidget runs. The list draws into the box through
        // OnPaintArea, and its invalidations reach the box as update calls.
        auto *box = new TPaintBox;
        TResultControl list(box, &model, 760, 30, 30);
        int repaints = 0;
        QRect repainted;
        list.OnInvalidate = [&](const QRect &area) {
            ++repaints;
            repainted |= area;
            box->update(area);
        };
        box->OnPaintArea = [&](QPainter &painter, const QRect &exposed) { list.Paint(painter, exposed); };
        box->resize(760, list.Height());
        scroll.setWidget(box);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        // Scrolls to half the height, then hovers column 130: exactly one invalidation is
        // expected, no taller than one column (4*36+4).
        scroll.verticalScrollBar()->setValue(list.Height() / 2);
        list.SetHotIndex(130);
        QCOMPARE(repaints, 1);
        QVERIFY(repainted.height() <= 4 * 36 + 4); // the one column
        // Lets the pending update paint before the viewport is grabbed.
        QApplication::processEvents();
        const QImage shown = scroll.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The matching slice of the reference image, at the same scroll offset.
        const QImage expected = whole.Image().copy(0, list.Height() / 2, shown.width(), shown.height());
        QCOMPARE(shown, expected);
        // The list shown in the box never drew into an image of its own.
        QVERIFY(list.Image().isNull()); // no surface of the list's own
    }

    void hoverUsesInclusiveBounds()
    {
        TExamModel model("", 0, 0);
        AddPart(AddPredmet(model, "P"), "#", "ABC", "###");
        TPaintBox box;
        TResultControl list(&box, &model, 760, 30, 30);
        // HotIndex counts from 1, with 0 for none. Columns are 36 px wide (centre ±18) and span
        // from 18 above the row to 126 below it, edges included, so y=186+126 is still inside the
        // second column.
        list.Move(66, 186 + 126); // the bottom of the second column
        QCOMPARE(list.HotIndex(), 2);
        list.Move(66 - 18, 186); // shared by the first's right and the second's left edge: the first wins
        QCOMPARE(list.HotIndex(), 1);
        list.Move(30 - 18, 186 - 18);
        QCOMPARE(list.HotIndex(), 1);
        // One pixel left of the first column's edge is outside every column.
        list.Move(30 - 19, 186);
        QCOMPARE(list.HotIndex(), 0);
        list.Move(66, 186 + 127);
        QCOMPARE(list.HotIndex(), 0);
        // The box presents the list at its full height.
        QCOMPARE(box.Presented().height(), 346);
    }

    void complaintGoesToTheQuestionBankExactly()
    {
        {
            TSqlConnection connection(AdminConfig());
            connection.Open();
            // Empties e_messages so that StoredComplaints sees only what this test stores.
            TSqlStatement(connection, "DELETE FROM e_messages").Execute();
        }
        TExamModel model("", 0, 0);
        // Column 0 answers C against key A; column 1 is blank.
        AddPart(AddPredmet(model, "Fizika"), "#", "AB", "C#");
        // IDS maps a question id to its column; 5000000001 does not fit in 32 bits and must still
        // reach QID unchanged.
        model.IDS.insert(5000000001LL, 0);
        model.IDS.insert(77, 1);
        model.images = {Png(40, 20, Qt::red), Png(40, 20, Qt::blue)};
        TDataModuleMain bank;
        // The 42 becomes the second field of the stored row.
        bank.fPrelvinr_id = 42;
        TResultControl list(nullptr, &model, 760, 30, 30, &bank);

        // Quotes, backslashes, SQL text, a newline, non-ASCII letters, an emoji and 300 more
        // characters, all of which must be stored exactly as written.
        const QString hostile = QString::fromUtf8("it's \\'); DROP TABLE e_messages; --\nşəkil 😀 ") + QString(300, 'x');
        QString info;
        const QByteArray *shown = nullptr;
        // Stands in for showing the dialog: it records the info line, types the text, answers Yes
        // to the confirmation, clicks Send and returns the result.
        list.ShowComplaint = [&](TFormComplain &dialog) {
            info = dialog.LabelInfo->text();
            dialog.MemoComplain->setPlainText(hostile);
            TMessageBox::SetNextAnswer(TMessageBox::Yes);
            dialog.ButtonSend->click();
            return dialog.result();
        };
        Q_UNUSED(shown);

        // Press on the first column, release over the second: the pressed one counts.
        list.Move(30, 186);
        // The press falls on column 0, so that column's question (id 5000000001) is the one
        // complained about. After the release, DownIndex is back to -1.
        list.Down(30, 186);
        list.Move(66, 186);
        list.Up(66, 186);
        QCOMPARE(list.DownIndex(), -1);
        QCOMPARE(info, QString("Correct answer: A; Your answer: C"));
        QCOMPARE(StoredComplaints(), QStringList({"5000000001|42|" + hostile}));
        // The last message is text 35, which the failed-send test below checks is not shown.
        QCOMPARE(TMessageBox::History().last(), Tr(35));

        // Cancel stores nothing.
        list.ShowComplaint = [](TFormComplain &dialog) {
            dialog.ButtonCancel->click();
            return dialog.result();
        };
        list.Move(66, 186);
        list.Down(66, 186);
        list.Up(66, 186);
        // After Cancel the table still holds the single earlier row.
        QCOMPARE(StoredComplaints().size(), 1);

        // A press where no column is opens nothing.
        bool opened = false;
        list.ShowComplaint = [&](TFormComplain &) { opened = true; return int(QDialog::Accepted); };
        // (700,30) lies outside every column.
        list.Move(700, 30);
        list.Down(700, 30);
        list.Up(700, 30);
        QVERIFY(!opened);
        QCOMPARE(list.DownIndex(), -1);
    }

    // A complaint that could not be sent keeps its text: the dialog opens again with it.
    void aComplaintThatFailsToSendKeepsItsText()
    {
        TExamModel model("", 0, 0);
        AddPart(AddPredmet(model, "Fizika"), "#", "AB", "C#");
        model.IDS.insert(9, 0);
        model.IDS.insert(10, 1);
        TServerConfig down = TServerConfig::Load();
        // A copy of the server config with the database port set to 1, so the send cannot connect.
        down.DbPort = 1; // nothing listens there
        TDataModuleMain bank(down);
        TResultControl list(nullptr, &model, 760, 30, 30, &bank);
        QStringList shownTexts;
        // The first showing types a text and accepts; the second records what the dialog reopened
        // with, then rejects, which ends the retries.
        list.ShowComplaint = [&](TFormComplain &dialog) {
            shownTexts << dialog.MemoComplain->toPlainText();
            if (shownTexts.size() == 1) {
                dialog.MemoComplain->setPlainText("the answer key is wrong");
                return int(QDialog::Accepted); // Send, with no connection
            }
            return int(QDialog::Rejected); // the learner gives up after reading it again
        };
        list.Move(30, 186);
        list.Down(30, 186);
        list.Up(30, 186);
        // The dialog opened twice: empty at first, then holding the text that could not be sent.
        QCOMPARE(shownTexts, QStringList({"", "the answer key is wrong"}));
        // Exactly one message box, explaining the failure.
        QCOMPARE(TMessageBox::History().size(), 1); // why it failed
        QVERIFY(TMessageBox::History().first() != Tr(35));
    }

    // A blank question's complaint reads as the review does: "no answer", never "#".
    void aBlankAnswerReadsAsNoAnswerInTheComplaint()
    {
        TExamModel model("", 0, 0);
        AddPart(AddPredmet(model, "Fizika"), "#", "AB", "##");
        model.IDS.insert(9, 0);
        model.IDS.insert(10, 1);
        // No bank, since the dialog is rejected before anything is sent.
        TResultControl list(nullptr, &model, 760, 30, 30, nullptr);
        QString info;
        list.ShowComplaint = [&](TFormComplain &dialog) {
            info = dialog.LabelInfo->text();
            return int(QDialog::Rejected);
        };
        list.Move(30, 186);
        list.Down(30, 186);
        list.Up(30, 186);
        // Text 33 filled with the key "A" and text 113 where the given answer would be '#'.
        QCOMPARE(info, TrFormat(33, {"A", Tr(113)}));
    }

    void dialogPictureAndButtons()
    {
        // PictureRect(picture, area) fits the picture to 80% of the area's width, keeps its aspect
        // and centres it. For 1000x500 in 1000x1000 that is 800x400 at (100,300); for 1000x600 in
        // 500x1000 it is 400x240 at (50,380), since (1000-240)/2 = 380.
        QCOMPARE(TFormComplain::PictureRect({1000, 500}, {1000, 1000}), QRect(100, 300, 800, 400));
        QCOMPARE(TFormComplain::PictureRect({100, 50}, {1000, 1000}), QRect(100, 300, 800, 400)); // small pictures grow
        QCOMPARE(TFormComplain::PictureRect({1000, 600}, {500, 1000}), QRect(50, 380, 400, 240));

        SetCurrentLanguageIndex(langRussian);
        const QByteArray picture = Png(1000, 500, Qt::blue);
        TFormComplain dialog;
        Translate(&dialog);
        QCOMPARE(dialog.windowTitle(), TrIn(30, langRussian));
        QCOMPARE(dialog.ButtonSend->text(), TrIn(31, langRussian));
        dialog.SetPicture(&picture);
        dialog.resize(1000, 1000 + 62 + 92);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // repaint paints at once, so Presented() holds the picture when it is read.
        dialog.PaintBoxQuestion->repaint();
        const QImage shown = dialog.PaintBoxQuestion->Presented();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::blue));
        // The blue picture fills the centre; the corner is the white background around it.
        QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::white));

        // The instruction is read whole in every language, at the dialog's least size too (what
        // an 800x600 screen leaves it).
        for (const int language : {langEnglish, langAzerbaijani, langRussian, langTurkish}) {
            SetCurrentLanguageIndex(language);
            Translate(&dialog);
            // At the minimum size, processing events and activating the layout give the label its
            // final geometry before heightForWidth is compared with its height.
            dialog.resize(dialog.minimumSize());
            QApplication::processEvents();
            dialog.layout()->activate();
            const QLabel &label = *dialog.LabelComplain;
            QVERIFY2(label.wordWrap() && label.heightForWidth(label.width()) <= label.height(),
                     qPrintable(QString("%1: %2 px needed, %3 given").arg(language).arg(label.heightForWidth(label.width())).arg(label.height())));
            QVERIFY(dialog.MemoComplain->height() >= 20);
            // With TAVELKO_SCREENSHOTS naming a folder, a picture of it to look at.
            if (const QString folder = qEnvironmentVariable("TAVELKO_SCREENSHOTS"); !folder.isEmpty())
                dialog.grab().save(QDir(folder).filePath(QString("complaint-%1.png").arg(language)));
        }
        // Back to Russian, since the Send check below compares against Russian text 34.
        SetCurrentLanguageIndex(langRussian);
        Translate(&dialog);

        dialog.MemoComplain->setPlainText("line one\nline two");
        // Answering No to the confirmation keeps the dialog open, and Message() still returns the
        // typed text.
        TMessageBox::SetNextAnswer(TMessageBox::No);
        dialog.ButtonSend->click();
        QVERIFY2(dialog.isVisible(), "No keeps the dialog open");
        QCOMPARE(dialog.Message(), QString("line one\nline two"));
        QCOMPARE(TMessageBox::History().last(), TrIn(34, langRussian));
        dialog.close();
        // Closing without sending leaves the result Rejected.
        QCOMPARE(dialog.result(), int(QDialog::Rejected)); // closing is Cancel
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestResultControl)
#include "test_result_control.moc"
