#include "app/TimeweldApplication.h"

#include "i18n/Translations.h"
#include "workflow/uMain.h"

#include <QLocale>

int main(int argc, char *argv[])
{
    TimeweldApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Timeweld"));

    InstallTranslations(QLocale::system());

    TForm1 form;
    form.show();
    form.activateWindow();
    return app.exec();
}
