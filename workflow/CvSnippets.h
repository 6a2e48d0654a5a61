#pragma once

#include <QString>
#include <cstdint>

// Small free-standing helpers on texts, files and the desktop shell.

// "hh:mm:ss.mmm"; hours are not limited to two digits, and a negative value gives fields that
// each carry their own minus sign.
QString MillisecondsToText(int32_t value);

// The file name of a path without its extension ("a.b.mkv" gives "a.b").
QString FileBaseName(const QString &path);
