#include "app/TimeweldApplication.h"

#include "actions/uSuperAction.h"
#include "controls/ErrorReport.h"
#include "shell/uCvAppliMan.h"
#include "workflow/uMain.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace {

// An unattended run that did its file's work but reported a value written wrong, or another error.
constexpr int UsageError = 64;
constexpr int ErrorReported = 70;

// With switches that ask to quit, the status and one line on the standard error tell how the
// run went, as they do for the command-line tool.
int UnattendedStatus(const TForm1 &form)
{
    QString line;
    int status = form.Outcome(line);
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

    QTranslator qtFrench;
    if (qtFrench.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    TForm1 form;
    form.am->GetSwitch()->OnError = &TimeweldApplication::ReportError;
    form.show();
    form.activateWindow();
    const int status = app.exec();
    if (status != 0 || !errorreport::Unattended())
        return status;
    return UnattendedStatus(form);
}
