#pragma once

#include "UnitPictureCheck.h"

#include "UnitQuestionText.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TSqlConnection;

// count copies of one statement's markers, comma between: "?" or "(?,?)" for so many values or rows.
QString Markers(qsizetype count, const QString &one);

// A question of the bank with what the operator's tool recorded of its pictures.
struct TBankQuestion
{
    qint64 Id = 0; // 0: not in the bank yet
    QString Path, Format, Answer;
    QByteArray PictureSha256, PixelHash, SolutionSha256; // hex; empty when not recorded or none
    TPerceptualHash Look;
    qint64 Size = -1, SolutionSize = -1; // bytes of the pictures; -1 when not recorded or none
    TQuestionText Text; // its words; none when not Known()
};

struct TBankLook
{
    qint64 Id = 0;
    TPerceptualHash Look;
};

// The operator's reads and writes of the question table and of the picture record beside it
// (e_question_pictures: the hashes of the pictures the tool uploaded, so that duplicates are
// found without fetching the bank's pictures).
class TBankTables
{
public:
    explicit TBankTables(TSqlConnection &connection) : fConnection(connection) {}

    QHash<QString, TBankQuestion> QuestionsByPath(const QStringList &paths);
    QList<TBankLook> PictureLooks();
    // A picture's hash (hex: the SHA-256 of its bytes, or the hash of its pixels) -> the Path of the bank's question
    // whose picture it is, for those the bank has.
    QHash<QByteArray, QString> PathsOfPictures(const QList<QByteArray> &hashes);
    QString PathOf(qint64 id);

    // Inserts the rows without an Id, updates those with one, and records their pictures; in
    // the caller's transaction. hidden: their Paths take the HiddenMark, so that no learner draws
    // them before their pictures are in place. progress is told the rows written so far. Tells
    // the rows' ids.
    QList<qint64> WriteQuestions(const QList<TBankQuestion> &rows, bool hidden, const std::function<void(qint64)> &progress);
    // The words of these questions (id -> words), stored as given: words not Known() remove a
    // question's words. In the caller's transaction.
    void WriteTexts(const QHash<qint64, TQuestionText> &texts);
    // The words the bank keeps, in the order of their questions' Paths; machineMadeOnly: those the
    // operator has still to check.
    QList<std::pair<QString, TQuestionText>> Texts(bool machineMadeOnly);
    // The keys fix-key corrected, of these questions: id -> (key, when).
    QHash<qint64, std::pair<QString, QDateTime>> FixedKeys(const QList<qint64> &ids);
    // Forgets the corrections of these questions (their keys came from an import since).
    void ForgetFixedKeys(const QList<qint64> &ids);

private:
    TSqlConnection &fConnection;
};

// A transaction that is rolled back unless committed.
class TBankTransaction
{
public:
    explicit TBankTransaction(TSqlConnection &connection);
    ~TBankTransaction();
    TBankTransaction(const TBankTransaction &) = delete;
    TBankTransaction &operator=(const TBankTransaction &) = delete;
    void Commit();

private:
    TSqlConnection &fConnection;
    bool fOpen = true;
};
