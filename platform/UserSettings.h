#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The per-user settings store, addressed like the Windows registry below HKEY_CURRENT_USER:
// key paths of backslash-joined names, names of keys and values matched without regard to case,
// keys that exist on their own (empty ones too), values of a kind (text, integer, binary).
//
// Only paths of the form Software\<maker>[\<application>[\...]] are kept. The settings of one
// application live in QSettings' native store for (maker, application): a file
// <config>/<maker>/<application>.conf here, the registry key itself on Windows. The maker key is
// the folder of those files; it holds no values, and its sub keys are its applications.
namespace platform::usersettings {

bool keyExists(const QString &path);
// The file that keeps the settings of an application key (Software\<maker>\<application>), as
// the user looks for it: the home folder written "~". Empty for a path without an application.
QString shownFileName(const QString &path);
// The full name of that file, whether it exists or not; empty for a path without an application.
QString storeFileName(const QString &path);
// Creates the key and any missing parent; true when it exists afterwards.
bool createKey(const QString &path);
// Deletes a key with its values; fails, like the registry, when it still has sub keys.
bool deleteKey(const QString &path);
// Empty when the key does not exist.
QStringList subKeyNames(const QString &path);
QStringList valueNames(const QString &path);

// The size in bytes of the file that keeps an application's key (Software\<maker>\<application>);
// 0 when there is none.
qint64 storeSize(const QString &path);

// A text comes back as a QString, an integer as an int where the native store keeps kinds (as
// text otherwise), binary data as a QByteArray. Nothing when the key or the value is missing.
std::optional<QVariant> value(const QString &path, const QString &name);
// The key must exist. An existing value keeps the spelling of its name.
bool setValue(const QString &path, const QString &name, const QVariant &data);
bool deleteValue(const QString &path, const QString &name);

}
