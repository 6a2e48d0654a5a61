#pragma once

#include <QString>

namespace platform {

// The name comes from a system name whose bytes are not valid UTF-8: such bytes were replaced
// by U+FFFD when the name was read, so opening it would open another file, or none. Only the
// folders along the path that hold such an entry are listed.
bool lossyFileName(const QString &path);

}
