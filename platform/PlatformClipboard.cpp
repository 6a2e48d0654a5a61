#include "platform/PlatformClipboard.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace platform {

namespace {

// A path copied as text (from a terminal, an editor or a location bar): one line naming a file
// that is there, absolute, as a file address or from the home folder.
QStringList textFile(const QString &text)
{
    QString path = text.trimmed();
    if (path.isEmpty() || path.contains(QLatin1Char('\n')))
        return {};
    if (path.startsWith(QLatin1String("file://")))
        path = QUrl(path).toLocalFile();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (!QDir::isAbsolutePath(path) || !QFileInfo(path).isFile())
        return {};
    return {QDir::toNativeSeparators(path)};
}

} // namespace

QStringList clipboardFiles()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    if (!data->hasUrls())
        return textFile(data->text());
    QStringList files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files << QDir::toNativeSeparators(url.toLocalFile());
    }
    return files;
}

}
