#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Words read from question pictures by the tesseract program, proposed as the questions' texts
// until the operator checks them, in up to three languages at once (the tesseract of Debian 12
// fails to load four): by default English, Azerbaijani and Russian (Debian: tesseract-ocr-aze,
// -rus, -eng; -tur for Turkish).
class TTextRecognition
{
public:
    static const QStringList DefaultLanguages;
    static constexpr qsizetype MaxLanguages = 3;

    // Finds the program and the languages' data ("aze", "rus", "tur", "eng"); raises
    // TTavelkoError, saying what to install, when either is missing.
    explicit TTextRecognition(const QStringList &languages = DefaultLanguages);

    // The words of each picture (PNG bytes), cleaned as the bank keeps them; empty where none
    // were found or the program failed. Several pictures are read side by side.
    QStringList Recognise(const QList<QByteArray> &pictures) const;

    QStringList Languages() const { return fLanguages; }

private:
    QString fProgram;
    QStringList fLanguages;
};
