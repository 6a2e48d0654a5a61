/*
 * Splits a registry-style key path into the organisation, application and group that QSettings
 * takes, then reads one value as text.
 */
#include "platform/PlatformSettings.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

namespace platform {

QString readUserSettingText(const QString &keyPath, const QString &valueName)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Doubled, leading or trailing separators leave no empty parts to be counted below.
    QStringList parts = keyPath.split(separators, Qt::SkipEmptyParts);
    // Only Software\<maker>\<application>... holds values; the native store adds "Software"
    // itself on Windows.
    if (parts.size() < 3 || parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0
        || valueName.isEmpty())
        return QString();
    parts.removeFirst();
    const QString organisation = parts.takeFirst();
    const QString application = parts.takeFirst();
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    // Software\Maker\App\A\B with value V reads "A/B/V"; without a group the key is just "V".
    QString key = parts.join(QLatin1Char('/'));
    if (!key.isEmpty())
        key += QLatin1Char('/');
    return store.value(key + valueName).toString();
}

}
