#include "workflow/CvSnippets.h"

namespace {

bool isPathSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':');
#else
    return c == QLatin1Char('/');
#endif
}

}

QString MillisecondsToText(int32_t value)
{
    // Integer division truncates toward zero, so each field keeps the sign of the value.
    const int32_t milliseconds = value % 1000;
    const int32_t totalSeconds = value / 1000;
    const int32_t seconds = totalSeconds % 60;
    const int32_t totalMinutes = totalSeconds / 60;
    const int32_t minutes = totalMinutes % 60;
    const int32_t hours = totalMinutes / 60;
    return QString::asprintf("%.2d:%.2d:%.2d.%.3d", hours, minutes, seconds, milliseconds);
}

QString FileBaseName(const QString &path)
{
    int start = path.size();
    while (start > 0 && !isPathSeparator(path.at(start - 1)))
        --start;
    const QString name = path.mid(start);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}
