#pragma once

#include <QString>

#include <algorithm>

// The tolerance of the gap analysis, in milliseconds, follows one rule wherever it comes from:
// a smaller value than this is raised to it, and a text that is no whole number is refused.
constexpr int MinimumTolerance = 10;

inline int RuledTolerance(int milliseconds)
{
    return std::max(milliseconds, MinimumTolerance);
}

// False, and milliseconds unchanged, when the text is no whole number.
inline bool ReadTolerance(const QString &text, int &milliseconds)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (ok)
        milliseconds = RuledTolerance(value);
    return ok;
}
