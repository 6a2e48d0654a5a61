#include "app/TimeweldApplication.h"

#include "controls/EInvalidOperation.h"
#include "prefs/uPreferences.h"
#include "shell/uScriptFrame.h"

#include <QMessageBox>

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
        const QString text = ErrorText(std::current_exception());
        QMessageBox::critical(activeWindow(), applicationName(), text);
        return false;
    }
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
        return QCoreApplication::translate("TimeweldApplication", "Erreur inconnue.");
    }
}
