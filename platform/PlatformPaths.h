#pragma once

#include <QString>

namespace platform {

// The per-user private scratch folder under the system temporary folder (mode 0700, owned by the
// user, never a symbolic link), with its trailing separator. Falls back to the system temporary
// folder itself only when the private one cannot be made safe.
QString privateTempFolder();

}
