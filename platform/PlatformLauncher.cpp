#include "platform/PlatformLauncher.h"

#include "platform/FileNames.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

LaunchFailedHandler &failedHandler()
{
    static LaunchFailedHandler handler;
    return handler;
}

QString targetOf(const QUrl &url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme() == QLatin1String("mailto"))
        return url.path();
    return url.toString();
}

void reportFailure(Launcher launcher, const QString &target)
{
    qWarning("Nothing could be started to open %s", qPrintable(target));
    if (failedHandler())
        failedHandler()(launcher, target);
}

}

void setLaunchFailedHandler(LaunchFailedHandler handler)
{
    failedHandler() = std::move(handler);
}

bool launch(const QUrl &url, Launcher launcher)
{
    const QString target = targetOf(url);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (QDesktopServices::openUrl(url))
            return true;
        reportFailure(launcher, target);
        return false;
    }

    // xdg-open tells by its exit status whether a program took the address; Qt starts it detached
    // and never hears of it. The process has no parent, so that closing the window does not end
    // a browser that xdg-open still waits for.
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process, [process, launcher, target](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            reportFailure(launcher, target);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, launcher, target](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        reportFailure(launcher, target);
        process->deleteLater();
    });
    // A local file goes as its path, a web or mail address as its encoded text: neither can begin
    // with "-" and be taken for an option. A path whose bytes are not UTF-8 cannot be handed over
    // as text: it goes as its file address, which keeps its bytes.
    const bool asPath = url.isLocalFile() && !hasRawBytes(fileNameFromUrl(url));
    process->start(opener, {asPath ? url.toLocalFile() : QString::fromLatin1(url.toEncoded())});
    return true;
}

}
