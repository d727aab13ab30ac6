#pragma once

#include <QHash>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include "UnitAnswerSharing.h"
#include "UnitConfig.h"
#include "UnitQuestionIndex.h"
#include "UnitQuestionSource.h"
#include "UnitSqlConnection.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

class TExamModel;
class TTavelkoRegistry;

// The question bank. Every operation opens the connection and closes it again on every path, so
// no connection stays open between operations (the version query aside), unless KeepConnection
// keeps it for a while. A connection that
// cannot be made raises TTavelkoError with row 7, "Could not connect to network!", in the current
// language; failures of the server pass to the caller with their own message.
class TDataModuleMain : public TQuestionSource
{
public:
    explicit TDataModuleMain(const TServerConfig &config = TServerConfig::Load());
    ~TDataModuleMain();
    TDataModuleMain(const TDataModuleMain &) = delete;
    TDataModuleMain &operator=(const TDataModuleMain &) = delete;

    // The learner's account id: 0 until IdentifyUser has run, -1 when no account matches.
    qint64 fPrelvinr_id = 0;

    bool Connect();
    // Runs one statement that returns no rows, its "?" markers bound to the values in order.
    bool DoSQL(const QString &SQL, const QList<QVariant> &values = {});
    // Stores a learner's complaint about a question exactly as typed.
    bool InsertComplaint(qint64 QID, qint64 Prelvinr_id, const QString &message);
    // Stores the shared answers of one exam in one statement; an exam the bank has already (an
    // earlier send whose reply was lost) is taken as stored.
    bool InsertSharedAnswers(const TSharedExam &exam);

    // The bank's draws, through the learner's index of its candidates when one is given.
    void PrepareDraw(const QHash<qint64, qint64> &seen, TQuestionIndex *index, TQuestionIndex::TProgress progress) override
    {
        PreferUnseen(seen);
        UseIndex(index, std::move(progress));
    }
    TBaseQuestions DrawFromPools(TExamModel &ExamModel, bool _SubExists, const QString &QFormat,
                                 const std::vector<TDrawPool> &pools, qint32 Total) override;
    TBaseQuestions GetQuestionsById(const std::vector<qint64> &ids) override;
    // The account of an installation identifier, -1 when there is none.
    qint64 GetE_PrelvinrIdByUserGUID(const QString &GUID);
    // With questions seen before (id -> when last seen), a draw takes among the questions that
    // qualify those never seen first, then the least recently seen; an empty map: no preference.
    void PreferUnseen(const QHash<qint64, qint64> &seen) { fSeen = seen; }
    // The learner's index of the bank's candidates: each draw brings it up to date (a first sync
    // tells progress) and chooses among its candidates, asking the bank only for the questions
    // drawn. Without one, or where the bank keeps no change log or the index cannot be kept, the
    // bank's candidates are fetched at every draw. The index outlives this module, or is unset.
    void UseIndex(TQuestionIndex *index, TQuestionIndex::TProgress progress = {})
    {
        fIndex = index;
        fIndexProgress = std::move(progress);
    }
    // What the last draw's sync of the index did.
    TQuestionIndex::TSync LastSync() const { return fLastSync; }
    // The newest published client version (major * 65536 + minor), 0 when it cannot be read.
    // Leaves the connection open, as it found or opened it.
    quint32 GetVersionFromBase();
    // Finds the installation's account; an unknown identifier is replaced by a new one.
    void IdentifyUser(TTavelkoRegistry &registry);

    bool IsConnected() const;
    const TServerConfig &Config() const { return fConnection->Config(); }
    // Keeps the connection open between operations until it has been idle this long (the
    // operations of an exam's build then share one login and, with TLS, one handshake); a kept
    // connection that its server dropped meanwhile is opened again, once. Zero, the default:
    // every operation opens the connection and closes it again.
    void KeepConnection(std::chrono::milliseconds idle);

    // The topic number of a question path: its third field, or its fourth with sub-branches.
    // Raises TTavelkoError when that field is not a decimal integer.
    static qint32 ThemeIndexOfPath(const QString &Path, bool _SubExists);

private:
    // Runs an operation on the bank. When its server is lost on the way (it went away, or left
    // its cluster's majority), the operation runs again from the start on the next server of the
    // list, and the next, for a few seconds at most (a cluster that has just lost a node refuses
    // work on every node until it has agreed on its new membership); a transaction that lost a
    // conflict to another runs again. Each operation changes nothing here until it has succeeded,
    // and a complaint is stored once by its own key. One server alone, whose connection was not
    // kept from an earlier operation, is not asked twice.
    template <class Operation> auto OnAnyServer(Operation operation)
    {
        const bool kept = fConnection->IsOpen(); // opened by an earlier operation: it may have gone stale
        const qsizetype servers = fConnection->Config().DbEndpoints().size();
        QElapsedTimer waited;
        waited.start();
        for (int attempt = 1;; ++attempt) {
            try {
                return operation();
            } catch (const TSqlError &error) {
                if (!error.ServerLost() && !error.Conflict())
                    throw;
                if (error.ServerLost() && servers < 2 && !(kept && attempt == 1))
                    throw;
                if (attempt > 1 && waited.elapsed() > RetryForMs)
                    throw;
                if (error.ServerLost())
                    fConnection->PassOver();
                if (servers > 1 && attempt >= servers) // every server refused once: a moment for the cluster to settle
                    QThread::msleep(200);
            }
        }
    }
    static constexpr qint64 RetryForMs = 15000;
    TBaseQuestions DrawOnce(TExamModel &ExamModel, bool _SubExists, const QString &QFormat, const std::vector<TDrawPool> &pools,
                            qint32 Total);
    std::vector<qint64> BankCandidates(qint32 MaxThemeIndex, bool _SubExists, const QString &SelectToken, const QString &QFormat);
    // Ids asked of the bank in one statement at most, so that no statement grows without bound.
    // The questions of these ids on the open connection, in no order.
    TBaseQuestions FetchQuestions(const std::vector<qint64> &ids);
    // Their words, where the bank keeps them (a bank of an older schema keeps none).
    void FetchTexts(TBaseQuestions &questions);
    std::vector<qint64> Choose(std::vector<qint64> &candidates, const QHash<qint64, qint32> &used, size_t wanted,
                               std::mt19937_64 &random) const;

    // At the end of every operation: the connection closed, or kept for a while.
    void OperationEnded();
    friend class TOperationEnd;

    std::unique_ptr<TSqlConnection> fConnection;
    std::chrono::milliseconds fKeep{0};
    std::unique_ptr<QTimer> fIdle; // closes a kept connection; none without an event loop
    QHash<qint64, qint64> fSeen;
    TQuestionIndex *fIndex = nullptr;
    TQuestionIndex::TProgress fIndexProgress;
    TQuestionIndex::TSync fLastSync = TQuestionIndex::TSync::NoChangeLog;
    bool fPictureRecords = true; // false once the bank told that this account reads no picture records
    bool fQuestionTexts = true;  // likewise for the questions' words
};

// The process-wide question bank, set by the main window for the whole run.
extern TDataModuleMain *DataModuleMain;
