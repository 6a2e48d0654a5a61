/*
 * Chooses the Launcher kind by scheme; launch uses it only when reporting failures.
 */
#include "platform/PlatformBrowser.h"

#include "platform/PlatformLauncher.h"

namespace platform {

bool openAddress(const QUrl &url)
{
    return launch(url, url.scheme() == QLatin1String("mailto") ? Launcher::MailProgram : Launcher::Browser);
}

}
