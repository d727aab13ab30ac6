#pragma once

#include "UnitInterfaceDates.h"
#include "UnitTranslate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QPainter;

// The score of every attempt over time, drawn with the painter (the same code on every platform):
// a line through the attempts, the score axis from 0 (or the lowest score) to the exam's maximum,
// a time axis whose labels tell attempts of one day apart.
class TScoreChart : public QWidget
{
public:
    struct TPoint
    {
        QDateTime at;
        double score = 0;
        double maxScore = 0; // 0: not known
        int kind = 0;        // how the exam was built: each kind its own mark
    };

    explicit TScoreChart(QWidget *parent = nullptr);

    void SetTitle(const QString &title);
    void SetPoints(std::vector<TPoint> points); // oldest first
    // The names of the kinds, for the legend (shown when more than one kind is plotted).
    void SetKindNames(const QStringList &names);
    // What stands in place of the axes while there is no attempt to draw.
    void SetEmptyText(const QString &text);

    // What the axes show, and where each attempt is drawn (for tests and screen readers).
    double ScoreMin() const { return fScoreMin; }
    double ScoreMax() const { return fScoreMax; }
    QDateTime TimeFirst() const { return fTimeFirst; }
    QDateTime TimeLast() const { return fTimeLast; }
    QString TimeFormat() const { return fTimeFormat; }
    // The labels under the time axis's ticks, oldest first; never two alike.
    QStringList TimeLabels() const;
    int PointCount() const { return int(fPoints.size()); }
    // The chart in words, for a screen reader: how many attempts, when, the first, last and best
    // score; the empty text without attempts.
    QString Summary() const;
    QPointF PointAt(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void DrawMark(QPainter &painter, QPointF at, int kind) const;
    QStringList fKindNames;
    QString fEmptyText;

private:
    QRectF PlotArea() const;

    QString fTitle;
    std::vector<TPoint> fPoints;
    double fScoreMin = 0, fScoreMax = 1;
    QDateTime fTimeFirst, fTimeLast;
    TInterfaceDates fDates{langEnglish};
    QString fTimeFormat;
};
