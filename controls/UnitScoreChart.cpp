#include "UnitScoreChart.h"

#include "UnitTranslate.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int TimeTicks = 5;
constexpr int ScoreTicks = 4;

QString ScoreLabel(double value)
{
    return QString::number(value, 'g', 4);
}

} // namespace

TScoreChart::TScoreChart(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(220);
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetPoints({});
}

void TScoreChart::SetTitle(const QString &title)
{
    fTitle = title;
    setAccessibleName(title);
    update();
}

QString TScoreChart::Summary() const
{
    if (fPoints.empty())
        return fEmptyText;
    const auto day = [this](const QDateTime &at) { return fDates.Text(at.toLocalTime(), fDates.DateFormat()); };
    if (fPoints.size() == 1)
        return TrFormat(194, {day(fPoints.front().at), fPoints.front().score});
    double best = fPoints.front().score;
    for (const TPoint &point : fPoints)
        best = std::max(best, point.score);
    return TrFormat(193, {qint64(fPoints.size()), day(fPoints.front().at), day(fPoints.back().at), fPoints.front().score,
                          fPoints.back().score, best});
}

void TScoreChart::SetPoints(std::vector<TPoint> points)
{
    fPoints = std::move(points);
    // The score from 0 (or the lowest a negative marking reached) to the exam's maximum.
    fScoreMin = 0;
    fScoreMax = 1;
    for (const TPoint &point : fPoints) {
        fScoreMin = std::min(fScoreMin, point.score);
        fScoreMax = std::max({fScoreMax, point.score, point.maxScore});
    }
    if (fPoints.empty()) {
        fTimeLast = QDateTime::currentDateTime();
        fTimeFirst = fTimeLast.addDays(-1);
    } else {
        const QDateTime first = fPoints.front().at, last = fPoints.back().at;
        // A margin of a tenth of the span (half an hour around a single attempt), so that no
        // point sits on the frame.
        const qint64 span = first.msecsTo(last);
        const qint64 margin = span > 0 ? std::max<qint64>(span / 10, 1000) : 1800 * 1000;
        fTimeFirst = first.addMSecs(-margin).toLocalTime();
        fTimeLast = last.addMSecs(margin).toLocalTime();
        // A second at least between two ticks, the finest the labels tell.
        const qint64 shortBy = TimeTicks * 1000 - fTimeFirst.msecsTo(fTimeLast);
        if (shortBy > 0) {
            fTimeFirst = fTimeFirst.addMSecs(-(shortBy / 2 + 1));
            fTimeLast = fTimeLast.addMSecs(shortBy / 2 + 1);
        }
    }
    // Labels as fine as the ticks are apart, so that no two read alike.
    const qint64 step = fTimeFirst.msecsTo(fTimeLast) / TimeTicks;
    // In the interface language's forms, read when the points are set (again on a change of language).
    fDates = TInterfaceDates(CurrentLanguageIndex());
    fTimeFormat = step < 60 * 1000          ? fDates.DayMonthFormat() + u' ' + fDates.TimeFormat(true)
                  : step < 2 * 86400 * 1000 ? fDates.DayMonthFormat() + u' ' + fDates.TimeFormat()
                                            : fDates.DateFormat();
    setAccessibleDescription(Summary());
    update();
}

QStringList TScoreChart::TimeLabels() const
{
    QStringList labels;
    const qint64 span = fTimeFirst.msecsTo(fTimeLast);
    for (int tick = 0; tick <= TimeTicks; ++tick)
        labels.append(fDates.Text(fTimeFirst.addMSecs(span * tick / TimeTicks), fTimeFormat));
    return labels;
}

QRectF TScoreChart::PlotArea() const
{
    const QFontMetrics metrics(font());
    // Room for the score labels on the left, and for the time labels, turned by 30 degrees, below
    // and to the left of the first tick.
    const qreal scores = 20 + std::max(metrics.horizontalAdvance(ScoreLabel(fScoreMax)), metrics.horizontalAdvance(ScoreLabel(fScoreMin)));
    const qreal label = metrics.horizontalAdvance(fDates.Text(fTimeFirst, fTimeFormat));
    const qreal left = std::max(scores, label * 0.87 + 8);
    const qreal bottom = label * 0.5 + metrics.height() + 8;
    return QRectF(QPointF(left, metrics.height() * 2.0 + 8), QPointF(width() - 24.0, height() - bottom));
}

QPointF TScoreChart::PointAt(int index) const
{
    const QRectF area = PlotArea();
    const TPoint &point = fPoints.at(size_t(index));
    const qreal span = std::max<qint64>(1, fTimeFirst.msecsTo(fTimeLast));
    const qreal x = area.left() + area.width() * qreal(fTimeFirst.msecsTo(point.at)) / span;
    const qreal y = area.bottom() - area.height() * (point.score - fScoreMin) / std::max(1e-9, fScoreMax - fScoreMin);
    return {x, y};
}

void TScoreChart::SetEmptyText(const QString &text)
{
    fEmptyText = text;
    setAccessibleDescription(Summary());
    update();
}

void TScoreChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = PlotArea();
    const QFontMetrics metrics(font());
    const QColor text = palette().color(QPalette::Text);
    const QColor grid(0xDD, 0xDD, 0xDD);

    painter.setPen(text);
    painter.drawText(QRectF(0, 4, width(), metrics.height() * 1.5), Qt::AlignCenter, fTitle);
    if (fPoints.empty()) {
        // Nothing to draw: axes over no attempt would invent a range and dates.
        painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap, fEmptyText);
        return;
    }

    // The score axis: its ticks as grid lines, labelled on the left.
    for (int tick = 0; tick <= ScoreTicks; ++tick) {
        const double value = fScoreMin + (fScoreMax - fScoreMin) * tick / ScoreTicks;
        const qreal y = area.bottom() - area.height() * tick / ScoreTicks;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(text);
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, area.left() - 8, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                         ScoreLabel(value));
    }
    // The time axis: ticks with their labels turned, so that long dates keep clear of each other.
    const QStringList labels = TimeLabels();
    for (int tick = 0; tick <= TimeTicks; ++tick) {
        const qreal x = area.left() + area.width() * tick / TimeTicks;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(text);
        painter.save();
        painter.translate(x, area.bottom() + 6);
        painter.rotate(-30);
        const QString &label = labels.at(tick);
        painter.drawText(QPointF(-metrics.horizontalAdvance(label), metrics.ascent()), label);
        painter.restore();
    }
    painter.setPen(QPen(text, 1));
    painter.drawRect(area);

    // The attempts: a line through them, each a mark of its kind.
    if (fPoints.empty())
        return;
    const QColor line(0x20, 0x9F, 0xDF);
    QPainterPath path(PointAt(0));
    for (int i = 1; i < PointCount(); ++i)
        path.lineTo(PointAt(i));
    painter.setPen(QPen(line, 2));
    painter.drawPath(path);
    std::vector<bool> plotted(size_t(std::max<qsizetype>(1, fKindNames.size())), false);
    for (int i = 0; i < PointCount(); ++i) {
        DrawMark(painter, PointAt(i), fPoints[size_t(i)].kind);
        const size_t kind = size_t(fPoints[size_t(i)].kind);
        if (kind < plotted.size())
            plotted[kind] = true;
    }
    // The legend, top right, when the kinds are mixed.
    if (std::count(plotted.begin(), plotted.end(), true) < 2)
        return;
    qreal x = area.right() - 8;
    for (qsizetype kind = fKindNames.size() - 1; kind >= 0; --kind) {
        if (!plotted[size_t(kind)])
            continue;
        const QString &name = fKindNames.at(kind);
        x -= metrics.horizontalAdvance(name);
        painter.setPen(text);
        painter.drawText(QPointF(x, area.top() - 6), name);
        x -= 12;
        DrawMark(painter, QPointF(x, area.top() - 6 - metrics.ascent() / 2.0 + 1), int(kind));
        x -= 20;
    }
}

void TScoreChart::DrawMark(QPainter &painter, QPointF at, int kind) const
{
    // A dot for an exam as the model has it, a square for weak-topic practice, a triangle for a
    // retake of mistakes.
    static const QColor colours[] = {QColor(0x99, 0xCA, 0x53), QColor(0x2B, 0x6C, 0xB0), QColor(0xE0, 0x8A, 0x1E)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[std::clamp(kind, 0, 2)]);
    if (kind == 1) {
        painter.drawRect(QRectF(at.x() - 4, at.y() - 4, 8, 8));
    } else if (kind == 2) {
        const QPointF corners[] = {{at.x(), at.y() - 5}, {at.x() + 5, at.y() + 4}, {at.x() - 5, at.y() + 4}};
        painter.drawPolygon(corners, 3);
    } else {
        painter.drawEllipse(at, 3.5, 3.5);
    }
}

void TScoreChart::SetKindNames(const QStringList &names)
{
    fKindNames = names;
    update();
}
