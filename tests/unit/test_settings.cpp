/*
 * Tests for the settings store, the GUID maker, the translation tables, the two programs' command
 * lines and the interface's date forms. The store tests each get a fresh temporary folder and an
 * INI file in it. A second TTavelkoRegistry opened on that file shows whether a write has reached
 * the file. QSettings opened on the same file shows the raw layout. The language chosen with
 * SetCurrentLanguageIndex is shared by every later test, so each test that changes it sets it back
 * before it ends.
 */
#include "TavelkoError.h"
#include "UnitPrelvinOS.h"
#include "UnitCommandLine.h"
#include "UnitInterfaceDates.h"
#include "UnitRegistry.h"
#include "UnitTranslate.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own empty folder, so the INI file does not exist until something writes it.
// The members are built in the order they are declared: dir, then ini, then registry. Moving
// registry above ini would open the store on an empty path.
class RegistryTest : public ::testing::Test
{
protected:
    // The folder and everything in it are deleted when the test's fixture is destroyed.
    QTemporaryDir dir;
    QString ini = dir.filePath("Tavelko.ini");
    TTavelkoRegistry registry{ini};

    // A second store on the same file stands for the other program (or the next start).
    TTavelkoRegistry Other() { return TTavelkoRegistry(ini); }

    // Reads the file through QSettings directly, not through TTavelkoRegistry, so a test can check
    // the exact keys the store left behind. Inside a group, allKeys returns the names relative to
    // that group, for example "0", "1", "2" and "Count".
    QStringList StoredKeys(const QString &group)
    {
        QSettings raw(ini, QSettings::IniFormat);
        raw.beginGroup(group);
        return raw.allKeys();
    }

    // Replaces the whole file with hand-written INI text, so a test can plant values that the
    // store itself would never write.
    void WriteRaw(const QString &text)
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes, and so flushes, when it goes out of scope at the end of this helper,
        // before the test reads through the store.
        file.write(text.toUtf8());
    }
};

} // namespace

// Nothing has written the file yet, so every getter falls back to its default value.
TEST_F(RegistryTest, FreshAccountReadsTheDefaults)
{
    EXPECT_EQ(registry.GetLanguageIndex(), 1);
    EXPECT_EQ(registry.GetGUID(), "0");
    EXPECT_EQ(registry.GetInstallPath(), "");
    EXPECT_EQ(registry.GetExecuteParam(), "");
    EXPECT_TRUE(registry.GetReopenList().isEmpty());
}

// Each setter must reach the file before it returns, because a separate instance opened afterwards
// reads back every value.
TEST_F(RegistryTest, EveryPropertyWritesThroughAtOnce)
{
    registry.SetLanguageIndex(2);
    registry.SetGUID("0123456789ABCDEF0123456789ABCDEF");
    registry.SetInstallPath("/opt/Tavelko/");
    registry.SetExecuteParam(QString::fromUtf8("/home/ləman/my exam.qmvx"));

    TTavelkoRegistry other = Other();
    EXPECT_EQ(other.GetLanguageIndex(), 2);
    EXPECT_EQ(other.GetGUID(), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(other.GetInstallPath(), "/opt/Tavelko/");
    EXPECT_EQ(other.GetExecuteParam(), QString::fromUtf8("/home/ləman/my exam.qmvx"));

    // The opposite direction: a write through the second instance shows up at once in the first,
    // so neither side keeps values in memory.
    other.SetLanguageIndex(0); // nothing cached on this side either
    EXPECT_EQ(registry.GetLanguageIndex(), 0);
}

// The first list has four items and the second has three. If the item "3" from the first list were
// left in the file, it would show up in the stored keys. In INI text a comma can make a value read
// back as a list, so the "y, z.qmvx" item checks that it comes back as one string.
TEST_F(RegistryTest, ReopenListKeepsExactlyCountAndItems)
{
    registry.SetReopenList({"a", "b", "c", "d"});
    registry.SetReopenList({"x.qmvx", "y, z.qmvx", "C:\\exams\\w.qmvx"});
    EXPECT_EQ(Other().GetReopenList(), QStringList({"x.qmvx", "y, z.qmvx", "C:\\exams\\w.qmvx"}));
    QStringList keys = StoredKeys("ReopenList");
    keys.sort();
    EXPECT_EQ(keys, QStringList({"0", "1", "2", "Count"}));

    // An empty list removes the whole ReopenList group, rather than writing Count=0.
    registry.SetReopenList({});
    EXPECT_TRUE(StoredKeys("ReopenList").isEmpty()) << "an empty list removes the section";
    EXPECT_TRUE(registry.GetReopenList().isEmpty());
}

// Count decides how many items are read. The missing item "1" reads as an empty string, so Count=3
// gives "first", "", "third".
TEST_F(RegistryTest, CountBeyondTheItemsReadsEmptyStrings)
{
    WriteRaw("[ReopenList]\nCount=3\n0=first\n2=third\n");
    EXPECT_EQ(registry.GetReopenList(), QStringList({"first", "", "third"}));
}

// A value of the wrong type throws TTavelkoError instead of quietly falling back to the default.
// The cases are a word where a number belongs, a word as the count, and "a, b", which the INI file
// reads as a list rather than one GUID string.
TEST_F(RegistryTest, WrongTypesAreErrors)
{
    WriteRaw("[Interface]\nLanguageIndex=Russian\n[ReopenList]\nCount=many\n[User]\nGUID=a, b\n");
    EXPECT_THROW(registry.GetLanguageIndex(), TTavelkoError);
    EXPECT_THROW(registry.GetReopenList(), TTavelkoError);
    EXPECT_THROW(registry.GetGUID(), TTavelkoError);
}

// Deleting "Update" clears both the install path and the execute parameter, so those two values
// live in that section while the GUID does not. Deleting a section that does not exist is not an
// error.
TEST_F(RegistryTest, DeleteKeyRemovesOneSection)
{
    registry.SetInstallPath("/opt/");
    registry.SetExecuteParam("x");
    registry.SetGUID("ABC");
    registry.DeleteKey("Update");
    registry.DeleteKey("NoSuchSection");
    EXPECT_EQ(registry.GetInstallPath(), "");
    EXPECT_EQ(registry.GetExecuteParam(), "");
    EXPECT_EQ(registry.GetGUID(), "ABC");
}

#if defined(Q_OS_WIN)
// On Windows the settings are the current user's registry key, each value of its own type.
TEST(Registry, TheDefaultStoreIsTheUsersRegistryKey)
{
    // The key is cleared before and after the test so that values from earlier runs cannot leak in
    // or be left behind.
    const QString key = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Morvadi\\Tavelko");
    QSettings(key, QSettings::NativeFormat).remove(QString());
    {
        // The inner scope destroys the store before the raw read, so everything it wrote has been
        // saved by then.
        TTavelkoRegistry registry;
        registry.SetLanguageIndex(3);
        registry.SetExecuteParam(QString::fromUtf8("C:\\Users\\Ləman\\Sınaq imtahanı.qmvx"));
    }
    const QSettings raw(key, QSettings::NativeFormat);
    EXPECT_EQ(raw.value("Interface/LanguageIndex").typeId(), QMetaType::Int) << "a DWORD, not a string";
    EXPECT_EQ(raw.value("Interface/LanguageIndex").toInt(), 3);
    EXPECT_EQ(TTavelkoRegistry().GetExecuteParam(), QString::fromUtf8("C:\\Users\\Ləman\\Sınaq imtahanı.qmvx"));
    QSettings(key, QSettings::NativeFormat).remove(QString());
}
#endif

// Two calls give different values, both match the 32-digit pattern, and neither equals the store's
// "no GUID" value.
TEST(PrelvinOS, NewGuidIs32UpperCaseHexDigits)
{
    const QRegularExpression shape("^[0-9A-F]{32}$");
    const QString first = TPrelvinOS::Get_New_32_GUID();
    const QString second = TPrelvinOS::Get_New_32_GUID();
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(shape.match(second).hasMatch());
    EXPECT_NE(first, second);
    EXPECT_NE(first, TTavelkoRegistry::NoGUID);
}

// Every row must exist in every language and carry the same placeholders as the English text, so a
// formatted message gets the same arguments whatever language is chosen.
TEST(Translation, EveryRowInEveryLanguageWithTheSamePlaceholders)
{
    const QList<qint32> rows = TranslationRows();
    // The 66 rows of the original table, then ours from row 84 on.
    QList<qint32> ours;
    // Rows 84 to 194 inclusive make 111 rows, so the table must hold 66 + 111 = 177 rows in all.
    for (qint32 row = 84; row <= 194; ++row)
        ours.append(row);
    EXPECT_EQ(rows.size(), 66 + ours.size());
    EXPECT_EQ(rows.mid(66), ours);
    for (qint32 row : rows) {
        SCOPED_TRACE(row);
        const QStringList english = Placeholders(TrIn(row, langEnglish));
        for (qint32 language = 0; language < LanguageCount; ++language) {
            EXPECT_FALSE(TrIn(row, language).isEmpty()) << "language " << language;
            EXPECT_EQ(Placeholders(TrIn(row, language)), english) << "language " << language;
        }
    }
    for (qint32 row = 0; row < UpdaterRowCount; ++row)
        for (qint32 language = 0; language < LanguageCount; ++language)
            EXPECT_FALSE(UpdaterTr(row, language).isEmpty());
    // Row numbers that must be absent, including one past the last row (195) and a negative one.
    for (qint32 gap : {52, 58, 66, 70, 72, 195, -1})
        EXPECT_FALSE(RowExists(gap)) << gap;
}

// Row 17 is three lines joined by "\r\n" in every language, so splitting it gives three parts.
TEST(Translation, TextsAsTheyStand)
{
    EXPECT_EQ(TrIn(7, langEnglish), "Could not connect to network!");
    EXPECT_EQ(TrIn(9, langEnglish), "\"Tavelko\" - online exam software");
    EXPECT_EQ(TrIn(64, langRussian), QString::fromUtf8("Непредвиденная ошибка. Невозможно сохранить файл в памяти!"));
    EXPECT_EQ(TrIn(17, langTurkish).split("\r\n").size(), 3);
    for (qint32 language = 0; language < LanguageCount; ++language)
        EXPECT_EQ(TrIn(17, language).split("\r\n").size(), 3);
    EXPECT_EQ(UpdaterTr(4, langTurkish), QString::fromUtf8("Güncellemek için tüm açık {Tavelko} programlarını kapatın!"));
    EXPECT_EQ(LanguageName(1), QString::fromUtf8("Azərbaycanca"));
}

TEST(Translation, CurrentLanguageAndFormatting)
{
    // An index outside the languages falls back to a default: plain 7 gives Azerbaijani. Passing
    // -1 with langEnglish as the second argument gives English.
    SetCurrentLanguageIndex(7);
    EXPECT_EQ(CurrentLanguageIndex(), langAzerbaijani) << "out of range selects the default";
    SetCurrentLanguageIndex(-1, langEnglish);
    EXPECT_EQ(CurrentLanguageIndex(), langEnglish);

    // Arguments fill the row's placeholders in order. 8.3 is printed with two decimals, as "8.30".
    EXPECT_EQ(TrFormat(23, {"Math", 5}), "Subject: \"Math\", question number: 5");
    EXPECT_EQ(TrFormat(26, {8.3, 8, 2, 0}), "EXAM RESULT: 8.30 points; Correct 8; Incorrect 2; Unanswered 0");
    EXPECT_EQ(ModelButtonCaption("Buraxılış", "03:00:00"), "Buraxılış {Duration: 03:00:00}");
    // "%%" becomes a single "%", and an argument's own "%d" is copied as it stands, not formatted
    // again.
    EXPECT_EQ(FormatText("100%% of %s", {"%d"}), "100% of %d") << "arguments are not templates";

    SetCurrentLanguageIndex(langTurkish);
    EXPECT_EQ(TrFormat(23, {"Fizik", 3}), QString::fromUtf8("Ders: \"Fizik\", soru numarası: 3")); // quoted as in the other languages
    EXPECT_EQ(Tr(49), QString::fromUtf8("Programdan çıkmak konusunda emin misiniz?"));
    // Puts the shared language back to the default for the tests that follow.
    SetCurrentLanguageIndex(langAzerbaijani);
}

// The programs' command lines: one exam path from the arguments, --help, --version, refusals.
TEST(CommandLine, ClientAndUpdaterArguments)
{
    // The expected outputs in the table are English, so English is chosen first.
    SetCurrentLanguageIndex(langEnglish);
    struct TCase
    {
        QStringList arguments;
        bool run;
        int exitCode;
        QString path;     // what the client opens
        QString output;   // a part of what it prints
    };
    const TCase cases[] = {
        {{}, true, 0, "", ""},
        {{"/home/learner/exam.qmvx"}, true, 0, "/home/learner/exam.qmvx", ""},
        {{"/home/learner/My", "Exams/a.qmvx"}, true, 0, "/home/learner/My Exams/a.qmvx", ""}, // split by a shell
        {{"file:///home/learner/My%20Exams/%C3%BC.qmvx"}, true, 0, QString::fromUtf8("/home/learner/My Exams/ü.qmvx"), ""},
        {{"--", "-odd-name.qmvx"}, true, 0, "-odd-name.qmvx", ""},
        {{"--version"}, false, 0, "", "Tavelko 1.2.3\n"},
        {{"-h"}, false, 0, "", "Usage: Tavelko [options] [file]"},
        {{"--bogus"}, false, 2, "", "Unknown option 'bogus'.\nSee Tavelko --help."},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const TCommandLine line = ParseClientCommandLine(c.arguments, "1.2.3");
        EXPECT_EQ(line.run, c.run);
        EXPECT_EQ(line.exitCode, c.exitCode);
        EXPECT_EQ(line.examPath, c.path);
        // contains() is used, so an empty expected output matches whatever is printed.
        EXPECT_TRUE(line.output.contains(c.output)) << line.output.toStdString();
    }
    EXPECT_TRUE(ParseUpdaterCommandLine({}, "1.2.3").run);
    EXPECT_EQ(ParseUpdaterCommandLine({"--version"}, "1.2.3").output, "TavelkoUpdater 1.2.3\n");
    // The updater takes no file argument, so a path is refused with exit code 2.
    const TCommandLine extra = ParseUpdaterCommandLine({"exam.qmvx"}, "1.2.3");
    EXPECT_FALSE(extra.run);
    EXPECT_EQ(extra.exitCode, 2);
    // In the interface language, Qt's own words too.
    SetCurrentLanguageIndex(langRussian);
    // The help text also carries Qt's own description of --version, in the chosen language.
    EXPECT_TRUE(ParseClientCommandLine({"--help"}, "1").output.contains(QString::fromUtf8("Показать версию и выйти.")));
    const struct
    {
        qint32 language;
        const char *usage, *unknown;
    } languages[] = {
        {langEnglish, "Usage: Tavelko [options] [file]", "Unknown option 'bogus'."},
        {langAzerbaijani, "İstifadə: Tavelko [seçimlər] [file]", "Naməlum seçim 'bogus'."},
        {langRussian, "Использование: Tavelko [параметры] [file]", "Неизвестный параметр «bogus»."},
        {langTurkish, "Kullanım: Tavelko [seçenekler] [file]", "Bilinmeyen seçenek 'bogus'."},
    };
    for (const auto &l : languages) {
        SetCurrentLanguageIndex(l.language);
        EXPECT_TRUE(ParseClientCommandLine({"--help"}, "1").output.contains(QString::fromUtf8(l.usage))) << l.language;
        EXPECT_TRUE(ParseClientCommandLine({"--bogus"}, "1").output.contains(QString::fromUtf8(l.unknown))) << l.language;
        // section(' ', 2, 2) takes the third word of the usage line, for example "[options]" from
        // "Usage: Tavelko [options] [file]". The updater's help must contain the same translated
        // word.
        const QString options = QString::fromUtf8(l.usage).section(u' ', 2, 2);
        EXPECT_TRUE(ParseUpdaterCommandLine({"--help"}, "1").output.contains(options)) << l.language;
    }
    // Leaves the shared language set to English for the tests that follow.
    SetCurrentLanguageIndex(langEnglish);
}

// Dates as the interface language writes them, against the system's locale: its own forms where
// it speaks the language, else the language's; four-digit years; a day and month without the year.
TEST(InterfaceDatesTest, DatesFollowTheLanguageAndTheSystem)
{
    struct Case
    {
        qint32 language;
        const char *system;
        const char *date, *dayMonth, *time;
    };
    const Case cases[] = {
        {langEnglish, "en_US", "12/31/2026", "12/31", "2:05:09 PM"},
        {langEnglish, "en_GB", "31/12/2026", "31/12", "14:05:09"},
        {langEnglish, "az_AZ", "31/12/2026", "31/12", "2:05:09 PM"}, // international English
        {langAzerbaijani, "az_AZ", "31.12.2026", "31.12", "14:05:09"},
        {langAzerbaijani, "en_US", "31.12.2026", "31.12", "14:05:09"},
        {langRussian, "ru_RU", "31.12.2026", "31.12", "14:05:09"},
        {langRussian, "kk_KZ", "31.12.2026", "31.12", "14:05:09"},
        {langTurkish, "tr_TR", "31.12.2026", "31.12", "14:05:09"},
        {langEnglish, "sv_SE", "2026-12-31", "12-31", "14:05:09"}, // English as written in Sweden: year first
    };
    // The hour 14 shows the difference between "2:05:09 PM" and "14:05:09". The minutes and
    // seconds show the zero padding.
    const QDateTime at(QDate(2026, 12, 31), QTime(14, 5, 9));
    for (const Case &c : cases) {
        // The system locale is passed in, not taken from the machine, so the results do not depend
        // on where the tests run.
        const TInterfaceDates dates(c.language, QLocale(QString::fromLatin1(c.system)));
        SCOPED_TRACE(c.system);
        EXPECT_EQ(dates.Text(at, dates.DateFormat()).toStdString(), c.date);
        EXPECT_EQ(dates.Text(at, dates.DayMonthFormat()).toStdString(), c.dayMonth);
        // With the argument true, every expected time includes seconds.
        EXPECT_EQ(dates.Text(at, dates.TimeFormat(true)).toStdString(), c.time);
    }
}
