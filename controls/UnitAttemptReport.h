#pragma once

#include "UnitAttempt.h"

#include <QByteArray>
#include <QString>


// The words of an outcome and of an answer in the interface language: "right", "wrong",
// "no answer"; the readable answer, or "no answer" for a blank one.
QString OutcomeWord(TAnswerOutcome outcome);
QString AnswerWords(const QString &format, const QString &answer);
// A topic as the learner reads it: its name where known, else "Topic 3" or "Topic unknown";
// after its sub-branch's name where it has one ("Mechanics › Kinematics").
QString TopicWords(int topic, const QString &name, const QString &subName = QString());
QString TopicWords(const TAttemptQuestion &question);

// A finished exam as a printable report in the interface language: the totals, a table of the
// subjects and their parts, a table of the topics, and every question with the correct and the
// given answer. PDF bytes, A4. handed: where given, the text as it was handed to the pages.
QByteArray AttemptPdf(const TAttempt &attempt, QString *handed = nullptr);

// The same exam as CSV, one row per question, in the interface language.
QByteArray AttemptCsvReport(const TAttempt &attempt);
