#include "platform/PlatformBrowser.h"

#include <QDesktopServices>

namespace platform {

bool openAddress(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

}
