#include "app/TimeweldApplication.h"

#include "actions/uSuperAction.h"
#include "controls/ErrorReport.h"
#include "i18n/Translations.h"
#include "matroska/uMatroska.h"
#include "shell/uCvAppliMan.h"
#include "workflow/uMain.h"

#include <QLocale>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

// An unattended run that did its file's work but reported a value written wrong, or another error.
constexpr int UsageError = 64;
constexpr int ErrorReported = 70;
constexpr int Interrupted = 130;
constexpr int SignalCheckMs = 50;

volatile std::sig_atomic_t gSignalled = 0;
// The window's own run control, stopped from the handler (its flag is lock-free).
std::atomic<TRunControl *> gRunControl{nullptr};

// Only flags are set here; the window is closed from the event loop, which stops the muxer.
void Signalled(int)
{
    gSignalled = 1;
    if (TRunControl *control = gRunControl.load())
        control->Cancel = true;
}

// With switches that ask to quit, the status and one line on the standard error tell how the
// run went, as they do for the command-line tool.
int UnattendedStatus(const TForm1 &form)
{
    QString line;
    int status = form.Outcome(line);
    if (gSignalled) {
        line = QStringLiteral("interrupted");
        status = Interrupted;
    }
    if (!line.isEmpty())
        std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    if (status == 0 && errorreport::ErrorCount() > 0)
        status = ErrorReported;
    else if (status == 0 && errorreport::UsageErrorCount() > 0)
        status = UsageError;
    return status;
}

}

int main(int argc, char *argv[])
{
    TimeweldApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Timeweld"));
    errorreport::SetUnattended(TCvSwitch::AsksToQuit(QCoreApplication::arguments().mid(1)));

    InstallTranslations(QLocale::system());

    TForm1 form;
    gRunControl = &form.RunControl();
    form.am->GetSwitch()->OnError = &TimeweldApplication::ReportError;
    // An unattended run ends on Ctrl+C, SIGTERM or SIGHUP as the command-line tool does.
    QTimer signalCheck;
    if (errorreport::Unattended()) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, Signalled);
        QObject::connect(&signalCheck, &QTimer::timeout, &form, [&form, &signalCheck] {
            if (!gSignalled)
                return;
            signalCheck.stop();
            form.close();
        });
        signalCheck.start(SignalCheckMs);
    }
    form.show();
    form.activateWindow();
    const int status = app.exec();
    if (status != 0 || !errorreport::Unattended())
        return status;
    return UnattendedStatus(form);
}
