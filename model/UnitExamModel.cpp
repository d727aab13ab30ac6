/*
 * Holds an exam as subjects made of parts, each part keeping the answer key and the learner's
 * answers as strings cut into fixed-width slices, one slice per question. FindQuestion walks
 * subjects and parts in order to turn an absolute question index into a part and a position.
 * GetQuestion and SetQuestion read and write one slice through it, while the counting,
 * blank-answer and reset methods walk the same slices directly. The id table IDS and the picture
 * list sit beside the parts, and Saveable requires both to hold one entry per question. Clone
 * rebuilds the owned subjects and parts so that the copy can be changed on its own.
 */
#include "UnitExamModel.h"

#include "TavelkoError.h"
#include "UnitInt32.h"

TPredmetPart::TPredmetPart(const QString &_Format, qint32 _Quotient, qint32 _Denominator, bool _WrongRightLead,
                           qint32 _WrongRightLeadCoef, double _SubProportion)
    : Format(_Format), Quotient(_Quotient), Denominator(_Denominator), WrongRightLead(_WrongRightLead),
      WrongRightLeadCoef(_WrongRightLeadCoef), SubProportion(_SubProportion)
{
}

qint32 TPredmetPart::QuestionsCount() const
{
    // The empty-format guard keeps the division below from dividing by zero. Example: a
    // 3-character format with 10 answer characters gives 3 questions.
    if (Format.isEmpty())
        return 0;
    return qint32(Answer.size() / Format.size());
}

QString TPredmetPart::InvariantError() const
{
    // The checks run in this order and only the first broken rule is reported. For example, a part
    // with an empty format and answer strings of different lengths reports only the format.
    if (Format.isEmpty())
        return QStringLiteral("a part has an empty answer format");
    if (Denominator == 0)
        return QStringLiteral("a part has a zero denominator");
    if (WrongRightLeadCoef == 0)
        return QStringLiteral("a part has a zero wrong-answer coefficient");
    // Equal lengths let GetQuestion, SetQuestion and ResetUserAnswers cut both strings at the same
    // offsets.
    if (Answer.size() != UserAnswer.size())
        return QStringLiteral("the answers and the learner's answers of a part differ in length");
    if (Answer.size() % Format.size() != 0)
        return QStringLiteral("the answers of a part do not fill whole questions");
    return {};
}

TExamPredmet::TExamPredmet(const QString &_Name, qint32 _Index, qint32 _BaseIndex, bool _SubExists)
    : Name(_Name), Index(_Index), BaseIndex(_BaseIndex), SubExists(_SubExists)
{
}

qint32 TExamPredmet::QuestionsCount() const
{
    qint32 count = 0;
    for (const auto &part : Parts)
        count = WrapAdd(count, part->QuestionsCount());
    return count;
}

// RestTime starts at the full Time. AdaptToModelList resets it the same way when asked for a fresh
// start.
TExamModel::TExamModel(const QString &_Name, qint32 _Time, qint32 _WarningTime)
    : Name(_Name), Time(_Time), WarningTime(_WarningTime), RestTime(_Time)
{
}

qint32 TExamModel::GetAbsoluteIndex(qint32 predmetIndex, qint32 questionIndex) const
{
    // A predmetIndex equal to the subject count passes this check and yields questionIndex plus
    // every subject's questions. Example: subjects of 10 and 20 questions, predmetIndex 1 and
    // questionIndex 4 give 14.
    if (predmetIndex < 0 || size_t(predmetIndex) > Predmets.size())
        throw TTavelkoError(QStringLiteral("List index out of bounds (%1)").arg(predmetIndex));
    qint32 result = questionIndex;
    for (qint32 i = 0; i < predmetIndex; ++i)
        result = WrapAdd(result, Predmets[size_t(i)]->QuestionsCount());
    return result;
}

QString TExamModel::GetPredmetNameForQuestionIndex(qint32 questionIndex) const
{
    // This is a running total of questions up to the end of the current subject, and the first
    // subject whose end passes questionIndex owns it. Example: with counts 10 and 20 and index 10,
    // the sum 10 is not above 10 but the sum 30 is, so the second subject's name comes back. An
    // index at or past the total gives an empty name.
    qint64 sum = 0;
    for (const auto &predmet : Predmets) {
        sum += predmet->QuestionsCount();
        if (sum > questionIndex)
            return predmet->Name;
    }
    return {};
}

TExamModel::TQuestionPlace TExamModel::FindQuestion(qint32 index) const
{
    // A negative index gets the same empty place as one past the last question.
    if (index < 0)
        return {};
    qint64 first = 0; // absolute index of the part's first question
    for (const auto &predmet : Predmets) {
        for (const auto &part : predmet->Parts) {
            const qint32 n = part->QuestionsCount();
            // Example: with parts of 4 and 6 questions and index 7, the first part ends at 4, so
            // the result is the second part at position 3.
            if (index < first + n)
                return {part.get(), qint32(index - first)};
            first += n;
        }
    }
    return {};
}

TSimpleQuestion TExamModel::GetQuestion(qint32 index) const
{
    TSimpleQuestion result;
    // The result is preset to the missing-question marker, so an index FindQuestion cannot place
    // comes back with it unchanged.
    result.Format = QString(QChar(0));
    const TQuestionPlace place = FindQuestion(index);
    if (!place.part)
        return result;
    const TPredmetPart &part = *place.part;
    const qsizetype length = part.Format.size();
    result.Format = part.Format;
    // The slice starts at position times the format width. Example: position 3 with a 2-character
    // format takes characters 6 and 7.
    result.Answer = part.Answer.mid(place.position * length, length);
    result.UserAnswer = part.UserAnswer.mid(place.position * length, length);
    result.Quotient = part.Quotient;
    result.Denominator = part.Denominator;
    result.WrongRightLead = part.WrongRightLead;
    result.WrongRightLeadCoef = part.WrongRightLeadCoef;
    return result;
}

void TExamModel::SetQuestion(qint32 index, const TSimpleQuestion &value)
{
    const TQuestionPlace place = FindQuestion(index);
    if (!place.part)
        return;
    TPredmetPart &part = *place.part;
    part.Format = value.Format;
    const qsizetype length = part.Format.size();
    // The start is computed from the format just written, not from the part's earlier one.
    const qsizetype start = place.position * length;
    // Writes stay inside the strings: a record shorter than the format, or a part whose answer
    // strings are shorter than its new format asks, changes only the characters both have.
    for (qsizetype j = 0; j < length; ++j) {
        if (j < value.Answer.size() && start + j < part.Answer.size())
            part.Answer[start + j] = value.Answer.at(j);
        if (j < value.UserAnswer.size() && start + j < part.UserAnswer.size())
            part.UserAnswer[start + j] = value.UserAnswer.at(j);
    }
    part.Quotient = value.Quotient;
    part.Denominator = value.Denominator;
    part.WrongRightLead = value.WrongRightLead;
    part.WrongRightLeadCoef = value.WrongRightLeadCoef;
}

qint32 TExamModel::QuestionsCount() const
{
    qint32 count = 0;
    for (const auto &predmet : Predmets)
        count = WrapAdd(count, predmet->QuestionsCount());
    return count;
}

QStringList TExamModel::Formats() const
{
    // The order follows first appearance across subjects and parts. Parts without a whole question
    // add nothing, and the contains check keeps a repeated format once.
    QStringList formats;
    for (const auto &predmet : Predmets)
        for (const auto &part : predmet->Parts)
            if (part->QuestionsCount() > 0 && !formats.contains(part->Format))
                formats.append(part->Format);
    return formats;
}

qint32 TExamModel::UnUnsweredCount() const
{
    qint32 count = 0;
    for (const auto &predmet : Predmets) {
        for (const auto &part : predmet->Parts) {
            const qsizetype length = part->Format.size();
            const qint32 n = part->QuestionsCount();
            for (qint32 i = 0; i < n; ++i) {
                // Only whole questions are judged; characters past the last whole question are
                // never looked at.
                if (IsBlankAnswer(part->Format, part->UserAnswer.mid(i * length, length)))
                    ++count;
            }
        }
    }
    return count;
}

bool TExamModel::Saveable() const
{
    const qint32 count = QuestionsCount();
    // Each question needs its own id entry and its own picture, and an exam with no questions is
    // never saveable. Repeated ids given to NumberQuestions leave IDS short, so they fail here
    // too.
    return count > 0 && IDS.size() == count && images.size() == count;
}

void TExamModel::ResetUserAnswers()
{
    for (const auto &predmet : Predmets) {
        for (const auto &part : predmet->Parts) {
            const qsizetype length = part->Format.size();
            const qint32 n = part->QuestionsCount();
            for (qint32 i = 0; i < n; ++i) {
                // Each slot receives the format's own characters position by position. The length
                // check stops the writes at the end of UserAnswer.
                for (qsizetype j = 0; j < length && i * length + j < part->UserAnswer.size(); ++j)
                    part->UserAnswer[i * length + j] = part->Format.at(j);
            }
        }
    }
}

bool TExamModel::AdaptToModelList(const TModelList &modelList, bool isInitStart)
{
    for (const TModelListItem &item : modelList) {
        // Only the first list item with this exam's GUID is applied. When none matches, the result
        // is false and every field is left untouched.
        if (item.Rec.GUID != GUIDStr)
            continue;
        Name = item.Name;
        Time = item.Rec.ExamTime;
        WarningTime = item.Rec.WarningTime;
        Price = item.Rec.Price;
        // Only a fresh start restores the full time and clears Finished; otherwise the remaining
        // time and the finished state carry over.
        if (isInitStart) {
            RestTime = item.Rec.ExamTime;
            Finished = false;
        }
        return true;
    }
    return false;
}

void TExamModel::NumberQuestions(const std::vector<qint64> &idsInOrder)
{
    // QHash::insert replaces an existing key, so a repeated id keeps only its last index. Example:
    // ids 7, 9, 7 give 7 to 2 and 9 to 1, which is two entries for three questions.
    IDS.clear();
    qint32 running = 0;
    for (const qint64 id : idsInOrder)
        IDS.insert(id, running++);
}

qint64 TExamModel::GetBaseIndex(qint32 index) const
{
    // IDS is keyed by id, so finding an index needs a linear scan of the values. An index with no
    // id gives 0.
    for (auto it = IDS.cbegin(); it != IDS.cend(); ++it) {
        if (it.value() == index)
            return it.key();
    }
    return 0;
}

TQuestionText TExamModel::GetQuestionText(qint32 index) const
{
    return Texts.isEmpty() ? TQuestionText() : Texts.value(GetBaseIndex(index));
}

std::unique_ptr<TExamModel> TExamModel::Clone() const
{
    // Subjects and parts are held by unique_ptr, so each one is rebuilt. Each part is copied whole
    // through TPredmetPart's implicit copy constructor, answers included.
    auto copy = std::make_unique<TExamModel>(Name, Time, WarningTime);
    copy->GUIDStr = GUIDStr;
    copy->CreatedDeviceGUID = CreatedDeviceGUID;
    copy->Price = Price;
    copy->RestTime = RestTime;
    copy->Finished = Finished;
    copy->LastFocusedIndex = LastFocusedIndex;
    for (const auto &predmet : Predmets) {
        auto subject = std::make_unique<TExamPredmet>(predmet->Name, predmet->Index, predmet->BaseIndex, predmet->SubExists);
        for (const auto &part : predmet->Parts)
            subject->Parts.push_back(std::make_unique<TPredmetPart>(*part));
        copy->Predmets.push_back(std::move(subject));
    }
    copy->IDS = IDS;
    copy->images = images;
    copy->Texts = Texts;
    return copy;
}
