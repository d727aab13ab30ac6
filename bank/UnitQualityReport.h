#pragma once

#include "UnitItemStats.h"
#include "UnitItemStatsStore.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

struct TComplaint;

// A question of the bank with its statistics, as the reports show it.
struct TQualityItem
{
    TItemRecord record;
    TItemStats stats;
};

// The statistics of each record, the flagged first (the most confident first); flags from
// flagFrom answers on.
std::vector<TQualityItem> AnalyseRecords(std::vector<TItemRecord> records, qint64 flagFrom);
// The same for the questions of the store that the filter selects, as they are read, keeping those
// that keep accepts (all without one); analysed: how many were read.
std::vector<TQualityItem> AnalyseStored(TItemStatsStore &store, const TStatsFilter &filter, qint64 flagFrom,
                                        const std::function<bool(const TQualityItem &item)> &keep, qint64 *analysed = nullptr);

// The operator's views of them: a table for the terminal (the flags' evidence under each
// question), CSV with a row per question, and one HTML page with a plot per flagged question
// (the share choosing each option in each score group) and its open complaints. What learners
// typed reaches the page as text, never as markup.
QString QualityTable(const std::vector<TQualityItem> &items);
QString QualityCsv(const std::vector<TQualityItem> &items);
QString QualityHtml(const std::vector<TQualityItem> &items, const QHash<qint64, QList<TComplaint>> &complaints,
                    const QString &title);
// One line of a question's statistics, for a complaint's page.
QString QualityLine(const TQualityItem &item);
