/*
 * Keeps at most one QTranslator for Qt's own texts installed, owned by a function-level static.
 * Azerbaijani gets a table written in code. Russian and Turkish load Qt's qtbase catalogue from
 * the Qt installation's translations folder. Any other index installs nothing, so Qt's built-in
 * English shows. Each call first removes and deletes the translator installed before, then
 * installs the new one, then delivers the LanguageChange events already posted.
 */
#include "UnitQtLanguage.h"

#include "UnitTranslate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// The Qt texts the programs show, in Azerbaijani, by context and source text (and the source's
// disambiguation where Qt gives one).
class TAzerbaijaniQtTexts final : public QTranslator
{
public:
    // A QTranslator with no catalogue loaded reports itself empty. This one has its texts in code
    // and so says it is not empty.
    bool isEmpty() const override { return false; }

    // The key is context and source joined by "|", plus "|disambiguation" when Qt passes a
    // non-empty one. For example ("QFileSystemModel", "Type", "All other platforms") gives
    // "QFileSystemModel|Type|All other platforms". A text not in the table gives a null QString,
    // which Qt treats as no translation. The plural count is ignored.
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int) const override
    {
        QString key = QString::fromLatin1(context) + u'|' + QString::fromUtf8(sourceText);
        if (disambiguation && *disambiguation)
            key += u'|' + QString::fromUtf8(disambiguation);
        return Texts().value(key);
    }

private:
    // Built once, on first use, as a function-local static, and shared by every instance.
    static const QHash<QString, QString> &Texts()
    {
        // A key must match Qt's context and source text exactly, ampersand mnemonics and newlines
        // included, or that text stays in English.
        static const QHash<QString, QString> texts = {
            {u"QFileDialog|Look in:"_qs, u"Baxılan yer:"_qs},
            {u"QFileDialog|File &name:"_qs, u"Fayl &adı:"_qs},
            {u"QFileDialog|Files of type:"_qs, u"Fayl növü:"_qs},
            {u"QFileDialog|&Open"_qs, u"&Aç"_qs},
            {u"QFileDialog|&Save"_qs, u"&Saxla"_qs},
            {u"QFileDialog|Open"_qs, u"Aç"_qs},
            {u"QFileDialog|Save As"_qs, u"Fərqli saxla"_qs},
            {u"QFileDialog|Back"_qs, u"Geri"_qs},
            {u"QFileDialog|Forward"_qs, u"İrəli"_qs},
            {u"QFileDialog|Parent Directory"_qs, u"Üst qovluq"_qs},
            {u"QFileDialog|Create New Folder"_qs, u"Yeni qovluq yarat"_qs},
            {u"QFileDialog|Create a New Folder"_qs, u"Yeni qovluq yaradın"_qs},
            {u"QFileDialog|List View"_qs, u"Siyahı görünüşü"_qs},
            {u"QFileDialog|Detail View"_qs, u"Ətraflı görünüş"_qs},
            {u"QFileDialog|Change to list view mode"_qs, u"Siyahı görünüşünə keçin"_qs},
            {u"QFileDialog|Change to detail view mode"_qs, u"Ətraflı görünüşə keçin"_qs},
            {u"QFileDialog|Go back"_qs, u"Geri qayıdın"_qs},
            {u"QFileDialog|Go forward"_qs, u"İrəli gedin"_qs},
            {u"QFileDialog|Go to the parent directory"_qs, u"Üst qovluğa keçin"_qs},
            {u"QFileDialog|All Files (*)"_qs, u"Bütün fayllar (*)"_qs},
            {u"QFileDialog|&New Folder"_qs, u"&Yeni qovluq"_qs},
            {u"QFileDialog|&Rename"_qs, u"&Adını dəyiş"_qs},
            {u"QFileDialog|&Delete"_qs, u"&Sil"_qs},
            {u"QFileDialog|Show &hidden files"_qs, u"&Gizli faylları göstər"_qs},
            {u"QFileDialog|Sidebar"_qs, u"Yan panel"_qs},
            {u"QFileDialog|List of places and bookmarks"_qs, u"Yerlər və əlfəcinlər siyahısı"_qs},
            {u"QFileDialog|Files"_qs, u"Fayllar"_qs},
            {u"QFileDialog|%1 already exists.\nDo you want to replace it?"_qs, u"%1 artıq mövcuddur.\nOnu əvəz etmək istəyirsiniz?"_qs},
            {u"QFileSystemModel|Name"_qs, u"Ad"_qs},
            {u"QFileSystemModel|Size"_qs, u"Ölçü"_qs},
            {u"QFileSystemModel|Type|All other platforms"_qs, u"Növ"_qs},
            {u"QFileSystemModel|Date Modified"_qs, u"Dəyişdirilmə tarixi"_qs},
            {u"QFileSystemModel|Computer"_qs, u"Kompüter"_qs},
            {u"QAbstractFileIconProvider|Folder|All other platforms"_qs, u"Qovluq"_qs},
            {u"QAbstractFileIconProvider|Drive"_qs, u"Disk"_qs},
            {u"QPlatformTheme|OK"_qs, u"Tamam"_qs},
            {u"QPlatformTheme|Cancel"_qs, u"İmtina"_qs},
            {u"QPlatformTheme|Open"_qs, u"Aç"_qs},
            {u"QPlatformTheme|Save"_qs, u"Saxla"_qs},
            {u"QPlatformTheme|&Yes"_qs, u"&Bəli"_qs},
            {u"QPlatformTheme|&No"_qs, u"&Xeyr"_qs},
            {u"QCommandLineParser|Usage: %1"_qs, u"İstifadə: %1"_qs},
            {u"QCommandLineParser|Options:"_qs, u"Seçimlər:"_qs},
            {u"QCommandLineParser|Arguments:"_qs, u"Arqumentlər:"_qs},
            {u"QCommandLineParser|[options]"_qs, u"[seçimlər]"_qs},
            {u"QCommandLineParser|Unknown option '%1'."_qs, u"Naməlum seçim '%1'."_qs},
            {u"QCommandLineParser|Unknown options: %1."_qs, u"Naməlum seçimlər: %1."_qs},
            {u"QCommandLineParser|Missing value after '%1'."_qs, u"'%1' seçimindən sonra dəyər yoxdur."_qs},
        };
        return texts;
    }
};

// Holds the translator installed now. It is empty before the first call and after a call that
// installed none.
std::unique_ptr<QTranslator> &Installed()
{
    static std::unique_ptr<QTranslator> installed;
    return installed;
}

} // namespace

void UseQtLanguage(qint32 languageIndex)
{
    std::unique_ptr<QTranslator> &installed = Installed();
    // The old translator is taken off the application before it is deleted, so the application
    // never keeps a pointer to a deleted translator.
    if (installed)
        QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    std::unique_ptr<QTranslator> translator;
    if (languageIndex == langAzerbaijani) {
        translator = std::make_unique<TAzerbaijaniQtTexts>();
    } else if (languageIndex == langRussian || languageIndex == langTurkish) {
        translator = std::make_unique<QTranslator>();
        const QString code = languageIndex == langRussian ? QStringLiteral("ru") : QStringLiteral("tr");
        // Looks for "qtbase_ru" or "qtbase_tr" in Qt's translations folder. The load fails when
        // that catalogue is not there.
        if (!translator->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            translator.reset(); // no catalogue on this system: Qt's texts stay English
    }
    // The translator is kept only when installation succeeds. Otherwise it is deleted at the end
    // of the call, and nothing stays installed.
    if (translator && QCoreApplication::installTranslator(translator.get()))
        installed = std::move(translator);
    // Delivered now, to the widgets there are now: a window made later (a message box that puts
    // its own words on its buttons) must not be retranslated by it on its way.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}
