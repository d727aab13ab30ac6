/*
 * Gathers, question by question, how learners answered, grouped into bands by each learner's rest
 * score, and turns those counts into item statistics and warning flags. RestScores gives the rest
 * score of each answer, TItemTally::Add records one answer under its band and chosen options, and
 * Merge sums tallies. Encode and Decode store a tally as bytes, and Decode accepts only the exact
 * form Encode writes. AnalyseItem reads a finished tally into facility, point-biserial
 * correlation, upper and lower group shares, and per-option rows and curves. Once the answer count
 * reaches flagFrom, it also weighs the evidence for each flag.
 */
#include "UnitItemStats.h"

#include "UnitScoring.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Encode writes this as the first byte, and Decode refuses any other value, so tallies in another
// layout are rejected rather than misread.
constexpr quint8 EncodingVersion = 1;

// Where a flag is raised: confident enough, and from how far the numbers must stand off.
constexpr double FlagConfidence = 0.9;
constexpr double WrongKeyConfidence = 0.95; // strong learners choose another option over the key
constexpr double UpperGap = 0.1;           // by at least this share of the upper group
constexpr double OtherOptionPicks = 0.05;   // an option above this point-biserial picks out strong learners
constexpr double LowDiscrimination = 0.15;  // flagged below, when confidently under 0.2
constexpr double DiscriminationBar = 0.2;
constexpr double EasyFacility = 0.95;       // flagged above, when confidently over 0.9
constexpr double EasyBar = 0.9;
constexpr double HardMargin = 0.05;         // flagged within this of guessing, when confidently within 0.15
constexpr double HardBar = 0.15;

double NormalCdf(double z)
{
    // This is the standard normal distribution function, computed through the complementary error
    // function. Example: z 0 gives 0.5, and z 1.645 gives about 0.95.
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// Pearson's correlation from sums; NaN where either side does not vary.
double Correlation(double n, double sumX, double sumX2, double sumY, double sumY2, double sumXY)
{
    // These are n squared times each variance. A side that never varies, such as every answer
    // right, makes one of them zero and the result NaN. The clamp removes rounding just past plus
    // or minus 1.
    const double varX = n * sumX2 - sumX * sumX;
    const double varY = n * sumY2 - sumY * sumY;
    if (n < 2 || varX <= 1e-12 || varY <= 1e-12)
        return NaN;
    return std::clamp((n * sumXY - sumX * sumY) / std::sqrt(varX * varY), -1.0, 1.0);
}

// How sure the true correlation lies below bar, from r over n answers (Fisher's z).
double ConfidenceBelow(double r, double bar, qint64 n)
{
    // Fisher's z has standard error 1 over sqrt(n-3), so fewer than 4 answers give no confidence,
    // and the clamp keeps atanh finite at r of 1. Example: r 0.05, bar 0.2 and n 103 give (0.2027
    // - 0.0500) times 10, which is 1.53, for a confidence of about 0.94.
    if (std::isnan(r) || n < 4)
        return 0;
    const double clamped = std::clamp(r, -0.999, 0.999);
    return NormalCdf((std::atanh(bar) - std::atanh(clamped)) * std::sqrt(double(n - 3)));
}

// How sure a share p over n answers lies beyond bar (above when above, else below), with the
// error of a share near 0 or 1 kept from vanishing (Agresti-Coull's adjusted share).
double ShareConfidence(double p, qint64 n, double bar, bool above)
{
    if (n <= 0)
        return 0;
    // Only the error uses the adjusted share; the distance to the bar still uses p. Example: p 1
    // over 20 answers with bar 0.9 gives an adjusted share of 22/24 and an error of about 0.056.
    // Then (1 - 0.9)/0.056 is 1.77, for a confidence of about 0.96.
    const double adjusted = (p * double(n) + 2) / double(n + 4);
    const double error = std::sqrt(adjusted * (1 - adjusted) / double(n + 4));
    return NormalCdf((above ? p - bar : bar - p) / error);
}

QString Percent(double share)
{
    // Shares are shown as whole percents, so 0.274 shows as 27 %.
    return QStringLiteral("%1 %").arg(qRound(share * 100));
}

QString Coefficient(double r)
{
    return std::isnan(r) ? QStringLiteral("-") : QString::number(r, 'f', 2);
}

} // namespace

QStringList AnswerOptions(const QString &format)
{
    // Classic questions offer the letters A to E. Matching questions offer fifteen cells, 1A to
    // 3E, group by group, and their list position is the option index ChosenOptions returns. Other
    // formats have no options.
    static const QStringList letters = {"A", "B", "C", "D", "E"};
    static const QStringList cells = [] {
        QStringList options;
        for (int group = 1; group <= 3; ++group)
            for (const QString &letter : letters)
                options.append(QString::number(group) + letter);
        return options;
    }();
    if (format == FormatClassic)
        return letters;
    if (format == FormatMatch)
        return cells;
    return {};
}

std::vector<int> ChosenOptions(const QString &format, const QString &answer)
{
    std::vector<int> chosen;
    // Blank answers choose nothing, so Add never counts them under an option.
    if (IsBlankAnswer(format, answer))
        return chosen;
    const QString normal = NormalizeAnswer(format, answer);
    if (format == FormatClassic) {
        // The option is the first normalized character as an offset from A, so B gives 1. Anything
        // outside A to E chooses nothing.
        const int letter = normal.isEmpty() ? -1 : normal.at(0).unicode() - u'A';
        if (letter >= 0 && letter < 5)
            chosen.push_back(letter);
    } else if (format == FormatMatch && normal.size() == format.size()) {
        for (int group = 0; group < 3; ++group)
            for (int column = 0; column < 5; ++column)
                if (normal.at(7 * group + 1 + column) != u'#')
                    chosen.push_back(group * 5 + column);
    }
    return chosen;
}

double GuessingRate(const QString &format)
{
    // One letter of five; a subset of five letters in each of three groups, or six typed columns,
    // is as good as never guessed.
    return format == FormatClassic ? 0.2 : 0.0;
}

int TItemTally::Band(double rest)
{
    // Rest 1.0 gives floor(Bands), which is clamped into the top band, and negative values go to
    // band 0.
    return std::clamp(int(std::floor(rest * Bands)), 0, Bands - 1);
}

quint32 &TItemTally::Cell(int band, int option)
{
    // The cells form a vector sorted by the key band times MaxOptions plus option, and it holds
    // only pairs that were counted. lower_bound finds the key, and a missing key is inserted at
    // its sorted place with count 0, so the returned reference can be incremented at once.
    const quint16 at = quint16(band * MaxOptions + option);
    auto it = std::lower_bound(fCells.begin(), fCells.end(), at, [](const auto &cell, quint16 key) { return cell.first < key; });
    if (it == fCells.end() || it->first != at)
        it = fCells.insert(it, {at, 0});
    return it->second;
}

quint32 TItemTally::CellCount(int band, int option) const
{
    // This is the same search without inserting, so a pair never counted reads 0.
    const quint16 at = quint16(band * MaxOptions + option);
    const auto it = std::lower_bound(fCells.begin(), fCells.end(), at, [](const auto &cell, quint16 key) { return cell.first < key; });
    return it != fCells.end() && it->first == at ? it->second : 0;
}

void TItemTally::Add(const QString &format, const QString &key, const QString &given, double rest)
{
    // Clamping first keeps each rest and its square at most 1, within the bounds Consistent
    // checks.
    rest = std::clamp(rest, 0.0, 1.0);
    const TAnswerOutcome outcome = JudgeAnswer(format, key, given);
    const bool right = outcome == TAnswerOutcome::Right;
    const int band = Band(rest);
    ++fAnswers;
    fSumRest += rest;
    fSumRest2 += rest * rest;
    ++fBandAnswers[size_t(band)];
    if (right) {
        ++fRight;
        fSumRightRest += rest;
        ++fBandRight[size_t(band)];
    }
    // Blank answers still count in the total, the sums and their band, but they choose no option.
    // A wrong non-blank answer counts its options just like a right one.
    if (outcome == TAnswerOutcome::Blank) {
        ++fBlank;
        return;
    }
    // A matching answer can choose several options, so one answer can add to several option counts
    // and cells.
    for (const int option : ChosenOptions(format, given)) {
        ++fChosen[size_t(option)];
        fChosenRest[size_t(option)] += rest;
        ++Cell(band, option);
    }
}

void TItemTally::Merge(const TItemTally &other)
{
    // Every field is a plain sum, so merging in any order gives the same counts; only the floating
    // sums may differ in their last bits.
    fAnswers += other.fAnswers;
    fRight += other.fRight;
    fBlank += other.fBlank;
    fSumRest += other.fSumRest;
    fSumRest2 += other.fSumRest2;
    fSumRightRest += other.fSumRightRest;
    for (size_t i = 0; i < fChosen.size(); ++i) {
        fChosen[i] += other.fChosen[i];
        fChosenRest[i] += other.fChosenRest[i];
    }
    for (size_t i = 0; i < fBandAnswers.size(); ++i) {
        fBandAnswers[i] += other.fBandAnswers[i];
        fBandRight[i] += other.fBandRight[i];
    }
    // Each key is split back into band and option, so Cell keeps the merged vector sorted.
    for (const auto &[at, count] : other.fCells)
        Cell(at / MaxOptions, at % MaxOptions) += count;
}

bool TItemTally::Consistent() const
{
    // Each count within what holds it, compared before anything is summed, so that no sum of
    // counts another program wrote can overflow.
    if (fAnswers < 0 || fAnswers > MaxAnswers || fRight < 0 || fBlank < 0 || fRight > fAnswers || fBlank > fAnswers - fRight)
        return false;
    // The sums are checked against what the counts allow, with a small relative and absolute slack
    // for rounding. For example, a rest sum above the answer count cannot come from Add.
    const double answers = double(fAnswers);
    auto within = [&](double sum, double most) { return std::isfinite(sum) && sum >= 0 && sum <= most * (1 + 1e-9) + 1e-9; };
    if (!within(fSumRest, answers) || !within(fSumRest2, answers) || !within(fSumRightRest, double(fRight)))
        return false;
    // Every answer lands in exactly one band, so the band counts must add up to fAnswers.
    qint64 inBands = 0;
    for (int band = 0; band < Bands; ++band) {
        if (fBandRight[size_t(band)] > fBandAnswers[size_t(band)])
            return false;
        inBands += fBandAnswers[size_t(band)];
    }
    if (inBands != fAnswers)
        return false;
    const qint64 chose = fAnswers - fBlank; // each of them chose an option at most once
    for (int option = 0; option < MaxOptions; ++option)
        if (fChosen[size_t(option)] > chose || !within(fChosenRest[size_t(option)], double(fChosen[size_t(option)])))
            return false;
    // Each stored cell must be nonzero and no larger than its band's answers, and an option's
    // cells must add up to its chosen count, as Add and Merge produce.
    std::array<qint64, MaxOptions> inCells{};
    for (const auto &[at, count] : fCells) {
        if (count == 0 || count > fBandAnswers[size_t(at / MaxOptions)])
            return false;
        inCells[size_t(at % MaxOptions)] += count;
    }
    for (int option = 0; option < MaxOptions; ++option)
        if (inCells[size_t(option)] != qint64(fChosen[size_t(option)]))
            return false;
    return true;
}

bool TItemTally::operator==(const TItemTally &other) const
{
    // Counts compare exactly, but floating sums only within 1e-9, since the same values added in
    // another order can differ by rounding.
    return fAnswers == other.fAnswers && fRight == other.fRight && fBlank == other.fBlank && fChosen == other.fChosen
           && fBandAnswers == other.fBandAnswers && fBandRight == other.fBandRight && fCells == other.fCells
           && std::abs(fSumRest - other.fSumRest) < 1e-9 && std::abs(fSumRest2 - other.fSumRest2) < 1e-9
           && std::abs(fSumRightRest - other.fSumRightRest) < 1e-9;
}

QByteArray TItemTally::Encode() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A fixed byte order and double width make the bytes the same on any platform.
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out << EncodingVersion << fAnswers << fRight << fBlank << fSumRest << fSumRest2 << fSumRightRest;
    // What is zero is left out: most questions have few options chosen and few bands filled.
    quint16 chosenMask = 0;
    quint32 bandMaskWide = 0;
    for (int i = 0; i < MaxOptions; ++i)
        if (fChosen[size_t(i)] != 0)
            chosenMask |= quint16(1u << i);
    for (int i = 0; i < Bands; ++i)
        if (fBandAnswers[size_t(i)] != 0)
            bandMaskWide |= 1u << i;
    out << chosenMask;
    // Example: if only options 0 and 2 were chosen, the mask is 5, followed by two pairs of count
    // and rest sum.
    for (int i = 0; i < MaxOptions; ++i)
        if (chosenMask & (1u << i))
            out << fChosen[size_t(i)] << fChosenRest[size_t(i)];
    out << bandMaskWide;
    for (int i = 0; i < Bands; ++i)
        if (bandMaskWide & (1u << i))
            out << fBandAnswers[size_t(i)] << fBandRight[size_t(i)];
    // Cells are written in their sorted key order, which Decode requires.
    out << quint32(fCells.size());
    for (const auto &[at, count] : fCells)
        out << at << count;
    return bytes;
}

std::optional<TItemTally> TItemTally::Decode(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    TItemTally tally;
    quint8 version = 0;
    in >> version;
    // Any other version byte refuses the tally, including the 0 left by a read from an empty
    // array.
    if (version != EncodingVersion)
        return std::nullopt;
    in >> tally.fAnswers >> tally.fRight >> tally.fBlank >> tally.fSumRest >> tally.fSumRest2 >> tally.fSumRightRest;
    quint16 chosenMask = 0;
    in >> chosenMask;
    for (int i = 0; i < MaxOptions; ++i)
        if (chosenMask & (1u << i))
            in >> tally.fChosen[size_t(i)] >> tally.fChosenRest[size_t(i)];
    quint32 bandMask = 0;
    in >> bandMask;
    for (int i = 0; i < Bands; ++i)
        if (bandMask & (1u << i))
            in >> tally.fBandAnswers[size_t(i)] >> tally.fBandRight[size_t(i)];
    quint32 cells = 0;
    in >> cells;
    // The cell count is bounded by the number of possible keys before anything is reserved.
    if (in.status() != QDataStream::Ok || cells > quint32(Bands * MaxOptions))
        return std::nullopt;
    tally.fCells.reserve(cells);
    quint16 previous = 0;
    for (quint32 i = 0; i < cells; ++i) {
        quint16 at = 0;
        quint32 count = 0;
        in >> at >> count;
        // Keys must rise strictly, matching the sorted vector without repeats that Cell maintains.
        if (at >= Bands * MaxOptions || (i > 0 && at <= previous))
            return std::nullopt;
        tally.fCells.emplace_back(at, count);
        previous = at;
    }
    // Trailing bytes, a broken rule or any layout Encode would not produce all refuse the tally.
    // For example, a mask bit set for a zero count reads fine, but it encodes differently, so the
    // final comparison rejects it.
    if (in.status() != QDataStream::Ok || !in.atEnd() || !tally.Consistent() || tally.Encode() != bytes)
        return std::nullopt;
    return tally;
}

// These names are the text form that FlagByName reads back, while FlagTitle gives a longer
// wording.
QString FlagName(TItemFlag flag)
{
    switch (flag) {
    case TItemFlag::WrongKey: return QStringLiteral("wrong-key");
    case TItemFlag::Ambiguous: return QStringLiteral("ambiguous");
    case TItemFlag::NotDiscriminating: return QStringLiteral("not-discriminating");
    case TItemFlag::TooEasy: return QStringLiteral("too-easy");
    case TItemFlag::TooHard: return QStringLiteral("too-hard");
    }
    return QString();
}

QString FlagTitle(TItemFlag flag)
{
    switch (flag) {
    case TItemFlag::WrongKey: return QStringLiteral("likely wrong key");
    case TItemFlag::Ambiguous: return QStringLiteral("possibly two right answers");
    case TItemFlag::NotDiscriminating: return QStringLiteral("not discriminating");
    case TItemFlag::TooEasy: return QStringLiteral("too easy");
    case TItemFlag::TooHard: return QStringLiteral("too hard");
    }
    return QString();
}

std::optional<TItemFlag> FlagByName(const QString &name)
{
    // AllFlags is searched through FlagName, so a name that matches none of them gives nothing.
    for (const TItemFlag flag : AllFlags)
        if (FlagName(flag) == name)
            return flag;
    return std::nullopt;
}

bool TItemStats::Has(TItemFlag flag) const
{
    return std::any_of(flags.begin(), flags.end(), [flag](const TFlagFinding &f) { return f.flag == flag; });
}

std::vector<double> RestScores(const std::vector<bool> &right)
{
    // Each entry gets the share of the other entries that are right. Example: for true, true,
    // false, true, each true entry gets 2/3 and the false one 3/3. A single entry gets 0.
    const qsizetype n = qsizetype(right.size());
    const qsizetype total = std::count(right.begin(), right.end(), true);
    std::vector<double> rest;
    rest.reserve(right.size());
    for (const bool r : right)
        rest.push_back(n > 1 ? double(total - (r ? 1 : 0)) / double(n - 1) : 0.0);
    return rest;
}

TItemStats AnalyseItem(const TItemTally &tally, const QString &format, const QString &key, qint64 flagFrom)
{
    TItemStats stats;
    const double n = double(tally.fAnswers);
    stats.answers = tally.fAnswers;
    stats.right = tally.fRight;
    stats.blank = tally.fBlank;
    // With no answers only the counts are filled, and every statistic keeps its default.
    if (tally.fAnswers == 0)
        return stats;
    stats.facility = double(tally.fRight) / n;
    // A right answer is 0 or 1: its square is itself.
    stats.pointBiserial = Correlation(n, double(tally.fRight), double(tally.fRight), tally.fSumRest, tally.fSumRest2, tally.fSumRightRest);

    // The upper and lower 27 %: the bands from the top (and from the bottom) until the group is
    // full, the band at its edge counted in part, as ties at the edge are shared.
    const double group = TItemStats::GroupShare * n;
    std::array<double, TItemTally::Bands> upperWeight{}, lowerWeight{};
    auto fill = [&](std::array<double, TItemTally::Bands> &weight, bool fromTop) {
        // Bands are taken whole until the group is nearly full, and then the edge band in part.
        // Example: with a group of 27 answers, a top band of 20 and a next band of 15, the weights
        // are 1 and 7/15, and the loop stops.
        double left = group;
        for (int i = 0; i < TItemTally::Bands && left > 0; ++i) {
            const int band = fromTop ? TItemTally::Bands - 1 - i : i;
            const double answers = tally.fBandAnswers[size_t(band)];
            if (answers <= 0)
                continue;
            const double taken = std::min(answers, left);
            weight[size_t(band)] = taken / answers;
            left -= taken;
        }
    };
    fill(upperWeight, true);
    fill(lowerWeight, false);
    auto groupShare = [&](const std::array<double, TItemTally::Bands> &weight, auto count) {
        double sum = 0;
        for (int band = 0; band < TItemTally::Bands; ++band)
            sum += weight[size_t(band)] * double(count(band));
        // This is a weighted count over the group's size, so each share lies between 0 and 1; an
        // empty group gives 0.
        return group > 0 ? sum / group : 0.0;
    };
    stats.upperRight = groupShare(upperWeight, [&](int band) { return tally.fBandRight[size_t(band)]; });
    stats.lowerRight = groupShare(lowerWeight, [&](int band) { return tally.fBandRight[size_t(band)]; });
    stats.discrimination = stats.upperRight - stats.lowerRight;

    // Consecutive bands are pooled into Groups curve points, and a point with no answers is NaN
    // rather than 0.
    constexpr int BandsPerGroup = TItemTally::Bands / TItemStats::Groups;
    auto curve = [&](auto count) {
        std::array<double, TItemStats::Groups> shares{};
        for (int g = 0; g < TItemStats::Groups; ++g) {
            double answers = 0, counted = 0;
            for (int band = g * BandsPerGroup; band < (g + 1) * BandsPerGroup; ++band) {
                answers += tally.fBandAnswers[size_t(band)];
                counted += double(count(band));
            }
            shares[size_t(g)] = answers > 0 ? counted / answers : NaN;
        }
        return shares;
    };
    for (int g = 0; g < TItemStats::Groups; ++g)
        for (int band = g * BandsPerGroup; band < (g + 1) * BandsPerGroup; ++band)
            stats.groupAnswers[size_t(g)] += tally.fBandAnswers[size_t(band)];
    stats.rightCurve = curve([&](int band) { return tally.fBandRight[size_t(band)]; });

    const QStringList labels = AnswerOptions(format);
    // The key is parsed like an answer, so a matching key may mark several options.
    std::vector<int> keyOptions = ChosenOptions(format, key);
    for (int option = 0; option < labels.size() && option < TItemTally::MaxOptions; ++option) {
        TOptionStats o;
        o.label = labels.at(option);
        o.key = std::find(keyOptions.begin(), keyOptions.end(), option) != keyOptions.end();
        o.chosen = tally.fChosen[size_t(option)];
        o.upper = groupShare(upperWeight, [&](int band) { return tally.CellCount(band, option); });
        o.lower = groupShare(lowerWeight, [&](int band) { return tally.CellCount(band, option); });
        // Here chosen is the 0-or-1 variable, so its square sum is its count, and fChosenRest is
        // its cross-sum with the rest score.
        o.pointBiserial = Correlation(n, double(o.chosen), double(o.chosen), tally.fSumRest, tally.fSumRest2,
                                      tally.fChosenRest[size_t(option)]);
        o.curve = curve([&](int band) { return tally.CellCount(band, option); });
        stats.options.push_back(o);
    }

    // Below flagFrom answers, the figures are returned without flags.
    if (tally.fAnswers < flagFrom)
        return stats;

    // An option beside the key that strong learners choose more than weak ones: how sure, by
    // the two groups' shares (each group as many answers as it holds).
    auto preferredByStrong = [&](const TOptionStats &o) {
        const double pooled = (o.upper + o.lower) / 2;
        // This is a two-share test on the pooled share. It gives 0 when the group holds less than
        // one answer or the option is chosen by all or by none.
        if (group < 1 || pooled <= 0 || pooled >= 1)
            return 0.0;
        return NormalCdf((o.upper - o.lower) / std::sqrt(pooled * (1 - pooled) * 2 / group));
    };
    // How sure the strong learners choose the option over the key by more than UpperGap of the
    // upper group (two shares of one group's choices).
    double keyUpper = 0;
    // This is the highest upper-group share among the key options, or 0 when the key names none.
    for (const TOptionStats &o : stats.options)
        keyUpper = std::max(keyUpper, o.key ? o.upper : 0.0);
    // The error of the gap comes from shares adjusted towards the middle (as in ShareConfidence),
    // so that it never vanishes: a perfect split, all the strong on the option and none on the
    // key, is the strongest evidence there is, not none.
    auto overKey = [&](const TOptionStats &o) {
        const double gap = o.upper - keyUpper;
        const double size = std::max(group, 1.0) + 2;
        // Each share gets one added answer over two more answers, and the spread is that of the
        // difference of two shares of one group. Example: group 27, option 0.6 and key 0.2 give
        // shares 0.593 and 0.221 and a spread of about 0.0233. Then (0.4 - 0.1)/0.153 is about
        // 1.97, for a confidence of about 0.975.
        const double option = (o.upper * (size - 2) + 1) / size, onKey = (keyUpper * (size - 2) + 1) / size;
        const double spread = (option + onKey - (option - onKey) * (option - onKey)) / size;
        return spread > 0 ? NormalCdf((gap - UpperGap) / std::sqrt(spread)) : 0.0;
    };
    auto describeKey = [&] {
        QStringList keys;
        for (const TOptionStats &o : stats.options)
            if (o.key)
                keys << o.label;
        return QStringLiteral("the key %1: right for %2 of the upper group and %3 of the lower (r %4)")
            .arg(keys.join(u'+'), Percent(stats.upperRight), Percent(stats.lowerRight), Coefficient(stats.pointBiserial));
    };
    auto evidenceOf = [&](const TOptionStats &o) {
        return QStringLiteral("%1 chosen by %2 of the upper group and %3 of the lower (r %4); %5")
            .arg(o.label, Percent(o.upper), Percent(o.lower), Coefficient(o.pointBiserial), describeKey());
    };
    // A wrong key: the strong learners pass it over for another option, one that picks them out
    // better than the key does. Two right answers: another option that the strong learners
    // prefer to the weak ones, beside a key they choose about as much.
    const TOptionStats *rival = nullptr, *second = nullptr;
    double rivalConfidence = 0, secondConfidence = 0;
    for (const TOptionStats &o : stats.options) {
        // Only options outside the key are weighed, and only if they correlate with the rest score
        // above OtherOptionPicks and draw the upper group at least as much as the lower one.
        if (o.key || std::isnan(o.pointBiserial) || o.pointBiserial <= OtherOptionPicks || o.upper < o.lower)
            continue;
        // An option can count against the key only if it correlates better than the key, or if the
        // key has no correlation at all.
        const bool beatsKey = std::isnan(stats.pointBiserial) || o.pointBiserial > stats.pointBiserial;
        const double confidence = beatsKey ? overKey(o) : 0.0;
        if (confidence > rivalConfidence) {
            rival = &o;
            rivalConfidence = confidence;
        }
        const double preferred = preferredByStrong(o);
        if (preferred > secondConfidence) {
            second = &o;
            secondConfidence = preferred;
        }
    }
    bool wrongKey = false;
    // A wrong key takes precedence over two right answers. Two right answers also need the rival's
    // upper share to be within UpperGap of the key's.
    if (rival && rivalConfidence >= WrongKeyConfidence) {
        stats.flags.push_back({TItemFlag::WrongKey, rivalConfidence, evidenceOf(*rival)});
        wrongKey = true;
    } else if (second && secondConfidence >= WrongKeyConfidence && second->upper - keyUpper < UpperGap) {
        stats.flags.push_back({TItemFlag::Ambiguous, secondConfidence, evidenceOf(*second)});
    }
    if (!wrongKey) {
        // A wrong key explains these as well; told once, as what they come from.
        if (!std::isnan(stats.pointBiserial) && stats.pointBiserial < LowDiscrimination) {
            // The correlation is tested only when it is below LowDiscrimination. It is then
            // flagged when its true value is at least 0.9 likely to lie under DiscriminationBar.
            const double confidence = ConfidenceBelow(stats.pointBiserial, DiscriminationBar, tally.fAnswers);
            if (confidence >= FlagConfidence)
                stats.flags.push_back({TItemFlag::NotDiscriminating, confidence,
                                       QStringLiteral("point-biserial %1, upper-lower index %2 (%3 against %4)")
                                           .arg(Coefficient(stats.pointBiserial), Coefficient(stats.discrimination),
                                                Percent(stats.upperRight), Percent(stats.lowerRight))});
        }
        const double guessing = GuessingRate(format);
        // This is tested when facility is within HardMargin of guessing, and flagged when it is at
        // least 0.9 likely to lie below guessing plus HardBar. Example: classic format with 22
        // right of 100 gives a bar of 0.35, an error of about 0.041 and a confidence of about
        // 0.999.
        if (stats.facility <= guessing + HardMargin) {
            const double confidence = ShareConfidence(stats.facility, tally.fAnswers, guessing + HardBar, false);
            if (confidence >= FlagConfidence)
                stats.flags.push_back({TItemFlag::TooHard, confidence,
                                       QStringLiteral("right %1 of %2 answers; guessing alone gives %3")
                                           .arg(Percent(stats.facility)).arg(tally.fAnswers).arg(Percent(guessing))});
        }
    }
    // This is checked even when the key looks wrong. Example: 20 right of 20 gives a confidence of
    // about 0.96, which is above FlagConfidence.
    if (stats.facility >= EasyFacility) {
        const double confidence = ShareConfidence(stats.facility, tally.fAnswers, EasyBar, true);
        if (confidence >= FlagConfidence)
            stats.flags.push_back({TItemFlag::TooEasy, confidence,
                                   QStringLiteral("right %1 of %2 answers, %3 of the lower group")
                                       .arg(Percent(stats.facility)).arg(tally.fAnswers).arg(Percent(stats.lowerRight))});
    }
    return stats;
}
