// The download machine: every fetch from the file cloud, the progress panel and its Abort, and
// the two catalogue pages it feeds (model buttons, topic tree).

#include "UnitCloudLayout.h"
#include "UnitLearnerData.h"
#include "UnitPictureCache.h"
#include "UnitMain.h"

#include "TavelkoError.h"
#include "UnitActivityIndicator.h"
#include "UnitArtwork.h"
#include "UnitExamModel.h"
#include "UnitMessageBox.h"
#include "UnitTextLines.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// Runs every download as a small state machine on the form. SetDownloadMode(dmStart) resets the
// indicator and progress panel. A fetch mode then picks the cloud folder and file names and starts
// TimerDownload, whose handler fills BufferStreams and calls SetDownloadMode(dmFinish). dmFinish
// reads the mode that just ended and turns the buffers into the model list and structure, an exam
// model, or the exam's pictures, then fills the model buttons, topic tree or start button. The
// cloud callbacks drive the progress bar and let Abort or closing cut a transfer short.
// DownloadedLines gives an empty list for a missing index or an undelivered buffer.
QStringList TFormMain::DownloadedLines(size_t index) const
{
    return index < BufferStreams.size() && BufferStreams[index] ? TextToLines(*BufferStreams[index]) : QStringList();
}

void TFormMain::SetDownloadMode(TDownloadMode value)
{
    // Stopped first, so a tick armed for an earlier mode cannot fire into the new one.
    TimerDownload.stop();
    switch (value) {
    case dmNone:
        break;
    case dmStart:
        fFtpObject = nullptr;
        fWait = false;
        fAbort = false;
        // Each download starts with a fresh indicator; deleting a null pointer does nothing.
        delete ActivityIndicator;
        ActivityIndicator = new TActivityIndicator;
        ProgressBar->setValue(0);
        PanelProgress->show();
        StatusText->setText(Tr(12));
        break;
    case dmModelList:
    case dmModelListOffline:
    case dmModel:
        // dmModel asks for one file named from the selected model's Rec.Index. Models.value gives
        // a default item when fSelectedModelIndex is out of range.
        Files.clear();
        if (value == dmModel) {
            fDir = CloudLayout::ModelsFolder;
            Files << CloudLayout::ModelFileName(Models.value(fSelectedModelIndex).Rec.Index);
        } else {
            // The online list fetches the model list and the structure, in that order; the offline
            // list fetches the model list alone. dmFinish reads them back as buffers 0 and 1.
            fDir = CloudLayout::CatalogueFolder;
            Files << CloudLayout::ModelListName;
            if (value == dmModelList)
                Files << CloudLayout::StructureName;
        }
        SetWait(true);
        TimerDownload.start();
        // The status text is 14 for the online list, 50 for the offline list and 16 for a model.
        StatusText->setText(Tr(value == dmModelList ? 14 : value == dmModelListOffline ? 50 : 16));
        break;
    case dmQuestionFiles:
        // Files is left as BuildExam set it, the exam's picture names; only the folder is chosen
        // here.
        fDir = CloudLayout::PicturesFolder;
        SetWait(true);
        TimerDownload.start();
        StatusText->setText(Tr(22));
        break;
    case dmAbort:
        PanelProgress->hide();
        if (fFtpObject)
            fFtpObject->Abort();
        // Lets the aborted transfer unwind before the window closes. fClosing spares the learner
        // the closeEvent confirmation.
        QCoreApplication::processEvents();
        fDownloadMode = dmAbort;
        fClosing = true;
        close();
        // Returns without reaching the final assignment, so the mode stays dmAbort for
        // TimerDownloadTimer to see.
        return;
    case dmFinish: {
        fFtpObject = nullptr;
        delete ActivityIndicator;
        PanelProgress->hide();
        // The fetch that just ended decides how its buffers are read.
        const TDownloadMode finished = fDownloadMode;
        fDownloadMode = dmFinish;
        switch (finished) {
        case dmModelList:
        case dmModelListOffline:
            Models = ParseModelList(DownloadedLines(0));
            if (finished == dmModelList) {
                // Only the online list brought a structure. The offline list goes on to
                // LoadOpenedExam instead of the model buttons.
                Structure = ParseStructure(DownloadedLines(1));
                Learner->KeepTopicNames(Structure);
            }
            Files.clear();
            FreeDownloadedStreams();
            StatusText->clear();
            if (finished == dmModelList)
                FillModelButtons();
            else
                LoadOpenedExam();
            break;
        case dmModel:
            // A missing first buffer gives a null model, which fails the check below like a
            // definition that does not read.
            SetExamModel(!BufferStreams.empty() && BufferStreams[0] ? TExamModel::CreateFromTextStream(*BufferStreams[0])
                                                                    : nullptr);
            FreeDownloadedStreams();
            StatusText->clear();
            if (ExamModel && ExamModel->AdaptToModelList(Models, true)) {
                FillTopicTree();
                Files.clear();
            } else {
                // A definition that does not read is as useless as one no longer listed.
                TMessageBox::ShowMessage(this, Tr(51));
                CloseExam();
            }
            break;
        case dmQuestionFiles:
            // Pictures are appended in BufferStreams order. SetSelectedQuestionIndex later reads
            // images by question index. Without a model the buffers are left as they are.
            if (ExamModel) {
                // A picture the cloud did not deliver stays empty; its area is drawn white.
                for (std::optional<QByteArray> &stream : BufferStreams)
                    ExamModel->images.append(stream ? std::move(*stream) : QByteArray());
                BufferStreams.clear();
                StatusText->clear();
                ShowStartExamButton();
            }
            break;
        default:
            break;
        }
        // Set again after the branches because CloseExam inside them sets dmNone. A finished
        // download always leaves the mode at dmFinish.
        fDownloadMode = dmFinish;
        return;
    }
    }
    // Reached by dmNone, dmStart and the fetch modes. dmNone only stops the timer.
    fDownloadMode = value;
}

void TFormMain::TimerDownloadTimer()
{
    // The timer acts as a one-shot. The fetch below blocks while the callbacks keep the window
    // served.
    TimerDownload.stop();
    // An exam's pictures fetched before come from the learner's picture cache.
    BufferStreams = fDownloadMode == dmQuestionFiles ? FetchPictures(Learner->Pictures(), fDir, Files, fPictureRecords, DownloadCallbacks())
                                                     : TTavelkoCloud::DownLoadFiles(fDir, Files, DownloadCallbacks());
    SetWait(false);
    if (fDownloadMode == dmAbort) // the learner aborted: the window is closing already
        return;
    // An empty result means nothing arrived. The learner is told, with the connection failure text
    // when there is one, and the application ends.
    if (!BufferStreams.empty()) {
        SetDownloadMode(dmFinish);
        return;
    }
    const QString failure = TTavelkoCloud::ConnectionFailure();
    TMessageBox::ShowMessage(this, failure.isEmpty() ? Tr(7) : Tr(7) + QStringLiteral("\n\n") + failure);
    TerminateApplication();
}

TCloudCallbacks TFormMain::DownloadCallbacks()
{
    TCloudCallbacks callbacks;
    // The session is recorded so Abort can reach it. For reads the maximum is the sum of the
    // listed files' sizes: files of 1 000 and 2 500 bytes give 3 500. Zero, or a wrapped negative
    // sum, falls to 1.
    callbacks.OnWorkBegin = [this](TFtpSession &sender, TWorkMode mode, qint64 countMax) {
        fFtpObject = &sender;
        ProgressBar->setMinimum(0);
        qint32 maximum = 0;
        if (mode == wmRead) {
            for (const QString &name : Files) // summed in 32 bits, wrapping like the original counter
                maximum = qint32(quint32(maximum) + quint32(sender.Size(name)));
        } else {
            maximum = qint32(countMax);
        }
        ProgressBar->setMaximum(std::max(maximum, 1));
        ProgressBar->setValue(0);
        QCoreApplication::processEvents();
    };
    callbacks.OnWork = [this](TFtpSession &, TWorkMode, qint64 count) {
        // Clamped so a count beyond the estimated total leaves the bar full rather than past its
        // maximum.
        ProgressBar->setValue(int(std::min<qint64>(count, ProgressBar->maximum())));
        QCoreApplication::processEvents();
    };
    callbacks.OnWorkEnd = [this](TFtpSession &, TWorkMode) {
        // Cleared so SetAbort and AbortRunningTransfer never call Abort on a session that has
        // ended.
        fFtpObject = nullptr;
        QCoreApplication::processEvents();
    };
    callbacks.ReportError = [this](const QString &message) { TMessageBox::ShowMessage(this, message); };
    // The window stays served while the cloud connects, logs in or falls silent, and Abort
    // (or closing) ends the call at once.
    callbacks.OnWait = [this](TFtpSession &sender) {
        QCoreApplication::processEvents();
        if (fAbort || fDownloadMode == dmAbort)
            sender.Abort();
    };
    return callbacks;
}

void TFormMain::SetWait(bool value)
{
    fWait = value;
    if (!ActivityIndicator)
        return;
    if (value) {
        QWidget *page = CardPanel->currentWidget();
        // Centred on the current page: a page of 800 by 600 and an indicator of 64 by 64 place it
        // at (368, 268).
        QPoint at((page->width() - ActivityIndicator->width()) / 2, (page->height() - ActivityIndicator->height()) / 2);
        if (CurrentCard() == CardBuildExam && LabelCreateInfo->isVisible()) {
            // Below the waiting text, never over it.
            const QRect text = LabelCreateInfo->fontMetrics().boundingRect(
                LabelCreateInfo->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, LabelCreateInfo->text());
            // The measured wrapped text is used, not the label's full height, so the indicator
            // sits 24 px under the last text line.
            at.setY(LabelCreateInfo->mapTo(page, text.bottomLeft()).y() + 24);
        }
        ActivityIndicator->ShowOn(page, at);
    } else {
        ActivityIndicator->Dismiss();
    }
}

void TFormMain::SetAbort(bool value)
{
    fAbort = value;
    // Busy() covers an abort before any session exists. dmAbort then closes the window.
    if (value && (fFtpObject || Busy())) { // also before the cloud has answered at all
        DownLoadAborted = true;
        if (fFtpObject)
            fFtpObject->Abort();
        SetDownloadMode(dmAbort);
    }
}

void TFormMain::FreeDownloadedStreams()
{
    TTavelkoCloud::FreeStreams(BufferStreams);
}

void TFormMain::RemoveModelButtons()
{
    // Each removed item's button is deleted along with it.
    while (BG_ExamModelsLayout->count() > 1) { // the last item is the stretch below the buttons
        QLayoutItem *item = BG_ExamModelsLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
}

void TFormMain::FillModelButtons()
{
    RemoveModelButtons();
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(19);
    for (int i = 0; i < Models.size(); ++i) {
        auto *button = new QPushButton(Artwork::Icon(Artwork::imgModel),
                                       ModelButtonCaption(Models[i].Name, FormatSeconds(Models[i].Rec.ExamTime)), BG_ExamModels);
        button->setIconSize(QSize(56, 56));
        button->setFixedHeight(64);
        button->setFont(font);
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
        // The index is captured by value, so each button opens Models[i]. ReportErrors shows any
        // error from the download start.
        connect(button, &QPushButton::clicked, this, [this, i] { ReportErrors(this, [&] { ExamModelButtonClicked(i); }); });
        // Inserting at i keeps the buttons in list order above the trailing stretch.
        BG_ExamModelsLayout->insertWidget(i, button);
    }
    LabelSelectExamModel->show();
    BG_ExamModels->show();
}

void TFormMain::ExamModelButtonClicked(int index)
{
    ShowCard(CardParams);
    // Must be set before dmModel, which reads it to name the file.
    fSelectedModelIndex = index;
    SetDownloadMode(dmStart);
    SetDownloadMode(dmModel);
}

TBaseRec *TFormMain::RecordOf(QTreeWidgetItem *item)
{
    // The node stores its record's position in Structure. A null item, or a position outside
    // Structure, gives nullptr.
    const qsizetype index = item ? item->data(0, Qt::UserRole).toLongLong() : -1;
    return index >= 0 && index < Structure.size() ? &Structure[index].Rec : nullptr;
}

void TFormMain::RefreshTopicNode(QTreeWidgetItem *item)
{
    const TBaseRec *rec = RecordOf(item);
    if (!rec)
        return;
    item->setText(0, rec->Text);
    // Topics have ThemeIndex above 0 and show their check state. The (0, 0, 0) record is the root.
    // Anything else is a subject or sub-branch folder.
    if (rec->ThemeIndex > 0) {
        item->setIcon(0, Artwork::Icon(rec->Check ? Artwork::imgTopicOn : Artwork::imgTopicOff));
        item->setData(0, Qt::AccessibleTextRole, TrFormat(rec->Check ? 186 : 187, {rec->Text})); // the icon's state, in words
    }
    else if (rec->PredmetIndex == 0 && rec->SubIndex == 0)
        item->setIcon(0, Artwork::Icon(Artwork::imgRoot));
    else
        item->setIcon(0, Artwork::Icon(Artwork::imgFolder));
}

void TFormMain::FillTopicTree()
{
    PanelParams->hide();
    DB_Structure->hide();
    const TModelListItem model = Models.value(fSelectedModelIndex);
    LabelExamTitle->setText(model.Name);
    LabelExamTime->setText(FormatSeconds(model.Rec.ExamTime));
    DB_Structure->clear();
    PanelParams->show();
    DB_Structure->show();
    // Updates are switched off while the tree is built and switched back on once it is complete.
    DB_Structure->setUpdatesEnabled(false);

    // A node for the record (p, s, t) under the parent, or nullptr when there is no such record.
    auto add = [this](QTreeWidgetItem *parent, qint32 p, qint32 s, qint32 t) -> QTreeWidgetItem * {
        const TBaseRec *rec = FindStructureRec(Structure, p, s, t);
        if (!rec)
            return nullptr;
        // FindStructureRec returns a pointer into Structure, so its position is found by comparing
        // addresses.
        qsizetype index = 0;
        while (&Structure[index].Rec != rec)
            ++index;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(DB_Structure);
        item->setData(0, Qt::UserRole, qlonglong(index));
        RefreshTopicNode(item);
        return item;
    };

    QTreeWidgetItem *root = add(nullptr, 0, 0, 0);
    for (const auto &predmet : ExamModel->Predmets) {
        const qint32 p = predmet->BaseIndex;
        QTreeWidgetItem *container = add(root, p, 0, 0);
        if (!predmet->SubExists) {
            // Numbering must be unbroken: with topics 1, 2 and 4, only 1 and 2 appear, because the
            // missing 3 ends the loop.
            for (qint32 t = 1; add(container, p, 0, t); ++t) {
            }
            continue;
        }
        for (qint32 s = 1;; ++s) {
            QTreeWidgetItem *sub = add(container, p, s, 0);
            if (!sub)
                break;
            for (qint32 t = 1; add(sub, p, s, t); ++t) {
            }
        }
    }
    DB_Structure->setUpdatesEnabled(true);
    DB_Structure->expandAll();
}

void TFormMain::DB_StructureNodeClick(QTreeWidgetItem *item)
{
    TBaseRec *rec = RecordOf(item);
    if (rec && rec->ThemeIndex > 0) {
        const bool value = !rec->Check;
        const qint32 p = rec->PredmetIndex, s = rec->SubIndex;
        // Checking walks down from the clicked topic to 1. Unchecking walks up to the last topic
        // but never clears topic 1. With topics 1 to 5: clicking unchecked 3 checks 1, 2 and 3;
        // clicking checked 3 clears 3, 4 and 5; clicking checked 1 clears 2 to 5 and leaves 1 on.
        for (qint32 t = rec->ThemeIndex;; t += value ? -1 : 1) {
            TBaseRec *r = FindStructureRec(Structure, p, s, t);
            if (!r)
                break;
            if (value || t > 1)
                r->Check = value;
        }
        // Repaint the topic nodes of this container or sub-branch.
        QTreeWidgetItem *parent = item->parent();
        for (int i = 0; parent && i < parent->childCount(); ++i)
            RefreshTopicNode(parent->child(i));
    }
    DB_Structure->setCurrentItem(item);
}
