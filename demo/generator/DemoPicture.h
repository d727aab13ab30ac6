#pragma once

#include "DemoQuestion.h"

#include <QByteArray>

// The picture of a question as the client shows it: 1000 x 600 pixels, PNG.
QByteArray RenderQuestionPng(const TDemoQuestion &question, const QString &subject, const QString &topic);

// Its worked solution, as the review page shows it under the question: 1000 x 360 pixels, PNG.
QByteArray RenderSolutionPng(const TDemoQuestion &question, const QString &topic);

// What the question's picture says, as words for a screen reader: the question, its items and
// its choices (a figure has no words).
QString QuestionWords(const TDemoQuestion &question);
