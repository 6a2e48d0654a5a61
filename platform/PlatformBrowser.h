#pragma once

#include <QUrl>

namespace platform {

// Hands a web or mailto: address to the desktop's default browser or mail program. The answer
// is not looked at beyond what is returned: false when no handler took the address.
bool openAddress(const QUrl &url);

}
