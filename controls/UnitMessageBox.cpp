/*
 * Routes every message, confirmation and exam-file dialog through static functions that either
 * show a Qt dialog or, in test mode, return queued answers and file names without showing
 * anything. The queues and the test flag are file-level globals that TMessageBox and TFileDialog
 * share, and SetTestMode empties both queues and the history. The file dialogs start in a folder
 * taken from the settings store and write back the folder of any file chosen, and ReportErrors
 * turns thrown errors into messages.
 */
#include "UnitMessageBox.h"

#include "TavelkoError.h"
#include "UnitRegistry.h"
#include "UnitTranslate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>
#include <QQueue>
#include <QStandardPaths>
#include <QStringList>

namespace {

bool gTestMode = false;
// First in, first out: each Confirm takes the oldest answer and each file dialog the oldest name,
// so tests queue them in the order they will be asked.
QQueue<TMessageBox::TAnswer> gAnswers;
QQueue<QString> gFileNames;
// Where the last file dialog opened, or the path it proposed; LastProposal returns it.
QString gLastProposal;

QString ApplicationCaption()
{
    return QApplication::applicationDisplayName();
}

// The standard buttons speak the interface language, as everything else does.
void TranslateButtons(QMessageBox &box)
{
    const std::pair<QMessageBox::StandardButton, qint32> rows[] = {
        {QMessageBox::Yes, 89}, {QMessageBox::No, 90}, {QMessageBox::Ok, 91}, {QMessageBox::Cancel, 92}};
    // Only the buttons the box actually holds are renamed.
    for (const auto &[button, row] : rows)
        if (QAbstractButton *shown = box.button(button))
            shown->setText(Tr(row));
}

} // namespace

QStringList &TMessageBox::History()
{
    // A function-local static, created on first use.
    static QStringList history;
    return history;
}

void TMessageBox::SetTestMode(bool on)
{
    gTestMode = on;
    gAnswers.clear();
    gFileNames.clear();
    History().clear();
}

void TMessageBox::SetNextAnswer(TAnswer answer)
{
    gAnswers.enqueue(answer);
}

void TMessageBox::ShowMessage(QWidget *parent, const QString &text, const QString &caption)
{
    if (gTestMode) {
        History().append(text);
        return;
    }
    // An empty caption falls back to the application's display name.
    QMessageBox box(QMessageBox::NoIcon, caption.isEmpty() ? ApplicationCaption() : caption, text, QMessageBox::Ok, parent);
    TranslateButtons(box);
    box.exec();
}

TMessageBox::TAnswer TMessageBox::Confirm(QWidget *parent, const QString &text, TButtons buttons, TAnswer defaultAnswer)
{
    if (gTestMode) {
        History().append(text);
        if (!gAnswers.isEmpty())
            return gAnswers.dequeue();
        // With nothing queued, the answer is the same as when the box is closed without choosing.
        return buttons == YesNoCancel ? Cancel : No;
    }
    QMessageBox::StandardButtons standard = QMessageBox::Yes | QMessageBox::No;
    if (buttons == YesNoCancel)
        standard |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, ApplicationCaption(), text, standard, parent);
    TranslateButtons(box);
    // The default button is No for No, Cancel only when a third button shows it, and Yes
    // otherwise, so Cancel asked of two buttons falls back to Yes.
    box.setDefaultButton(defaultAnswer == No ? QMessageBox::No : defaultAnswer == Cancel && buttons == YesNoCancel ? QMessageBox::Cancel : QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    // Escape or closing the window: Cancel with three buttons, otherwise No.
    default:
        return buttons == YesNoCancel ? Cancel : No;
    }
}

QString TFileDialog::ExamFileFilter()
{
    return Tr(177) + QStringLiteral(" (*.qmvx)");
}

void TFileDialog::SetNextFileName(const QString &fileName)
{
    gFileNames.enqueue(fileName);
}

QString TFileDialog::StartFolder()
{
    // A remembered folder that no longer exists is passed over for the documents folder, then the
    // home folder.
    const QString last = TTavelkoRegistry().GetLastFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString TFileDialog::SuggestedName(const QString &title)
{
    QString name;
    // simplified() collapses whitespace runs into single blanks; the listed reserved characters
    // and unprintable ones are then dropped. Example: "Laws: part 1" gives "Laws part 1", then a
    // blank and today's ISO date.
    for (const QChar c : title.simplified())
        if (!QStringLiteral("/\\:*?\"<>|").contains(c) && c.isPrint())
            name.append(c);
    name = name.trimmed();
    const QString date = QDate::currentDate().toString(Qt::ISODate);
    return name.isEmpty() ? date : name + u' ' + date;
}

QString TFileDialog::LastProposal()
{
    return gLastProposal;
}

namespace {

QString Chosen(const QString &fileName)
{
    // Only a chosen file moves the remembered folder; a cancelled dialog returns an empty name and
    // leaves it as it was.
    if (!fileName.isEmpty())
        TTavelkoRegistry().SetLastFolder(QFileInfo(fileName).absolutePath());
    return fileName;
}

} // namespace

QString TFileDialog::GetOpenFileName(QWidget *parent)
{
    gLastProposal = StartFolder();
    // gLastProposal is set even in test mode, so tests can check where the dialog would have
    // opened.
    if (gTestMode)
        return Chosen(gFileNames.isEmpty() ? QString() : gFileNames.dequeue());
    return Chosen(QFileDialog::getOpenFileName(parent, QString(), gLastProposal, ExamFileFilter()));
}

QString TFileDialog::GetSaveFileName(QWidget *parent, const QString &filter, const QString &suggestedName)
{
    // With a suggested name, the proposal is that file inside the start folder; otherwise it is
    // the folder alone.
    gLastProposal = suggestedName.isEmpty() ? StartFolder() : QDir(StartFolder()).filePath(suggestedName);
    if (gTestMode)
        return Chosen(gFileNames.isEmpty() ? QString() : gFileNames.dequeue());
    return Chosen(QFileDialog::getSaveFileName(parent, QString(), gLastProposal, filter));
}

void ReportErrors(QWidget *parent, const std::function<void()> &handler)
{
    // TTavelkoError is caught first and shown by its Message(); other standard exceptions show
    // what(); any other throw propagates.
    try {
        handler();
    } catch (const TTavelkoError &error) {
        TMessageBox::ShowMessage(parent, error.Message());
    } catch (const std::exception &error) {
        TMessageBox::ShowMessage(parent, QString::fromLocal8Bit(error.what()));
    }
}
