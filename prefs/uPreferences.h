#pragma once

#include "prefs/uSavePrefs.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class QDateTime;
class QLocale;
class QWidget;

// A hierarchical key/value store with one cursor, the current key. Every operation reports success
// and never throws, except the ini store's reading and writing of its file.
// A rectangle is a sub key named after the value holding the integers Left, Top, Right and Bottom,
// which are the QRect's coordinates (left(), top(), right(), bottom()).
class TPreferencesMan
{
public:
    virtual ~TPreferencesMan() = default;

    virtual bool GetValueNames(QStringList &list) = 0;
    virtual bool GetKeyNames(QStringList &list) = 0;
    virtual bool OpenKey(const QString &name, bool canCreate) = 0;
    // Climbs one level; true when the cursor now stands on the parent key.
    virtual bool CloseKey();
    virtual bool WriteString(const QString &name, const QString &value) = 0;
    virtual bool ReadString(const QString &name, QString &value) = 0;
    virtual bool DeleteValue(const QString &name) = 0;
    virtual bool WriteBool(const QString &name, bool value) = 0;
    virtual bool ReadBool(const QString &name, bool &value) = 0;
    virtual bool WriteInteger(const QString &name, qint32 value) = 0;
    virtual bool ReadInteger(const QString &name, qint32 &value) = 0;
    virtual bool WriteFloat(const QString &name, double value) = 0;
    virtual bool ReadFloat(const QString &name, double &value) = 0;

    bool WriteRect(const QString &name, const QRect &value);
    bool ReadRect(const QString &name, QRect &value);

    // Relative to the store's root: empty at the root, levels joined by backslashes.
    QString CurrentPath() const { return FCurrentPath; }

protected:
    QString SubPath(const QString &name) const;

    QString FCurrentPath;
};

// The per-user settings store of the platform layer (the registry under HKEY_CURRENT_USER on
// Windows). Names of keys and values are matched without regard to case.
class TRegPreferencesMan : public TPreferencesMan
{
public:
    TRegPreferencesMan(const QString &rootPath, bool canCreate);

    bool GetValueNames(QStringList &list) override;
    bool GetKeyNames(QStringList &list) override;
    bool OpenKey(const QString &name, bool canCreate) override;
    bool WriteString(const QString &name, const QString &value) override;
    bool ReadString(const QString &name, QString &value) override;
    bool DeleteValue(const QString &name) override;
    bool WriteBool(const QString &name, bool value) override;
    // Only 0 and 1 count as a Boolean; any other stored number reads as missing.
    bool ReadBool(const QString &name, bool &value) override;
    bool WriteInteger(const QString &name, qint32 value) override;
    bool ReadInteger(const QString &name, qint32 &value) override;
    bool WriteFloat(const QString &name, double value) override;
    bool ReadFloat(const QString &name, double &value) override;

    QString RootPath() const { return FRootPath; }

private:
    QString FullPath(const QString &path) const;

    QString FRootPath;
    // The key the cursor stands on, as a full path; empty before the first successful open.
    QString FOpenKey;
};

// A preferences file larger than this is not read: no settings come near it.
constexpr qint64 MaxPreferencesFileSize = 4 * 1024 * 1024;

// Raised when the ini file cannot be read or written.
class EPreferencesFileError : public std::runtime_error
{
public:
    explicit EPreferencesFileError(const QString &message);
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};

// A preferences file is read only when it is a regular file (a symbolic link to one too) of at
// most MaxPreferencesFileSize bytes. CheckPreferencesFile throws EPreferencesFileError, with the
// reason, for anything else that exists; ReadPreferencesFile reads the whole file within the bound.
void CheckPreferencesFile(const QString &fileName);
QByteArray ReadPreferencesFile(const QString &fileName);
EPreferencesFileError PreferencesFileTooLarge(const QString &fileName);

// The portable store: a UTF-16 file of sections held in memory and written by Save().
// Text values and names may not hold line breaks: writing one fails and leaves the file as it was.
class TIniPreferencesMan : public TPreferencesMan
{
public:
    // Throws EPreferencesFileError when an existing file cannot be read or is too large.
    TIniPreferencesMan(const QString &fileName, bool canCreate);

    bool GetValueNames(QStringList &list) override;
    bool GetKeyNames(QStringList &list) override;
    bool OpenKey(const QString &name, bool canCreate) override;
    bool WriteString(const QString &name, const QString &value) override;
    bool ReadString(const QString &name, QString &value) override;
    bool DeleteValue(const QString &name) override;
    bool WriteBool(const QString &name, bool value) override;
    bool ReadBool(const QString &name, bool &value) override;
    bool WriteInteger(const QString &name, qint32 value) override;
    bool ReadInteger(const QString &name, qint32 &value) override;
    bool WriteFloat(const QString &name, double value) override;
    bool ReadFloat(const QString &name, double &value) override;

    // Writes the whole file, changed or not. Throws EPreferencesFileError when it cannot.
    void Save() const;

    QString FileName() const { return FFileName; }
    QStringList Lines() const { return FLines; }

private:
    int SectionEnd() const;
    int FindEntry(const QString &name) const;

    QString FFileName;
    QStringList FLines;
    int FSection = 0;
};

// Keeps nothing: every write succeeds, every read fails.
class TNonePreferencesMan : public TPreferencesMan
{
public:
    bool GetValueNames(QStringList &list) override;
    bool GetKeyNames(QStringList &list) override;
    bool OpenKey(const QString &name, bool canCreate) override;
    bool CloseKey() override;
    bool WriteString(const QString &name, const QString &value) override;
    bool ReadString(const QString &name, QString &value) override;
    bool DeleteValue(const QString &name) override;
    bool WriteBool(const QString &name, bool value) override;
    bool ReadBool(const QString &name, bool &value) override;
    bool WriteInteger(const QString &name, qint32 value) override;
    bool ReadInteger(const QString &name, qint32 &value) override;
    bool WriteFloat(const QString &name, double value) override;
    bool ReadFloat(const QString &name, double &value) override;
};

// Set by the main window when the user chose, during this run, to save nothing: closing then asks
// nothing. Reset when a preferences component is constructed.
extern bool SkipSavePrompt;

// The "Dernière Sauvegarde" header value, day/month/year hours:minutes:seconds, with the date and
// time separators of the locale's short formats when these are numbers joined by one punctuation
// character, else "/" and ":".
QString SaveTimeText(const QDateTime &when, const QLocale &locale);

class TCorvellPreferences;

using TChangeModeEvent = std::function<void(TSavePreferences aMode)>;
using TLoadPrefsEvent = std::function<void(TCorvellPreferences *gp)>;
using TSavePrefsEvent = std::function<void(TCorvellPreferences *gp)>;

// Chooses where the preferences live (registry, ini file beside the executable, nowhere), loads
// them when its owner window is shown and saves them when it closes. Every other part of the
// program reads and writes preferences through it.
class TCorvellPreferences : public QObject
{
    Q_OBJECT

public:
    // exeName: the executable's full path; empty means the running program's own.
    explicit TCorvellPreferences(QWidget *owner, const QString &exeName = QString());
    ~TCorvellPreferences() override;

    QString titre() const { return FTitre; }
    void settitre(const QString &value) { FTitre = value; }
    QString version() const { return FVersion; }
    void setversion(const QString &value) { FVersion = value; }

    TSavePreferences Mode() const { return FMode; }
    // The mode of this run (a switch, a script): the stores of the other modes are kept.
    // Throws EPreferencesFileError, the mode unchanged, when the new store cannot be read.
    void SetMode(TSavePreferences aMode);
    // The mode the user chose: this run's values are written to the new store first, and the
    // other stores are removed only once that worked. A failure is reported, the mode and the
    // stores stay as they were, and the answer is false.
    bool ChooseMode(TSavePreferences aMode);

    TChangeModeEvent OnChangeMode;
    TLoadPrefsEvent OnLoadPrefs;
    TSavePrefsEvent OnSavePrefs;

    bool OpenKey(const QString &name);
    bool CloseKey();
    bool ReadBool(const QString &name, bool defaultValue);
    qint32 ReadInteger(const QString &name, qint32 defaultValue);
    QString ReadString(const QString &name, const QString &defaultValue);
    QRect ReadRect(const QString &name, const QRect &defaultValue);
    bool WriteBool(const QString &name, bool value);
    bool WriteInteger(const QString &name, qint32 value);
    bool WriteString(const QString &name, const QString &value);
    bool WriteRect(const QString &name, const QRect &value);

    // Throws EPreferencesFileError when the stored settings are too large to be read.
    TSavePreferences DetectMode() const;
    void ApplyMode();
    bool WriteHeader();

    QString ExeName() const { return FExeName; }
    QString ExeFolder() const { return FExeFolder; }
    QString IniFileName() const;
    QString RegistryPath() const;
    // The file of the normal mode for an application, home folder written "~".
    static QString SettingsFileOf(const QString &titre);
    TPreferencesMan *Store() const { return FStore.get(); }
    TSavePrefsForm *Prompt() const { return FPrompt.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowHook();
    void CloseQueryHook(QEvent *event);
    void ReleaseOwner();
    void ReplaceStore(std::unique_ptr<TPreferencesMan> store);
    std::unique_ptr<TPreferencesMan> MakeStore(TSavePreferences aMode) const;
    bool MoveToStore(TSavePreferences aMode);
    void SaveAll();
    void DeleteIniPrefs();
    void DeleteRegistryPrefs();

    QPointer<QWidget> FOwner;
    QString FTitre;
    QString FVersion;
    TSavePreferences FMode = spNone;
    std::unique_ptr<TPreferencesMan> FStore;
    std::unique_ptr<TSavePrefsForm> FPrompt;
    QString FExeName;
    QString FExeFolder;
    bool FInOwnerCloseHandler = false;
};
