// Practice that learns from the learner's history, proved by simulation against the real
// million-question bank: simulated learners with hidden per-topic skills take exams through the
// real draw (the learner's index of the bank), the real scoring and the real learner store.
// Side by side in one run:
// - questions answered until every topic's hidden skill passes the threshold, exams drawn
//   uniformly against weak-topic practice (the same learners, the same start);
// - the error of the readiness estimate against the score of the next full exam, and of the
//   naive estimate "the last score";
// - building a weak-topic exam against the plain draw on the million-question bank.
//
// The simulated learner is the benchmarks' own (SimLearner.h): skills per topic, learning and
// forgetting.

#include "BenchServers.h"
#include "SimLearner.h"
#include "UnitDataModule.h"
#include "UnitExamModel.h"
#include "UnitHistory.h"
#include "UnitLocalStore.h"
#include "UnitQuestionIndex.h"
#include "UnitWeakTopicDraw.h"
#include "UnitWeakTopicPlan.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int Topics = 10;          // the marked topics of the simulation's subject
constexpr int Subject = 7;          // beside the million questions' subjects 1 to 5
constexpr int Questions = 30;       // per exam, all of format "#"
constexpr int Learners = 12;
constexpr int Days = 90;             // one exam a day until the exam date
constexpr double Mastery = 0.8;     // every topic's chance of a right answer at least this
constexpr double LearningRate = 0.05; // log-odds gained per question practised on a topic
constexpr double ForgetHalfLifeDays = 30; // practice counts half after this many days
constexpr int FullExamEvery = 7;    // days, in weak-topic practice
constexpr double BlankShare = 0.1;  // of the answers not known: left blank rather than guessed
constexpr qint64 Start = 1'800'000'000;
constexpr qint64 Day = 86400;
const QString ModelName = QStringLiteral("Simulated exam");

QString Prefix()
{
    return QStringLiteral("R/%1/").arg(Subject);
}

// The simulation's subject: as many "#" questions as subject 1 of the million holds, over ten
// topics; added to the bank for the run and taken away after it (and before, after a run that
// was cut short), so that the million-question bank stays as the other benchmarks know it.
void AddSubject(TSqlConnection &admin)
{
    TSqlStatement(admin, "INSERT INTO e_all_questions (Id, Format, Path, Answer) "
                         "SELECT 1000000 + seq, '#', CONCAT('R/7/', 1 + seq % 10, '/s', seq), ELT(1 + seq % 5, 'A', 'B', 'C', 'D', 'E') "
                         "FROM seq_1_to_200000").Execute();
}
void RemoveSubject(TSqlConnection &admin)
{
    TSqlStatement(admin, "DELETE FROM e_all_questions WHERE Id > 1000000").Execute();
}

std::unique_ptr<TExamModel> MakeModel()
{
    auto exam = std::make_unique<TExamModel>(ModelName, Questions * 60, 300);
    exam->GUIDStr = QStringLiteral("SIMULATED");
    auto subject = std::make_unique<TExamPredmet>(QStringLiteral("Mathematics"), 1, Subject, false);
    // A right answer gains a point, every four wrong ones lose one.
    subject->Parts.push_back(std::make_unique<TPredmetPart>(QStringLiteral("#"), 1, 1, true, 4, 1.0));
    exam->Predmets.push_back(std::move(subject));
    return exam;
}

enum class TMode { Uniform, WeakTopics };

// One exam of one learner on the given day: drawn, answered as the hidden skills say, scored,
// kept in the learner's store. Returns its score.
double TakeExam(TDataModuleMain &bank, THistory &history, TSimLearner &learner, TMode mode, int day, std::mt19937_64 &random)
{
    const qint64 at = Start + qint64(day) * Day;
    std::unique_ptr<TExamModel> exam = MakeModel();
    bank.PreferUnseen(history.SeenQuestions()); // as every exam the client builds
    TBaseQuestions drawn;
    if (mode == TMode::WeakTopics) {
        TWeakTopicPlan plan(history.TopicAnswers(), at);
        drawn = DrawWeighted(bank, *exam, Prefix(), false, Topics, QStringLiteral("#"), plan.Shares(Subject, 0, Topics, Questions),
                             Questions);
    } else {
        drawn = bank.GetBaseQuestions(*exam, Questions, Topics, false, Prefix() + u'%', QStringLiteral("#"));
    }
    TPredmetPart &part = *exam->Predmets[0]->Parts[0];
    QHash<qint64, QString> paths;
    std::uniform_real_distribution<double> chance(0, 1);
    qint32 running = 0;
    for (const TBaseQuestion &question : drawn) {
        const int topic = TDataModuleMain::ThemeIndexOfPath(question.Path, false);
        exam->IDS[question.Id] = running++;
        part.Answer += question.Answer;
        const double roll = chance(random);
        const double right = learner.Chance(topic, day);
        if (roll < right)
            part.UserAnswer += question.Answer;
        else if (roll < right + (1 - right) * BlankShare)
            part.UserAnswer += QStringLiteral("#");
        else
            part.UserAnswer += question.Answer == u"A" ? QStringLiteral("B") : QStringLiteral("A");
        paths.insert(question.Id, question.Path);
        learner.Practise(topic, day);
    }
    const QDateTime finished = QDateTime::fromSecsSinceEpoch(at, Qt::UTC);
    history.RecordDrawn(paths, finished);
    TAttempt attempt = MakeAttempt(*exam, paths, {}, finished);
    attempt.kind = mode == TMode::WeakTopics ? TAttemptKind::WeakTopics : TAttemptKind::Full;
    history.RecordAttempt(attempt);
    return attempt.Total().Score;
}

struct TRun
{
    std::vector<int> questionsToMastery; // per learner; Days * Questions when never
    int neverMastered = 0;
    double readinessSquares = 0, lastScoreSquares = 0, readinessBias = 0;
    int predictions = 0;
};

TRun Simulate(TDataModuleMain &bank, TMode mode, const QString &folder)
{
    TRun run;
    for (int i = 0; i < Learners; ++i) {
        std::mt19937_64 skills(1000 + i), answers(2000 + i); // the same learners in both modes
        TSimLearner learner(skills, {Topics, LearningRate, ForgetHalfLifeDays});
        TLocalStore store(QStringLiteral("%1/%2-%3.sqlite").arg(folder).arg(int(mode)).arg(i));
        THistory history(store);
        double lastScore = -1;
        int masteredOn = -1;
        for (int day = 0; day < Days; ++day) {
            if (masteredOn < 0 && learner.Mastered(day, Mastery))
                masteredOn = day;
            // Weak-topic practice has a full exam a week, as a learner's mock exam.
            const bool full = mode == TMode::Uniform || day % FullExamEvery == FullExamEvery - 1;
            // Before a full exam: what the readiness estimate and the last full score expect of it.
            double expected = -1;
            if (full && lastScore >= 0) {
                for (const TReadiness &readiness : history.Readiness(Start + qint64(day) * Day))
                    if (readiness.modelName == ModelName && readiness.enough)
                        expected = readiness.total.expected;
            }
            const double score = TakeExam(bank, history, learner, full ? TMode::Uniform : mode, day, answers);
            if (expected >= 0) {
                run.readinessSquares += (expected - score) * (expected - score);
                run.readinessBias += expected - score;
                run.lastScoreSquares += (lastScore - score) * (lastScore - score);
                ++run.predictions;
            }
            if (full)
                lastScore = score;
        }
        run.questionsToMastery.push_back((masteredOn < 0 ? Days : masteredOn) * Questions);
        run.neverMastered += masteredOn < 0;
    }
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Mean(const std::vector<int> &values)
{
    double sum = 0;
    for (const int value : values)
        sum += value;
    return values.empty() ? 0 : sum / double(values.size());
}

void PrintRatio(const char *what, double measured, double reference, double goal)
{
    const double ratio = reference > 0 ? measured / reference : 0;
    std::printf("%-56s %5.2fx (goal <= %.2fx) %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!FindServers())
        return 1;
    TSqlConnection admin(AdminConfig());
    admin.Open();
    RemoveSubject(admin);
    SeedMillionQuestions();
    AddSubject(admin);
    auto removeSubject = qScopeGuard([&] { RemoveSubject(admin); });
    QTemporaryDir folder;
    TQuestionIndex index(folder.filePath(QStringLiteral("index.sqlite")));
    TDataModuleMain bank;
    bank.UseIndex(&index);
    {
        // The first draw syncs the index, as a learner's first exam does.
        TExamModel warm(QString(), 0, 0);
        bank.GetBaseQuestions(warm, 1, Topics, false, Prefix() + u'%', QStringLiteral("#"));
    }
    std::printf("%d simulated learners, %d topics, exams of %d questions, one a day for %d days;\n"
                "mastery: every topic right with a chance of %.0f %%; learning %.2f log-odds a question, forgetting half in %.0f days\n",
                Learners, Topics, Questions, Days, Mastery * 100, LearningRate, ForgetHalfLifeDays);

    QElapsedTimer clock;
    clock.start();
    const TRun uniform = Simulate(bank, TMode::Uniform, folder.path());
    const TRun weak = Simulate(bank, TMode::WeakTopics, folder.path());
    const double uniformMean = Mean(uniform.questionsToMastery), weakMean = Mean(weak.questionsToMastery);
    std::printf("questions until mastery: uniform %.0f (never %d), weak-topic practice %.0f (never %d) [%.0f s]\n", uniformMean,
                uniform.neverMastered, weakMean, weak.neverMastered, double(clock.elapsed()) / 1000);
    auto rmse = [](double squares, int n) { return std::sqrt(squares / std::max(1, n)); };
    std::printf("next full exam's score (of %d points), RMSE of readiness / of the last full score:\n"
                "  a full exam every day: %.2f / %.2f (%d exams); weak-topic practice, a full exam a week: %.2f / %.2f (%d exams)\n",
                Questions, rmse(uniform.readinessSquares, uniform.predictions), rmse(uniform.lastScoreSquares, uniform.predictions),
                uniform.predictions, rmse(weak.readinessSquares, weak.predictions), rmse(weak.lastScoreSquares, weak.predictions),
                weak.predictions);
    std::printf("  readiness's mean error (bias): %.2f / %.2f\n", uniform.readinessBias / std::max(1, uniform.predictions),
                weak.readinessBias / std::max(1, weak.predictions));

    // Building one exam for a learner with a history, both through the index, both preferring
    // the questions not seen yet: the weak-topic plan and draw against the plain draw.
    TLocalStore store(QStringLiteral("%1/%2-0.sqlite").arg(folder.path()).arg(int(TMode::WeakTopics)));
    THistory history(store);
    std::vector<double> plainMs, weakMs;
    for (int round = 0; round < 41; ++round) {
        std::unique_ptr<TExamModel> plain = MakeModel(), practice = MakeModel();
        clock.restart();
        bank.PreferUnseen(history.SeenQuestions());
        bank.GetBaseQuestions(*plain, Questions, Topics, false, Prefix() + u'%', QStringLiteral("#"));
        plainMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        bank.PreferUnseen(history.SeenQuestions());
        TWeakTopicPlan plan(history.TopicAnswers(), Start + 30 * Day);
        DrawWeighted(bank, *practice, Prefix(), false, Topics, QStringLiteral("#"), plan.Shares(Subject, 0, Topics, Questions),
                     Questions);
        weakMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    double firstMs = 0;
    {
        // The first of a run reads the learner's answers by topic; later ones keep them.
        THistory fresh(store);
        std::unique_ptr<TExamModel> practice = MakeModel();
        clock.restart();
        bank.PreferUnseen(fresh.SeenQuestions());
        TWeakTopicPlan plan(fresh.TopicAnswers(), Start + 30 * Day);
        DrawWeighted(bank, *practice, Prefix(), false, Topics, QStringLiteral("#"), plan.Shares(Subject, 0, Topics, Questions), Questions);
        firstMs = double(clock.nsecsElapsed()) / 1e6;
    }
    std::printf("building an exam on the million-question bank: plain draw %.1f ms, weak-topic exam %.1f ms (medians);"
                " the first weak-topic exam of a run %.1f ms\n",
                Median(plainMs), Median(weakMs), firstMs);

    PrintRatio("questions to mastery, weak-topic / uniform", weakMean, uniformMean, 0.7);
    PrintRatio("readiness RMSE / last full score's, practice + weekly", rmse(weak.readinessSquares, weak.predictions),
               rmse(weak.lastScoreSquares, weak.predictions), 0.8);
    PrintRatio("readiness RMSE / last full score's, full exam daily", rmse(uniform.readinessSquares, uniform.predictions),
               rmse(uniform.lastScoreSquares, uniform.predictions), 0.8);
    PrintRatio("weak-topic exam build / plain draw", Median(weakMs), Median(plainMs), 1.2);
    return 0;
}
