#pragma once

#include <QString>

namespace platform {

// Reads a value of the current user's settings store as text. The key path is written as on
// Windows, "Software\Organisation\Application\Group..." ('\' or '/' between the parts): the
// native store maps it to that registry key there, and to Organisation/Application.conf with
// its group elsewhere. A missing key or value gives an empty text.
QString readUserSettingText(const QString &keyPath, const QString &valueName);

}
