#pragma once

#include "UnitQuestionSource.h"

#include <QString>

#include <vector>

class TExamModel;

// One part's draw for weak-topic practice: shares[t - 1] of its questions from topic t (each by
// the source's own draw: uniform within the topic, unseen first, none the exam has), then whatever
// the topics could not give from all of the part's marked topics, so that fewer than count come
// only when no more qualify. prefix is the part's pattern without its "%" ("root/p/" or
// "root/p/b/"); topics beyond maxTheme are never drawn. Sorted by id, as one draw is.
TBaseQuestions DrawWeighted(TQuestionSource &source, TExamModel &exam, const QString &prefix, bool subExists, qint32 maxTheme,
                            const QString &format, const std::vector<int> &shares, qint32 count);
