#pragma once

#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The bar over the result list: the exam's heading and the page's buttons. Beside each other where
// the heading fits on one line next to the buttons; otherwise the heading takes the whole width and
// the buttons a row of their own under it, so that a narrow window or a long language costs one
// line more, not a heading wrapped into a column.
class TResultBar : public QWidget
{
public:
    explicit TResultBar(QWidget *parent);

    QLabel *Info() const { return fInfo; }
    // The buttons, in the order given; a button put before another goes to its left.
    void AddButton(QPushButton *button);
    void InsertButton(QPushButton *button, QPushButton *before);
    bool Stacked() const { return fStacked; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Arrange();
    int OneRowWidth() const;

    QGridLayout *fGrid;
    QHBoxLayout *fButtons;
    QLabel *fInfo;
    bool fStacked = false;
    bool fArranging = false;
};
