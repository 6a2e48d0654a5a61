#include "app/TimeweldApplication.h"

#include "actions/uSuperAction.h"
#include "controls/ErrorReport.h"
#include "i18n/Translations.h"
#include "matroska/uMatroska.h"
#include "platform/RunLeftovers.h"
#include "shell/uCvAppliMan.h"
#include "workflow/uMain.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimer>

#include <cstring>

#include <csignal>
#include <cstdio>

namespace {

// An unattended run that did its file's work but reported a value written wrong, or another error.
constexpr int UsageError = 64;
constexpr int ErrorReported = 70;
constexpr int Interrupted = 130;
constexpr int SignalCheckMs = 50;

volatile std::sig_atomic_t gSignalled = 0;
// Only a flag is set here; the window is closed from the event loop, which stays live while a
// job runs on its worker, and closing stops the job.
void Signalled(int)
{
    gSignalled = 1;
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

const char *const Usage = QT_TRANSLATE_NOOP("main",
    "usage : timeweld [switch...] [FICHIER]\n"
    "        timeweld --help | --version\n"
    "Les switchs, écrits /nom, -nom ou +nom, avec =valeur pour ceux qui en prennent une, sont\n"
    "exécutés dans l'ordre une fois la fenêtre ouverte :\n"
    "  /o=FICHIER      ouvre et analyse le fichier (comme FICHIER seul)\n"
    "  /x              répare le fichier analysé\n"
    "  /k=CHEMIN       le programme mkvmerge à utiliser\n"
    "  /sf=1, /sv=DOSSIER  fichier réparé à côté de l'original, ou dans ce dossier\n"
    "  /tol=MS         la tolérance en millisecondes (500 par défaut)\n"
    "  /c=1            coupe aux gaps au lieu de recoller\n"
    "  /e=1            répare dès qu'une analyse a trouvé des gaps\n"
    "  /tf=DOSSIER     le dossier des fichiers temporaires\n"
    "  /pr, /pi, /pn   préférences dans les réglages utilisateur, dans un fichier ini, nulle part\n"
    "  /q, /quit       ferme la fenêtre à la fin, sans poser de question\n"
    "  --              la suite est un nom de fichier, même s'il commence par - ou /\n"
    "Avec /q ou /quit, le statut de sortie et une ligne sur la sortie d'erreur disent comment\n"
    "l'exécution s'est passée. La page d'aide (F1) donne le switch de chaque commande.");

// "--help" and "--version", or "-h" and "-v", are answered without a window, so they work without a display too.
// -1 when neither is asked.
int AnswerWithoutWindow(int argc, char *argv[])
{
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        help = help || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        version = version || std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0;
    }
    if (!help && !version)
        return -1;
    QCoreApplication app(argc, argv);
    InstallTranslations(QLocale::system());
    const QString text = help ? QCoreApplication::translate("main", Usage)
                              : QStringLiteral("timeweld ") + ProgramVersion();
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    return 0;
}

}

int main(int argc, char *argv[])
{
    if (const int answered = AnswerWithoutWindow(argc, argv); answered >= 0)
        return answered;
    TimeweldApplication app(argc, argv);
    // What a run killed outright left behind goes before this one makes anything.
    platform::RemoveStaleLeftovers();
    QApplication::setApplicationName(QStringLiteral("Timeweld"));
    errorreport::SetUnattended(TCvSwitch::AsksToQuit(QCoreApplication::arguments().mid(1)));

    InstallTranslations(QLocale::system());

    TForm1 form;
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
