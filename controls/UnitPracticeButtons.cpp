#include "UnitPracticeButtons.h"

#include "UnitTranslate.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

TPracticeButtons::TPracticeButtons(QBoxLayout &params, QPushButton &create, QWidget &buildPage,
                                   std::function<void(TAttemptKind)> build, QObject *parent)
    : QObject(parent)
{
    // Under Create exam, one above the other at their own widths: side by side they would not fit
    // the panel in every language.
    QWidget *panel = create.parentWidget();
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    ButtonWeakTopics = new QPushButton(panel);
    ButtonMistakes = new QPushButton(panel);
    QFont font = create.font();
    font.setPixelSize(15);
    for (QPushButton *button : {ButtonWeakTopics, ButtonMistakes}) {
        button->setFont(font);
        button->setMinimumHeight(38);
        column->addWidget(button, 0, Qt::AlignLeft);
    }
    params.insertLayout(params.indexOf(&create) + 1, column);

    // Why the topics were favoured, above Start on the build page.
    Reasons = new QLabel(&buildPage);
    Reasons->setWordWrap(true);
    Reasons->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont reasonsFont = Reasons->font();
    reasonsFont.setPixelSize(16);
    Reasons->setFont(reasonsFont);
    Reasons->setStyleSheet(QStringLiteral("color: #1F3A5F; margin: 24px;"));
    Reasons->hide();
    qobject_cast<QBoxLayout *>(buildPage.layout())->insertWidget(0, Reasons);
    // Start lies over the page's layout, placed by hand: the reasons stay under it and let the
    // mouse through, or they would take Start's clicks.
    Reasons->lower();
    Reasons->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(ButtonWeakTopics, &QPushButton::clicked, this, [build] { build(TAttemptKind::WeakTopics); });
    connect(ButtonMistakes, &QPushButton::clicked, this, [build] { build(TAttemptKind::Mistakes); });
}

void TPracticeButtons::Translate()
{
    ButtonWeakTopics->setText(Tr(162));
    ButtonMistakes->setText(Tr(163));
    for (QPushButton *button : {ButtonWeakTopics, ButtonMistakes}) // some air about the text
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 32);
}

void TPracticeButtons::ShowReasons(const QStringList &lines)
{
    Reasons->setText(lines.join(u'\n'));
    Reasons->setVisible(!lines.isEmpty());
}

void TPracticeButtons::ClearReasons()
{
    Reasons->clear();
    Reasons->hide();
}
