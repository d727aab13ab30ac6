/*
 * Builds an exam's question set from a question source and the learner's data, then records the
 * draw. Build dispatches on the kind: a model or weak-topic draw goes through DrawModel, which
 * draws each subject part's share per sub-branch, and a mistakes retake goes through DrawMistakes.
 * Both gather questions through Add into one TAssembledExam, after which Build derives each
 * question's picture name and record in id order and starts a fresh attempt in the learner's data.
 * Refusal lets the window check a mistakes retake against what is at hand before the source is
 * asked anything.
 */
#include "UnitExamAssembly.h"

#include "UnitExamModel.h"
#include "UnitLearnerData.h"
#include "UnitMistakesExam.h"
#include "UnitQuestionPath.h"
#include "UnitQuestionSource.h"
#include "UnitTranslate.h"
#include "UnitWeakTopicDraw.h"
#include "UnitWeakTopicPlan.h"

#include <QDateTime>

#include <cmath>
#include <optional>

namespace {

// "Fractions: 42 % right over 19 answers, last practised 12 days ago".
QString Reason(const QString &name, const TTopicStanding &standing)
{
    // A topic never answered gets the short form, which also keeps the percentage below from
    // dividing by zero.
    if (standing.answers == 0)
        return TrFormat(166, {name});
    // Rounded to the nearest percent: 8 right of 19 gives 42.1, so 42.
    const int percent = int(std::lround(100.0 * standing.rightAnswers / standing.answers));
    // Floored, so anything under a full day picks the form without days.
    const int days = int(std::floor(standing.daysSincePractised));
    return days < 1 ? TrFormat(167, {name, percent, standing.answers}) : TrFormat(165, {name, percent, standing.answers, days});
}

// Why the plan favoured its topics, headed; empty when it favoured none.
QStringList Reasons(const TWeakTopicPlan &plan, const QHash<TTopicPlace, QString> &names)
{
    QStringList lines;
    // At most six topics are explained.
    for (const TWeakTopicPlan::TFavoured &topic : plan.Favoured(6)) {
        QString name = names.value(topic.place);
        // A topic without a name is shown by its number.
        if (name.isEmpty())
            name = QString::number(topic.place.topic);
        // The sub-branch's own name is stored under topic 0; it prefixes the topic's name only
        // inside a sub-branch whose name is known.
        if (const QString sub = names.value({topic.place.subjectBase, topic.place.sub, 0}); topic.place.sub > 0 && !sub.isEmpty())
            name = sub + QStringLiteral(" › ") + name;
        lines.append(Reason(name, topic.standing));
    }
    if (!lines.isEmpty())
        lines.prepend(Tr(164));
    return lines;
}

// The first field of every question's path: the catalogue's root.
std::optional<QString> RootText(const TStructureList &structure)
{
    // The root is the structure's record at (0, 0, 0); without it callers build nothing.
    const TBaseRec *root = FindStructureRec(structure, 0, 0, 0);
    return root ? std::optional<QString>(root->Text) : std::nullopt;
}

} // namespace

std::optional<QString> TExamAssembly::Refusal(const TExamModel *exam, const TStructureList &structure, TAttemptKind kind) const
{
    if (kind != TAttemptKind::Mistakes)
        return std::nullopt; // a draw tells what it lacks when the source has answered
    // No exam gives an empty refusal: nothing to tell the learner.
    if (!exam)
        return QString();
    const std::vector<TMistake> queue = fLearner.History().Mistakes();
    if (queue.empty())
        return Tr(168);
    if (!RootText(structure))
        return QString();
    auto bound = [&structure](int subjectBase, int sub) { return GetMaxThemeIndex(structure, subjectBase, sub); };
    // Refuses when none of the queued mistakes lies within the topics the structure bounds; the
    // message carries the queue's size.
    if (!AnyMistakeFits(*exam, queue, bound))
        return TrFormat(169, {qint64(queue.size())});
    return std::nullopt;
}

TAssembledExam TExamAssembly::Build(TExamModel *exam, const TStructureList &structure, TAttemptKind kind, const TOptions &options)
{
    TAssembledExam assembled;
    assembled.Kind = kind;
    if (!exam)
        return assembled;
    if (kind != TAttemptKind::Mistakes) {
        // Only the drawing kinds clear the id table before drawing.
        exam->IDS.clear();
        // The one long wait of a first exam: the index of the source's questions made here.
        if (const std::optional<QString> root = RootText(structure)) {
            // Runs before the draw so the source takes the learner's preferences and index for it.
            fLearner.BeforeDraw(fSource, options.preferUnseen, options.indexProgress);
            assembled.Built = DrawModel(*exam, *root, structure, kind, assembled);
        }
    } else if (const std::optional<QString> root = RootText(structure)) {
        assembled.Built = DrawMistakes(*exam, *root, structure, assembled);
    }
    if (!assembled.Built)
        return assembled;
    // Pictures and PictureRecords follow Ids one to one, so the window can pair them by position.
    for (const qint64 id : assembled.Ids) {
        assembled.Pictures.append(QuestionPictureName(assembled.Paths.value(id)));
        assembled.PictureRecords.append(assembled.Records.value(id));
    }
    exam->Texts = assembled.Texts;
    fLearner.Texts().Keep(assembled.Texts);
    fLearner.Drawn(*exam, assembled.Paths, kind);
    fLearner.StartFreshFlags(); // a new exam: nothing flagged, whatever questions it drew
    fLearner.BeginAttempt();
    return assembled;
}

bool TExamAssembly::DrawModel(TExamModel &exam, const QString &rootText, const TStructureList &structure, TAttemptKind kind,
                              TAssembledExam &assembled)
{
    std::optional<TWeakTopicPlan> plan;
    if (kind == TAttemptKind::WeakTopics)
        plan.emplace(fLearner.History().TopicAnswers(), QDateTime::currentSecsSinceEpoch());

    // One draw of a part's share in a subject (or its sub-branch), in the exam's order.
    auto draw = [&](TExamPredmet &predmet, TPredmetPart &part, qint32 count, qint32 sub) {
        // With root "R", subject 3 and sub-branch 1 the pattern is "R/3/1/%", without sub-branches
        // "R/3/%"; the weighted draw takes it without the trailing "%".
        const qint32 p = predmet.BaseIndex;
        const QString pattern = predmet.SubExists ? QStringLiteral("%1/%2/%3/%").arg(rootText).arg(p).arg(sub)
                                                  : QStringLiteral("%1/%2/%").arg(rootText).arg(p);
        // Without sub-branches the bound is asked for sub-branch 0.
        const qint32 bound = GetMaxThemeIndex(structure, p, predmet.SubExists ? sub : 0);
        const TBaseQuestions questions =
            plan ? DrawWeighted(fSource, exam, pattern.chopped(1), predmet.SubExists, bound, part.Format,
                                plan->Shares(p, predmet.SubExists ? sub : 0, bound, count), count)
                 : fSource.GetBaseQuestions(exam, count, bound, predmet.SubExists, pattern, part.Format);
        // A short draw refuses the whole exam; parts already drawn stay in the model and in
        // assembled.
        if (qint32(questions.size()) < count) {
            assembled.Refusal = Tr(19);
            return false;
        }
        for (const TBaseQuestion &question : questions) {
            // The part's answer string grows in the order its questions were drawn.
            part.Answer += question.Answer;
            Add(question, assembled);
        }
        return true;
    };

    for (const auto &predmet : exam.Predmets) {
        for (const auto &part : predmet->Parts) {
            const qint32 n = part->QuestionsCount();
            // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
            const qint32 k1 = qint32(std::nearbyint(double(n) * part->SubProportion));
            const qint32 k2 = n - k1;
            part->Answer.clear();
            if (k1 >= 1 && !draw(*predmet, *part, k1, 1))
                return false;
            if (predmet->SubExists && k2 >= 1 && !draw(*predmet, *part, k2, 2))
                return false;
        }
    }
    // Numbered only after every part has drawn, in the order Add collected the ids.
    exam.NumberQuestions(assembled.Ids);
    // Reasons are written only for a weak-topic draw, the one case with a plan.
    if (plan)
        assembled.Reasons = Reasons(*plan, fLearner.History().TopicNames());
    return true;
}

bool TExamAssembly::DrawMistakes(TExamModel &exam, const QString &rootText, const TStructureList &structure, TAssembledExam &assembled)
{
    const std::vector<TMistake> queue = fLearner.History().Mistakes();
    auto bound = [&structure](int subjectBase, int sub) { return GetMaxThemeIndex(structure, subjectBase, sub); };
    const TBaseQuestions questions = BuildMistakesExam(fSource, exam, rootText, queue, bound);
    // An empty result is the only refusal here; its message counts the whole queue.
    if (questions.empty()) {
        assembled.Refusal = TrFormat(169, {qint64(queue.size())});
        return false;
    }
    for (const TBaseQuestion &question : questions)
        Add(question, assembled);
    return true;
}

void TExamAssembly::Add(const TBaseQuestion &question, TAssembledExam &assembled)
{
    assembled.Ids.push_back(question.Id);
    assembled.Paths.insert(question.Id, question.Path);
    assembled.Records.insert(question.Id, question.Picture);
    // Texts keeps only questions whose words the source knows.
    if (question.Text.Known())
        assembled.Texts.insert(question.Id, question.Text);
}

void TExamAssembly::Retake(TExamModel &exam)
{
    // A retake gets the full time again, whatever was left before.
    exam.RestTime = exam.Time;
    exam.Finished = false;
    exam.ResetUserAnswers();
    exam.LastFocusedIndex = -1; // a retake starts over at the first question
    fLearner.StartFreshFlags();  // and with nothing flagged
    fLearner.BeginAttempt();
}
