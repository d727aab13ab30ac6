#include "UnitDataModule.h"

#include "TavelkoError.h"
#include "UnitExamModel.h"
#include "UnitIndexSnapshot.h"
#include "UnitPrelvinOS.h"
#include "UnitQuestionPath.h"
#include "UnitRegistry.h"
#include "UnitSqlConnection.h"
#include "UnitTextLines.h"
#include "UnitTranslate.h"

#include <QAbstractEventDispatcher>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <set>
#include <optional>
#include <chrono>
#include <random>

TDataModuleMain *DataModuleMain = nullptr;

namespace {

std::mt19937_64 FreshGenerator()
{
    std::random_device device;
    const auto clock = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq seed{device(), device(), static_cast<unsigned>(clock), static_cast<unsigned>(clock >> 32)};
    return std::mt19937_64(seed);
}

} // namespace

TDataModuleMain::TDataModuleMain(const TServerConfig &config) : fConnection(std::make_unique<TSqlConnection>(config))
{
}

TDataModuleMain::~TDataModuleMain() = default;

// Ends an operation whichever way it leaves: its connection closed, or kept for a while.
class TOperationEnd
{
public:
    explicit TOperationEnd(TDataModuleMain &module) : fModule(module) {}
    ~TOperationEnd() { fModule.OperationEnded(); }

private:
    TDataModuleMain &fModule;
};

void TDataModuleMain::KeepConnection(std::chrono::milliseconds idle)
{
    fKeep = idle;
    fIdle.reset();
    if (idle.count() > 0 && QAbstractEventDispatcher::instance()) {
        fIdle = std::make_unique<QTimer>();
        fIdle->setSingleShot(true);
        fIdle->setInterval(idle);
        QObject::connect(fIdle.get(), &QTimer::timeout, fIdle.get(), [this] { fConnection->Close(); });
    }
}

void TDataModuleMain::OperationEnded()
{
    if (fKeep.count() <= 0)
        fConnection->Close();
    else if (fIdle)
        fIdle->start();
}

bool TDataModuleMain::IsConnected() const
{
    return fConnection->IsOpen();
}

bool TDataModuleMain::Connect()
{
    if (fKeep.count() > 0 && fConnection->IsOpen())
        return true;
    try {
        fConnection->Open();
    } catch (const TTavelkoError &error) {
        // Which server and why, under the learner's words: what a learner tells the school, and
        // what a refused TLS connection needs its operator for.
        throw TTavelkoError(Tr(7) + QStringLiteral("\n\n") + error.Message());
    } catch (const std::exception &) {
        throw TTavelkoError(Tr(7));
    }
    return fConnection->IsOpen();
}

bool TDataModuleMain::DoSQL(const QString &SQL, const QList<QVariant> &values)
{
    if (!Connect())
        return false;
    TOperationEnd end(*this);
    TSqlStatement statement(*fConnection, SQL);
    statement.Bind(values);
    statement.Execute();
    return true;
}

bool TDataModuleMain::InsertComplaint(qint64 QID, qint64 Prelvinr_id, const QString &message)
{
    // The complaint's own key, made here once: a send repeated after its server was lost (it may
    // have stored the row or not) finds the row of the first instead of adding a second.
    const QString key = QUuid::createUuid().toString(QUuid::Id128);
    return OnAnyServer([&] {
        try {
            return DoSQL(QStringLiteral("insert into e_messages(QID,Prelvinr_id,MESSAGE,ClientKey) values(?,?,?,?)"),
                         {QVariant(QID), QVariant(Prelvinr_id), QVariant(message), QVariant(key)});
        } catch (const TSqlError &error) {
            if (error.Duplicate())
                return true; // stored by the first send
            if (!error.UnknownColumn())
                throw;
            // A bank whose schema is older than the key: stored as before, without it.
            return DoSQL(QStringLiteral("insert into e_messages(QID,Prelvinr_id,MESSAGE) values(?,?,?)"),
                         {QVariant(QID), QVariant(Prelvinr_id), QVariant(message)});
        }
    });
}

bool TDataModuleMain::InsertSharedAnswers(const TSharedExam &exam)
{
    if (exam.answers.empty())
        return true;
    QString sql = QStringLiteral("insert into e_answers(AttemptKey,Position,QID,Answer,Blank,Correct,Kind,Prelvinr_id) values");
    QList<QVariant> values;
    values.reserve(qsizetype(exam.answers.size()) * 8);
    for (const TSharedAnswer &a : exam.answers) {
        sql += values.isEmpty() ? QStringLiteral("(?,?,?,?,?,?,?,?)") : QStringLiteral(",(?,?,?,?,?,?,?,?)");
        values << exam.key << a.position << a.questionId << a.answer << int(a.blank) << int(a.right) << int(exam.kind)
               << exam.installation;
    }
    return OnAnyServer([&] {
        try {
            return DoSQL(sql, values);
        } catch (const TSqlError &error) {
            if (error.Duplicate())
                return true; // the statement is all or nothing: the exam was stored whole before
            throw;
        }
    });
}

qint32 TDataModuleMain::ThemeIndexOfPath(const QString &Path, bool _SubExists)
{
    const std::optional<qint32> theme = PathNumber(Path, TopicField(_SubExists));
    if (!theme)
        throw TTavelkoError(QStringLiteral("'%1' is not a valid integer value").arg(PathField(Path, TopicField(_SubExists))));
    return *theme;
}

// The candidates as the bank has them: from the (Format, Path) index alone (it holds the id too),
// so that the server reads no row of the table for them; each path's topic is judged here, and a
// topic field that is no number fails the draw before anything is drawn.
std::vector<qint64> TDataModuleMain::BankCandidates(qint32 MaxThemeIndex, bool _SubExists, const QString &SelectToken,
                                                    const QString &QFormat)
{
    std::vector<qint64> candidates;
    TSqlStatement query(*fConnection,
                        QStringLiteral("SELECT a.Id, a.`Path` FROM e_all_questions a WHERE (a.Format = ?) AND (a.`Path` LIKE ?)"));
    query.Bind({QFormat, SelectToken});
    query.Execute();
    while (query.Next()) {
        if (ThemeIndexOfPath(query.Text(1), _SubExists) <= MaxThemeIndex)
            candidates.push_back(query.Integer(0));
    }
    return candidates;
}

// Up to wanted of the candidates that the exam has not used, uniformly without repeats (a partial
// Fisher-Yates shuffle); with questions seen before, the unseen first and then the least
// recently seen. The chosen ones leave the candidates.
std::vector<qint64> TDataModuleMain::Choose(std::vector<qint64> &candidates, const QHash<qint64, qint32> &used, size_t wanted,
                                            std::mt19937_64 &random) const
{
    std::vector<qint64> chosen;
    // Those the exam has used are passed over, those seen before set aside, as the shuffle meets
    // them: the sample is uniform over the unseen new ones, and only as many candidates are
    // looked at as the draw goes through.
    std::vector<qint64> seen;
    size_t i = 0;
    for (; i < candidates.size() && chosen.size() < wanted; ++i) {
        std::uniform_int_distribution<size_t> pick(i, candidates.size() - 1);
        std::swap(candidates[i], candidates[pick(random)]);
        if (used.contains(candidates[i]))
            continue;
        (!fSeen.isEmpty() && fSeen.contains(candidates[i]) ? seen : chosen).push_back(candidates[i]);
    }
    candidates.erase(candidates.begin(), candidates.begin() + qsizetype(i));
    if (chosen.size() < wanted) {
        // Too few unseen (every candidate was met): the least recently seen make up the rest
        // (among equals, any of them).
        std::shuffle(seen.begin(), seen.end(), random);
        std::stable_sort(seen.begin(), seen.end(), [&](qint64 a, qint64 b) { return fSeen.value(a) < fSeen.value(b); });
        const size_t taken = std::min(seen.size(), wanted - chosen.size());
        chosen.insert(chosen.end(), seen.begin(), seen.begin() + qsizetype(taken));
        candidates.assign(seen.begin() + qsizetype(taken), seen.end());
    } else {
        candidates.insert(candidates.end(), seen.begin(), seen.end()); // still there for another round
    }
    return chosen;
}

TBaseQuestions TDataModuleMain::DrawFromPools(TExamModel &ExamModel, bool _SubExists, const QString &QFormat,
                                              const std::vector<TDrawPool> &pools, qint32 Total)
{
    return OnAnyServer([&] { return DrawOnce(ExamModel, _SubExists, QFormat, pools, Total); });
}

TBaseQuestions TDataModuleMain::DrawOnce(TExamModel &ExamModel, bool _SubExists, const QString &QFormat,
                                         const std::vector<TDrawPool> &pools, qint32 Total)
{
    if (!Connect())
        return {};
    TOperationEnd end(*this);
    // The index serves the patterns the assembly makes: a prefix ending in "/", then "%".
    auto prefixOf = [](const QString &token) { return token.endsWith(u'%') ? token.chopped(1) : QString(); };
    auto indexable = [&](const QString &prefix) {
        return fIndex && prefix.endsWith(u'/') && !prefix.contains(u'%') && !prefix.contains(u'_');
    };
    const bool allIndexable = std::all_of(pools.begin(), pools.end(), [&](const TDrawPool &pool) { return indexable(prefixOf(pool.Token)); });
    bool indexed = false;
    if (!pools.empty() && allIndexable) {
        fLastSync = fIndex->Sync(*fConnection, fIndexProgress, SnapshotFetchFromCloud(fConnection->Config()));
        indexed = fLastSync != TQuestionIndex::TSync::NoChangeLog && fLastSync != TQuestionIndex::TSync::CannotKeep;
    }

    struct TPoolState
    {
        QString prefix;
        std::optional<std::vector<qint64>> candidates; // read when the pool is first drawn from
        size_t wanted = 0;
        size_t found = 0;
    };
    std::vector<TPoolState> states;
    for (const TDrawPool &pool : pools)
        states.push_back({prefixOf(pool.Token), std::nullopt, pool.Count > 0 ? size_t(pool.Count) : 0});

    // The drawn questions' answers, and their paths as the bank has them now, fetched for every
    // pool at once. One the bank no longer has as the candidates showed it (removed or moved
    // since) is not drawn, and another of its pool takes its place while any qualify; the last
    // pool makes up what the others could not give, up to Total.
    const size_t total = Total > 0 ? size_t(Total) : 0;
    std::mt19937_64 random = FreshGenerator();
    QHash<qint64, qint32> used = ExamModel.IDS;
    TBaseQuestions result;
    for (;;) {
        std::vector<qint64> chosen;
        QHash<qint64, size_t> poolOf;
        for (size_t i = 0; i < states.size(); ++i) {
            TPoolState &state = states[i];
            const size_t room = total > result.size() + chosen.size() ? total - result.size() - chosen.size() : 0;
            size_t wanted = std::min(room, state.wanted > state.found ? state.wanted - state.found : 0);
            if (i + 1 == states.size()) // the last makes up the rest
                wanted = room;
            if (wanted == 0)
                continue;
            if (!state.candidates)
                state.candidates = indexed ? fIndex->Candidates(*fConnection, QFormat, state.prefix, _SubExists, pools[i].MaxThemeIndex)
                                           : BankCandidates(pools[i].MaxThemeIndex, _SubExists, pools[i].Token, QFormat);
            for (const qint64 id : Choose(*state.candidates, used, wanted, random)) {
                chosen.push_back(id);
                poolOf.insert(id, i);
                used.insert(id, -1);
            }
        }
        if (chosen.empty())
            break;
        QSet<qint64> found;
        for (TBaseQuestion &question : FetchQuestions(chosen)) {
            const size_t pool = poolOf.value(question.Id);
            const std::optional<qint32> topic = PathNumber(question.Path, TopicField(_SubExists));
            const bool stillQualifies = question.Format == QFormat
                                        && (states[pool].prefix.isEmpty() || question.Path.startsWith(states[pool].prefix))
                                        && topic && *topic <= pools[pool].MaxThemeIndex;
            if (!stillQualifies)
                continue;
            found.insert(question.Id);
            ++states[pool].found;
            result.push_back(std::move(question));
        }
        if (indexed && fLastSync != TQuestionIndex::TSync::Behind) {
            // The index was wrong about these parts: each is read anew from the bank at once,
            // so that every other question it lacks goes now too, not one per round.
            std::set<size_t> stale;
            for (const qint64 id : chosen) {
                if (!found.contains(id))
                    stale.insert(poolOf.value(id));
            }
            for (const size_t pool : stale) {
                fIndex->RefreshPart(*fConnection, QFormat, states[pool].prefix);
                states[pool].candidates.reset();
            }
        }
        if (size_t(found.size()) == chosen.size())
            break; // every pool has what it could give
    }
    std::sort(result.begin(), result.end(), [](const TBaseQuestion &a, const TBaseQuestion &b) { return a.Id < b.Id; });
    for (const TBaseQuestion &question : result)
        ExamModel.IDS.insert(question.Id, -1);
    return result;
}

namespace {

// Runs select (its "%1" stands for the ids' markers) on the connection, so many ids a statement,
// and hands each row to take.
void ForEachRowOfIds(TSqlConnection &connection, const std::vector<qint64> &ids, const QString &select,
                     const std::function<void(const TSqlStatement &)> &take)
{
    constexpr size_t Slice = 500; // ids a statement: few round trips, statements of a sensible size
    for (size_t from = 0; from < ids.size(); from += Slice) {
        const size_t to = std::min(ids.size(), from + Slice);
        QStringList marks;
        QList<QVariant> values;
        for (size_t i = from; i < to; ++i) {
            marks.append(QStringLiteral("?"));
            values.append(ids[i]);
        }
        TSqlStatement query(connection, select.arg(marks.join(u',')));
        query.Bind(values);
        query.Execute();
        while (query.Next())
            take(query);
    }
}

} // namespace

TBaseQuestions TDataModuleMain::FetchQuestions(const std::vector<qint64> &ids)
{
    // With the record of each picture, where the bank keeps one that this account may read.
    const auto fetch = [&](bool pictureRecords) {
        TBaseQuestions questions;
        const QString columns = pictureRecords ? QStringLiteral("SELECT a.Id, a.`Path`, a.Answer, a.Format, p.Sha256, p.Size FROM e_all_questions a "
                                                                "LEFT JOIN e_question_pictures p ON p.QID = a.Id")
                                               : QStringLiteral("SELECT a.Id, a.`Path`, a.Answer, a.Format FROM e_all_questions a");
        ForEachRowOfIds(*fConnection, ids, columns + QStringLiteral(" WHERE a.Id IN (%1)"), [&](const TSqlStatement &query) {
            TBaseQuestion question{query.Integer(0), query.Text(1), query.Text(2), query.Text(3), {}};
            if (pictureRecords && !query.IsNull(4))
                question.Picture = {query.Text(4).toLatin1(), query.Integer(5)};
            questions.push_back(std::move(question));
        });
        return questions;
    };
    TBaseQuestions questions;
    if (fPictureRecords) {
        try {
            questions = fetch(true);
        } catch (const TSqlError &error) {
            if (!error.UnknownColumn() && !error.UnknownTable())
                throw;
            fPictureRecords = false; // a bank of an older schema, or of older grants
        }
    }
    if (!fPictureRecords)
        questions = fetch(false);
    FetchTexts(questions);
    return questions;
}

void TDataModuleMain::FetchTexts(TBaseQuestions &questions)
{
    if (!fQuestionTexts || questions.empty())
        return;
    QHash<qint64, TBaseQuestion *> byId;
    std::vector<qint64> ids;
    for (TBaseQuestion &question : questions) {
        byId.insert(question.Id, &question);
        ids.push_back(question.Id);
    }
    try {
        ForEachRowOfIds(*fConnection, ids, QStringLiteral("SELECT QID, Words, MachineMade FROM e_question_texts WHERE QID IN (%1)"),
                        [&](const TSqlStatement &query) {
                            // Another's words, spoken to the learner: cleaned and bounded whatever the bank holds.
                            if (TBaseQuestion *question = byId.value(query.Integer(0)))
                                question->Text = {CleanQuestionWords(query.Text(1)), query.Integer(2) != 0};
                        });
    } catch (const TSqlError &error) {
        if (!error.UnknownColumn() && !error.UnknownTable())
            throw;
        fQuestionTexts = false; // a bank of an older schema, or of older grants
    }
}

TBaseQuestions TDataModuleMain::GetQuestionsById(const std::vector<qint64> &ids)
{
    return OnAnyServer([&] {
        if (!Connect())
            return TBaseQuestions();
        TOperationEnd end(*this);
        TBaseQuestions questions = FetchQuestions(ids);
        std::sort(questions.begin(), questions.end(), [](const TBaseQuestion &a, const TBaseQuestion &b) { return a.Id < b.Id; });
        return questions;
    });
}

qint64 TDataModuleMain::GetE_PrelvinrIdByUserGUID(const QString &GUID)
{
    return OnAnyServer([&]() -> qint64 {
        if (!Connect())
            return 0;
        TOperationEnd end(*this);
        TSqlStatement query(*fConnection, QStringLiteral("SELECT Prelvinr_id FROM e_prelvinrs WHERE GUID=?"));
        query.Bind({GUID});
        query.Execute();
        if (!query.Next())
            return -1;
        return query.Integer(0);
    });
}

quint32 TDataModuleMain::GetVersionFromBase()
{
    try {
        if (!fConnection->IsOpen())
            fConnection->Open();
        TSqlStatement query(*fConnection, QStringLiteral("SELECT MAX(`version`) AS lastversion FROM `e_versions`"));
        query.Execute();
        if (!query.Next() || query.IsNull(0))
            return 0;
        return quint32(query.Integer(0));
    } catch (const std::exception &) {
        return 0;
    }
}

void TDataModuleMain::IdentifyUser(TTavelkoRegistry &registry)
{
    fPrelvinr_id = GetE_PrelvinrIdByUserGUID(registry.GetGUID());
    if (fPrelvinr_id != -1)
        return;
    const QString identifier = TPrelvinOS::Get_New_32_GUID();
    registry.SetGUID(identifier);
    fPrelvinr_id = GetE_PrelvinrIdByUserGUID(identifier);
}
