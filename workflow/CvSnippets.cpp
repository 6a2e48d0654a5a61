#include "workflow/CvSnippets.h"

#include "platform/PlatformPaths.h"
#include "platform/UserSettings.h"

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

QByteArray FormatThousands(int64_t value)
{
    // Through the unsigned magnitude so that the most negative value has one too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    QByteArray digits = QByteArray::number(static_cast<qulonglong>(magnitude));
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, '.');
    return value < 0 ? '-' + digits : digits;
}

QString ReadRegistryText(const QString &keyPath, const QString &valueName)
{
    return platform::usersettings::value(keyPath, valueName).value_or(QVariant()).toString();
}

QString GetTempFolder()
{
    return platform::privateTempFolder();
}
