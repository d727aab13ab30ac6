#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// Item statistics of one question from the answers learners gave it, each answer seen against
// how the same learner did on the rest of that exam (its rest score: the share right of the
// exam's other questions). What is kept per question is a tally that grows by addition, so that
// answers are folded in as they arrive and the statistics never need the answers again.

// The options an answer of this format chooses among: "#" the letters A to E; the three groups
// each letter of each group ("1A" .. "3E"); the digit columns none (a number is typed, not chosen).
QStringList AnswerOptions(const QString &format);
// The options an answer (in any form the format accepts) chooses, by their place in AnswerOptions.
std::vector<int> ChosenOptions(const QString &format, const QString &answer);
// How often a learner who guesses gets a question of this format right.
double GuessingRate(const QString &format);

class TItemTally
{
public:
    static constexpr int Bands = 20;     // of the rest score, each 1/20 wide
    static constexpr int MaxOptions = 15;

    // One answer: the question's format and key as they stand, the answer given, and the rest
    // score of its exam (0 to 1).
    void Add(const QString &format, const QString &key, const QString &given, double rest);
    void Merge(const TItemTally &other);

    qint64 Answers() const { return fAnswers; }
    qint64 Right() const { return fRight; }
    qint64 Blank() const { return fBlank; }

    // A compact form for the bank; Decode gives nothing for bytes it did not make: counts out of
    // their bounds or at odds with each other, or a form Encode would not write.
    QByteArray Encode() const;
    static std::optional<TItemTally> Decode(const QByteArray &bytes);

    bool operator==(const TItemTally &other) const;

    // The most answers a tally holds: far above any question's, and well within every count's type.
    static constexpr qint64 MaxAnswers = qint64(1) << 31;

private:
    bool Consistent() const;
    friend struct TItemStats AnalyseItem(const TItemTally &, const QString &, const QString &, qint64);
    static int Band(double rest);
    quint32 &Cell(int band, int option);
    quint32 CellCount(int band, int option) const;

    qint64 fAnswers = 0, fRight = 0, fBlank = 0;
    double fSumRest = 0, fSumRest2 = 0, fSumRightRest = 0;
    std::array<quint32, MaxOptions> fChosen{};
    std::array<double, MaxOptions> fChosenRest{};
    std::array<quint32, Bands> fBandAnswers{};
    std::array<quint32, Bands> fBandRight{};
    // (band * MaxOptions + option, answers of the band that chose it), sorted, the non-zero only
    std::vector<std::pair<quint16, quint32>> fCells;
};

// The flags, as the operator filters and reads them.
enum class TItemFlag { WrongKey, Ambiguous, NotDiscriminating, TooEasy, TooHard };
QString FlagName(TItemFlag flag);   // "wrong-key", ... as typed on the command line
QString FlagTitle(TItemFlag flag);  // "likely wrong key", ... as read in a report
std::optional<TItemFlag> FlagByName(const QString &name);
inline constexpr std::array<TItemFlag, 5> AllFlags = {TItemFlag::WrongKey, TItemFlag::Ambiguous, TItemFlag::NotDiscriminating,
                                                     TItemFlag::TooEasy, TItemFlag::TooHard};

struct TFlagFinding
{
    TItemFlag flag;
    double confidence = 0; // 0 to 1
    QString evidence;
};

struct TOptionStats
{
    QString label;
    bool key = false;
    qint64 chosen = 0;
    double upper = 0, lower = 0;    // the share of the upper and the lower group that chose it
    double pointBiserial = 0;       // of choosing it with the rest score; NaN when undefined
    std::array<double, 5> curve{};  // the share choosing it in each score group
};

struct TItemStats
{
    static constexpr int Groups = 5; // score groups of the curves: rest score 0-20 %, .. 80-100 %
    static constexpr double GroupShare = 0.27;

    qint64 answers = 0, right = 0, blank = 0;
    double facility = 0;        // share right
    double pointBiserial = 0;   // of a right answer with the rest score; NaN when undefined
    double upperRight = 0, lowerRight = 0;
    double discrimination = 0;  // upperRight - lowerRight
    std::array<qint64, Groups> groupAnswers{};
    std::array<double, Groups> rightCurve{};
    std::vector<TOptionStats> options;
    std::vector<TFlagFinding> flags; // none below minimum answers

    bool Has(TItemFlag flag) const;
};

// Fewer answers than this say too little of a question to flag it.
inline constexpr qint64 FlagFromAnswers = 30;

// The statistics of a tally of answers to a question of this format and key; flags only from
// flagFrom answers on.
TItemStats AnalyseItem(const TItemTally &tally, const QString &format, const QString &key, qint64 flagFrom = FlagFromAnswers);

// The rest score of each answer of one exam: the share right of the others. Below this many
// answers an exam says too little of its learner to count.
inline constexpr int MinExamAnswers = 5;
std::vector<double> RestScores(const std::vector<bool> &right);
