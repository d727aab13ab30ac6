/*
 * Keep writes question words into the question_texts table of the learner's local store in one
 * transaction, and Find reads them back one id at a time, cleaning each with CleanQuestionWords as
 * the bank's words are. Both do nothing when the store is not usable, and Keep also does nothing
 * for an empty hash.
 */
#include "UnitQuestionTextStore.h"

#include "UnitLocalStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

void TQuestionTextStore::Keep(const QHash<qint64, TQuestionText> &texts)
{
    if (!fStore.Usable() || texts.isEmpty())
        return;
    // The lambda stops and returns false at the first insert that fails, and returns true once
    // every known text has been written.
    fStore.InTransaction([&](QSqlDatabase &db) {
        QSqlQuery write(db);
        write.prepare(QStringLiteral("INSERT OR REPLACE INTO question_texts (question_id, words, machine_made) VALUES (?, ?, ?)"));
        for (const auto &[id, text] : texts.asKeyValueRange()) {
            // Texts that are not Known() write no row, so a row already kept for that id stays as
            // it was.
            if (!text.Known())
                continue;
            write.addBindValue(id);
            write.addBindValue(text.Words);
            write.addBindValue(int(text.MachineMade));
            if (!write.exec())
                return false;
        }
        return true;
    });
}

QHash<qint64, TQuestionText> TQuestionTextStore::Find(const QList<qint64> &ids) const
{
    QHash<qint64, TQuestionText> found;
    if (!fStore.Usable())
        return found;
    QSqlQuery read(fStore.Database());
    read.prepare(QStringLiteral("SELECT words, machine_made FROM question_texts WHERE question_id = ?"));
    for (const qint64 id : ids) {
        // The one prepared query is run again for each id with a fresh bind; an id with no row, or
        // whose query fails, is simply left out of the result.
        read.addBindValue(id);
        if (read.exec() && read.next()) {
            // Kept by an earlier run, maybe of an older program: cleaned as the bank's words are.
            const QString words = CleanQuestionWords(read.value(0).toString());
            // Words that clean down to nothing are left out too, so the caller sees that id as
            // missing.
            if (!words.isEmpty())
                found.insert(id, {words, read.value(1).toInt() != 0});
        }
    }
    return found;
}
