/*
 * Keeps one recovery copy of an exam in progress in the learner's folder: the exam itself in
 * recovery.qmvx and a small JSON file, recovery.json, saying where the learner was in it. Write
 * saves both. ReadExam and ReadInfo read them back, and ReadInfo uses the JSON only when its guid
 * matches the exam's. Remove deletes both files, RemoveLeftovers deletes files named after either
 * with a six-character suffix, and MoveAside keeps a damaged exam copy under a time-stamped name.
 */
#include "UnitRecoveryStore.h"

#include "TavelkoError.h"
#include "UnitAtomicSave.h"
#include "UnitDataFolder.h"
#include "UnitExamModel.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// An empty folder means the learner's data folder.
TRecoveryStore::TRecoveryStore(const QString &folder)
    : fFolder(folder.isEmpty() ? LearnerDataFolder() : folder)
{
}

QString TRecoveryStore::ExamPath() const
{
    return QDir(fFolder).filePath(QStringLiteral("recovery.qmvx"));
}

QString TRecoveryStore::InfoPath() const
{
    return QDir(fFolder).filePath(QStringLiteral("recovery.json"));
}

bool TRecoveryStore::Exists() const
{
    return QFileInfo::exists(ExamPath());
}

void TRecoveryStore::Write(const TExamModel &exam, const TRecoveryInfo &info) const
{
    // The folder is made before anything is saved. The exam is saved before the JSON, and the JSON
    // carries the exam's guid so that ReadInfo can tell whether it belongs to the exam now on
    // disk.
    MakeLearnerFolder(fFolder);
    exam.SaveToFile(ExamPath());
    const QJsonObject object{
        {QStringLiteral("guid"), exam.GUIDStr},
        {QStringLiteral("fileName"), info.FileName},
        {QStringLiteral("page"), info.Page},
        {QStringLiteral("savedAt"), info.SavedAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("flagKey"), info.FlagKey},
        {QStringLiteral("attemptKey"), info.AttemptKey},
    };
    SaveFileAtomically(InfoPath(), QJsonDocument(object).toJson());
}

std::unique_ptr<TExamModel> TRecoveryStore::ReadExam() const
{
    auto exam = std::make_unique<TExamModel>(QString(), 0, 0);
    exam->LoadFromStream(ExamPath());
    // A copy that loads with no questions is refused with TTavelkoError rather than returned.
    if (exam->QuestionsCount() == 0)
        throw TTavelkoError(QStringLiteral("The recovery copy holds no questions."));
    return exam;
}

TRecoveryInfo TRecoveryStore::ReadInfo(const TExamModel &exam) const
{
    TRecoveryInfo info;
    // The exam file's modification time stands in for SavedAt when the JSON is missing, belongs to
    // another exam, or holds a savedAt that does not parse.
    info.SavedAt = QFileInfo(ExamPath()).lastModified();
    QFile file(InfoPath());
    if (!file.open(QIODevice::ReadOnly))
        return info;
    // At most 1 MiB (1 << 20 bytes) of the JSON is read.
    const QJsonObject object = QJsonDocument::fromJson(file.read(1 << 20)).object();
    // JSON for another exam is ignored as a whole, so no field of it is mixed with this exam.
    if (object.value(QStringLiteral("guid")).toString() != exam.GUIDStr)
        return info;
    info.FileName = object.value(QStringLiteral("fileName")).toString();
    info.Page = object.value(QStringLiteral("page")).toInt();
    info.FlagKey = object.value(QStringLiteral("flagKey")).toString();
    info.AttemptKey = object.value(QStringLiteral("attemptKey")).toString();
    const QDateTime savedAt = QDateTime::fromString(object.value(QStringLiteral("savedAt")).toString(), Qt::ISODateWithMs);
    if (savedAt.isValid())
        info.SavedAt = savedAt;
    return info;
}

void TRecoveryStore::Remove() const
{
    // Failures are ignored, so removing files that are already gone is harmless.
    QFile::remove(ExamPath());
    QFile::remove(InfoPath());
}

void TRecoveryStore::RemoveLeftovers() const
{
    const QDir folder(fFolder);
    const QStringList names{QFileInfo(ExamPath()).fileName(), QFileInfo(InfoPath()).fileName()};
    // Each pattern matches a file name followed by a dot and exactly six characters; hidden files
    // are listed too.
    for (const QString &name : names)
        for (const QString &leftover : folder.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden))
            QFile::remove(folder.filePath(leftover));
}

QString TRecoveryStore::MoveAside() const
{
    const QString aside = QDir(fFolder).filePath(
        QStringLiteral("recovery-damaged-%1.qmvx").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    // Any file already at that name is removed first, because QFile::rename does not overwrite.
    // The name changes only once a second.
    QFile::remove(aside);
    // When the rename fails, the damaged copy is deleted instead, so the returned path may name no
    // file; the JSON is removed either way.
    if (!QFile::rename(ExamPath(), aside))
        QFile::remove(ExamPath());
    QFile::remove(InfoPath());
    return aside;
}
