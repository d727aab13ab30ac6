#include "UnitTextRecognition.h"

#include "TavelkoError.h"
#include "UnitQuestionText.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString Install = QStringLiteral("apt-get install tesseract-ocr tesseract-ocr-aze tesseract-ocr-rus tesseract-ocr-tur tesseract-ocr-eng");

// A picture takes a second or two; one that takes minutes has hung the program.
constexpr int GiveUpMs = 120'000;
constexpr qint64 MaxOutputBytes = 1 << 20; // a row per word: a page of text is some 50 KB

// The words of the program's table of what it read ("tsv": a row per word, with its confidence),
// when they read as words: a drawing's lines and boxes come out as a few strokes and odd letters
// ("=", "|", "tal") of low confidence, which are no text to speak.
QString Words(const QString &table)
{
    constexpr double Sure = 70; // of 100, on average over the words; text reads at 85 to 97
    QStringList words;
    double confidence = 0;
    for (const QStringView row : QStringView(table).split(u'\n')) {
        const QList<QStringView> fields = row.split(u'\t');
        if (fields.size() < 12 || fields[0] != u"5" || fields[11].trimmed().isEmpty())
            continue; // a row of a page, block or line, not of a word
        words.append(fields[11].trimmed().toString());
        confidence += fields[10].toDouble();
    }
    if (words.isEmpty() || confidence / double(words.size()) < Sure)
        return QString();
    const QString clean = CleanQuestionWords(words.join(u' '));
    int run = 0;
    for (const QChar c : clean) {
        run = c.isLetter() ? run + 1 : 0;
        if (run == 2)
            return clean;
    }
    return QString();
}

} // namespace

const QStringList TTextRecognition::DefaultLanguages{"eng", "aze", "rus"};

TTextRecognition::TTextRecognition(const QStringList &languages)
{
    if (languages.isEmpty() || languages.size() > MaxLanguages)
        throw TTavelkoError(QStringLiteral("words are read in one to %1 languages at once, not %2").arg(MaxLanguages).arg(languages.size()));
    fProgram = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (fProgram.isEmpty())
        throw TTavelkoError(QStringLiteral("proposing texts needs the tesseract program: %1").arg(Install));
    QProcess list;
    list.start(fProgram, {QStringLiteral("--list-langs")});
    if (!list.waitForFinished(GiveUpMs) || list.exitCode() != 0)
        throw TTavelkoError(QStringLiteral("%1 --list-langs failed: %2").arg(fProgram, QString::fromLocal8Bit(list.readAllStandardError()).trimmed()));
    const QStringList installed = QString::fromLocal8Bit(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &language : languages) {
        if (!installed.contains(language))
            throw TTavelkoError(QStringLiteral("tesseract has no data for the language \"%1\": %2").arg(language, Install));
    }
    fLanguages = languages;
}

QStringList TTextRecognition::Recognise(const QList<QByteArray> &pictures) const
{
    QStringList words(pictures.size());
    const qsizetype sideBySide = std::max(1u, std::thread::hardware_concurrency());
    for (qsizetype from = 0; from < pictures.size(); from += sideBySide) {
        const qsizetype to = std::min(pictures.size(), from + sideBySide);
        std::vector<std::unique_ptr<QProcess>> running;
        for (qsizetype i = from; i < to; ++i) {
            auto process = std::make_unique<QProcess>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1")); // one core each: several run at once
            process->setProcessEnvironment(environment);
            process->start(fProgram, {QStringLiteral("stdin"), QStringLiteral("stdout"), QStringLiteral("-l"), fLanguages.join(u'+'), QStringLiteral("tsv")});
            process->write(pictures.at(i));
            process->closeWriteChannel();
            running.push_back(std::move(process));
        }
        for (qsizetype i = from; i < to; ++i) {
            QProcess &process = *running[size_t(i - from)];
            if (!process.waitForFinished(GiveUpMs)) {
                process.kill();
                process.waitForFinished();
                continue;
            }
            if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
                words[i] = Words(QString::fromUtf8(process.readAllStandardOutput().left(MaxOutputBytes)));
        }
    }
    return words;
}
