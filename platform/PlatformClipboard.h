#pragma once

#include <QStringList>

namespace platform {

// The local files named on the clipboard, in their order, with native separators. Empty when the
// clipboard holds no file list, or when there is no graphical session to own a clipboard.
QStringList clipboardFiles();

}
