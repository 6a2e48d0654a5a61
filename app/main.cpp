#include "app/TimeweldApplication.h"

#include "workflow/uMain.h"

#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    TimeweldApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Timeweld"));

    QTranslator qtFrench;
    if (qtFrench.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    TForm1 form;
    form.show();
    form.activateWindow();
    return app.exec();
}
