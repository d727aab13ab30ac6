#pragma once

#include "UnitQuestionSource.h"
#include "UnitHistory.h"

#include <QString>

#include <functional>
#include <vector>

class TExamModel;

// A practice exam of the learner's queued mistakes, in the shape of the exam model: each queued
// question that the source still has, as it has it now, goes to the first part of its subject
// with its format, where its topic is within the learner's marks (bound: the highest topic
// marked for a subject and sub-branch), as many as the model's part has (those with fewer right
// answers since they were queued first); every other part is left without questions. The time
// is the model's time per question for as many questions. rootText: the first field of every
// path. Returns the questions in the exam's order, their answers in their parts and their ids
// in the exam's IDS at their running index; empty (and the exam as it was) when none qualify.
TBaseQuestions BuildMistakesExam(TQuestionSource &source, TExamModel &exam, const QString &rootText,
                                 const std::vector<TMistake> &queue, const std::function<int(int subjectBase, int sub)> &bound);

// Up to room of the queued mistakes of one part, spread over their topics: those never answered
// right since they were queued before those answered right once; within each, a question of each
// topic in turn (the topic with the oldest mistake first), each topic's oldest first. Tells the
// chosen ids in that order.
std::vector<qint64> SpreadOverTopics(std::vector<TMistake> queued, size_t room);

// Whether any queued question, where the queue last saw it, fits a part of the exam within the
// marks: asked before the source is, so that an empty retake costs it nothing.
bool AnyMistakeFits(const TExamModel &exam, const std::vector<TMistake> &queue, const std::function<int(int subjectBase, int sub)> &bound);
