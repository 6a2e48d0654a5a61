#pragma once

#include "platform/PlatformLauncher.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// Small free-standing helpers on texts, files and the desktop shell.

// "hh:mm:ss.mmm"; hours are not limited to two digits, and a negative value gives fields that
// each carry their own minus sign.
QString MillisecondsToText(int32_t value);

// The value with full stops between thousands, as the French interface writes counts
// ("1.234.567").
QByteArray FormatThousands(int64_t value);

// What the window says when the desktop could not start a program for an address.
QString LaunchFailedText(platform::Launcher launcher, const QString &target);

// Opens the file manager on the item's folder with the item selected, or at least on the folder.
void ShowInExplorer(const QString &path);

// The user's videos folder, else the documents folder, else the home folder.
QString GetVideoFolder();
// The user's documents folder, else the home folder.
QString GetDocumentsFolder();

// A value of the current user's settings store as text. The key path reads as below
// HKEY_CURRENT_USER ("Software\Maker\Application\Key"), names matched without regard to case;
// see platform/UserSettings.h for where it is kept. Empty when the key or the value is missing.
QString ReadRegistryText(const QString &keyPath, const QString &valueName);

// The first file on the clipboard whose extension (dot included) equals the wanted one without
// regard to case, or the first file when the wanted extension is empty.
bool GetClipboardFile(const QString &extension, QString &path);

// Moves the file to the desktop trash; false when it could not go there.
bool DeleteToRecycleBin(const QString &path);

// The per-user temporary folder, with its trailing separator.
QString GetTempFolder();

