#include "app/TimeweldApplication.h"

#include "controls/EInvalidOperation.h"
#include "controls/ErrorReport.h"
#include "prefs/uPreferences.h"
#include "shell/uScriptFrame.h"

#include <exception>

TimeweldApplication::TimeweldApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TimeweldApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportError(std::current_exception());
        return false;
    }
}

void TimeweldApplication::ReportError(std::exception_ptr error)
{
    errorreport::ShowError(ErrorText(error));
}

QString TimeweldApplication::ErrorText(std::exception_ptr error)
{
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
        return QStringLiteral("Erreur inconnue.");
    }
}
