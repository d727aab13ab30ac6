// Finding bad questions from learners' answers, against the real bank:
// - simulated learners (the benchmarks' learners: skills per topic, learning and forgetting) answer
//   a subject of 2,000 "#" questions of which 2 % carry a wrong key and 3 % are ambiguous (two
//   options right for a learner who knows); their exams go to the bank as the client sends them,
//   are folded by tavelko-bank's own code, and the flags are read at 100, 200 and 400 answers per
//   question: precision and recall of "likely wrong key", beside waiting for complaints;
// - sending a finished exam's answers from the window's thread (the outbox and the hand-over);
// - folding and reporting 10 million answers on the million-question bank.

#include "BenchServers.h"
#include "SimLearner.h"
#include "UnitAnswerSender.h"
#include "UnitAnswerSharing.h"
#include "UnitDataModule.h"
#include "UnitItemStatsStore.h"
#include "UnitLocalStore.h"
#include "UnitQualityReport.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

namespace {

constexpr qint64 FirstId = 2'000'001;
constexpr int Bank = 2000;
constexpr int Topics = 10;
constexpr int ExamQuestions = 30;
constexpr int Learners = 3000;
constexpr double WrongKeyShare = 0.02, AmbiguousShare = 0.03;
constexpr double BlankShare = 0.1;
constexpr double GeneralSpread = 1.0; // log-odds: the spread of learners' strength across every topic
// Complaints, for comparison: of the learners a wrong key marks wrong although they were right,
// one in a hundred writes a complaint; of everyone else, one in five thousand complains about a
// question that is sound.
constexpr double ComplaintWhenWronged = 0.01;
constexpr double StrayComplaint = 0.0002;
const char *const Letters[] = {"A", "B", "C", "D", "E"};

struct TSimQuestion
{
    int topic = 1;
    double difficulty = 0;  // log-odds taken off the learner's skill
    int truth = 0, second = -1; // second: the other right option of an ambiguous question
    int key = 0;            // as recorded
    std::array<double, 5> lure{}; // how a guess is drawn among the options
    bool wrongKey() const { return key != truth; }
};

std::vector<TSimQuestion> MakeBank(std::mt19937_64 &random)
{
    std::vector<TSimQuestion> bank(Bank);
    std::uniform_real_distribution<double> unit(0, 1), difficulty(-1.5, 1.5);
    std::vector<int> order(Bank);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    const int wrong = int(Bank * WrongKeyShare), ambiguous = int(Bank * AmbiguousShare);
    for (int i = 0; i < Bank; ++i) {
        TSimQuestion &q = bank[size_t(i)];
        q.topic = 1 + i % Topics;
        q.difficulty = difficulty(random);
        q.truth = int(random() % 5);
        q.key = q.truth;
        for (double &l : q.lure)
            l = 0.3 + unit(random); // some distractors draw more guesses than others
        const int rank = int(std::find(order.begin(), order.end(), i) - order.begin());
        if (rank < wrong)
            q.key = (q.truth + 1 + int(random() % 4)) % 5;
        else if (rank < wrong + ambiguous)
            q.second = (q.truth + 1 + int(random() % 4)) % 5;
    }
    return bank;
}

int Guess(const TSimQuestion &q, std::mt19937_64 &random)
{
    std::discrete_distribution<int> pick(q.lure.begin(), q.lure.end());
    return pick(random);
}

struct TScore
{
    int flagged = 0, right = 0;
    double Precision() const { return flagged ? double(right) / flagged : 1.0; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!FindServers())
        return 1;
    // Parts to run: detection, send, scale (all when none is named).
    QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty())
        parts = {"detection", "send", "scale"};
    SeedMillionQuestions();
    TSqlConnection admin(AdminConfig());
    admin.Open();
    auto clear = [&] {
        TSqlStatement(admin, "DELETE FROM e_all_questions WHERE Id >= 2000001").Execute();
        TSqlStatement(admin, "TRUNCATE TABLE e_answers").Execute();
        TSqlStatement(admin, "TRUNCATE TABLE e_item_stats").Execute();
    };
    // BENCH_QUALITY_KEEP: the scale's ten million answers and their statistics stay for the next
    // run, which then measures the reports alone.
    const bool keep = qEnvironmentVariableIsSet("BENCH_QUALITY_KEEP");
    const bool kept = keep && Scalar(admin, "SELECT COUNT(*) FROM e_item_stats") > 500000;
    if (!kept)
        clear();
    auto cleanUp = qScopeGuard([&] {
        if (!keep)
            clear();
    });

    std::mt19937_64 random(20261213);
    const std::vector<TSimQuestion> bank = MakeBank(random);
    {
        QList<QVariant> values;
        QString sql = QStringLiteral("INSERT INTO e_all_questions (Id, Format, Path, Answer) VALUES ");
        for (int i = 0; i < Bank; ++i) {
            sql += i ? QStringLiteral(",(?,'#',?,?)") : QStringLiteral("(?,'#',?,?)");
            values << FirstId + i << QStringLiteral("R/8/%1/w%2").arg(bank[size_t(i)].topic).arg(i) << Letters[bank[size_t(i)].key];
        }
        TSqlStatement insert(admin, sql);
        insert.Bind(values);
        insert.Execute();
    }
    int wrongKeys = 0, ambiguous = 0;
    for (const TSimQuestion &q : bank) {
        wrongKeys += q.wrongKey();
        ambiguous += q.second >= 0;
    }
    std::printf("%d questions of format \"#\": %d with a wrong key, %d ambiguous; %d learners, exams of %d questions\n", Bank,
                wrongKeys, ambiguous, Learners, ExamQuestions);

    TSqlConnection operatorConnection(OperatorConfig());
    operatorConnection.Open();
    TItemStatsStore store(operatorConnection);
    if (parts.contains("detection")) {
    // The practice simulation's learners (a skill per topic, learning and forgetting), each with a
    // general strength besides: some learners are stronger than others in every topic.
    std::vector<TSimLearner> learners;
    std::vector<double> learnerDay(Learners, 0), strength(Learners);
    std::normal_distribution<double> general(0, GeneralSpread);
    for (int l = 0; l < Learners; ++l) {
        learners.emplace_back(random, TSimLearner::TParams{Topics, 0.05, 30});
        strength[size_t(l)] = general(random);
    }
    std::vector<int> complaints(Bank, 0);

    TDataModuleMain learnerBank; // the learners' account, as every client sends
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<int> deck(Bank);
    std::iota(deck.begin(), deck.end(), 0);
    std::shuffle(deck.begin(), deck.end(), random);
    size_t dealt = 0;
    int round = 0; // passes of the deck completed
    qint64 sendMs = 0, exams = 0;
    std::printf("\n%-10s %-12s %-10s %-8s %-10s %-10s %-12s %-14s %-12s %s\n", "answers/q", "fold", "flagged", "precision", "recall",
                "ambiguous", "as wrong key", "complaints: ≥1", "precision", "report");
    for (const int checkpoint : {100, 200, 400}) {
        while (round < checkpoint) {
            // Each pass of the deck, dealt in exams, gives (nearly) every question one more answer.
            if (dealt + ExamQuestions > deck.size()) {
                std::shuffle(deck.begin(), deck.end(), random);
                dealt = 0;
                if (++round >= checkpoint)
                    break;
            }
            const int l = int(random() % Learners);
            TSimLearner &learner = learners[size_t(l)];
            const double day = learnerDay[size_t(l)] += 1;
            TSharedExam exam;
            exam.key = QUuid::createUuid().toString(QUuid::Id128);
            exam.installation = l + 1;
            for (int position = 1; position <= ExamQuestions; ++position) {
                const int index = deck[dealt++];
                const TSimQuestion &q = bank[size_t(index)];
                const bool knows = unit(random) < Logistic(learner.LogOdds(q.topic, day) + strength[size_t(l)] - q.difficulty);
                int chosen = -1;
                if (knows)
                    chosen = q.second >= 0 && unit(random) < 0.5 ? q.second : q.truth;
                else if (unit(random) >= BlankShare)
                    chosen = Guess(q, random);
                learner.Practise(q.topic, day);
                const bool markedRight = chosen == q.key || (chosen == q.truth && q.second < 0 && !q.wrongKey());
                if (q.wrongKey() && chosen == q.truth ? unit(random) < ComplaintWhenWronged : unit(random) < StrayComplaint)
                    ++complaints[size_t(index)];
                const QString answer = chosen < 0 ? QStringLiteral("#") : QString::fromLatin1(Letters[chosen]);
                exam.answers.push_back({position, FirstId + index, answer, chosen < 0, markedRight});
            }
            QElapsedTimer sent;
            sent.start();
            learnerBank.InsertSharedAnswers(exam);
            sendMs += sent.elapsed();
            ++exams;
        }
        QElapsedTimer clock;
        clock.start();
        store.Fold();
        const qint64 foldMs = clock.elapsed();
        clock.restart();
        TStatsFilter filter;
        filter.topic = QStringLiteral("R/8/");
        const std::vector<TQualityItem> items = AnalyseRecords(store.Read(filter), FlagFromAnswers);
        const qint64 reportMs = clock.elapsed();
        TScore flags;
        int found = 0, ambiguousFlagged = 0, ambiguousAsWrong = 0;
        for (const TQualityItem &item : items) {
            const TSimQuestion &q = bank[size_t(item.record.questionId - FirstId)];
            if (item.stats.Has(TItemFlag::WrongKey)) {
                ++flags.flagged;
                flags.right += q.wrongKey();
                found += q.wrongKey();
                ambiguousAsWrong += q.second >= 0;
            }
            ambiguousFlagged += q.second >= 0 && item.stats.Has(TItemFlag::Ambiguous);
            if (qEnvironmentVariableIsSet("BENCH_QUALITY_DETAIL") && item.stats.Has(TItemFlag::WrongKey) != q.wrongKey())
                std::printf("  %s %d (difficulty %.2f, %s): %s\n", q.wrongKey() ? "missed" : "false", int(item.record.questionId - FirstId),
                            q.difficulty, q.second >= 0 ? "ambiguous" : "sound",
                            qPrintable([&] {
                                QString options;
                                for (const TOptionStats &o : item.stats.options)
                                    options += QStringLiteral(" %1%2 %3/%4 r %5").arg(o.label, o.key ? "*" : "").arg(o.upper, 0, 'f', 2)
                                                   .arg(o.lower, 0, 'f', 2).arg(o.pointBiserial, 0, 'f', 2);
                                return (item.stats.flags.empty() ? QualityLine(item) : item.stats.flags.front().evidence) + options;
                            }()));
        }
        TScore byComplaint;
        int complainedWrong = 0;
        for (int i = 0; i < Bank; ++i) {
            if (complaints[size_t(i)] > 0) {
                ++byComplaint.flagged;
                byComplaint.right += bank[size_t(i)].wrongKey();
                complainedWrong += bank[size_t(i)].wrongKey();
            }
        }
        std::fflush(stdout);
        std::printf("%-10d %-12s %-10d %-9.3f %-10.3f %-10s %-12d %-14s %-12.3f %lld ms\n", checkpoint,
                    qPrintable(QStringLiteral("%1 ms").arg(foldMs)), flags.flagged, flags.Precision(), double(found) / wrongKeys,
                    qPrintable(QStringLiteral("%1/%2").arg(ambiguousFlagged).arg(ambiguous)), ambiguousAsWrong,
                    qPrintable(QStringLiteral("%1/%2").arg(complainedWrong).arg(wrongKeys)), byComplaint.Precision(),
                    static_cast<long long>(reportMs));
    }
    std::printf("goal at 200 answers: precision >= 0.95, recall >= 0.90\n");
    std::printf("the learners' account sent %lld exams, %.2f ms each (a statement of %d rows, the bank on this machine)\n",
                static_cast<long long>(exams), double(sendMs) / double(std::max<qint64>(exams, 1)), ExamQuestions);
    std::fflush(stdout);
    }

    // Sharing from the window's thread: the outbox and the hand-over alone; the send runs on.
    if (parts.contains("send")) {
        QTemporaryDir data;
        TLocalStore localStore(data.filePath(QStringLiteral("learner.sqlite")));
        TAnswerOutbox outbox(localStore);
        TAnswerSender sender(TServerConfig::Load(), outbox);
        std::vector<qint64> micros;
        for (int i = 0; i < 200; ++i) {
            TSharedExam exam;
            exam.key = QUuid::createUuid().toString(QUuid::Id128);
            exam.installation = 1;
            for (int position = 1; position <= 100; ++position)
                exam.answers.push_back({position, qint64(1 + (i * 100 + position) * 37 % 1000000), QStringLiteral("A"), false, true});
            QElapsedTimer clock;
            clock.start();
            sender.Share(exam);
            micros.push_back(clock.nsecsElapsed() / 1000);
            while (sender.Busy())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::sort(micros.begin(), micros.end());
        std::printf("\nsharing a finished exam of 100 questions, on the window's thread: p50 %.2f ms, p95 %.2f ms, max %.2f ms "
                    "(goal <= 5 ms)\n",
                    micros[micros.size() / 2] / 1000.0, micros[micros.size() * 95 / 100] / 1000.0, micros.back() / 1000.0);
        std::fflush(stdout);
    }
    if (!kept) {
        TSqlStatement(admin, "TRUNCATE TABLE e_answers").Execute();
        TSqlStatement(admin, "TRUNCATE TABLE e_item_stats").Execute();
    }

    // Ten million answers on the million-question bank: 333,334 exams of 30 questions spread over
    // it, three in five right.
    {
        if (!parts.contains("scale"))
            return 0;
        constexpr int ScaleExams = 333'334;
        QElapsedTimer clock;
        clock.start();
        for (int from = 1; !kept && from <= ScaleExams; from += 20000) {
            TSqlStatement load(admin,
                               "INSERT INTO e_answers (AttemptKey, Position, QID, Answer, Blank, Correct, Kind, Prelvinr_id) "
                               "SELECT LPAD(HEX(e.seq), 32, '0'), p.seq, q.Id, "
                               "IF((e.seq * 31 + p.seq * 17) % 5 < 3, q.Answer, IF(q.Format = '#', ELT(1 + (e.seq + p.seq) % 5, 'A', 'B', 'C', 'D', 'E'), q.Format)), "
                               "0, 0, 0, e.seq FROM seq_1_to_400000 e JOIN seq_1_to_30 p "
                               "JOIN e_all_questions q ON q.Id = 1 + (e.seq * 7919 + p.seq * 104729) % 1000000 "
                               "WHERE e.seq BETWEEN ? AND ?");
            load.Bind({from, std::min(ScaleExams, from + 19999)});
            load.Execute();
        }
        const qint64 answers = Scalar(admin, "SELECT COUNT(*) FROM e_answers");
        std::printf("\n%lld answers laid down in %.1f s\n", static_cast<long long>(answers), clock.elapsed() / 1000.0);
        std::fflush(stdout);
        clock.restart();
        const TFoldReport folded = kept ? TFoldReport() : store.Fold();
        std::printf("folded into %lld questions' statistics in %.1f s (%.0f answers/s; as they arrive, in batches)\n",
                    static_cast<long long>(Scalar(admin, "SELECT COUNT(*) FROM e_item_stats")), clock.elapsed() / 1000.0,
                    double(folded.answers) / std::max(0.001, clock.elapsed() / 1000.0));
        for (const char *what : {"every question", "flagged, from 10 answers", "one topic"}) {
            clock.restart();
            TStatsFilter filter;
            if (QByteArray(what) == "one topic")
                filter.topic = QStringLiteral("R/1/6/");
            if (QByteArray(what).startsWith("flagged"))
                filter.minAnswers = 10;
            // As tavelko-bank stats does it: every question read and analysed, the flagged kept.
            qint64 read = 0;
            std::vector<TQualityItem> items = AnalyseStored(store, filter, FlagFromAnswers, [](const TQualityItem &item) {
                return !item.stats.flags.empty();
            }, &read);
            std::printf("  (%lld questions read and analysed)\n", static_cast<long long>(read));
            QualityTable(items); // as the terminal gets it
            std::printf("stats over the 10 million answers, %s: %.2f s (%zu flagged, goal <= 10 s)\n", what, clock.elapsed() / 1000.0,
                        items.size());
        }
    }
    return 0;
}
