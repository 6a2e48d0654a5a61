#include "prefs/uPreferences.h"

#include "controls/ErrorReport.h"
#include "platform/UserSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

namespace usersettings = platform::usersettings;

namespace {

const QString kMakerKey = QStringLiteral("Software\\Corvell");

struct TFormatPiece
{
    QString text;
    bool field;
};

// A locale format cut into its fields (runs of one letter) and its literal texts.
QList<TFormatPiece> formatPieces(const QString &format)
{
    const QChar quote(QLatin1Char('\''));
    QList<TFormatPiece> pieces;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        qsizetype end = i + 1;
        if (c == quote) {
            const qsizetype close = format.indexOf(quote, i + 1);
            end = close < 0 ? format.size() : close + 1;
            pieces.append({format.mid(i + 1, (close < 0 ? format.size() : close) - i - 1), false});
        } else if (c.isLetter()) {
            while (end < format.size() && format.at(end) == c)
                ++end;
            pieces.append({format.mid(i, end - i), true});
        } else {
            while (end < format.size() && !format.at(end).isLetter() && format.at(end) != quote)
                ++end;
            pieces.append({format.mid(i, end - i), false});
        }
        i = end;
    }
    return pieces;
}

// The text between the first two number fields of a format, when it is one punctuation character.
// In a strict format (a date) any other field, such as a month name, means the format is not
// numeric; a time format may carry its AM/PM marker.
QString separatorOf(const QString &format, const QStringList &numbers, bool strict, const QString &fallback)
{
    QString separator;
    int found = 0;
    for (const TFormatPiece &piece : formatPieces(format)) {
        const bool number = piece.field && numbers.contains(piece.text);
        if (piece.field && !number && (strict || found == 1))
            return fallback;
        if (number)
            ++found;
        else if (found == 1)
            separator += piece.text;
    }
    if (found < 2 || separator.size() != 1 || !separator.at(0).isPunct())
        return fallback;
    return separator;
}

bool DeleteRegistryTree(const QString &path)
{
    if (!usersettings::keyExists(path))
        return false;
    const QStringList children = usersettings::subKeyNames(path);
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        if (!DeleteRegistryTree(path + QLatin1Char('\\') + children.at(i)))
            return false;
    }
    return usersettings::deleteKey(path);
}

}

QString SaveTimeText(const QDateTime &when, const QLocale &locale)
{
    const QString date = separatorOf(locale.dateFormat(QLocale::ShortFormat),
                                     {QStringLiteral("d"), QStringLiteral("dd"), QStringLiteral("M"),
                                      QStringLiteral("MM"), QStringLiteral("yy"), QStringLiteral("yyyy")},
                                     true, QStringLiteral("/"));
    const QString time = separatorOf(locale.timeFormat(QLocale::ShortFormat),
                                     {QStringLiteral("h"), QStringLiteral("hh"), QStringLiteral("H"),
                                      QStringLiteral("HH"), QStringLiteral("m"), QStringLiteral("mm"),
                                      QStringLiteral("s"), QStringLiteral("ss")},
                                     false, QStringLiteral(":"));
    // Built piece by piece, so that no separator is read as a field of a format.
    return when.toString(QStringLiteral("dd")) + date + when.toString(QStringLiteral("MM")) + date
        + when.toString(QStringLiteral("yyyy")) + QLatin1Char(' ') + when.toString(QStringLiteral("HH")) + time
        + when.toString(QStringLiteral("mm")) + time + when.toString(QStringLiteral("ss"));
}

TCorvellPreferences::TCorvellPreferences(QWidget *owner, const QString &exeName)
    : QObject(owner)
    , FOwner(owner)
    , FStore(std::make_unique<TNonePreferencesMan>())
    , FPrompt(std::make_unique<TSavePrefsForm>())
    , FExeName(exeName.isEmpty() ? QCoreApplication::applicationFilePath() : exeName)
{
    SkipSavePrompt = false;
    FExeFolder = QFileInfo(FExeName).absolutePath();
    if (!FExeFolder.endsWith(QLatin1Char('/')))
        FExeFolder += QLatin1Char('/');
    if (owner && owner->isWindow())
        owner->installEventFilter(this);
}

TCorvellPreferences::~TCorvellPreferences()
{
    ReplaceStore(nullptr);
}

QString TCorvellPreferences::IniFileName() const
{
    return FExeFolder + FTitre + QStringLiteral(".ini");
}

QString TCorvellPreferences::RegistryPath() const
{
    return kMakerKey + QLatin1Char('\\') + FTitre;
}

QString TCorvellPreferences::SettingsFileOf(const QString &titre)
{
    return platform::usersettings::shownFileName(kMakerKey + QLatin1Char('\\') + titre);
}

void TCorvellPreferences::SetMode(TSavePreferences aMode)
{
    if (aMode == FMode)
        return;
    const TSavePreferences before = FMode;
    FMode = aMode;
    try {
        ApplyMode();
    } catch (...) {
        FMode = before;
        throw;
    }
}

bool TCorvellPreferences::ChooseMode(TSavePreferences aMode)
{
    if (aMode != FMode && !MoveToStore(aMode))
        return false;
    if (FMode != spPortable)
        DeleteIniPrefs();
    if (FMode != spRegistre)
        DeleteRegistryPrefs();
    return true;
}

bool TCorvellPreferences::MoveToStore(TSavePreferences aMode)
{
    const TSavePreferences before = FMode;
    // The store of this run is let go unsaved: its values go to the new store, and only once
    // they are there is the old one removed.
    std::unique_ptr<TPreferencesMan> previous = std::move(FStore);
    try {
        FStore = MakeStore(aMode);
        FMode = aMode;
        if (OnChangeMode)
            OnChangeMode(FMode);
        SaveAll();
    } catch (const EPreferencesFileError &error) {
        FStore = std::move(previous);
        FMode = before;
        if (OnChangeMode)
            OnChangeMode(FMode);
        errorreport::ShowError(error.Message()
                               + QCoreApplication::translate("TCorvellPreferences", "\nLes préférences restent enregistrées comme avant."));
        return false;
    }
    return true;
}

bool TCorvellPreferences::OpenKey(const QString &name)
{
    return FMode != spNone && FStore->OpenKey(name, true);
}

bool TCorvellPreferences::CloseKey()
{
    return FMode != spNone && FStore->CloseKey();
}

bool TCorvellPreferences::ReadBool(const QString &name, bool defaultValue)
{
    bool value = defaultValue;
    return FMode != spNone && FStore->ReadBool(name, value) ? value : defaultValue;
}

qint32 TCorvellPreferences::ReadInteger(const QString &name, qint32 defaultValue)
{
    qint32 value = defaultValue;
    return FMode != spNone && FStore->ReadInteger(name, value) ? value : defaultValue;
}

QString TCorvellPreferences::ReadString(const QString &name, const QString &defaultValue)
{
    QString value;
    return FMode != spNone && FStore->ReadString(name, value) ? value : defaultValue;
}

QRect TCorvellPreferences::ReadRect(const QString &name, const QRect &defaultValue)
{
    QRect value = defaultValue;
    return FMode != spNone && FStore->ReadRect(name, value) ? value : defaultValue;
}

bool TCorvellPreferences::WriteBool(const QString &name, bool value)
{
    return FMode != spNone && FStore->WriteBool(name, value);
}

bool TCorvellPreferences::WriteInteger(const QString &name, qint32 value)
{
    return FMode != spNone && FStore->WriteInteger(name, value);
}

bool TCorvellPreferences::WriteString(const QString &name, const QString &value)
{
    return FMode != spNone && FStore->WriteString(name, value);
}

bool TCorvellPreferences::WriteRect(const QString &name, const QRect &value)
{
    return FMode != spNone && FStore->WriteRect(name, value);
}

TSavePreferences TCorvellPreferences::DetectMode() const
{
    if (QFileInfo::exists(IniFileName()))
        return spPortable;
    if (usersettings::storeSize(RegistryPath()) > MaxPreferencesFileSize)
        throw EPreferencesFileError(
            QCoreApplication::translate("TCorvellPreferences",
                                        "Les préférences de %1 dépassent %2 Mo : elles sont ignorées et les "
                                        "valeurs par défaut sont utilisées.")
                .arg(RegistryPath())
                .arg(MaxPreferencesFileSize / (1024 * 1024)));
    CheckPreferencesFile(usersettings::storeFileName(RegistryPath()));
    TRegPreferencesMan registry(RegistryPath(), false);
    QString exeName;
    registry.ReadString(QStringLiteral("Exename"), exeName);
    if (exeName.toLower() == QDir::toNativeSeparators(FExeName).toLower())
        return spRegistre;
    return spNone;
}

std::unique_ptr<TPreferencesMan> TCorvellPreferences::MakeStore(TSavePreferences aMode) const
{
    switch (aMode) {
    case spRegistre:
        CheckPreferencesFile(usersettings::storeFileName(RegistryPath()));
        return std::make_unique<TRegPreferencesMan>(RegistryPath(), true);
    case spPortable:
        return std::make_unique<TIniPreferencesMan>(IniFileName(), true);
    case spNone:
        break;
    }
    return std::make_unique<TNonePreferencesMan>();
}

// Opens the store of the current mode for this run; stores of the other modes are left alone.
void TCorvellPreferences::ApplyMode()
{
    ReplaceStore(MakeStore(FMode));
    if (OnChangeMode)
        OnChangeMode(FMode);
}

bool TCorvellPreferences::WriteHeader()
{
    return FStore->WriteString(QStringLiteral("Version"), FVersion)
        && FStore->WriteString(QStringLiteral("Dernière Sauvegarde"),
                              SaveTimeText(QDateTime::currentDateTime(), QLocale::system()))
        && FStore->WriteString(QStringLiteral("ExeName"), QDir::toNativeSeparators(FExeName));
}

// Writes the header and the owner's values into the store and, for the ini store, its file.
void TCorvellPreferences::SaveAll()
{
    if (FMode == spNone)
        return;
    if (!WriteHeader())
        throw EPreferencesFileError(QCoreApplication::translate("TCorvellPreferences", "Les préférences n'ont pas pu être enregistrées dans %1.")
                                        .arg(RegistryPath()));
    if (OnSavePrefs)
        OnSavePrefs(this);
    if (const auto *ini = dynamic_cast<const TIniPreferencesMan *>(FStore.get()))
        ini->Save();
}

bool TCorvellPreferences::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FOwner)
        return false;
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        ShowHook();
        return false;
    }
    if (event->type() == QEvent::Close && !FInOwnerCloseHandler) {
        CloseQueryHook(event);
        return true;
    }
    return false;
}

// A store that cannot be read is reported and left as it is; the run starts from the defaults.
void TCorvellPreferences::ShowHook()
{
    QCoreApplication::processEvents();
    try {
        FMode = DetectMode();
        ApplyMode();
    } catch (const EPreferencesFileError &error) {
        FStore = std::make_unique<TNonePreferencesMan>();
        FMode = spNone;
        if (OnChangeMode)
            OnChangeMode(FMode);
        errorreport::ShowError(error.Message());
    }
    if (OnLoadPrefs)
        OnLoadPrefs(this);
}

// The window's own close handling answers first; a refused prompt overrides its answer.
void TCorvellPreferences::CloseQueryHook(QEvent *event)
{
    FInOwnerCloseHandler = true;
    QCoreApplication::sendEvent(FOwner, event);
    FInOwnerCloseHandler = false;

    FPrompt->setWindowTitle(tr("Enregistrement des préférences de %1").arg(FTitre));
    FPrompt->SetSettingsFile(SettingsFileOf(FTitre));
    // Nobody answers a question in an unattended run: it saves only where a mode was given.
    if (FMode == spNone && !SkipSavePrompt && !errorreport::Unattended()) {
        FPrompt->exec();
        if (!FPrompt->Confirmed()) {
            event->ignore();
            return;
        }
        ChooseMode(FPrompt->ChosenMode());
    } else {
        try {
            SaveAll();
        } catch (const EPreferencesFileError &error) {
            errorreport::ShowError(error.Message());
        }
    }
    // Saved: nothing is written again when the store is let go.
    FStore = std::make_unique<TNonePreferencesMan>();
    ReleaseOwner();
}

void TCorvellPreferences::ReleaseOwner()
{
    if (FOwner)
        FOwner->removeEventFilter(this);
}

// An ini store reaches its file when it is let go. A failure is told to the user: the values
// of this run are then lost, and they should know it.
void TCorvellPreferences::ReplaceStore(std::unique_ptr<TPreferencesMan> store)
{
    std::unique_ptr<TPreferencesMan> old = std::move(FStore);
    FStore = std::move(store);
    const auto *ini = dynamic_cast<const TIniPreferencesMan *>(old.get());
    if (!ini)
        return;
    try {
        ini->Save();
    } catch (const EPreferencesFileError &error) {
        errorreport::ShowError(error.Message());
    }
}

void TCorvellPreferences::DeleteIniPrefs()
{
    const QString fileName = IniFileName();
    if (!QFileInfo::exists(fileName))
        return;
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(fileName);
}

// Without a title the application's key would be the maker key itself, shared by other programs.
void TCorvellPreferences::DeleteRegistryPrefs()
{
    if (FTitre.isEmpty() || !usersettings::keyExists(kMakerKey))
        return;
    if (!DeleteRegistryTree(RegistryPath()))
        return;
    if (usersettings::subKeyNames(kMakerKey).isEmpty())
        usersettings::deleteKey(kMakerKey);
}
