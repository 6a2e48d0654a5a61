#pragma once

#include <QString>

namespace platform {

// The per-user private scratch folder under the system temporary folder (mode 0700, owned by the
// user, never a symbolic link), with its trailing separator. Falls back to a freshly made private
// folder of our own when that name is taken; empty text when no private folder can be made.
QString privateTempFolder();

}
