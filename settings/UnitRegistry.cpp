/*
 * Backs TTavelkoRegistry with one QSettings store. The store is the INI file named by
 * TAVELKO_SETTINGS or by the constructor; without one it is the registry on Windows, or elsewhere
 * the user's own INI file. Before an INI file is opened, a symbolic link in its place is replaced
 * by a plain file, which keeps the link's content only when that content parses as settings. Every
 * read syncs first, so a value another process wrote shows up. Every write syncs at once and
 * throws TTavelkoError when the store reports an error. Typed reads return the caller's value for
 * a missing key and throw on a value of the wrong type.
 */
#include "UnitRegistry.h"

#include "TavelkoError.h"
#include "UnitAtomicSave.h"
#include "UnitDataFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

const QString SectionUpdate = QStringLiteral("Update");
const QString SectionUser = QStringLiteral("User");
const QString SectionInterface = QStringLiteral("Interface");
const QString SectionReopenList = QStringLiteral("ReopenList");

// The message names only the key, not its section. The typed readers rely on this function never
// returning.
[[noreturn]] void InvalidType(const QString &name)
{
    throw TTavelkoError(QStringLiteral("Invalid data type for '%1'").arg(name));
}

// QSettings would write through a link in its file's place, to whatever it points at. The link is
// replaced by a file of its own, holding what the link showed when that was a settings file
// (anything else is never read as settings: they start anew).
void ReplaceLinkedFile(const QString &file)
{
    if (!IsFileSystemLink(file))
        return;
    QByteArray content;
    QFile target(file);
    // At most 1 MiB (1 << 20 bytes) is read. A larger target, a target that is not a file, or one
    // that cannot be opened leaves content empty, so the settings start anew.
    constexpr qint64 MostSettingsBytes = 1 << 20;
    if (QFileInfo(file).isFile() && target.size() <= MostSettingsBytes && target.open(QIODevice::ReadOnly))
        content = target.read(MostSettingsBytes);
    target.close();
    if (!content.isEmpty()) {
        // Read as settings from a copy of its own: QSettings keeps what it read of a path for
        // every later reader of that path, a failure to read it too.
        QTemporaryFile copy;
        // Every step must succeed, and the bytes written must equal the content's size. Otherwise
        // the content is treated as not settings.
        bool settings = copy.open() && copy.write(content) == content.size() && copy.flush();
        if (settings) {
            QSettings read(copy.fileName(), QSettings::IniFormat);
            read.allKeys(); // read on first use
            // An INI text that QSettings cannot parse shows as a status other than NoError, and
            // then nothing of it is kept.
            settings = read.status() == QSettings::NoError;
        }
        if (!settings)
            content.clear();
    }
    try {
        // content is empty here unless it passed the settings check, so only a readable settings
        // text reaches the new file.
        SaveFileAtomically(file, content);
    } catch (const TTavelkoError &) {
        RemoveLinkInPlace(file); // nothing kept of it: the settings start anew
    }
}

std::unique_ptr<QSettings> OpenIniStore(const QString &file)
{
    ReplaceLinkedFile(file);
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

std::unique_ptr<QSettings> OpenDefaultStore()
{
    // The override is used on every system, Windows included, instead of the registry.
    if (const QString file = SettingsFileOverride(); !file.isEmpty())
        return OpenIniStore(file);
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Morvadi\\Tavelko"),
                                       QSettings::NativeFormat);
#else
    const auto open = [] {
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Morvadi"), QStringLiteral("Tavelko"));
    };
    auto store = open();
    // fileName() gives the INI path QSettings chose for the user scope. That path is the one
    // checked for a link and then replaced.
    if (const QString file = store->fileName(); IsFileSystemLink(file)) {
        store.reset(); // read again once the link is a file
        ReplaceLinkedFile(file);
        store = open();
    }
    return store;
#endif
}

void CheckWritten(const QSettings &settings)
{
    // status() is read after sync(), because sync is when QSettings writes the file or registry
    // and learns of a failure. Any error status throws, with the store's file name in the message.
    if (settings.status() != QSettings::NoError)
        throw TTavelkoError(QStringLiteral("Failed to write the settings to %1").arg(settings.fileName()));
}

} // namespace

TTavelkoRegistry::TTavelkoRegistry() : fSettings(OpenDefaultStore()) {}

TTavelkoRegistry::TTavelkoRegistry(const QString &iniFile)
    : fSettings(OpenIniStore(iniFile))
{
}

TTavelkoRegistry::~TTavelkoRegistry() = default;

QString TTavelkoRegistry::ReadString(const QString &section, const QString &name, const QString &missing) const
{
    // sync() before the read also takes in changes another process wrote since this store last
    // read.
    fSettings->sync();
    const QVariant value = fSettings->value(section + u'/' + name);
    if (!value.isValid())
        return missing;
    // Only a value typed as a string passes. A number stored in the registry, for example, throws
    // instead of being converted.
    if (value.typeId() != QMetaType::QString)
        InvalidType(name);
    return value.toString();
}

qint32 TTavelkoRegistry::ReadInteger(const QString &section, const QString &name, qint32 missing) const
{
    fSettings->sync();
    const QVariant value = fSettings->value(section + u'/' + name);
    if (!value.isValid())
        return missing;
    bool ok = false;
    // toInt accepts anything that converts. In an INI file "5" reads as the string "5" and gives
    // 5, while "abc" fails and throws. A missing key has already returned missing.
    const qint32 result = value.toInt(&ok);
    if (!ok)
        InvalidType(name);
    return result;
}

void TTavelkoRegistry::Write(const QString &section, const QString &name, const QVariant &value)
{
    // The key is "section/name". QSettings maps it to a [section] group in INI and to a subkey in
    // the registry.
    fSettings->setValue(section + u'/' + name, value);
    fSettings->sync();
    CheckWritten(*fSettings);
}

void TTavelkoRegistry::DeleteKey(const QString &Key)
{
    // Key is used as given, so a group name removes every value in that group, and a
    // "section/name" path removes that one value.
    fSettings->remove(Key);
    fSettings->sync();
    CheckWritten(*fSettings);
}

QStringList TTavelkoRegistry::GetReopenList() const
{
    QStringList list;
    // A Count of 0 or below gives an empty list. A missing numbered entry reads as an empty
    // string, so the list has exactly Count items.
    const qint32 count = ReadInteger(SectionReopenList, QStringLiteral("Count"), 0);
    for (qint32 i = 0; i < count; ++i)
        list.append(ReadString(SectionReopenList, QString::number(i), QString()));
    return list;
}

void TTavelkoRegistry::SetReopenList(const QStringList &value)
{
    // The old section is removed first, so entries of an earlier, longer list do not linger. An
    // empty list leaves no section at all, which reads back as Count 0.
    fSettings->remove(SectionReopenList);
    if (!value.isEmpty()) {
        // Inside the group, the keys become "ReopenList/Count" and "ReopenList/0" up to
        // "ReopenList/n-1".
        fSettings->beginGroup(SectionReopenList);
        fSettings->setValue(QStringLiteral("Count"), qint32(value.size()));
        for (qsizetype i = 0; i < value.size(); ++i)
            fSettings->setValue(QString::number(i), value.at(i));
        fSettings->endGroup();
    }
    // A single sync writes the removal and all the new entries together.
    fSettings->sync();
    CheckWritten(*fSettings);
}

qint32 TTavelkoRegistry::GetLanguageIndex() const
{
    return GetLanguageIndex(DefaultLanguageIndex);
}

qint32 TTavelkoRegistry::GetLanguageIndex(qint32 missing) const
{
    return ReadInteger(SectionInterface, QStringLiteral("LanguageIndex"), missing);
}

void TTavelkoRegistry::SetLanguageIndex(qint32 value)
{
    Write(SectionInterface, QStringLiteral("LanguageIndex"), value);
}

bool TTavelkoRegistry::GetPreferUnseen() const
{
    // A missing value reads as 1, so the preference is on until set otherwise.
    return ReadInteger(SectionInterface, QStringLiteral("PreferUnseen"), 1) != 0;
}

void TTavelkoRegistry::SetPreferUnseen(bool value)
{
    Write(SectionInterface, QStringLiteral("PreferUnseen"), value ? 1 : 0);
}

std::optional<bool> TTavelkoRegistry::GetShareAnswers() const
{
    // Any negative stored value, -1 included, reads as unset. 0 reads as false, and any other
    // positive value as true.
    const qint32 value = ReadInteger(SectionUser, QStringLiteral("ShareAnswers"), -1);
    return value < 0 ? std::nullopt : std::optional<bool>(value != 0);
}

void TTavelkoRegistry::SetShareAnswers(std::optional<bool> value)
{
    // nullopt is stored as -1, false as 0 and true as 1. The key stays present even when unset.
    Write(SectionUser, QStringLiteral("ShareAnswers"), value ? (*value ? 1 : 0) : -1);
}

std::optional<bool> TTavelkoRegistry::GetCompactTree() const
{
    const qint32 value = ReadInteger(SectionInterface, QStringLiteral("CompactTree"), -1);
    return value < 0 ? std::nullopt : std::optional<bool>(value != 0);
}

void TTavelkoRegistry::SetCompactTree(std::optional<bool> value)
{
    Write(SectionInterface, QStringLiteral("CompactTree"), value ? (*value ? 1 : 0) : -1);
}

QString TTavelkoRegistry::GetLastFolder() const
{
    return ReadString(SectionInterface, QStringLiteral("LastFolder"), QString());
}

void TTavelkoRegistry::SetLastFolder(const QString &value)
{
    Write(SectionInterface, QStringLiteral("LastFolder"), value);
}

QString TTavelkoRegistry::GetGUID() const
{
    // A missing GUID reads as NoGUID, "0".
    return ReadString(SectionUser, QStringLiteral("GUID"), NoGUID);
}

void TTavelkoRegistry::SetGUID(const QString &value)
{
    Write(SectionUser, QStringLiteral("GUID"), value);
}

QString TTavelkoRegistry::GetInstallPath() const
{
    return ReadString(SectionUpdate, QStringLiteral("InstallPath"), QString());
}

void TTavelkoRegistry::SetInstallPath(const QString &value)
{
    Write(SectionUpdate, QStringLiteral("InstallPath"), value);
}

QString TTavelkoRegistry::GetExecuteParam() const
{
    return ReadString(SectionUpdate, QStringLiteral("ExecuteParam"), QString());
}

void TTavelkoRegistry::SetExecuteParam(const QString &value)
{
    Write(SectionUpdate, QStringLiteral("ExecuteParam"), value);
}
