// One full drawing of the answer tool (400 x 900, digit format) and of the result list of a
// 500-question exam (1600 pixels wide). Goals: median at most 4 ms and 16 ms. And the printable
// report of that exam (of its first 100 and all 500 questions), laid out so that no row runs
// from one page onto the next.

#include "UnitAnswerControl.h"
#include "UnitAttempt.h"
#include "UnitAttemptReport.h"
#include "UnitExamModel.h"
#include "UnitPaintBox.h"
#include "UnitQuestionPicture.h"
#include "UnitResultControl.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QPainter>

#include "BenchReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void BM_AnswerToolDraw(benchmark::State &state)
{
    TAnswerControl tool(nullptr, "(######)", "(12.5-#)", 400, 900, {10, 10, 390, 890});
    tool.Move(200, 300); // something hovered
    for (auto _ : state)
        tool.Render();
}

// 500 questions in four subjects and all three formats, answered right, wrong and not at all.
TExamModel &Exam()
{
    static TExamModel model(QStringLiteral("Benchmark"), 3600, 600);
    if (!model.Predmets.empty())
        return model;
    const struct { const char *format, *answer, *right, *wrong; int count; } parts[] = {
        {"#", "C", "c", "A", 200},
        {"(######)", "(12.5##)", "(1#2.5#)", "(-7####)", 150},
        {"[#####][#####][#####]", "[A####][#B###][##C##]", "[A####][#B###][##C##]", "[#B###][#B###][##C##]", 150},
    };
    for (int p = 0; p < 4; ++p) {
        model.Predmets.push_back(std::make_unique<TExamPredmet>(QStringLiteral("Subject %1").arg(p + 1), p + 1, p + 1, false));
        for (const auto &kind : parts) {
            auto part = std::make_unique<TPredmetPart>(kind.format, 1, 1, true, 4, 1.0);
            for (int i = 0; i < kind.count / 4; ++i) {
                part->Answer += kind.answer;
                part->UserAnswer += i % 3 == 0 ? QString(kind.right) : i % 3 == 1 ? QString(kind.wrong) : QString(kind.format);
            }
            model.Predmets.back()->Parts.push_back(std::move(part));
        }
    }
    return model;
}

void BM_ResultListDraw(benchmark::State &state)
{
    TResultControl list(nullptr, &Exam(), 1600, 30, 30);
    list.SetHotIndex(17);
    for (auto _ : state)
        list.Render();
    state.counters["questions"] = Exam().QuestionsCount();
    state.counters["height"] = list.Height();
}

// What the result page paints when it first shows: the list laid out, and the 1600 x 900 that
// the scroll box shows painted onto the window's surface. Goal: at most 16 ms.
void BM_ResultListFirstPaint(benchmark::State &state)
{
    QImage surface(1600, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        TResultControl list(nullptr, &Exam(), 1600, 30, 30);
        list.OnInvalidate = [](const QRect &) {};
        QPainter painter(&surface);
        list.Paint(painter, surface.rect());
    }
    state.counters["questions"] = Exam().QuestionsCount();
}

// The pointer moves to another column half way down the list: the two columns repaint.
void BM_ResultListHoverRepaint(benchmark::State &state)
{
    TResultControl list(nullptr, &Exam(), 1600, 30, 30);
    QImage surface(1600, list.Height(), QImage::Format_RGB32);
    QPainter painter(&surface);
    QRect dirty;
    list.OnInvalidate = [&](const QRect &area) { dirty |= area; };
    int hot = 0;
    for (auto _ : state) {
        dirty = QRect();
        list.SetHotIndex(250 + (hot++ % 2));
        list.Paint(painter, dirty);
    }
}

// The question's picture (1000 x 600) on a 1000 x 700 box, fitted (state 0) or zoomed 2.4x (1).
void BM_QuestionPictureRepaint(benchmark::State &state)
{
    QImage source(1000, 600, QImage::Format_RGB32);
    source.fill(Qt::white);
    QPainter(&source).drawText(QRect(0, 0, 1000, 600), Qt::AlignCenter, QStringLiteral("What is 12.5% of 240?"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");
    QWidget page;
    TPaintBox box(&page);
    box.resize(1000, 700);
    TQuestionPicture picture(&box, &page);
    picture.Show(png);
    if (state.range(0) == 1)
        for (int i = 0; i < 4; ++i)
            picture.ZoomBy(1.25, QPointF(400, 300));
    for (auto _ : state)
        picture.Paint();
}

} // namespace

void BM_ReportPdf(benchmark::State &state)
{
    TAttempt attempt = MakeAttempt(Exam(), {}, {}, QDateTime::currentDateTimeUtc());
    attempt.questions.resize(size_t(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = AttemptPdf(attempt).size();
    state.counters["bytes"] = double(bytes);
}

BENCHMARK(BM_ReportPdf)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuestionPictureRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AnswerToolDraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ResultListDraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ResultListFirstPaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ResultListHoverRepaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    constexpr double Frame = 16.0;
    for (const char *name : {"BM_ResultListFirstPaint", "BM_ResultListHoverRepaint"}) {
        const double ms = reporter.Time(name);
        std::printf("%s = %.2f ms for 500 questions at 1600 px (goal %.0f ms) %s\n", name, ms, Frame, ms <= Frame ? "met" : "MISSED");
    }
    std::printf("BM_ResultListDraw (the whole list as one image, as before) = %.2f ms; the list's own surface now: none "
                "(the window's backing store of the visible %d x %d only)\n",
                reporter.Time("BM_ResultListDraw"), 1600, 900);
    benchmark::Shutdown();
    return 0;
}
