#include "platform/PlatformSettings.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

namespace platform {

QString readUserSettingText(const QString &keyPath, const QString &valueName)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    QStringList parts = keyPath.split(separators, Qt::SkipEmptyParts);
    // The native store adds "Software" itself on Windows.
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty() || valueName.isEmpty())
        return QString();
    const QString organisation = parts.takeFirst();
    const QString application = parts.isEmpty() ? QString() : parts.takeFirst();
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    QString key = parts.join(QLatin1Char('/'));
    if (!key.isEmpty())
        key += QLatin1Char('/');
    return store.value(key + valueName).toString();
}

}
