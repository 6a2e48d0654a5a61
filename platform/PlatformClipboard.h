#pragma once

#include <QStringList>

namespace platform {

// The local files named on the clipboard, in their order, with native separators: a file list, or
// a text that is the path of one file. Empty when there is none, or when there is no graphical
// session to own a clipboard.
QStringList clipboardFiles();

}
