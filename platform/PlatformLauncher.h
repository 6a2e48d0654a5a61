#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// What the desktop is asked to start for an address.
enum class Launcher { Browser, MailProgram, FileManager, Viewer };

// Told when the desktop could not start a program for an address: at once when nothing can open
// it, or later when the opener gives up (no browser installed, no file manager...). Without a
// handler the failure only goes to the log.
using LaunchFailedHandler = std::function<void(Launcher launcher, const QString &target)>;
void setLaunchFailedHandler(LaunchFailedHandler handler);

// Hands the address to the desktop's opener (xdg-open when it is installed, else Qt's own
// services) and follows it to its end. False when nothing could be started at all.
bool launch(const QUrl &url, Launcher launcher);

}
