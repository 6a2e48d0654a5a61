#pragma once

#include <QString>

namespace platform {

// Reads a value of the current user's settings store as text. The key path is written as on
// Windows, "Software\Maker\Application\Group..." ('\' or '/' between the parts): the native
// store maps it to that registry key there, and to Maker/Application.conf with its group
// elsewhere. A missing key or value, or a path of another form, gives an empty text.
QString readUserSettingText(const QString &keyPath, const QString &valueName);

}
