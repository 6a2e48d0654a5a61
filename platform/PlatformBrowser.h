#pragma once

#include <QUrl>

namespace platform {

// Hands a web or mailto: address to the desktop's default browser or mail program: false when
// nothing could be started; a later failure goes to the launch-failed handler (PlatformLauncher.h).
bool openAddress(const QUrl &url);

}
