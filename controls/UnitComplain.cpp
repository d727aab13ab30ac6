/*
 * A dialog for sending a complaint about a question: an information line on top, the question's
 * picture scaled into the middle, and below them an instruction, a text field and Send and Cancel
 * buttons. The constructor builds the widgets without any text, so Translate must run before the
 * texts show. SetPicture decodes PNG bytes and asks for a repaint. PaintBoxQuestionPaint draws the
 * picture into an off-screen image sized by PictureRect. Send asks for confirmation before the
 * dialog is accepted, and Message then gives the typed text.
 */
#include "UnitComplain.h"

#include "UnitMessageBox.h"
#include "UnitPaintBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

TFormComplain::TFormComplain(QWidget *parent) : QDialog(parent)
{
    // Set on the dialog itself, so every child widget takes the 16-pixel demi-bold type unless it
    // sets its own.
    QFont font = this->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setMinimumSize(720, 480);

    PanelInfo = new QFrame(this);
    PanelInfo->setFrameShape(QFrame::StyledPanel);
    PanelInfo->setFixedHeight(62);
    LabelInfo = new QLabel(PanelInfo);
    LabelInfo->setAlignment(Qt::AlignCenter);
    LabelInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *infoLayout = new QHBoxLayout(PanelInfo);
    infoLayout->addWidget(LabelInfo);

    PaintBoxQuestion = new TPaintBox(this);
    PaintBoxQuestion->OnPaint = [this] { PaintBoxQuestionPaint(); };
    // Painting recomputes everything from the current size, so a resize only needs a repaint.
    PaintBoxQuestion->OnResize = [this] { PaintBoxQuestion->update(); };

    PanelTool = new QFrame(this);
    PanelTool->setFrameShape(QFrame::StyledPanel);
    // 92 pixels high, or as much more as the instruction needs in the learner's language: it
    // wraps, and none of it (the length limit least of all) is ever cut.
    PanelTool->setMinimumHeight(92);
    LabelComplain = new QLabel(PanelTool);
    LabelComplain->setWordWrap(true);
    MemoComplain = new QPlainTextEdit(PanelTool);
    MemoComplain->setTabChangesFocus(true);
    // The text field takes what the panel leaves it: the panel grows for the instruction alone.
    MemoComplain->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // Two text lines plus 8 pixels for the frame, so the field stays usable when the panel is
    // squeezed.
    MemoComplain->setMinimumHeight(2 * MemoComplain->fontMetrics().lineSpacing() + 8);
    ButtonSend = new QPushButton(PanelTool);
    ButtonSend->setFixedWidth(150);
    // Neither button is default or auto-default, so Enter does not press Send or Cancel.
    ButtonSend->setDefault(false);
    ButtonSend->setAutoDefault(false);
    ButtonCancel = new QPushButton(PanelTool);
    ButtonCancel->setFixedWidth(150);
    ButtonCancel->setAutoDefault(false);

    // The instruction over the whole width, the text field and the buttons under it.
    auto *toolRow = new QHBoxLayout;
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->addWidget(MemoComplain, 1);
    toolRow->addWidget(ButtonSend);
    toolRow->addWidget(ButtonCancel);
    auto *toolColumn = new QVBoxLayout(PanelTool);
    toolColumn->setContentsMargins(6, 4, 6, 4);
    toolColumn->setSpacing(2);
    toolColumn->addWidget(LabelComplain);
    toolColumn->addLayout(toolRow, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelInfo);
    layout->addWidget(PaintBoxQuestion, 1);
    layout->addWidget(PanelTool);

    connect(ButtonSend, &QPushButton::clicked, this, [this] { ButtonSendClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormComplain::Translate()
{
    setWindowTitle(Tr(30));
    LabelComplain->setText(Tr(29));
    ButtonSend->setText(Tr(31));
    ButtonCancel->setText(Tr(32));
}

void TFormComplain::SetInfo(const QString &text)
{
    LabelInfo->setText(text);
}

void TFormComplain::SetPicture(const QByteArray *stream)
{
    fStream = stream;
    // A null stream clears the picture, so nothing but white is painted.
    fPicture = stream ? QImage::fromData(*stream, "PNG") : QImage();
    PaintBoxQuestion->update();
}

QString TFormComplain::Message() const
{
    return MemoComplain->toPlainText();
}

QRect TFormComplain::PictureRect(const QSize &picture, const QSize &box)
{
    // With an empty picture or box the result is an empty rectangle, so drawImage draws nothing.
    if (picture.isEmpty() || box.isEmpty())
        return {};
    // The picture keeps its proportions at 80% of the largest fit, centred. For example, an
    // 800×600 picture in a 400×400 box gives scale min(0.5, 0.667) = 0.5, a 320×240 size and the
    // rectangle (40, 80, 320, 240).
    const double scale = std::min(double(box.width()) / picture.width(), double(box.height()) / picture.height());
    // Halves round to even, as the platform's rounding does.
    const int width = int(std::nearbyint(picture.width() * scale * 0.8));
    const int height = int(std::nearbyint(picture.height() * scale * 0.8));
    return QRect((box.width() - width) / 2, (box.height() - height) / 2, width, height);
}

void TFormComplain::PaintBoxQuestionPaint()
{
    const QSize box = PaintBoxQuestion->size();
    // expandedTo keeps the image at least 1×1, so a box with no size still gives a valid image.
    QImage canvas(box.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    if (!fPicture.isNull()) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(PictureRect(fPicture.size(), box), fPicture);
    }
    PaintBoxQuestion->Present(canvas);
}

void TFormComplain::ButtonSendClick()
{
    // Only Yes accepts; any other reply leaves the dialog open with its text kept.
    if (TMessageBox::Confirm(this, Tr(34), TMessageBox::YesNo) == TMessageBox::Yes)
        accept();
}
