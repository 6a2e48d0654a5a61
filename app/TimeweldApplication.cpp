/*
 * Wraps Qt's event dispatch so that an exception leaving an event handler becomes a message
 * instead of ending the program. notify catches it, ReportError carries it on as an exception_ptr,
 * and ErrorText rethrows it to choose the text by type.
 */
#include "app/TimeweldApplication.h"

#include "controls/EInvalidOperation.h"
#include "controls/ErrorReport.h"
#include "prefs/uPreferences.h"
#include "shell/uScriptFrame.h"

#include <QIcon>
#include <QMessageBox>

#include <exception>

TimeweldApplication::TimeweldApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setWindowIcon(ProgramIcon());
    setDesktopFileName(QStringLiteral(TIMEWELD_APP_ID));
}

QIcon TimeweldApplication::ProgramIcon()
{
    // Registers the resource by hand, which Qt requires when a resource is linked in from a static
    // library; repeating the call does no harm.
    Q_INIT_RESOURCE(app);
    return QIcon(QStringLiteral(":/app/timeweld.svg"));
}

bool TimeweldApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportError(std::current_exception());
        // An event whose handler threw is reported to Qt as not handled.
        return false;
    }
}

void TimeweldApplication::ReportError(std::exception_ptr error)
{
    errorreport::ShowError(ErrorText(error));
}

QString TimeweldApplication::ErrorText(std::exception_ptr error)
{
    // Rethrowing gives back the type behind the pointer. EInvalidOperation must be caught before
    // std::exception, its base, or its QString message would be replaced by the what() text read
    // in the local encoding.
    try {
        std::rethrow_exception(error);
    } catch (const EInvalidOperation &e) {
        return e.Message();
    } catch (const EScriptFileError &e) {
        return e.Message();
    } catch (const EPreferencesFileError &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QCoreApplication::translate("TimeweldApplication", "Erreur inconnue.");
    }
}
