// Makes the demo question bank and file cloud:
//
//   tavelko_demo_gen OUTDIR
//
// OUTDIR/catalogue.json   the catalogue's source, for tavelko-bank catalogue publish
// OUTDIR/import           the questions and their pictures, for tavelko-bank import
// OUTDIR/demo.sql         the published client version, for the schema in sql/schema.sql
//
// The same generator always makes the same content.

#include "DemoPicture.h"
#include "DemoQuestion.h"
#include "UnitCsv.h"
#include "UnitAtomicSave.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Each field goes one-to-one into a part of the catalogue source under the keys format, count,
// quotient, denominator, wrongRightLead, wrongRightLeadCoef and subProportion. The last is
// converted from text, so "0.6" is written as the number 0.6.
struct TPartSpec
{
    QString format;
    int count;
    int quotient, denominator;
    bool lead;
    int coef;
    QString subProportion;
};

struct TSubjectSpec
{
    int baseIndex; // container number, 1-based, in DemoSubjects() order
    QList<TPartSpec> parts;
};

// Its fields fill the model's JSON object. seconds and warning are given in seconds, so 30 * 60 is
// thirty minutes.
struct TModelSpec
{
    int index;
    QString guid;
    QString name;
    int seconds;
    int warning;
    QList<TSubjectSpec> subjects;
};

// These are the three answer formats. Each topic asks for its own count of each, and CheckSolution
// and Generate compare question formats against them.
const QString Classic = QStringLiteral("#");
const QString Digits = QStringLiteral("(######)");
const QString Match = QStringLiteral("[#####][#####][#####]");

// A worked solution must arrive at the question's own answer: the last number of its last step
// is the correct one, and a matching question's steps take up each of its items. Throws where
// one does not.
void CheckSolution(const TDemoQuestion &question, const QString &topic)
{
    // With no steps, the solution picture shows the question text and the answer alone, so there
    // is nothing to check.
    if (question.steps.isEmpty())
        return;
    const QRegularExpression number(QStringLiteral("-?\\d+(?:[./]\\d+)?"));
    bool reached = true;
    // A matching solution passes when each item's text appears somewhere in its joined steps.
    if (question.format == Match) {
        for (const QString &item : question.items)
            reached = reached && question.steps.join(u'\n').contains(item);
    } else {
        // The correct value is either the digits answer without brackets and padding, or the
        // option at the answer letter minus "A". This needs a non-empty answer.
        const QString correct = question.format == Digits
                                    ? QString(question.answer).remove(u'(').remove(u')').remove(u'#')
                                    : question.options.value(question.answer.at(0).unicode() - u'A');
        // Every number in the last step is visited in turn, so last ends up holding the final one.
        QString last;
        for (const QRegularExpressionMatch &match : number.globalMatch(question.steps.last()))
            last = match.captured();
        // An answer that holds no number passes. Otherwise the two numbers must match as text: an
        // option "3/4 m" needs a last step ending in 3/4, and 0.75 there fails.
        const QRegularExpressionMatch value = number.match(correct);
        reached = !value.hasMatch() || last == value.captured();
    }
    if (!reached)
        throw std::runtime_error(QStringLiteral("the worked solution of \"%1\" (%2) does not reach its answer %3: %4")
                                     .arg(question.text, topic, question.answer, question.steps.join(u' '))
                                     .toStdString());
}

QList<TModelSpec> Models()
{
    // mathClassic is shared by the first model's first subject. The baseIndex values 1 to 4 refer
    // to subjects in DemoSubjects() order.
    const TPartSpec mathClassic{Classic, 12, 1, 1, true, 4, "1"};
    return {
        {1, "{3F2B8C10-6D4E-4A51-9B7C-1E2D3F4A5B61}", "Mathematics practice", 30 * 60, 5 * 60,
         {{1, {mathClassic, {Digits, 5, 2, 1, false, 1, "1"}, {Match, 2, 3, 1, false, 1, "1"}}},
          {3, {{Classic, 6, 1, 1, true, 4, "1"}, {Digits, 3, 2, 1, false, 1, "1"}}}}},
        {2, "{9C4D2E7A-1B3F-4E8D-A6C5-7F0B1D2E3C48}", "Physics and units", 40 * 60, 5 * 60,
         {{2, {{Classic, 10, 3, 2, true, 3, "0.6"}, {Digits, 4, 2, 1, false, 1, "0.5"}}},
          {4, {{Classic, 8, 1, 1, true, 4, "1"}, {Digits, 3, 2, 1, false, 1, "1"}, {Match, 3, 3, 1, false, 1, "1"}}}}},
        {3, "{51E8A0B3-C2D4-4F6A-8B9C-0D1E2F3A4B5C}", "Full mock exam", 90 * 60, 10 * 60,
         {{1, {{Classic, 15, 1, 1, true, 4, "1"}, {Digits, 5, 2, 1, false, 1, "1"}, {Match, 2, 3, 1, false, 1, "1"}}},
          {2, {{Classic, 10, 3, 2, true, 3, "0.5"}, {Digits, 4, 2, 1, false, 1, "0.5"}}},
          {3, {{Classic, 8, 1, 1, true, 4, "1"}, {Digits, 4, 2, 1, false, 1, "1"}}},
          {4, {{Classic, 6, 1, 1, true, 4, "1"}, {Digits, 2, 2, 1, false, 1, "1"}, {Match, 2, 3, 1, false, 1, "1"}}}}},
    };
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    // The parent folder is made first, so nested picture paths can be written without any setup.
    QDir().mkpath(QFileInfo(path).path());
    SaveFileAtomically(path, bytes);
}

// The catalogue's source as the operator's tool reads it.
QJsonObject CatalogueSource(const QList<TDemoSubject> &subjects)
{
    auto names = [](const QList<TDemoTopic> &topics) {
        QJsonArray array;
        for (const TDemoTopic &topic : topics)
            array.append(topic.name);
        return array;
    };
    QJsonArray subjectArray;
    for (const TDemoSubject &subject : subjects) {
        QJsonObject entry{{"name", subject.name}};
        // A subject with sub-branches lists each branch with its topics. Any other subject lists
        // its first branch's topics directly, so every subject needs at least one branch.
        if (subject.HasSubBranches()) {
            QJsonArray branches;
            for (const TDemoBranch &branch : subject.branches)
                branches.append(QJsonObject{{"name", branch.name}, {"topics", names(branch.topics)}});
            entry.insert("branches", branches);
        } else {
            entry.insert("topics", names(subject.branches.first().topics));
        }
        subjectArray.append(entry);
    }
    QJsonArray modelArray;
    for (const TModelSpec &model : Models()) {
        QJsonArray modelSubjects;
        for (const TSubjectSpec &subject : model.subjects) {
            QJsonArray parts;
            for (const TPartSpec &part : subject.parts) {
                parts.append(QJsonObject{{"format", part.format}, {"count", part.count}, {"quotient", part.quotient},
                                         {"denominator", part.denominator}, {"wrongRightLead", part.lead},
                                         {"wrongRightLeadCoef", part.coef}, {"subProportion", part.subProportion.toDouble()}});
            }
            modelSubjects.append(QJsonObject{{"subject", subject.baseIndex}, {"parts", parts}});
        }
        // Every model is written with price 0.
        modelArray.append(QJsonObject{{"index", model.index}, {"guid", model.guid}, {"name", model.name},
                                      {"seconds", model.seconds}, {"warning", model.warning}, {"price", 0},
                                      {"subjects", modelSubjects}});
    }
    return QJsonObject{{"subjects", subjectArray}, {"models", modelArray}};
}

int Generate(const QString &out)
{
    const QString import = out + QStringLiteral("/import");
    const QList<TDemoSubject> subjects = DemoSubjects();

    QStringList manifest{QStringLiteral("subject,sub_branch,topic,question,format,answer,picture,solution,text")};
    const QStringList sql{"-- The demo's published client version, made by tavelko_demo_gen.",
                          QStringLiteral("INSERT INTO e_versions (version) VALUES (%1);").arg(TAVELKO_VERSION)};
    // A fixed seed, with one random source shared by all topics in a fixed order, makes every run
    // produce the same questions.
    TDemoRandom random(20261211);
    // ++id runs before use, so the first question is named q1001.
    qint64 id = 1000;
    int pictures = 0;

    for (int p = 0; p < subjects.size(); ++p) {
        const TDemoSubject &subject = subjects.at(p);
        for (int s = 0; s < subject.branches.size(); ++s) {
            const TDemoBranch &branch = subject.branches.at(s);
            for (int t = 0; t < branch.topics.size(); ++t) {
                const TDemoTopic &topic = branch.topics.at(t);
                // Folders use 1-based positions. The third topic of the second subject is "2/3"
                // without sub-branches, or "2/1/3" when it sits in the first sub-branch.
                const QString folder = subject.HasSubBranches() ? QStringLiteral("%1/%2/%3").arg(p + 1).arg(s + 1).arg(t + 1)
                                                                : QStringLiteral("%1/%2").arg(p + 1).arg(t + 1);
                // Repeats are checked only within one topic. The key joins format, text and items,
                // so the same text may appear again under another format.
                QSet<QString> seen;
                const QList<QPair<QString, int>> wanted{{Classic, topic.classic}, {Digits, topic.digits}, {Match, topic.matching}};
                for (const auto &[format, count] : wanted) {
                    for (int made = 0; made < count;) {
                        TDemoQuestion question;
                        int attempts = 0;
                        for (;; ++attempts) {
                            // A draw that throws logic_error still counts as an attempt. After
                            // 1000 draws, whether failed or repeated, the run stops with an error
                            // for the topic.
                            if (attempts == 1000)
                                throw std::runtime_error(("too few distinct questions in " + topic.name).toStdString());
                            try {
                                question = topic.make(random, format);
                            } catch (const std::logic_error &) {
                                continue; // a draw that gave too few distinct choices: draw again
                            }
                            const QString key = format + question.text + question.items.join(u'|');
                            if (!seen.contains(key)) {
                                seen.insert(key);
                                break;
                            }
                        }
                        CheckSolution(question, topic.name);
                        const QString name = QStringLiteral("q%1").arg(++id);
                        const QString picture = QStringLiteral("pictures/%1/%2.png").arg(folder, name);
                        const QString solution = QStringLiteral("pictures/%1/%2.solution.png").arg(folder, name);
                        // arg fills eight fields, the last five in one call, and the question's
                        // words go last through CsvLine. Without sub-branches the sub_branch field
                        // stays empty.
                        manifest << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
                                        .arg(p + 1)
                                        .arg(subject.HasSubBranches() ? QString::number(s + 1) : QString())
                                        .arg(t + 1)
                                        .arg(name, question.format, question.answer, picture, solution) +
                                    u',' + CsvLine({QuestionWords(question)});
                        WriteBytes(import + u'/' + picture, RenderQuestionPng(question, subject.name, topic.name));
                        WriteBytes(import + u'/' + solution, RenderSolutionPng(question, topic.name));
                        ++pictures;
                        ++made;
                    }
                }
            }
        }
    }

    // The manifest, catalogue and SQL are written only after every question and its pictures are
    // made, so a thrown error leaves pictures on disk but none of these three files.
    WriteBytes(import + QStringLiteral("/manifest.csv"), (manifest.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    WriteBytes(out + QStringLiteral("/catalogue.json"), QJsonDocument(CatalogueSource(subjects)).toJson());
    WriteBytes(out + QStringLiteral("/demo.sql"), (sql.join(u'\n') + u'\n').toUtf8());
    std::printf("%d questions with their pictures, %d exam models, in %s\n", pictures, int(Models().size()),
                qPrintable(QDir(out).absolutePath()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen is set only when no platform has been chosen. This lets the application start
    // without a display while still providing the fonts and text painting the renderers need.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // An option is never taken for the folder to write into.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: tavelko_demo_gen OUTDIR\n");
        // "--help" or "-h" exits with 0 after the usage line. A wrong argument count or any other
        // option exits with 2.
        return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) ? 0 : 2;
    }
    // Any std::exception, such as a failed solution check or a topic with too few distinct
    // questions, ends the run with status 1.
    try {
        return Generate(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tavelko_demo_gen: %s\n", error.what());
        return 1;
    }
}
