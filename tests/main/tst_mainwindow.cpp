/*
 * Drives the real main window through its actions, buttons, key presses, drops and scripts, then
 * checks its state, the French text it shows and the files it leaves on disk. Sample recordings
 * are built once for the run, while each test function, and each row of a data-driven one, gets a
 * fresh window and an emptied work folder. Opening a file returns when its analysis is over, so
 * the checks can follow directly; the queue works on in the background and has to be waited for
 * until it is no longer busy. To look inside a running analysis, a test arms a probe before it
 * opens the file. Expected messages are compared literally, so a change of wording in the program
 * needs the same change here.
 */
#include "EbmlWriter.h"
#include "FakeOpener.h"
#include "RawNames.h"

#include "actions/uCvActionList.h"
#include "actions/uCvScript.h"
#include "controls/ErrorReport.h"
#include "controls/uLinkEdit.h"
#include "controls/uTextGauges.h"
#include "controls/uTimeline.h"
#include "controls/uWideFileCtrl.h"
#include "matroska/RepairFiles.h"
#include "platform/FileNames.h"
#include "prefs/uPreferences.h"
#include "shell/uCvAppliMan.h"
#include "shell/uOptionsFrame.h"
#include "shell/uScriptFrame.h"
#include "workflow/CvSnippets.h"
#include "workflow/uMain.h"
#include "workflow/uQueue.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QClipboard>
#include <QDBusConnection>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The main window, offscreen, on small files built byte by byte and on real files made by
// ffmpeg and mkvmerge. The user's settings live in a temporary home for the whole run.
class tst_MainWindow : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this static hook before it constructs the QApplication. That is the only
    // point early enough for the environment it sets to be seen by everything Qt and the program
    // look up later.
    static void initMain();

private slots:
    // Qt Test finds these four slots by name. The first two run once around the whole run; init
    // and cleanup run around every test function and, for a data-driven one, around every row, so
    // no row sees the window of the row before it.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // A slot whose name ends in _data fills a table, and the slot without the suffix then runs
    // once per row. The two names must stay in step, and so must the column names and types with
    // the QFETCH lines that read them.
    void catalogue_data();
    void catalogue();
    void namesAreUnique();
    void firstStartDefaults();
    void welcomeState();
    void analysingState();
    void report_data();
    void report();
    void openErrorAndSecondFile();
    void nonMatroskaThroughScript();
    void requestsDuringAnalysisAreRefused();
    void closeDuringAnalysis();
    void repairNames_data();
    void repairNames();
    void twoRepairsAfterOneAnalysis();
    void chaining_data();
    void chaining();
    void interruptWhileIdle();
    void cancelledExitKeepsTheButton();
    void abortStopsScript();
    void muxerChunk_data();
    void muxerChunk();
    void muxerErrorFailsRepair();
    void repairOffered_data();
    void repairOffered();
    void tempFolderRefused();
    void cutOption();
    void droppedFiles_data();
    void droppedFiles();
    void droppedFolderReports();
    void escapeStopsTheQueue();
    void queueStaysLive();
    void queueFitsTheWindow();
    void queueReportNeverStale();
    void queueFromTheCommandLine_data();
    void queueFromTheCommandLine();
    void copyThereAsked_data();
    void copyThereAsked();
    void namesNotUtf8_data();
    void namesNotUtf8();
    void nameReadAsTwoFiles();
    void queuedNameNotUtf8();
    void toleranceTyped_data();
    void toleranceTyped();
    void optionsFollowActions();
    void foldersIgnoreExecute();
    void muxerPath_data();
    void muxerPath();
    void clipboardRefresh();
    void namesStayText();
    void escapeIsNotRecorded();
    void toleranceTypedBeforeATypedPath();
    void optionsPageSize();
    void oneTextSize();
    void shortcutsFromTheHelpWindow();
    void linkHints_data();
    void linkHints();
    void toolBarTipsShowShortcuts_data();
    void toolBarTipsShowShortcuts();
    void statusBarWithoutHomePage();
    void failureToOpenShownInStatusBar_data();
    void failureToOpenShownInStatusBar();
    void scriptKeepsTheWindowAlive_data();
    void scriptKeepsTheWindowAlive();
    void dropAction_data();
    void dropAction();
    void doubleClickOnRepairRepairsOnly();
    void toleranceChangeAnalysesAgain();
    void repairKeyTellsWhyNot();
    void openFailureReasons_data();
    void openFailureReasons();
    void menuBar();
    void quitAsksAboutAnEditedScript();

private:
    TForm1 *newForm();
    QString write(const QString &name, const QByteArray &content);
    bool make(const QString &program, const QStringList &arguments);
    QString media(const QString &name) const { return FMedia.filePath(name); }
    // Runs during the first progress step of the next analysis.
    void duringAnalysis(std::function<void()> probe);
    // The bytes of the file that the file manager on the test's session bus is asked to show when
    // the action runs.
    QByteArray shownInFileManager(QAction *action);

    // Static because initMain fills it before any object of this class exists.
    static QTemporaryDir *FHome;
    // Filled by initTestCase and shared by all tests for the whole run. Tests that repair beside
    // their input first copy it to a folder of their own, so that a _fixed file written there
    // cannot change what a later test finds.
    QTemporaryDir FMedia;
    // Temporary folder of the window under test, emptied by cleanup after each test. Its path
    // stays the same through the run.
    QTemporaryDir FWork;
    // Made by init and destroyed by cleanup, so it is null while a _data slot runs: rows can name
    // widgets and actions but cannot hold pointers to them.
    std::unique_ptr<TForm1> FForm;
    // The test's own session bus, where a file manager of its own answers.
    QProcess FSessionBus;
};

QTemporaryDir *tst_MainWindow::FHome = nullptr;

namespace {

// Track numbers in the built files. They also show up in the report, as in "la piste 2 continue"
// for the sound track.
constexpr quint64 Video = 1;
constexpr quint64 Audio = 2;
// Duration of one frame at 25 frames a second, in nanoseconds: 40 ms. Timecodes in this file are
// in milliseconds, so frames placed 40 apart touch each other.
constexpr quint64 FrameOf25 = 40000000;

// Timecodes of a recording without any hole: 0, 40, 80 and so on, each frame starting where the
// one before it ends. For 12345 frames the last one is at 12344 * 40 = 493760 ms.
QList<quint64> steady(int count)
{
    QList<quint64> timecodes;
    for (int i = 0; i < count; ++i)
        timecodes << quint64(i) * 40;
    return timecodes;
}

// Qt's file functions cannot make a name whose bytes are not UTF-8.
bool writeRaw(const QByteArray &path, const QByteArray &content)
{
    // O_EXCL makes the call fail when the name is already taken, so a test cannot overwrite a
    // neighbour whose name looks the same once decoded.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure. The descriptor is closed in either case, because close
    // stands first in the expression returned.
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

// A file that cannot be opened reads as empty, the same as an empty file, so a comparison made
// with this is only meaningful when one side is known to have content.
QByteArray contentOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}


// Qt's own removal does not see the names it cannot decode.
void removeTree(const QString &folder)
{
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), folder});
}

} // namespace

// Moves the home, the configuration folder and the temporary folder into one fresh directory, so
// that preferences saved by a test never reach the real user's settings.
void tst_MainWindow::initMain()
{
    FHome = new QTemporaryDir;
    qputenv("HOME", FHome->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (FHome->path() + "/.config").toLocal8Bit());
    // Set after FHome was made, so FHome itself lies in the usual temporary folder while later
    // ones lie inside it. That includes FMedia and FWork: they are members of the test object,
    // which is constructed after initMain has run.
    qputenv("TMPDIR", FHome->path().toLocal8Bit());
}

// Runs a tool to its end and returns whether it left with status 0. A tool that cannot start, or
// that takes longer than two minutes, gives false as well; the warning then carries the command
// line and what the tool wrote to its error output.
bool tst_MainWindow::make(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(' ') << process.readAllStandardError();
        return false;
    }
    return true;
}

// Creates or overwrites a file in the shared media folder and returns its full path. The path
// comes back even when the file could not be opened for writing, so a failure here appears only
// later, when a test finds no such file.
QString tst_MainWindow::write(const QString &name, const QByteArray &content)
{
    QFile file(media(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return file.fileName();
}

// Builds the samples the tests share. Only film.mkv is a real encoded video and fit for a real
// repair by the muxer; the others are minimal Matroska structures whose clusters and times are
// chosen by hand, so that the counts and times in the report can be worked out exactly.
void tst_MainWindow::initTestCase()
{
    // A failed check in this slot makes Qt Test skip the test functions altogether, so a machine
    // without the tools gives one clear message that names the missing one.
    for (const char *tool : {"ffmpeg", "mkvmerge"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    // A jump of 40 s at 4 s, as a broken recording leaves it.
    QVERIFY(make("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=8",
                            "-vf", "setpts='if(gte(T,4),PTS+40/TB,PTS)'", "-force_key_frames", "4",
                            "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", media("film.mkv")}));
    // One 40 ms frame per second: the frame at 0 ends at 0.040 and the next starts at 1.000, which
    // leaves a hole of 0.960 s. Eight such clusters give seven holes, each longer than the default
    // tolerance of 500 ms.
    write("seven.mkv", ebml::oneFramePerCluster({0, 1000, 2000, 3000, 4000, 5000, 6000, 7000}));
    // Enough clusters for the count to need a thousands separator, which the report writes as
    // "12.345".
    write("clusters.mkv", ebml::oneFramePerCluster(steady(12345)));
    write("nogap.mkv", ebml::oneFramePerCluster(steady(10)));
    // The first frame ends at 40 ms and the second starts at 2000, a hole of 1960 ms. That is a
    // gap at the default tolerance of 500 ms and none at 3000, which the tolerance tests rely on.
    write("onegap.mkv", ebml::oneFramePerCluster({0, 2000}));
    // Cut off in the last block's frame bytes, and garbage between two clusters.
    write("cutoff.mkv", ebml::oneFramePerCluster({0, 2000}).chopped(2));
    // The two clusters, at 0 and 40 ms, touch in time, so the only thing to report is the six
    // stray bytes between them: "6 octets" skipped and no gap.
    write("damaged.mkv", ebml::header() + ebml::segment(ebml::info(1000000, 80.0)
                                                        + ebml::tracks({ebml::trackEntry(Video, 1, FrameOf25)})
                                                        + ebml::cluster(0, ebml::simpleBlock(Video, 0))
                                                        + ebml::bytes("DEADBEEF0102")
                                                        + ebml::cluster(40, ebml::simpleBlock(Video, 0))));
    // Stands for anything that is not Matroska. Some tests copy it under a .mkv name to get a file
    // that passes the name filter and then fails in the analysis.
    write("notes.txt", "not a video\n");
    // Pictures stop from 0.04 s to 2 s while the sound goes on; time goes back 2 s after 2 s.
    const auto clusters = [](const QList<std::pair<quint64, quint64>> &times) {
        QByteArray out;
        // The cluster carries the picture's time and the sound block stores its distance from it
        // as a signed 16-bit number. For the pair {2000, 40} the sound is stored as -1960, so a
        // pair must not lie more than about 32 s apart.
        for (const auto &[picture, sound] : times)
            out += ebml::cluster(picture, ebml::simpleBlock(Video, 0) + ebml::simpleBlock(Audio, qint16(sound - picture)));
        return out;
    };
    // One cluster at 0, then 49 whose picture is already at 2000 while the sound runs from 40 to
    // 1960, then 10 where both run from 2000 to 2360: the 60 clusters of the report. The picture
    // track alone has a hole from 40 to 2000 ms.
    QList<std::pair<quint64, quint64>> frozen{{0, 0}};
    for (quint64 t = 40; t < 2000; t += 40)
        frozen.append({2000, t});
    for (quint64 t = 2000; t < 2400; t += 40)
        frozen.append({t, t});
    // Both tracks run from 0 to 1960 ms in 50 clusters and then again from 0 in 50 more. The time
    // reached is 2000 ms when it falls back to 0, and inside each half the frames touch, so there
    // is a jump back but no gap.
    QList<std::pair<quint64, quint64>> back;
    for (quint64 t = 0; t < 4000; t += 40)
        back.append({t < 2000 ? t : t - 2000, t < 2000 ? t : t - 2000});
    const QByteArray twoTracks = ebml::tracks({ebml::trackEntry(Video, 1, FrameOf25), ebml::trackEntry(Audio, 2, FrameOf25)});
    write("frozen.mkv", ebml::header() + ebml::segment(ebml::info(1000000, 2400.0) + twoTracks + clusters(frozen)));
    write("back.mkv", ebml::header() + ebml::segment(ebml::info(1000000, 4000.0) + twoTracks + clusters(back)));

    // With --nofork the process held here is the daemon itself, so cleanupTestCase can end it, and
    // --print-address=1 makes it write its address on standard output, where it is read below.
    FSessionBus.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // The bus is optional. When the daemon does not start or stays silent for five seconds the
    // environment is left alone, and the tests that select a file in the file manager look at the
    // state of FSessionBus before they use it.
    if (FSessionBus.waitForStarted() && FSessionBus.waitForReadyRead(5000))
        qputenv("DBUS_SESSION_BUS_ADDRESS", FSessionBus.readLine().trimmed());
}

// Waits after the kill so that the QProcess member is not destroyed while its process still runs.
void tst_MainWindow::cleanupTestCase()
{
    if (FSessionBus.state() != QProcess::NotRunning) {
        FSessionBus.kill();
        FSessionBus.waitForFinished();
    }
}

// Plays the desktop's file manager on the test bus, triggers the action and returns the bytes of
// the one file it was asked to show. When something goes wrong it returns a sentence instead of a
// path, so the caller's comparison fails and prints the reason.
QByteArray tst_MainWindow::shownInFileManager(QAction *action)
{
    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("file manager"));
    // Locals unwind in reverse order: the service name is given up first, then the fake is
    // destroyed, and this guard drops the named connection last. Without it a second call would
    // get the old connection back, since Qt keeps connections by name.
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("file manager")); });
    FakeFileManager fileManager;
    // The object is registered before the service name, so that whoever finds the name on the bus
    // also finds an object that answers.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        return "no file manager on the session bus";
    const auto unregister = qScopeGuard([&bus] { bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1")); });
    action->trigger();
    // The fake lives in this thread, so its slot can only run while events are processed. A plain
    // sleep would wait the whole five seconds and receive nothing.
    QDeadlineTimer deadline(5000);
    while (fileManager.shown.isEmpty() && !deadline.hasExpired())
        QTest::qWait(10);
    // Exactly one request is expected. None at all gives an empty list in the message, and several
    // are joined so that a double request can be seen.
    if (fileManager.shown.size() != 1)
        return "asked to show " + fileManager.shown.join(QLatin1Char(' ')).toUtf8();
    // The path is taken fully encoded and decoded into bytes, never into text. An escaped %E9 thus
    // comes back as the single byte E9, where decoding to a QString would replace it and lose the
    // name.
    const QUrl shown(fileManager.shown.constFirst());
    return shown.isLocalFile() ? QByteArray::fromPercentEncoding(shown.path(QUrl::FullyEncoded).toLatin1())
                               : "not a file: " + shown.toEncoded();
}

// The window is new for each test, but the program's globals, such as SkipSavePrompt and
// MkvmergeFound, outlive it.
void tst_MainWindow::init()
{
    FForm.reset(newForm());
}

// The window goes first, while its temporary folder is still there. The folder is then removed
// with whatever the test left in it and made again under the same path, because FWork keeps
// handing out that path.
void tst_MainWindow::cleanup()
{
    FForm.reset();
    QDir work(FWork.path());
    work.removeRecursively();
    // The temporary folder must stay private to be used.
    QDir().mkdir(FWork.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Makes a shown window whose temporary folder is the work folder; the caller owns it. Pending
// events run before the folder is set, so start-up work posted by showing the window is done by
// then. The closing slash matches the form the program's own default has.
TForm1 *tst_MainWindow::newForm()
{
    auto *form = new TForm1;
    form->show();
    QCoreApplication::processEvents();
    form->waTempFolder->SetValue(FWork.path() + QLatin1Char('/'));
    return form;
}

// Arms a probe for the next analysis only; call it before OpenFile. The probe runs in the window's
// thread while the worker stands still, so it sees a running analysis that cannot finish under it.
// Tests may let it capture their locals by reference, because OpenFile does not return before the
// analysis is over.
void tst_MainWindow::duringAnalysis(std::function<void()> probe)
{
    // The walk asks its control before every element it reads: the first time, the worker waits
    // there while the window runs the probe.
    TForm1 *form = FForm.get();
    // The window calls this hook with the job about to run, which is the moment to put a function
    // of the test into the job's control.
    FForm->OnJobStarting = [form, probe](TRecordingJob &job) {
        // Shared, because a std::function may be copied and every copy has to see the same flag.
        // The first exchange returns false and goes on to the probe; each later call gets true
        // back and returns at once, so the rest of the analysis runs at normal speed.
        auto done = std::make_shared<std::atomic<bool>>(false);
        job.Control.Pump = [form, probe, done] {
            if (done->exchange(true))
                return;
            // Starts at zero, so the worker stops at acquire until the probe has run in the
            // window's thread and released it. The queued lambda may refer to this local because
            // the function cannot be left before that.
            QSemaphore ran;
            QMetaObject::invokeMethod(form, [probe, &ran] {
                probe();
                ran.release();
            }, Qt::QueuedConnection);
            ran.acquire();
        };
        // Last: this clears the lambda that runs.
        form->OnJobStarting = nullptr;
    };
}

// ---------------------------------------------------------------------------------------------

void tst_MainWindow::catalogue_data()
{
    // One row per action. An empty default means that the action's type declares none, an image of
    // -1 means no icon, and "\r\n" inside a hint is the line break the program itself uses. A new
    // action needs a row here, and a changed caption, hint or shortcut has to be changed in its
    // row.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("switchName");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("load");
    QTest::addColumn<bool>("prefs");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("variables");
    QTest::addColumn<int>("image");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("comments");

    // Text defaults come from their default handlers (see firstStartDefaults).
    QTest::newRow("waOpenFile") << "waOpenFile" << "TWidestringAction" << "Ouvrir..." << "Ctrl+O" << "OpenFile" << "o" << "Corvell" << false << true << "" << "" << 8
        << "Ouvrir un fichier vidéo pour l'analyser\r\npuis éventuellement le corriger." << "";
    QTest::newRow("naPasteFile") << "naPasteFile" << "TNopeAction" << "Coller" << "Ctrl+V" << "PasteFile" << "v" << "Corvell" << false << true << "" << "" << 11
        << "Coller un fichier .mkv copié dans le gestionnaire de fichiers" << "";
    QTest::newRow("naAbort") << "naAbort" << "TNopeAction" << "Arrêter" << "Esc" << "Abort" << "esc" << "Corvell" << false << true << "" << "" << 5
        << "Interrompre l'analyse, la réparation ou le script." << "";
    QTest::newRow("waOpenParentFolder") << "waOpenParentFolder" << "TWidestringAction" << "Ouvrir le dossier" << "F8" << "OpenParentFolder" << "p" << "Corvell" << false << true << "" << "aWidestring" << 4
        << "Ouvrir le dossier parent du fichier .mkv" << "";
    QTest::newRow("waFichiermkvmerge") << "waFichiermkvmerge" << "TWidestringAction" << "Fichier mkvmerge" << "" << "Fichiermkvmerge" << "k" << "Corvell" << true << true << "" << "aWidestring" << -1
        << "Donne le chemin et le nom complet du fichier mkvmerge\r\nutile pour réparer les fichiers .mkv qui ont des discontinuités." << "";
    QTest::newRow("waSaveFolder") << "waSaveFolder" << "TWidestringAction" << "Dossier d'enregistrement" << "Ctrl+S" << "SaveFolder" << "sv" << "Corvell" << true << true << "" << "aWidestring" << -1
        << "Indique le dossier où seront enregistrés les fichiers _fixed.mkv produits,\r\ndu moins si on n'a pas demandé qu'ils le soient dans le même dossier que le fichier original."
        << "Voir aussi SameFolder";
    QTest::newRow("baSameFolder") << "baSameFolder" << "TBooleanAction" << "Même dossier" << "" << "SameFolder" << "sf" << "Corvell" << true << true << "true" << "aBoolean" << -1
        << "Si True, les fichiers créés seront enregistrés dans le même dossier que le fichier .mkv d'origine" << "";
    QTest::newRow("naFix") << "naFix" << "TNopeAction" << "Réparer" << "F2" << "Fix" << "x" << "Corvell" << false << false << "" << "" << 17
        << "Répare le fichier .mkv qui a été analysé en utilisant les paramètres donnés dans SaveFolder et SameFolder" << "";
    QTest::newRow("naShowRepaired") << "naShowRepaired" << "TNopeAction" << "Afficher le fichier réparé" << "F3" << "ShowRepaired" << "" << "Corvell" << false << false << "" << "" << 4
        << "Montre le fichier réparé dans le gestionnaire de fichiers" << "";
    QTest::newRow("waTempFolder") << "waTempFolder" << "TWidestringAction" << "Dossier temporaire" << "" << "TempFolder" << "tf" << "Corvell" << true << true << "" << "aWidestring" << -1
        << "Dossier temporaire où seront stockés les fichiers de codes temporels utiles à mkvmerge. Ces fichiers sont effacés à la fin du processus, du moins s'il s'est bien passé."
        << "Une fois l'application quittée, on peut effacer sans problème ces fichiers du type *_track?.txt";
    QTest::newRow("iaTolerance") << "iaTolerance" << "TIntegerAction" << "Tolérance" << "" << "Tolerance" << "tol" << "Corvell" << true << true << "500" << "aInteger" << -1
        << "Écart de temps entre deux images accepté avant de considérer que c'est un gap, en millisecondes"
        << "En standard c'est 500. Éviter de descendre en-dessous de 100 sinon beaucoup de petits artefacts seront considérés comme des gaps, ce qui fera un grand nombre de corrections dont l'accumulation peut être gênante.";
    QTest::newRow("baEnchainer") << "baEnchainer" << "TBooleanAction" << "Enchaîner la réparation" << "" << "Enchainer" << "e" << "Corvell" << true << true << "false" << "aBoolean" << -1
        << "Si True alors la réparation du fichier mkv commence automatiquement après l'analyse sans intervention de l'utilisateur" << "";
    QTest::newRow("baCouper") << "baCouper" << "TBooleanAction" << "Couper aux gaps" << "" << "Couper" << "c" << "Corvell" << true << true << "false" << "aBoolean" << -1
        << "Si True, la réparation coupe le fichier aux gaps à partir du cluster qui les précède, ce qui perd des images ; sinon elle recolle les images de part et d'autre de chaque gap sans en perdre aucune"
        << "Par défaut (False) aucune image n'est perdue : seul le temps vide est retiré, le son restant synchronisé.";
    QTest::newRow("caScript") << "caScript" << "TCheckAction" << "Scripts" << "F12" << "Script" << "s" << "internal" << false << false << "false" << "fDoTrue" << 2
        << "Affiche ou masque la page des scripts" << "";
    QTest::newRow("caHelp") << "caHelp" << "TCheckAction" << "Aide" << "F1" << "Help" << "h" << "internal" << false << false << "false" << "fDoTrue" << 7
        << "Affiche ou masque la page d'aide" << "";
    QTest::newRow("caAbout") << "caAbout" << "TCheckAction" << "À propos" << "F11" << "About" << "b" << "internal" << false << false << "false" << "fDoTrue" << 0
        << "Affiche ou masque la page « À propos » qui donne des informations sur l'application" << "";
    QTest::newRow("caOptions") << "caOptions" << "TCheckAction" << "Options" << "F10" << "Options" << "r" << "internal" << false << false << "false" << "fDoTrue" << 1
        << "Affiche ou masque la page des réglages" << "Les réglages sont parfois aussi appelés Options ou Préférences.";
    QTest::newRow("naQuit") << "naQuit" << "TNopeAction" << "Quitter" << "Ctrl+Q" << "Quitter" << "q" << "internal" << false << false << "" << "" << 3
        << "Quitter l'application" << "";
    QTest::newRow("naEMail") << "naEMail" << "TNopeAction" << "Courriel" << "Alt+F5" << "EMail" << "em" << "internal" << false << true << "" << "" << -1
        << "Préparer l'envoi d'un courriel à Corvell" << "";
    QTest::newRow("naHomePage") << "naHomePage" << "TNopeAction" << "Web" << "Alt+F6" << "HomePage" << "hp" << "internal" << false << true << "" << "" << -1
        << "Affiche la page web d'accueil de l'application" << "Utilise votre navigateur par défaut.";
    QTest::newRow("raFormSave") << "raFormSave" << "TRectAction" << "raFormSave" << "" << "FormSave" << "" << "internal" << true << true << "" << "" << -1
        << "" << "";
    QTest::newRow("naPrefsIni") << "naPrefsIni" << "TNopeAction" << "PrefsIni" << "Alt+I" << "PrefsIni" << "pi" << "Corvell" << false << false << "" << "" << -1
        << "Sauve les Préférences dans un fichier ini en quittant" << "Cela rend l'application portable";
    QTest::newRow("naPrefsNone") << "naPrefsNone" << "TNopeAction" << "PrefsNone" << "Alt+N" << "PrefsNone" << "pn" << "Corvell" << false << false << "" << "" << -1
        << "Ne sauve pas les Préférences en quittant" << "Aucune confirmation ne sera demandée";
    // The hint names the settings file, whose place depends on the home folder, so the expected
    // text is built with the program's own function instead of being spelt out.
    QTest::newRow("naPrefsReg") << "naPrefsReg" << "TNopeAction" << "PrefsReg" << "Alt+R" << "PrefsReg" << "pr" << "Corvell" << false << false << "" << "" << -1
        << "Sauve les Préférences dans vos réglages utilisateur (" + TCorvellPreferences::SettingsFileOf("Timeweld")
            + ") en quittant." << "C'est le mode normal";
}

void tst_MainWindow::catalogue()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(QString, script);
    QFETCH(QString, switchName);
    QFETCH(QString, category);
    QFETCH(bool, load);
    QFETCH(bool, prefs);
    QFETCH(QString, defaultValue);
    QFETCH(QString, variables);
    QFETCH(int, image);
    QFETCH(QString, hint);
    QFETCH(QString, comments);

    // An action belongs to one of two lists: the form's own list is searched first, then the
    // manager's. Where it was found is kept, because the test also fixes which list holds which
    // action.
    TCustomAbstractAction *action = FForm->al->FindByInternalId(name);
    const bool inManager = !action;
    if (!action)
        action = FForm->am->FindByInternalId(name);
    QVERIFY(action);
    // The manager holds the page toggles, whose names start with "ca", along with quitting, mail,
    // home page, window placement and the three preference modes. A new action of the form whose
    // name starts with "ca" would break this rule.
    QCOMPARE(inManager, name.startsWith("ca") || name.startsWith("naQuit") || name.startsWith("naEMail")
                            || name.startsWith("naHomePage") || name.startsWith("raFormSave")
                            || name.startsWith("naPrefs"));
    QCOMPARE(action->objectName(), name);
    QCOMPARE(action->InternalId, name);
    QCOMPARE(QString(action->metaObject()->className()), kind);
    QCOMPARE(action->Caption(), caption);
    QCOMPARE(action->shortcut().toString(), shortcut);
    QCOMPARE(action->ScriptName, script);
    QCOMPARE(action->Switch, switchName);
    QCOMPARE(action->Category, category);
    QCOMPARE(action->ApplyWhenLoad, load);
    QCOMPARE(action->IncludePrefs, prefs);
    QCOMPARE(action->Variables, variables);
    QCOMPARE(action->ImageIndex(), image);
    if (image >= 0)
        QVERIFY(!action->icon().isNull());
    QCOMPARE(action->Hint(), hint);
    QCOMPARE(action->Comments.join("\r\n"), comments);

    // Stays empty for an action that is no integer, boolean or check action, which matches the
    // empty default in the rows of text and plain actions.
    QString declared;
    if (auto *integer = qobject_cast<TIntegerAction *>(action))
        declared = QString::number(integer->DefaultValue);
    else if (auto *boolean = qobject_cast<TBooleanAction *>(action))
        declared = boolean->DefaultValue ? "true" : "false";
    else if (auto *check = qobject_cast<TCheckAction *>(action))
        declared = check->DefaultValue() ? "true" : "false";
    QCOMPARE(declared, defaultValue);
    // A check action carries one caption, hint and icon for each of its two states. Here both
    // sides must be equal, so a page's button reads the same whether the page is open or closed.
    if (auto *check = qobject_cast<TCheckAction *>(action)) {
        QCOMPARE(check->TrueCaption, caption);
        QCOMPARE(check->FalseCaption, caption);
        QCOMPARE(check->TrueHint, hint);
        QCOMPARE(check->FalseHint, hint);
        QCOMPARE(check->TrueImageIndex, image);
        QCOMPARE(check->FalseImageIndex, image);
    }
    // Chaining the repair is the single action expected to have this property set.
    QCOMPARE(action->AutoCheck(), name == "baEnchainer");
}

// Looks for duplicates across both lists together. Switches are compared as they are spelt, script
// names in lower case, so two script names that differ only in case count as the same.
void tst_MainWindow::namesAreUnique()
{
    QSet<QString> switches;
    QSet<QString> scripts;
    for (TCustomCvActionList *list : {static_cast<TCustomCvActionList *>(FForm->am), static_cast<TCustomCvActionList *>(FForm->al)}) {
        for (QAction *a : list->Actions()) {
            auto *action = qobject_cast<TCustomAbstractAction *>(a);
            // Actions without a switch are passed over; naShowRepaired and raFormSave both have
            // none and would otherwise count as duplicates of each other.
            if (!action->Switch.isEmpty()) {
                QVERIFY2(!switches.contains(action->Switch), qPrintable(action->Switch));
                switches << action->Switch;
            }
            QVERIFY2(!scripts.contains(action->ScriptName.toLower()), qPrintable(action->ScriptName));
            scripts << action->ScriptName.toLower();
        }
    }
    // Spot checks that accents, guillemets and line breaks reach the actions unharmed, followed by
    // what the manager lists as programs and web pages in use.
    QCOMPARE(FForm->waOpenFile->Hint(), QStringLiteral("Ouvrir un fichier vidéo pour l'analyser\r\npuis éventuellement le corriger."));
    QCOMPARE(FForm->caAbout->Hint(), QStringLiteral("Affiche ou masque la page « À propos » qui donne des informations sur l'application"));
    QCOMPARE(FForm->iaTolerance->Comments.value(0).left(22), QStringLiteral("En standard c'est 500."));
    QCOMPARE(FForm->am->TitreUses(), QStringList{"mkvmerge"});
    QCOMPARE(FForm->am->UrlUses().size(), 1);
}

// These values hold for a home folder without saved settings. The muxer check expects a real
// mkvmerge on the machine, which initTestCase has made sure of.
void tst_MainWindow::firstStartDefaults()
{
    QCOMPARE(FForm->iaTolerance->Value, 500);
    QCOMPARE(FForm->OptionsFrame->EdTolerance->text(), QStringLiteral("500"));
    QCOMPARE(FForm->baEnchainer->Value, false);
    QCOMPARE(FForm->baSameFolder->Value, true);
    QVERIFY(FForm->OptionsFrame->cbSameFolder->isChecked());
    QCOMPARE(FForm->waSaveFolder->Value, GetVideoFolder());
    QCOMPARE(FForm->waFichiermkvmerge->Value, FindMkvmerge());
    QVERIFY(MkvmergeFound);
    // Nothing analysed yet: nothing to repair.
    QVERIFY(!FForm->naFix->isEnabled());
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Timeweld 2.4.4 Fr"));
    QCOMPARE(FForm->gp->version(), QStringLiteral("Timeweld 2.4.4 Fr de Corvell"));

    // newForm has already replaced the temporary folder in FForm, so the program's own default can
    // only be seen in a window nobody has touched.
    std::unique_ptr<TForm1> fresh(new TForm1);
    fresh->show();
    QCoreApplication::processEvents();
    QCOMPARE(fresh->waTempFolder->Value, GetTempFolder());
    QVERIFY(fresh->waTempFolder->Value.endsWith('/'));
}

// Before any file is opened the main button carries the open action itself, and the second button,
// used after a repair to open another file, stays hidden.
void tst_MainWindow::welcomeState()
{
    QCOMPARE(FForm->State(), TForm1::stWelcome);
    QVERIFY(FForm->leComment->RichText().startsWith("<Size 10>Ouvrez un fichier <i>.mkv</i> pour l'analyser"));
    QVERIFY(FForm->leComment->RichText().endsWith("peut durer jusqu'à quelques minutes."));
    QVERIFY(!FForm->gauge->isVisible());
    QCOMPARE(FForm->MainAction(), FForm->waOpenFile);
    QCOMPARE(FForm->MainBtn->text(), QStringLiteral("Ouvrir..."));
    QVERIFY(FForm->MainBtn->isVisible());
    QVERIFY(!FForm->secondBtn->isVisible());
}

// The probe only records what it sees. The comparisons come after OpenFile, in the test function,
// where a failed one ends the test; inside the probe it would merely leave the lambda.
void tst_MainWindow::analysingState()
{
    TForm1::TState state = TForm1::stWelcome;
    bool gaugeShown = false;
    QString message;
    TCustomAbstractAction *action = nullptr;
    duringAnalysis([&] {
        state = FForm->State();
        gaugeShown = FForm->gauge->isVisible();
        message = FForm->leComment->RichText();
        action = FForm->MainAction();
    });
    FForm->OpenFile(media("clusters.mkv"));
    QCOMPARE(state, TForm1::stAnalysing);
    QVERIFY(gaugeShown);
    QCOMPARE(action, FForm->naAbort);
    QCOMPARE(message, QStringLiteral("<br><br>Veuillez patienter pendant l'analyse du fichier<br><b>%1</b><br><br><br><br>"
                                     "Vous pouvez l'interrompre en tapant sur la touche <link esc>Échap</link> du clavier "
                                     "ou en cliquant sur le bouton <link esc>Arrêter</link> ci-dessous.").arg(media("clusters.mkv")));
    QCOMPARE(FForm->State(), TForm1::stReport);
    QVERIFY(!FForm->gauge->isVisible());
}

// The start and the end of the report are matched as text and the gap lines in between as a
// complete list. The muxer column set to false points the program at a path where nothing is, and
// %muxer% in the expected text is replaced by that path.
void tst_MainWindow::report_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("muxer");
    QTest::addColumn<QString>("begins");
    QTest::addColumn<QStringList>("gapLines");
    QTest::addColumn<QString>("ends");
    QTest::addColumn<QString>("mainAction");

    QTest::newRow("seven gaps, one a line with its length")
        << "seven.mkv" << true
        << "8 clusters ont été analysés.<br><br><color red><B>=> Il y a 7 gaps ###</B></color>:"
        << QStringList{"Gap 1 : de 0:00:00.040 à 0:00:01.000, durée 0:00:00.960",
                       "Gap 2 : de 0:00:01.040 à 0:00:02.000, durée 0:00:00.960",
                       "Gap 3 : de 0:00:02.040 à 0:00:03.000, durée 0:00:00.960",
                       "Gap 4 : de 0:00:03.040 à 0:00:04.000, durée 0:00:00.960",
                       "Gap 5 : de 0:00:04.040 à 0:00:05.000, durée 0:00:00.960",
                       "Gap 6 : de 0:00:05.040 à 0:00:06.000, durée 0:00:00.960",
                       "Gap 7 : de 0:00:06.040 à 0:00:07.000, durée 0:00:00.960"}
        << "<br><br>Cliquez sur <link fix>Réparer</link> pour les corriger." << "naFix";
    // Without a gap the main button offers to open a file instead of repairing this one.
    QTest::newRow("12.345 clusters, no gap")
        << "clusters.mkv" << true
        << "12.345 clusters ont été analysés.<br><br><color Green><B>*** Il n'y a aucun gap ***</B></color>."
        << QStringList()
        << "<br><br>Timeweld n'a trouvé aucune discontinuité du timestamp (\"gap\") à corriger." << "waOpenFile";
    QTest::newRow("one gap")
        << "onegap.mkv" << true
        << "2 clusters ont été analysés.<br><br><color red><B>=> Il y a un gap</B></color>:"
        << QStringList{"Gap 1 : de 0:00:00.040 à 0:00:02.000, durée 0:00:01.960"}
        << "<br><br>Cliquez sur <link fix>Réparer</link> pour le corriger." << "naFix";
    // The file is onegap.mkv less two bytes. The second cluster is still counted, but its only
    // frame is incomplete, so the recording ends where the first frame ends, at 0.040, and the
    // hole before the second frame is no longer a gap.
    QTest::newRow("cut off")
        << "cutoff.mkv" << true
        << "2 clusters ont été analysés.<br><br><color Green><B>*** Il n'y a aucun gap ***</B></color>."
        << QStringList()
        << "<br><br>Tolérance : 500 ms (un écart plus court n'est pas un gap).<br>Le fichier est incomplet : "
           "il s'arrête à 0:00:00.040.<br><br>Timeweld n'a trouvé aucune discontinuité du timestamp (\"gap\") à corriger."
        << "waOpenFile";
    QTest::newRow("damaged bytes passed over")
        << "damaged.mkv" << true
        << "2 clusters ont été analysés.<br><br><color Green><B>*** Il n'y a aucun gap ***</B></color>."
        << QStringList()
        << "<br><br>Tolérance : 500 ms (un écart plus court n'est pas un gap).<br>Des données endommagées ont "
           "été sautées (6 octets).<br><br>Timeweld n'a trouvé aucune discontinuité du timestamp (\"gap\") à corriger."
        << "waOpenFile";
    // The gap is found and listed, yet marked as kept because the other track goes on through it.
    // With nothing to remove, the page offers another file instead of a repair.
    QTest::newRow("a frozen picture over the sound: kept")
        << "frozen.mkv" << true << "60 clusters ont été analysés.<br><br><color red><B>=> Il y a un gap</B></color>:"
        << QStringList{"Gap 1 : de 0:00:00.040 à 0:00:02.000, durée 0:00:01.960 (gardé : la piste 2 continue)"}
        << "<br><br>Il n'y a rien à retirer : une autre piste continue pendant chaque gap (le son sur une image figée, "
           "un écran immobile). La réparation garderait le fichier tel quel."
        << "waOpenFile";
    // No gap is counted here and the repair is offered all the same: time running backwards is
    // reason enough.
    QTest::newRow("time going back")
        << "back.mkv" << true << "100 clusters ont été analysés.<br><br><color Green><B>*** Il n'y a aucun gap ***</B></color>."
        << QStringList()
        << "<br><br>Le temps recule après 0:00:02.000 et reprend à 0:00:00.000 : la réparation remet la suite à sa "
           "place.<br>Tolérance : 500 ms (un écart plus court n'est pas un gap).<br><br>Cliquez sur <link fix>Réparer</link> "
           "pour les corriger."
        << "naFix";
    // The gap is found as usual and the main action is still the repair, but its button is
    // disabled, and the text tells how to get the muxer.
    QTest::newRow("muxer missing")
        << "onegap.mkv" << false
        << "2 clusters ont été analysés."
        << QStringList{"Gap 1 : de 0:00:00.040 à 0:00:02.000, durée 0:00:01.960"}
        << "<br><br>Le fichier <i>mkvmerge</i> n'a pas été trouvé par <i>Timeweld</i> (chemin essayé : %muxer%).<br>"
           "Il est donc impossible de lancer la réparation de la vidéo <i>onegap.mkv</i>.<br>Installez-le avec "
           "<i>apt install mkvtoolnix</i>, ou vérifiez s'il est présent et indiquez sa localisation dans les réglages (F10)"
        << "naFix";
}

void tst_MainWindow::report()
{
    QFETCH(QString, file);
    QFETCH(bool, muxer);
    QFETCH(QString, begins);
    QFETCH(QStringList, gapLines);
    QFETCH(QString, ends);
    QFETCH(QString, mainAction);

    // The same path is given to the window just below, so the path the report quotes as tried must
    // be that one.
    ends.replace("%muxer%", media("nowhere/mkvmerge"));
    if (!muxer)
        FForm->waFichiermkvmerge->SetValue(media("nowhere/mkvmerge"));
    FForm->OpenFile(media(file));
    QCOMPARE(FForm->State(), TForm1::stReport);
    const QString text = FForm->leComment->RichText();
    QVERIFY2(text.startsWith(begins), qPrintable(text));
    QVERIFY2(text.endsWith(ends), qPrintable(text));
    // One line each, at the report's own size.
    QVERIFY(!text.contains(QStringLiteral("<size")));
    // Picks the gap lines out of the page by their beginning. The summary line "Il y a 7 gaps"
    // does not begin that way and stays out of the list.
    QStringList lines;
    for (const QString &line : text.split(QStringLiteral("<br>")))
        if (line.startsWith(QStringLiteral("Gap ")))
            lines << line;
    QCOMPARE(lines, gapLines);
    QCOMPARE(FForm->MainAction()->objectName(), mainAction);
    // Of the samples used here, the button is dead exactly in the row where the muxer is missing;
    // it is live both for repairing and for opening another file.
    QCOMPARE(FForm->MainBtn->isEnabled(), muxer);
    QVERIFY(!FForm->gauge->isVisible());
    // The timeline marks a hole the repair keeps apart from one it removes, and time going back.
    const TTimelineData &timeline = FForm->Timeline->Data();
    // The timeline holds one hole per gap line and in the same order, so the two can be compared
    // by index: a line that says "gardé" must belong to a hole marked as kept.
    QCOMPARE(timeline.Holes.size(), gapLines.size());
    for (int i = 0; i < timeline.Holes.size(); ++i)
        QCOMPARE(timeline.Holes[i].Kept, gapLines[i].contains(QStringLiteral("gardé")));
    QCOMPARE(timeline.Jumps.isEmpty(), !text.contains(QStringLiteral("Le temps recule")));
}

// A failed open has to drop the analysis of the file before it. Otherwise the page would name the
// missing file while a repair worked on the old one.
void tst_MainWindow::openErrorAndSecondFile()
{
    FForm->OpenFile(media("onegap.mkv"));
    QVERIFY(FForm->FichierAnalyse);
    const QString missing = media("missing.mkv");
    FForm->OpenFile(missing);
    QCOMPARE(FForm->State(), TForm1::stOpenError);
    QVERIFY(!FForm->FichierAnalyse);
    QCOMPARE(FForm->leComment->RichText(),
             QStringLiteral("<br><br>Le fichier <b>%1</b> ne peut pas être ouvert.<br><br>Il n'existe pas (il a peut-être "
                            "été déplacé, renommé ou effacé).")
                 .arg(missing));
    QCOMPARE(FForm->MainAction(), FForm->waOpenFile);
    QCOMPARE(FForm->MainBtn->text(), QStringLiteral("Ouvrir un autre fichier"));
    // The path that failed is the one displayed, even though nothing was opened from it.
    QCOMPARE(FForm->StaticText1->Caption(), missing);
    QVERIFY(!FForm->waOpenParentFolder->isEnabled());

    // A good file after the failure brings the normal page back and gives the parent folder
    // command something to open again.
    FForm->OpenFile(media("nogap.mkv"));
    QCOMPARE(FForm->State(), TForm1::stReport);
    QCOMPARE(FForm->FichierAnalyse->FileName, media("nogap.mkv"));
    QVERIFY(FForm->waOpenParentFolder->isEnabled());
}

// The path is put between apostrophes in the script, so it must not contain one. Executing returns
// after the analysis the script started has ended, which is why the state can be compared right
// away.
void tst_MainWindow::nonMatroskaThroughScript()
{
    TCvScript *script = FForm->am->GetScript();
    script->setScript({"begin", QStringLiteral("  OpenFile('%1');").arg(media("notes.txt")), "end."});
    script->CompileScript();
    QVERIFY2(script->Compiled(), qPrintable(script->Messages().join('\n')));
    script->ExecuteScript();
    QCOMPARE(FForm->State(), TForm1::stAnalysisError);
    // The analysis's own reason follows.
    QVERIFY(!FForm->FJob->ErrorDetail().isEmpty());
    // The page's text is markup, so the reason given by the analysis has to appear escaped: a < in
    // it must not turn into a tag.
    QCOMPARE(FForm->leComment->RichText(),
             QStringLiteral("<br><br>Une <color Maroon>erreur</color> s'est produite lors de l'analyse du fichier <b>%1</b>"
                            "<br>Il est possible que ce fichier ne suive pas le format Matroska ou contienne des "
                            "erreurs que Timeweld ne sait pas corriger.<br><br>%2")
                 .arg(media("notes.txt"), EscapeLinkMarkup(FForm->FJob->ErrorDetail())));
    QCOMPARE(FForm->MainAction(), FForm->waOpenFile);
}

// While an analysis runs, four further requests are made: open, drop, repair and paste. None may
// replace the job, change the state or be kept for later, which the seven gaps found at the end
// confirm: the file analysed is still seven.mkv.
void tst_MainWindow::requestsDuringAnalysisAreRefused()
{
    const TRecordingJob *inUse = nullptr;
    bool refusedWhileRunning = false;
    duringAnalysis([&] {
        inUse = FForm->FJob.get();
        FForm->OpenFile(media("nogap.mkv"));
        // A drop event only points to its data, so the data is deleted by hand after it has been
        // delivered.
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(media("onegap.mkv"))});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(FForm.get(), &drop);
        delete mime;
        FForm->naFix->Execute();
        FForm->naPasteFile->Execute();
        // Gathered into one flag because a check inside the probe would not end the test. The job
        // is compared by address: a refused request must leave the very same object in place.
        refusedWhileRunning = FForm->Running() && !FForm->waOpenFile->isEnabled() && !FForm->naFix->isEnabled()
            && !FForm->am->ScriptFrame()->ExecuteBtn->isEnabled()
            && FForm->FJob.get() == inUse && FForm->State() == TForm1::stAnalysing;
    });
    FForm->OpenFile(media("seven.mkv"));
    QVERIFY(inUse);
    QVERIFY(refusedWhileRunning);
    QCOMPARE(FForm->FJob.get(), inUse);
    QCOMPARE(FForm->State(), TForm1::stReport);
    QCOMPARE(int(FForm->FichierAnalyse->Result().Gaps.size()), 7);
    QVERIFY(FForm->waOpenFile->isEnabled());
    QVERIFY(FForm->naFix->isEnabled());
    QVERIFY(FForm->am->ScriptFrame()->ExecuteBtn->isEnabled());
}

// Closing the window in the middle of an analysis counts as an interruption: OpenFile returns, the
// page says so and the window is gone.
void tst_MainWindow::closeDuringAnalysis()
{
    // Keeps close from asking where to save the preferences. It is a global that outlives the
    // window, so a test that wants the question sets it to false itself.
    SkipSavePrompt = true;
    duringAnalysis([&] { FForm->close(); });
    FForm->OpenFile(media("clusters.mkv"));
    QCOMPARE(FForm->State(), TForm1::stAnalysisInterrupted);
    QCOMPARE(FForm->leComment->RichText(), QStringLiteral("L'analyse a été interrompue par l'utilisateur."));
    QVERIFY(!FForm->isVisible());
    // A closed window starts nothing more.
    FForm->OpenFile(media("nogap.mkv"));
    QCOMPARE(FForm->State(), TForm1::stAnalysisInterrupted);
}

// Beside its input the result gets the suffix _fixed; in a save folder it keeps the input's name.
// When that name is taken, _001 is added. The taken column names a file to be created beforehand,
// relative to the test's folder.
void tst_MainWindow::repairNames_data()
{
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<QString>("saveFolder");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("same folder") << true << "out" << "" << "film_fixed.mkv";
    QTest::newRow("same folder, name taken") << true << "out" << "film_fixed.mkv" << "film_fixed_001.mkv";
    QTest::newRow("save folder") << false << "out" << "" << "out/film.mkv";
    QTest::newRow("save folder, name taken") << false << "out" << "out/film.mkv" << "out/film_001.mkv";
    QTest::newRow("no save folder: beside the input") << false << "" << "" << "film_fixed.mkv";
}

void tst_MainWindow::repairNames()
{
    QFETCH(bool, sameFolder);
    QFETCH(QString, saveFolder);
    QFETCH(QString, taken);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(QFile::copy(media("film.mkv"), dir.filePath("film.mkv")));
    QVERIFY(QDir(dir.path()).mkdir("out"));
    if (!taken.isEmpty())
        QVERIFY(QFile::copy(media("onegap.mkv"), dir.filePath(taken)));
    FForm->baSameFolder->SetValue(sameFolder);
    // An empty save folder has to stay empty rather than become the folder itself: the last row
    // expects the result beside the input although the same-folder option is off.
    FForm->waSaveFolder->SetValue(saveFolder.isEmpty() ? QString() : dir.filePath(saveFolder));

    FForm->OpenFile(dir.filePath("film.mkv"));
    QCOMPARE(FForm->State(), TForm1::stReport);
    QCOMPARE(FForm->MainAction(), FForm->naFix);
    // A copy there is asked about; both are kept, as the default answer has it.
    bool asked = false;
    // The question blocks inside the click, so the answer is armed first and fires in the
    // question's own event loop. The timer fires once: it finds the box only because the question
    // is the first thing in the repair to run events. With no box there it does nothing and the
    // flag stays false.
    QTimer::singleShot(0, this, [&asked] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = true;
            box->defaultButton()->click();
        }
    });
    FForm->MainBtn->click();
    // The question must come when the name is taken and only then.
    QCOMPARE(asked, !taken.isEmpty());
    QCOMPARE(FForm->FichierCorrige, dir.filePath(expected));
    QCOMPARE(FForm->State(), TForm1::stRepaired);
    QVERIFY(QFileInfo(dir.filePath(expected)).size() > 0);
    QVERIFY(FForm->leComment->RichText().startsWith(
        QStringLiteral("<br><br>Le fichier <link dest>%1</link> a été créé.<br><br>Vous pouvez cliquer sur le lien pour "
                       "l'atteindre.").arg(dir.filePath(expected))));
    QVERIFY2(FForm->leComment->RichText().contains(QStringLiteral("Aucune image n'a été perdue")), qPrintable(FForm->leComment->RichText()));
    // The next steps: the repaired file where the repair button was, another file beside it.
    QCOMPARE(FForm->MainAction(), FForm->naShowRepaired);
    QVERIFY(FForm->naShowRepaired->isEnabled());
    QVERIFY(FForm->secondBtn->isVisible());
    QCOMPARE(FForm->secondBtn->text(), QStringLiteral("Ouvrir un autre fichier"));
    // The timecode files written for the muxer are deleted after a successful repair.
    QCOMPARE(QDir(FWork.path()).entryList({"*_track*"}, QDir::Files), QStringList());
}

void tst_MainWindow::twoRepairsAfterOneAnalysis()
{
    QTemporaryDir dir;
    QVERIFY(QFile::copy(media("film.mkv"), dir.filePath("film.mkv")));
    FForm->OpenFile(dir.filePath("film.mkv"));
    FForm->naFix->Execute();
    QCOMPARE(FForm->State(), TForm1::stRepaired);
    // The same repair again writes no identical copy: it says so and offers the file there is.
    FForm->leCommentCustomLinkClick("fix");
    // The first repair has been done with the same input and options and its file is still there,
    // so the window reports it instead of asking or writing film_fixed_001.mkv.
    QCOMPARE(FForm->State(), TForm1::stRepaired);
    QCOMPARE(FForm->FichierCorrige, dir.filePath("film_fixed.mkv"));
    QVERIFY2(FForm->leComment->RichText().contains(QStringLiteral("a déjà été réparé")), qPrintable(FForm->leComment->RichText()));
    QVERIFY(!QFileInfo::exists(dir.filePath("film_fixed_001.mkv")));
    QCOMPARE(FForm->MainAction(), FForm->naShowRepaired);

    // Another option makes another file, once asked about the copy there.
    FForm->baCut->SetValue(true);
    QTimer::singleShot(0, this, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->defaultButton()->click();
    });
    FForm->naFix->Execute();
    QCOMPARE(FForm->FichierCorrige, dir.filePath("film_fixed_001.mkv"));
    QVERIFY(QFileInfo(dir.filePath("film_fixed_001.mkv")).size() > 0);
    FForm->baCut->SetValue(false);

    // Once the repaired file is gone, repairing writes it again.
    QVERIFY(QFile::remove(dir.filePath("film_fixed.mkv")));
    // The cut option is off again and film_fixed.mkv is gone, so its name is free although
    // film_fixed_001.mkv exists. No question may come here, and no timer is armed to answer one.
    FForm->naFix->Execute();
    QCOMPARE(FForm->FichierCorrige, dir.filePath("film_fixed.mkv"));
    QVERIFY(QFileInfo(dir.filePath("film_fixed.mkv")).size() > 0);
}

// Chaining starts the repair only when the analysis ends with something to repair. Without a gap
// the report stays, and after an error so does the error.
void tst_MainWindow::chaining_data()
{
    QTest::addColumn<bool>("chaining");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("state");
    QTest::newRow("on, gaps: repaired") << true << "film.mkv" << int(TForm1::stRepaired);
    QTest::newRow("off, gaps: report") << false << "film.mkv" << int(TForm1::stReport);
    QTest::newRow("on, no gap: report") << true << "nogap.mkv" << int(TForm1::stReport);
    QTest::newRow("on, not a video: error") << true << "notes.txt" << int(TForm1::stAnalysisError);
}

void tst_MainWindow::chaining()
{
    QFETCH(bool, chaining);
    QFETCH(QString, file);
    QFETCH(int, state);
    QTemporaryDir dir;
    QVERIFY(QFile::copy(media(file), dir.filePath(file)));
    FForm->baEnchainer->SetValue(chaining);
    QCOMPARE(FForm->OptionsFrame->cbEnchainer->isChecked(), chaining);
    // With chaining on, this returns after the repair as well, so both the state and the file on
    // disk can be checked directly.
    FForm->OpenFile(dir.filePath(file));
    QCOMPARE(int(FForm->State()), state);
    QCOMPARE(QFileInfo::exists(dir.filePath(QFileInfo(file).completeBaseName() + "_fixed.mkv")),
             state == TForm1::stRepaired);
}

// An interruption with nothing to interrupt must leave no trace.
void tst_MainWindow::interruptWhileIdle()
{
    // Esc when nothing runs changes nothing: the main button stays.
    QTest::keyClick(FForm.get(), Qt::Key_Escape);
    QVERIFY(FForm->MainBtn->isVisible());
    QCOMPARE(FForm->MainBtn->text(), QStringLiteral("Ouvrir..."));
    QCOMPARE(FForm->State(), TForm1::stWelcome);

    QTemporaryDir dir;
    QVERIFY(QFile::copy(media("film.mkv"), dir.filePath("film.mkv")));
    FForm->OpenFile(dir.filePath("film.mkv"));
    QCOMPARE(FForm->State(), TForm1::stReport);
    QVERIFY(FForm->MainBtn->isVisible());
    // If the window remembered this abort, the repair that follows would stop at once. Reaching
    // the repaired state shows that the request was dropped.
    FForm->naAbort->Execute();
    FForm->naFix->Execute();
    QCOMPARE(FForm->State(), TForm1::stRepaired);
}

// Closing asks where to save; cancelling that question leaves the page as it was.
void tst_MainWindow::cancelledExitKeepsTheButton()
{
    // The mode that saves nothing together with SkipSavePrompt set to false is what makes closing
    // ask its question.
    FForm->gp->SetMode(spNone);
    SkipSavePrompt = false;
    TSavePrefsForm *prompt = FForm->gp->Prompt();
    QTimer closer;
    // The close call below blocks while the prompt is open, so the prompt is refused from a timer
    // that looks every 10 ms whether it is visible yet.
    connect(&closer, &QTimer::timeout, prompt, [prompt] {
        if (prompt->isVisible())
            prompt->reject();
    });
    closer.start(10);
    QVERIFY(!FForm->close());
    QVERIFY(FForm->isVisible());
    QVERIFY(FForm->MainBtn->isVisible());
    QCOMPARE(FForm->MainBtn->text(), QStringLiteral("Ouvrir..."));
    // Put back for the tests after this one, whose windows must close without a question.
    SkipSavePrompt = true;
}

// Esc during the first of two opens has to end the whole script and not only that analysis. If the
// script went on, the second open would replace clusters.mkv by nogap.mkv and end in a report.
void tst_MainWindow::abortStopsScript()
{
    duringAnalysis([&] { QTest::keyClick(FForm.get(), Qt::Key_Escape); });
    TCvScript *script = FForm->am->GetScript();
    script->setScript({"begin", QStringLiteral("  OpenFile('%1');").arg(media("clusters.mkv")),
                       QStringLiteral("  OpenFile('%1');").arg(media("nogap.mkv")), "end."});
    script->CompileScript();
    QVERIFY2(script->Compiled(), qPrintable(script->Messages().join('\n')));
    script->ExecuteScript();
    QCOMPARE(FForm->State(), TForm1::stAnalysisInterrupted);
    QCOMPARE(FForm->FichierAnalyse->FileName, media("clusters.mkv"));
}

// The chunks are pieces of the muxer's output as a pipe may deliver them: with either line ending,
// cut short, or several lines at once, where the last progress counts. A row's -1 means that the
// chunk must not touch the gauge.
void tst_MainWindow::muxerChunk_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("progress");
    QTest::newRow("progress with a carriage return") << QByteArray("Progress: 45%\r") << true << 45;
    QTest::newRow("progress with a line feed") << QByteArray("Progress: 7%\n") << true << 7;
    QTest::newRow("progress shorter than 11 characters") << QByteArray("Progress:") << true << 0;
    QTest::newRow("progress that is no number") << QByteArray("Progress: ab%\r") << true << 0;
    QTest::newRow("two progress lines in one chunk") << QByteArray("Progress: 45%\rProgress: 46%\r") << true << 46;
    QTest::newRow("last progress then the closing lines")
        << QByteArray("Progress: 100%\r\nThe cue entries (the index) are being written...\nMultiplexing took 1 second.\n") << true << 100;
    QTest::newRow("header lines then the first progress")
        << QByteArray("mkvmerge v74.0.0 ('You Oughta Know') 64-bit\n'a.mkv': Using the demultiplexer for the format 'Matroska'.\nProgress: 0%\r") << true << 0;
    // Errors are judged by the repair on whole lines; a chunk may hold a piece of one.
    QTest::newRow("error") << QByteArray("Error: the file could not be opened\n") << true << -1;
}

void tst_MainWindow::muxerChunk()
{
    QFETCH(QByteArray, chunk);
    QFETCH(bool, result);
    QFETCH(int, progress);
    // A starting value that no row expects. A chunk without progress must leave 99 in place and
    // the gauge hidden, while an unreadable number must really set it to 0.
    FForm->gauge->SetProgress(99);
    QCOMPARE(FForm->MkvmergeOutput(chunk), result);
    QCOMPARE(FForm->gauge->Progress(), progress < 0 ? 99 : progress);
    QCOMPARE(FForm->gauge->isVisible(), progress >= 0);
}

void tst_MainWindow::muxerErrorFailsRepair()
{
    // A muxer that reports an error after some progress, then ends well.
    const QString muxer = FWork.filePath("bin/mkvmerge");
    QDir().mkpath(QFileInfo(muxer).path());
    QFile script(muxer);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // A shell script in the muxer's place. It answers the version query, then prints progress, an
    // error line and more progress, and leaves with status 0. The pauses let the pieces arrive
    // apart from each other. An error line alone must therefore be enough to fail the repair,
    // whatever the exit status and the progress after it say.
    script.write("#!/bin/sh\n"
                 "if [ \"$1\" = --version ]; then echo 'mkvmerge v74.0.0 (test)'; exit 0; fi\n"
                 "printf 'Progress: 10%%\\r'; sleep 0.2; printf 'Error: no space left\\n'; sleep 0.2; printf 'Progress: 100%%\\r'\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    FForm->waFichiermkvmerge->SetValue(muxer);
    QVERIFY(MkvmergeFound);

    // The input stays in the shared folder, so the output is sent to the work folder, where the
    // check at the end can look for leftovers.
    FForm->OpenFile(media("onegap.mkv"));
    FForm->baSameFolder->SetValue(false);
    FForm->waSaveFolder->SetValue(FWork.path());
    FForm->naFix->Execute();
    QCOMPARE(FForm->State(), TForm1::stRepairError);
    // The real cause: the muxer's status and its last error line.
    QCOMPARE(FForm->leComment->RichText(),
             QStringLiteral("<br><br>La <color Maroon>réparation</color> a échoué : le fichier <b>%1</b> n'a pas été "
                            "créé.<br><br>mkvmerge s'est terminé avec le statut 0 : Error: no space left")
                 .arg(FWork.filePath("onegap.mkv")));
    // Neither a partial result, hidden or not, nor a timecode file may be left. The script itself
    // does not count because it lies in a subfolder.
    QCOMPARE(QDir(FWork.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The repair is offered only after a complete analysis that found something to repair.
void tst_MainWindow::repairOffered_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("interrupt");
    QTest::addColumn<bool>("offered");
    QTest::newRow("nothing opened") << "" << false << false;
    QTest::newRow("report without gap") << "nogap.mkv" << false << false;
    QTest::newRow("analysis failed") << "notes.txt" << false << false;
    QTest::newRow("analysis interrupted") << "film.mkv" << true << false;
    QTest::newRow("report with gaps") << "film.mkv" << false << true;
}

// Checks two ways to the same repair: the action, which must be disabled when there is nothing to
// do, and a script, which asks regardless of that.
void tst_MainWindow::repairOffered()
{
    QFETCH(QString, file);
    QFETCH(bool, interrupt);
    QFETCH(bool, offered);
    QTemporaryDir dir;
    if (!file.isEmpty()) {
        QVERIFY(QFile::copy(media(file), dir.filePath(file)));
        // The interruption has to come from the probe; once OpenFile has returned there is nothing
        // left to interrupt.
        if (interrupt)
            duringAnalysis([&] { FForm->naAbort->Execute(); });
        FForm->OpenFile(dir.filePath(file));
    }
    QCOMPARE(FForm->naFix->isEnabled(), offered);
    // A script asks for the repair all the same: a clear refusal, never a muxer run.
    TCvScript *script = FForm->am->GetScript();
    script->setScript({"begin", "  Fix;", "end."});
    script->CompileScript();
    QVERIFY2(script->Compiled(), qPrintable(script->Messages().join('\n')));
    script->ExecuteScript();
    // With gaps the script's repair goes through. In the other rows it must end in the refusal
    // page below.
    if (offered) {
        QCOMPARE(FForm->State(), TForm1::stRepaired);
        return;
    }
    QCOMPARE(FForm->State(), TForm1::stRepairError);
    QVERIFY2(FForm->leComment->RichText().startsWith(QStringLiteral("<br><br>La <color Maroon>réparation</color> n'a pas été "
                                                                    "lancée.<br><br>Il n'y a rien à réparer")),
             qPrintable(FForm->leComment->RichText()));
    // Hidden files are listed too, so a partial output under a temporary name would also be caught
    // as long as it carries the suffix.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("fixed"), QStringList());
}

void tst_MainWindow::tempFolderRefused()
{
    // A saved temporary folder passes the private checks at every use, like the default.
    QVERIFY(QDir(FWork.path()).mkdir("shared"));
    QVERIFY(QFile::setPermissions(FWork.filePath("shared"), QFileDevice::Permissions(0x7777)));
    FForm->waTempFolder->SetValue(FWork.filePath("shared") + '/');
    // The folder is open to everyone, so the analysis must fail before it writes into it; the last
    // check of this test finds the folder still empty.
    FForm->OpenFile(media("onegap.mkv"));
    QCOMPARE(FForm->State(), TForm1::stAnalysisError);
    QVERIFY2(FForm->leComment->RichText().endsWith(QStringLiteral("Le dossier temporaire %1/ n'est pas utilisable : il doit "
                                                                  "être un dossier privé de l'utilisateur.").arg(FWork.filePath("shared"))),
             qPrintable(FForm->leComment->RichText()));
    QVERIFY(!FForm->naFix->isEnabled());
    QCOMPARE(QDir(FWork.filePath("shared")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The check box and the action follow each other in both directions, which is checked first. The
// repair that follows then runs with the option on.
void tst_MainWindow::cutOption()
{
    QCOMPARE(FForm->baCut->Value, false);
    QVERIFY(!FForm->OptionsFrame->cbCut->isChecked());
    FForm->OptionsFrame->cbCut->click();
    QCOMPARE(FForm->baCut->Value, true);
    FForm->baCut->SetValue(false);
    QVERIFY(!FForm->OptionsFrame->cbCut->isChecked());
    FForm->baCut->SetValue(true);

    // The cut closes the hole by dropping the cluster before it, and says how many frames went.
    QTemporaryDir dir;
    QVERIFY(QFile::copy(media("film.mkv"), dir.filePath("film.mkv")));
    FForm->OpenFile(dir.filePath("film.mkv"));
    FForm->naFix->Execute();
    QVERIFY2(FForm->State() == TForm1::stRepaired, qPrintable(FForm->leComment->RichText()));
    QVERIFY2(FForm->leComment->RichText().contains(QRegularExpression(QStringLiteral("[1-9]\\d* images ont été coupées \\(option Couper\\)"))),
             qPrintable(FForm->leComment->RichText()));
    // The result is analysed again from the file on disk, with the same 500 ms, so the check does
    // not depend on what the window says about its own work.
    TAnalyseFichierMKV repaired(dir.filePath("film_fixed.mkv"));
    QVERIFY(repaired.Analyse(repaired.MakeOwnFolder(FWork.path()), 500));
    QCOMPARE(int(repaired.Result().Gaps.size()), 0);
}

// The number of recordings among the dropped files decides: one is opened, several go to the
// queue, none leaves the window as it was. The extension counts in either case, and only at the
// end of the name, so d.mkv.txt is no recording.
void tst_MainWindow::droppedFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("a.txt, c.mkv: the one recording opens") << QStringList{"a.txt", "c.mkv"} << "c.mkv" << QStringList();
    QTest::newRow("a.txt, b.MKV, c.mkv: the recordings go to the queue")
        << QStringList{"a.txt", "b.MKV", "c.mkv"} << "" << QStringList{"b.MKV", "c.mkv"};
    QTest::newRow("no .mkv") << QStringList{"a.txt", "d.mkv.txt"} << "" << QStringList();
}

void tst_MainWindow::droppedFiles()
{
    QFETCH(QStringList, names);
    QFETCH(QString, opened);
    QFETCH(QStringList, queued);
    QTemporaryDir dir;
    QList<QUrl> urls;
    for (const QString &name : names) {
        // Each file gets the content of a valid recording, whatever its name. Only the names can
        // therefore make the difference.
        QVERIFY(QFile::copy(media("nogap.mkv"), dir.filePath(name)));
        urls << QUrl::fromLocalFile(dir.filePath(name));
    }
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(FForm.get(), &enter);
    // The drag is accepted even when it holds no recording; the refusal comes after the drop,
    // where the window can give a reason.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(FForm.get(), &drop);
    // What is not opened is named in the status bar, with why.
    QVERIFY2(FForm->StatusBar1->currentMessage().contains(names.contains("a.txt") ? "a.txt n'est pas ouvert" : ""),
             qPrintable(FForm->StatusBar1->currentMessage()));
    QStringList listed;
    for (const auto &job : FForm->Queue->Model()->Jobs())
        listed << QFileInfo(job->FileName).fileName();
    QCOMPARE(listed, queued);
    QCOMPARE(FForm->Queue->isVisible(), !queued.isEmpty());
    if (opened.isEmpty()) {
        QCOMPARE(FForm->State(), TForm1::stWelcome);
        QVERIFY(!FForm->FichierAnalyse);
    } else {
        QCOMPARE(FForm->State(), TForm1::stReport);
        QCOMPARE(FForm->FichierAnalyse->FileName, dir.filePath(opened));
        QCOMPARE(FForm->waOpenFile->Value, dir.filePath(opened));
    }
}

// Choosing a row puts that row's analysis in the place the window uses for a file opened alone, so
// the same fields are checked here as after OpenFile.
void tst_MainWindow::droppedFolderReports()
{
    // A folder goes to the queue; a row's report and timeline show in the report area, and the
    // window's own repair stays with the queue.
    QTemporaryDir dir;
    QVERIFY(QFile::copy(media("film.mkv"), dir.filePath(QStringLiteral("film.mkv"))));
    QVERIFY(QFile::copy(media("nogap.mkv"), dir.filePath(QStringLiteral("nogap.mkv"))));
    FForm->DropFiles({dir.path()});
    QVERIFY(FForm->Queue->isVisible());
    // The queue works in the background. This macro processes events while it waits, and without
    // them the queue could neither report its results nor finish.
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->Queue->Busy(), 60000);
    QCOMPARE(FForm->Queue->Model()->rowCount(), 2);
    FForm->Queue->View()->setCurrentIndex(FForm->Queue->Model()->index(0, 0));
    QCOMPARE(FForm->State(), TForm1::stReport);
    QCOMPARE(FForm->FichierAnalyse->FileName, dir.filePath(QStringLiteral("film.mkv")));
    QCOMPARE(int(FForm->FichierAnalyse->Result().Gaps.size()), 1);
    QVERIFY(FForm->Timeline->isVisible());
    FForm->Queue->View()->setCurrentIndex(FForm->Queue->Model()->index(1, 0));
    QCOMPARE(FForm->FichierAnalyse->FileName, dir.filePath(QStringLiteral("nogap.mkv")));
    QCOMPARE(int(FForm->FichierAnalyse->Result().Gaps.size()), 0);
    QVERIFY(!FForm->naFix->isEnabled());

    // The report's repair is the queue's: it runs in the row, and the row's report then shows
    // the file written.
    FForm->Queue->View()->setCurrentIndex(FForm->Queue->Model()->index(0, 0));
    QVERIFY(FForm->naFix->isEnabled());
    FForm->naFix->Execute();
    // Unlike the repair of a file opened alone, this one returns at once and goes on in the queue,
    // so the row must be busy now and has to be waited for.
    QVERIFY(FForm->Queue->Busy());
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->Queue->Busy(), 60000);
    QCOMPARE(int(FForm->Queue->Model()->Job(0)->Status), int(TQueueJob::Repaired));
    QCOMPARE(FForm->State(), TForm1::stRepaired);
    QCOMPARE(FForm->FichierCorrige, dir.filePath(QStringLiteral("film_fixed.mkv")));
    QVERIFY(QFileInfo::exists(FForm->FichierCorrige));
    // The row that was not selected must not be drawn into the repair.
    QCOMPARE(int(FForm->Queue->Model()->Job(1)->Status), int(TQueueJob::Analysed));
}

void tst_MainWindow::escapeStopsTheQueue()
{
    // The muxer writes its whole file under its temporary name, then lingers: Esc there stops the
    // repair running and the one waiting, and leaves no partial file. Live captures without an
    // index are copied by the muxer before they are welded.
    QTemporaryDir dir;
    for (const char *name : {"a.mkv", "b.mkv"}) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", media("film.mkv"), "-c", "copy", "-live", "1",
                                                dir.filePath(QString::fromLatin1(name))});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    }
    // The false muxer and its marker lie apart from the recordings, because the files in that
    // folder are counted below.
    QTemporaryDir tools;
    const QString muxer = tools.filePath(QStringLiteral("mkvmerge"));
    const QString marker = tools.filePath(QStringLiteral("muxing"));
    QFile script(muxer);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Queries go straight to the real muxer. A real run does its work first, touches the marker
    // and only then sleeps, so that Esc reliably meets a running process. With exec the sleep
    // takes the shell's place under the same process number, so stopping the muxer leaves no
    // sleeping child behind.
    script.write(QStringLiteral("#!/bin/sh\ncase \"$1\" in --version|-J) exec /usr/bin/mkvmerge \"$@\";; esac\n"
                                "/usr/bin/mkvmerge \"$@\" >/dev/null || exit 2\ntouch '%1'\nexec sleep 30\n").arg(marker).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    FForm->waFichiermkvmerge->SetValue(muxer);

    FForm->DropFiles({dir.path()});
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->Queue->Busy(), 60000);
    FForm->Queue->RepairAllWithGaps();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 60000);
    // The two recordings and one hidden or partial output: this proves that there is something to
    // clean up when Esc is pressed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    QTest::keyClick(FForm.get(), Qt::Key_Escape);
    // Shorter than the 30 s the muxer sleeps, so the queue can only be idle in time if the process
    // was really stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->Queue->Busy(), 20000);
    for (const auto &job : FForm->Queue->Model()->Jobs())
        QCOMPARE(int(job->Status), int(TQueueJob::Stopped));
    // Both recordings are left under their own names and the partial output is gone.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.mkv", "b.mkv"}));
}

void tst_MainWindow::queueStaysLive()
{
    // 300 short recordings: a timer of the window's thread is never held up while they are
    // listed, analysed and shown.
    QTemporaryDir dir;
    for (int i = 0; i < 300; ++i)
        QVERIFY(QFile::copy(media("onegap.mkv"), dir.filePath(QStringLiteral("rec %1.mkv").arg(i, 3, 10, QLatin1Char('0')))));
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 latest = 0;
    QTimer ticks;
    ticks.setInterval(10);
    // Measures how late each tick is: ticks at 100 and 175 ms are 75 apart, 65 more than the
    // interval. The largest such delay is the longest time the window's thread was kept from its
    // events.
    connect(&ticks, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        latest = std::max(latest, now - last - 10);
        last = now;
    });
    clock.start();
    ticks.start();
    // The drop is started from a timer so that the ticks are already running. Called directly, the
    // time spent inside DropFiles itself would go unmeasured.
    QTimer::singleShot(20, this, [this, &dir] { FForm->DropFiles({dir.path()}); });
    // The test's own arguments may have been taken for files to open: only the folder's count.
    QTRY_VERIFY_WITH_TIMEOUT(FForm->Queue->Model()->rowCount() >= 300 && !FForm->Queue->Busy(), 120000);
    // Gives the ticker at least one more chance to fire, so that a delay at the very end is still
    // counted.
    QTest::qWait(100);
    ticks.stop();
    QVERIFY2(latest <= 100, qPrintable(QStringLiteral("the window's thread was held %1 ms").arg(latest)));
    int analysed = 0;
    // Counts only the files of this folder, since other rows may be in the list.
    for (const auto &job : FForm->Queue->Model()->Jobs())
        analysed += job->FileName.startsWith(dir.path()) && job->Status == TQueueJob::Analysed ? 1 : 0;
    QCOMPARE(analysed, 300);
    QVERIFY2(FForm->Queue->SummaryText().startsWith(QStringLiteral("300 analysé(s), 300 avec des gaps")), qPrintable(FForm->Queue->SummaryText()));
}

void tst_MainWindow::queueFitsTheWindow()
{
    QTemporaryDir dir;
    for (const char *name : {"a rather long name of a recording made on holiday.mkv", "b.mkv"})
        QVERIFY(QFile::copy(media("onegap.mkv"), dir.filePath(QString::fromUtf8(name))));
    // Sizes and column positions are only worth comparing once the window has been laid out.
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    const QSize size = FForm->size();
    FForm->DropFiles({dir.path()});
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->Queue->Busy(), 60000);
    QCoreApplication::processEvents();
    // The window keeps its size; the status column shows whole at its default size.
    QCOMPARE(FForm->size(), size);
    QTreeView *view = FForm->Queue->View();
    const QModelIndex status = FForm->Queue->Model()->index(0, TQueueModel::StatusColumn);
    const QRect shown = view->visualRect(status);
    // Compared with the viewport, not the whole view, because a scroll bar takes part of the
    // view's width.
    QVERIFY2(shown.left() >= 0 && shown.right() <= view->viewport()->width(),
             qPrintable(QStringLiteral("%1..%2 of %3").arg(shown.left()).arg(shown.right()).arg(view->viewport()->width())));
    QVERIFY(view->columnWidth(TQueueModel::FileColumn) > view->columnWidth(TQueueModel::GapsColumn));
    // A splitter between the queue and the report, both given room.
    const QList<int> sizes = FForm->QueueSplitter->sizes();
    QCOMPARE(sizes.size(), 2);
    QVERIFY2(sizes.at(0) >= 100 && sizes.at(1) >= 100, qPrintable(QStringLiteral("%1, %2").arg(sizes.at(0)).arg(sizes.at(1))));
    QCOMPARE(FForm->QueueSplitter->widget(0), FForm->Queue);
    QCOMPARE(FForm->QueueSplitter->widget(1), FForm->ReportPane);

    // Its position is kept with the preferences.
    FForm->QueueSplitter->setSizes({sizes.at(0) + sizes.at(1) - 120, 120});
    // Read back rather than assumed, because the splitter may adjust the sizes it is asked for.
    const QList<int> moved = FForm->QueueSplitter->sizes();
    FForm->gp->SetMode(spRegistre);
    // Saves the moved splitter in the user settings, which lie in the temporary home. The second
    // window then loads them from the same preferences object, as a new start of the program
    // would.
    FForm->gpSavePrefs(FForm->gp);
    std::unique_ptr<TForm1> next(newForm());
    next->gpLoadPrefs(FForm->gp);
    // The splitter's sizes are in pixels, so the two windows must be equally large for the
    // comparison to hold.
    next->resize(FForm->size());
    next->OpenQueue({dir.path()});
    QCoreApplication::processEvents();
    QCOMPARE(next->QueueSplitter->sizes(), moved);
    QCOMPARE(next->size(), FForm->size());
    // The second window's queue has started on the folder. It is stopped and waited for before
    // that window is destroyed at the end of the test.
    next->Queue->Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!next->Queue->Busy(), 60000);
    // A row's report under the queue, even with the report's part dragged small: lines of it
    // show, none under the timeline.
    FForm->Queue->View()->setCurrentIndex(FForm->Queue->Model()->index(0, 0));
    QTRY_VERIFY(FForm->Timeline->isVisible());
    // Both rectangles are brought into the window's coordinates; in those of their own parents
    // they could not be compared.
    const QRect report(FForm->leComment->mapTo(FForm.get(), QPoint(0, 0)), FForm->leComment->size());
    const QRect strip(FForm->Timeline->mapTo(FForm.get(), QPoint(0, 0)), FForm->Timeline->size());
    QVERIFY2(!report.intersects(strip), qPrintable(QStringLiteral("report %1 px tall down to %2, strip from %3")
                                                        .arg(report.height()).arg(report.bottom()).arg(strip.top())));
    QVERIFY(report.height() >= 2 * FForm->leComment->fontMetrics().lineSpacing());
    FForm->gp->SetMode(spNone);
}

// Follows the page through what can make its report outdated: opening a folder after a file,
// choosing a row without a report, and clearing the list while a row is shown.
void tst_MainWindow::queueReportNeverStale()
{
    FForm->OpenFile(media("seven.mkv"));
    QCOMPARE(FForm->State(), TForm1::stReport);
    // Opened next, a folder shows no report until a row is chosen; a row without one says why.
    QTemporaryDir dir;
    QVERIFY(QFile::copy(media("onegap.mkv"), dir.filePath(QStringLiteral("a.mkv"))));
    QVERIFY(QFile::copy(media("notes.txt"), dir.filePath(QStringLiteral("b.mkv"))));
    FForm->OpenQueue({dir.path()});
    // No job means that no report is on display. It must already be gone when OpenQueue returns,
    // before the queue has analysed anything.
    QVERIFY(!FForm->FJob);
    QVERIFY(!FForm->leComment->RichText().contains(QStringLiteral("seven")));
    QVERIFY2(FForm->leComment->RichText().contains(QStringLiteral("Choisissez une vidéo de la liste")), qPrintable(FForm->leComment->RichText()));
    QVERIFY(!FForm->Timeline->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->Queue->Busy(), 60000);
    FForm->Queue->View()->setCurrentIndex(FForm->Queue->Model()->index(0, 0));
    QCOMPARE(FForm->State(), TForm1::stReport);
    FForm->Queue->View()->setCurrentIndex(FForm->Queue->Model()->index(1, 0));
    // The second row is a text file under a .mkv name: it is listed, its analysis fails, and the
    // page shows the row's path and the error instead of the report of the first row.
    QVERIFY(!FForm->FJob);
    QCOMPARE(FForm->StaticText1->Caption(), dir.filePath(QStringLiteral("b.mkv")));
    QVERIFY2(FForm->leComment->RichText().contains(QStringLiteral("Erreur")), qPrintable(FForm->leComment->RichText()));
    // The row shown goes: no report is left of it.
    FForm->Queue->View()->setCurrentIndex(FForm->Queue->Model()->index(0, 0));
    FForm->Queue->Clear();
    QVERIFY(!FForm->FJob);
    QVERIFY(!FForm->Timeline->isVisible());

    // An empty folder says so, in the status bar and in the page.
    QTemporaryDir empty;
    FForm->OpenQueue({empty.path()});
    QVERIFY2(FForm->StatusBar1->currentMessage().contains(QStringLiteral("ne contient aucune vidéo")), qPrintable(FForm->StatusBar1->currentMessage()));
    QVERIFY(FForm->leComment->RichText().contains(QStringLiteral("ne contient aucune vidéo")));
}

// %1 stands for the test's folder. In the row with a file and a folder, a.mkv is reached twice, by
// its own name and through the folder, and must be listed once.
void tst_MainWindow::queueFromTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("rows");
    QTest::newRow("a folder") << QStringList{"%1"} << 2;
    QTest::newRow("two files") << QStringList{"%1/a.mkv", "%1/b.mkv"} << 2;
    QTest::newRow("a file and a folder") << QStringList{"%1/a.mkv", "%1"} << 2;
    QTest::newRow("one file opens alone") << QStringList{"%1/a.mkv"} << 0;
}

void tst_MainWindow::queueFromTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, rows);
    QTemporaryDir dir;
    QVERIFY(QFile::copy(media("onegap.mkv"), dir.filePath(QStringLiteral("a.mkv"))));
    QVERIFY(QFile::copy(media("nogap.mkv"), dir.filePath(QStringLiteral("b.mkv"))));
    FForm->am->GetSwitch()->ProcessCommandLine(arguments.replaceInStrings("%1", dir.path()));
    FForm->am->GetSwitch()->ExecuteRequests();
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->Queue->Busy(), 60000);
    QCOMPARE(FForm->Queue->Model()->rowCount(), rows);
    QCOMPARE(FForm->Queue->isVisible(), rows > 0);
    // A filled queue leaves the window on its welcome state because no row has been chosen yet,
    // while a single file is opened and analysed as usual.
    QCOMPARE(FForm->State(), rows > 0 ? TForm1::stWelcome : TForm1::stReport);
}

// The answer is the caption of the button to press, so these texts have to follow the question's
// buttons. An empty name in the written column means that no file is produced.
void tst_MainWindow::copyThereAsked_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("oldKept");
    QTest::newRow("keep both") << "Garder les deux" << "film_fixed_001.mkv" << true;
    QTest::newRow("replace") << "Remplacer" << "film_fixed.mkv" << false;
    QTest::newRow("skip") << "Passer" << "" << true;
}

void tst_MainWindow::copyThereAsked()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(bool, oldKept);
    QTemporaryDir dir;
    QVERIFY(QFile::copy(media("film.mkv"), dir.filePath("film.mkv")));
    // The copy already there has the content of another sample, so comparing contents afterwards
    // tells whether it was kept or replaced.
    QVERIFY(QFile::copy(media("nogap.mkv"), dir.filePath("film_fixed.mkv")));
    FForm->OpenFile(dir.filePath("film.mkv"));
    QString asked;
    // Finds the button by its caption. If no question is open the text stays empty, and the
    // comparison after the repair reports that.
    QTimer::singleShot(0, this, [&asked, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer)
                button->click();
        }
    });
    FForm->naFix->Execute();
    QCOMPARE(asked, QStringLiteral("Le fichier film_fixed.mkv existe déjà."));
    QCOMPARE(contentOf(dir.filePath("film_fixed.mkv")) == contentOf(media("nogap.mkv")), oldKept);
    if (written.isEmpty()) {
        QCOMPARE(FForm->State(), TForm1::stReport);
        QVERIFY(FForm->StatusBar1->currentMessage().contains(QStringLiteral("la vidéo n'a pas été réparée")));
        // The input and the old copy, nothing more.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        return;
    }
    QCOMPARE(FForm->State(), TForm1::stRepaired);
    QCOMPARE(FForm->FichierCorrige, dir.filePath(written));
    TAnalyseFichierMKV repaired(FForm->FichierCorrige);
    QVERIFY(repaired.Analyse(repaired.MakeOwnFolder(FWork.path()), 500));
    QCOMPARE(int(repaired.Result().Gaps.size()), 0);
    // The input, the old copy and the new file when both are kept; one fewer when the new file
    // takes the old one's place.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), oldKept ? 3 : 2);
}

void tst_MainWindow::namesNotUtf8_data()
{
    // The byte E9 is é in Latin-1 and invalid on its own in UTF-8. In these literals a hex escape
    // swallows every hex digit after it, so the character behind \xe9 must not be a digit or a
    // letter from a to f; the dot, the underscore and the o used here are fine.
    QTest::addColumn<QString>("way");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("neighbour");
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<QByteArray>("written");
    // The command line and the clipboard give the name read as UTF-8: no file may be spelt so.
    QTest::newRow("opened, repaired beside it")
        << "open" << QByteArray("caf\xe9.mkv") << true << true << QByteArray("caf\xe9_fixed.mkv");
    QTest::newRow("dropped, repaired into a save folder")
        << "drop" << QByteArray("caf\xe9.mkv") << true << false << QByteArray("out/caf\xe9.mkv");
    QTest::newRow("given on the command line, in a Latin-1 folder")
        << "command line" << QByteArray("Vid\xe9os/caf\xe9.mkv") << false << true << QByteArray("Vid\xe9os/caf\xe9_fixed.mkv");
    QTest::newRow("pasted") << "paste" << QByteArray("caf\xe9.mkv") << false << true << QByteArray("caf\xe9_fixed.mkv");
    QTest::newRow("from the recent files, into a save folder")
        << "recent" << QByteArray("caf\xe9.mkv") << true << false << QByteArray("out/caf\xe9.mkv");
}

// A recording of an old disk whose name is Latin-1: however it comes, the window opens that
// file, shows its name decoded, repairs it under the same bytes and selects the file written.
void tst_MainWindow::namesNotUtf8()
{
    QFETCH(QString, way);
    QFETCH(QByteArray, input);
    QFETCH(bool, neighbour);
    QFETCH(bool, sameFolder);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    // Declared after the folder object and so run before its destructor: the names Qt cannot
    // decode are removed while the folder object still exists.
    const auto removed = qScopeGuard([&dir] { removeTree(dir.path()); });
    const QByteArray work = QFile::encodeName(dir.path()) + '/';
    const QByteArray path = work + input;
    const QByteArray folder = path.left(path.lastIndexOf('/'));
    // When the input lies directly in the work folder, mkdir fails because the folder exists. That
    // is accepted only if it is the work folder itself.
    QVERIFY(::mkdir(folder.constData(), 0755) == 0 || folder + '/' == work);
    QVERIFY(sameFolder || ::mkdir((work + "out").constData(), 0755) == 0);
    QVERIFY(writeRaw(path, contentOf(media("film.mkv"))));
    // Read as UTF-8, the name is this one's: it must not be opened instead.
    if (neighbour)
        QVERIFY(QFile::copy(media("nogap.mkv"), QString::fromUtf8(path)));
    // This string carries the exact bytes of the name, so fileNameBytes gives them back.
    // QString::fromUtf8 of the same bytes would put the replacement character in place of E9 and
    // could not be turned back.
    const QString name = platform::fileNameFromBytes(path);
    FForm->baSameFolder->SetValue(sameFolder);
    FForm->waSaveFolder->SetValue(dir.filePath("out"));

    if (way == "open") {
        FForm->OpenFile(name);
    } else if (way == "drop") {
        // As a file manager puts it: the name's bytes escaped.
        QMimeData mime;
        mime.setData("text/uri-list", "file://" + path.toPercentEncoding("/") + "\r\n");
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(FForm.get(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(FForm.get(), &drop);
    } else if (way == "command line") {
        // As QCoreApplication::arguments gives the bytes of "timeweld NAME".
        FForm->am->GetSwitch()->ProcessCommandLine({QString::fromLocal8Bit(path)});
    } else if (way == "paste") {
        // Allocated and never deleted here, because the clipboard takes ownership. The drop above
        // keeps its data on the stack, since an event does not take it.
        auto *mime = new QMimeData;
        mime->setData("text/uri-list", "file://" + path.toPercentEncoding("/") + "\r\n");
        QGuiApplication::clipboard()->setMimeData(mime);
        const auto cleared = qScopeGuard([] { QGuiApplication::clipboard()->clear(); });
        QString onClipboard;
        // Some sessions give no working clipboard. The row is then skipped, since a failed paste
        // would say nothing about the name.
        if (!GetClipboardFile(".mkv", onClipboard))
            QSKIP("no clipboard in this session");
        FForm->naPasteFile->Execute();
    } else {
        FForm->OpenFile(name);
        // A second file pushes the wanted one to the second place in the recent list, which is the
        // entry triggered below. The menu is filled by a direct call because nobody opens it here.
        FForm->OpenFile(media("onegap.mkv"));
        FForm->FillRecentMenu();
        const QList<QAction *> entries = FForm->RecentMenu->actions();
        QVERIFY(entries.size() > 2);
        QCOMPARE(entries.at(1)->text(), QStringLiteral("&2  ") + QString::fromUtf8(path));
        entries.at(1)->trigger();
    }
    QVERIFY2(FForm->State() == TForm1::stReport, qPrintable(FForm->leComment->RichText()));
    // Compared as bytes. In rows with a neighbour, the decoded text of both names is the same, so
    // comparing text would not show which of the two files was opened.
    QCOMPARE(platform::fileNameBytes(RecordingName(*FForm->FichierAnalyse)), path);
    // A second proof of the right file: the film has one gap, the neighbour has none.
    QCOMPARE(int(FForm->FichierAnalyse->Result().Gaps.size()), 1);
    // Each byte that is not UTF-8 shows as the replacement character.
    QCOMPARE(FForm->StaticText1->Caption(), QString::fromUtf8(path));
    QVERIFY(FForm->waOpenParentFolder->isEnabled());
    QCOMPARE(platform::fileNameBytes(FForm->RecentFiles().Items().value(0)), path);

    FForm->naFix->Execute();
    QCOMPARE(FForm->State(), TForm1::stRepaired);
    QCOMPARE(platform::fileNameBytes(FForm->FichierCorrige), work + written);
    QVERIFY2(FForm->leComment->RichText().startsWith(
                 QStringLiteral("<br><br>Le fichier <link dest>%1</link> a été créé.").arg(QString::fromUtf8(work + written))),
             qPrintable(FForm->leComment->RichText()));
    QString line;
    // The outcome is the status the program can leave with, and the line is its message. Here it
    // is 0 with the output's name; a file that cannot be opened gives 1.
    QCOMPARE(FForm->Outcome(line), 0);
    QCOMPARE(line, QStringLiteral("output: ") + QString::fromUtf8(work + written));
    const QByteArray output = written.mid(written.lastIndexOf('/') + 1);
    const QByteArray outputFolder = (work + written).left((work + written).lastIndexOf('/'));
    const QByteArray inputName = path.mid(path.lastIndexOf('/') + 1);
    // Nothing else is left there: no hidden partial file, no stand-in.
    QList<QByteArray> expected{output};
    if (sameFolder)
        expected << inputName;
    // The neighbour's name on disk holds the replacement character in UTF-8, which is what
    // decoding the input's bytes and encoding the result again gives. It lies beside the output
    // only when the repair stays in the same folder.
    if (sameFolder && neighbour)
        expected << QString::fromUtf8(inputName).toUtf8();
    // The lists are compared position by position, so the expected names are put in byte order
    // first.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(EntriesOf(outputFolder), expected);
    const std::unique_ptr<TAnalyseFichierMKV> check = OpenRecording(FForm->FichierCorrige);
    QVERIFY(check->Analyse(check->MakeOwnFolder(FWork.path()), 500));
    QCOMPARE(int(check->Result().Gaps.size()), 0);
    QVERIFY(FForm->naShowRepaired->isEnabled());
    if (FSessionBus.state() == QProcess::Running)
        QCOMPARE(shownInFileManager(FForm->naShowRepaired), work + written);
}

// A name read as UTF-8 that two files read as cannot be given its bytes back: neither is opened.
// Named by its bytes, each opens as itself.
void tst_MainWindow::nameReadAsTwoFiles()
{
    QTemporaryDir dir;
    const auto removed = qScopeGuard([&dir] { removeTree(dir.path()); });
    // The byte FF cannot occur in UTF-8, so decoding puts the replacement character in its place.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/a\xff.mkv";
    QVERIFY(writeRaw(raw, contentOf(media("onegap.mkv"))));
    // The decoded form of the raw name is also a valid name of its own. A second file created
    // under it leaves two files on disk that read the same.
    const QString neighbour = QString::fromUtf8(raw);
    QVERIFY(QFile::copy(media("nogap.mkv"), neighbour));

    FForm->OpenFile(neighbour);
    QCOMPARE(FForm->State(), TForm1::stOpenError);
    QVERIFY(!FForm->FichierAnalyse);
    QVERIFY2(FForm->leComment->RichText().contains(QStringLiteral("n'est pas un texte UTF-8 valide")),
             qPrintable(FForm->leComment->RichText()));
    QString line;
    // The same refusal must reach the status and the message line, not only the page.
    QCOMPARE(FForm->Outcome(line), 1);
    QCOMPARE(line, QStringLiteral("cannot open %1: its name is not valid UTF-8").arg(neighbour));

    // Given with its bytes the name is no longer ambiguous. The one gap found shows that it was
    // the raw file and not the neighbour, which has none.
    FForm->OpenFile(platform::fileNameFromBytes(raw));
    QCOMPARE(FForm->State(), TForm1::stReport);
    QCOMPARE(int(FForm->FichierAnalyse->Result().Gaps.size()), 1);

    // Alone, the name read as UTF-8 is the file's.
    QVERIFY(QFile::remove(neighbour));
    // The text given names no existing file any more, but exactly one file reads like it, so that
    // file is opened and keeps its real bytes as its name.
    FForm->OpenFile(neighbour);
    QCOMPARE(FForm->State(), TForm1::stReport);
    QCOMPARE(platform::fileNameBytes(RecordingName(*FForm->FichierAnalyse)), raw);
    QCOMPARE(int(FForm->FichierAnalyse->Result().Gaps.size()), 1);
}

// A row of the queue with such a name: its report is headed by its own name, not the link it is
// read through, and the file it was repaired into is selected in the file manager.
void tst_MainWindow::queuedNameNotUtf8()
{
    QTemporaryDir dir;
    const auto removed = qScopeGuard([&dir] { removeTree(dir.path()); });
    // Here both the folder and the file have a name that is not UTF-8, so listing the parent
    // folder has to find its way through such a name as well.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/Vid\xe9os";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    QVERIFY(writeRaw(folder + "/caf\xe9.mkv", contentOf(media("film.mkv"))));
    FForm->DropFiles({dir.path()});
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->Queue->Busy(), 60000);
    QCOMPARE(FForm->Queue->Model()->rowCount(), 1);
    FForm->Queue->View()->setCurrentIndex(FForm->Queue->Model()->index(0, 0));
    QCOMPARE(FForm->State(), TForm1::stReport);
    QCOMPARE(FForm->StaticText1->Caption(), QString::fromUtf8(folder + "/caf\xe9.mkv"));
    QVERIFY(FForm->waOpenParentFolder->isEnabled());

    FForm->naFix->Execute();
    // Repaired by the queue, since the report on display belongs to a row; the page turns to the
    // repaired state when the row is done.
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->Queue->Busy(), 60000);
    QCOMPARE(FForm->State(), TForm1::stRepaired);
    QCOMPARE(FForm->StaticText1->Caption(), QString::fromUtf8(folder + "/caf\xe9.mkv"));
    QCOMPARE(platform::fileNameBytes(FForm->FichierCorrige), folder + "/caf\xe9_fixed.mkv");
    QVERIFY2(FForm->leComment->RichText().contains(QString::fromUtf8(folder + "/caf\xe9_fixed.mkv")),
             qPrintable(FForm->leComment->RichText()));
    QCOMPARE(EntriesOf(folder), (QList<QByteArray>{"caf\xe9.mkv", "caf\xe9_fixed.mkv"}));
    QVERIFY(FForm->naShowRepaired->isEnabled());
    if (FSessionBus.state() == QProcess::Running)
        QCOMPARE(shownInFileManager(FForm->naShowRepaired), folder + "/caf\xe9_fixed.mkv");
}

void tst_MainWindow::toleranceTyped_data()
{
    // 1234 is the value set before each entry, so a row expecting it says that the entry was
    // refused and the old value kept. Spaces around a number are allowed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("refused");
    QTest::newRow("letters are refused") << "abc" << 1234 << true;
    QTest::newRow("digits then letters are refused") << "12ms" << 1234 << true;
    QTest::newRow("5 becomes 10") << "5" << 10 << false;
    QTest::newRow("negative becomes 10") << " -3 " << 10 << false;
    QTest::newRow("250") << "250" << 250 << false;
}

// The options field follows the one rule of every entry point: below 10 gives 10, a text that
// is no number is refused with a message and leaves the value as it was.
void tst_MainWindow::toleranceTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, value);
    QFETCH(bool, refused);
    // A refused entry is an error reported to the user. The unattended mode is for runs where
    // nobody is there to answer, and the guard switches it off again even when a check fails.
    errorreport::SetUnattended(true);
    const auto attended = qScopeGuard([] { errorreport::SetUnattended(false); });
    FForm->iaTolerance->SetValue(1234);
    FForm->OptionsFrame->EdTolerance->setText(typed);
    // The count runs on through the whole process, so the test compares it with the value from
    // just before the entry.
    const int errors = errorreport::UsageErrorCount();
    // The field is taken over when it loses the focus. Sending the event directly does this
    // without the options page being shown or having the focus.
    QFocusEvent focusOut(QEvent::FocusOut);
    QCoreApplication::sendEvent(FForm->OptionsFrame->EdTolerance, &focusOut);
    QCOMPARE(FForm->iaTolerance->Value, value);
    QCOMPARE(FForm->OptionsFrame->EdTolerance->text(), QString::number(value));
    QCOMPARE(errorreport::UsageErrorCount(), errors + (refused ? 1 : 0));

    // A script and a direct call follow the same rule.
    FForm->iaTolerance->SetValue(-1);
    QCOMPARE(FForm->iaTolerance->Value, 10);
    // Executing the action without a new value must leave the corrected one as it is.
    FForm->iaTolerance->Execute();
    QCOMPARE(FForm->iaTolerance->Value, 10);
}

// Checks the link between options page and actions both ways: a click on the page changes the
// action, and a value set on the action shows on the page.
void tst_MainWindow::optionsFollowActions()
{
    QCheckBox *box = FForm->OptionsFrame->cbSameFolder;
    box->click();
    QCOMPARE(FForm->baSameFolder->Value, false);
    QCOMPARE(box->isChecked(), false);
    FForm->baSameFolder->SetValue(true);
    QCOMPARE(box->isChecked(), true);

    FForm->OptionsFrame->cbEnchainer->click();
    QCOMPARE(FForm->baEnchainer->Value, true);

    FForm->waSaveFolder->SetValue(FWork.path());
    QCOMPARE(FForm->OptionsFrame->deSaveFolder->TntEdit()->text(), FWork.path());
    // The handler that runs after the folder dialog is called directly, so no dialog has to be
    // opened and answered.
    FForm->OptionsFramedeTempFolderAfterDialog(FWork.path() + "/");
    QCOMPARE(FForm->waTempFolder->Value, FWork.path() + "/");

    FForm->gp->SetMode(spPortable);
    QCOMPARE(FForm->OptionsFrame->rgPrefs->ItemIndex(), int(spPortable));
    SkipSavePrompt = false;
    // The buttons are picked by the number of the mode, which relies on the group creating them in
    // the order of that enumeration.
    FForm->OptionsFrame->rgPrefs->findChildren<QAbstractButton *>().at(spNone)->click();
    QCOMPARE(FForm->gp->Mode(), spNone);
    // Choosing not to save also switches off the question on closing, which is why it was switched
    // on just before.
    QVERIFY(SkipSavePrompt);
}

void tst_MainWindow::foldersIgnoreExecute()
{
    // Without a prepare step there is nothing to ask, so Ctrl+S and the help page change nothing.
    FForm->waSaveFolder->SetValue(FWork.path());
    const QString temp = FForm->waTempFolder->Value;
    QTest::keyClick(FForm.get(), Qt::Key_S, Qt::ControlModifier);
    FForm->waTempFolder->Execute();
    QCOMPARE(FForm->waSaveFolder->Value, FWork.path());
    QCOMPARE(FForm->waTempFolder->Value, temp);
    QCOMPARE(FForm->OptionsFrame->deSaveFolder->TntEdit()->text(), FWork.path());
}

void tst_MainWindow::muxerPath_data()
{
    // Any name will do for the muxer as long as the file can be executed; a file without that
    // permission counts as not found.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("found");
    QTest::newRow("MKVMERGE.EXE") << "MKVMERGE.EXE" << true << true;
    QTest::newRow("mkvmerge") << "mkvmerge" << true << true;
    QTest::newRow("a wrapper script") << "mux-wrapper.sh" << true << true;
    QTest::newRow("a versioned name") << "mkvmerge-80.0" << true << true;
    QTest::newRow("a file that cannot run") << "mkvinfo" << false << false;
    QTest::newRow("nothing there") << "" << false << false;
}

void tst_MainWindow::muxerPath()
{
    QFETCH(QString, name);
    QFETCH(bool, executable);
    QFETCH(bool, found);
    // The row without a name points into a folder that does not exist.
    const QString path = name.isEmpty() ? FWork.filePath("missing/mkvmerge") : FWork.filePath(name);
    if (!name.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            permissions |= QFileDevice::ExeOwner;
        QVERIFY(file.setPermissions(permissions));
    }
    FForm->waFichiermkvmerge->SetValue(path);
    QCOMPARE(MkvmergeFound, found);
    // With gaps to repair, the repair is offered exactly when the muxer is there.
    FForm->OpenFile(media("onegap.mkv"));
    QCOMPARE(FForm->naFix->isEnabled(), found);
    // isHidden tells whether the note itself was hidden. isVisible would be false in both cases,
    // because the options page around it is not open.
    QCOMPARE(!FForm->OptionsFrame->memoNoFile->isHidden(), !found);
    QCOMPARE(FForm->OptionsFrame->feMkvMerge->TntEdit()->text(), found ? path : QStringLiteral("mkvmerge non trouvé"));
    if (!found) {
        const QString note = FForm->OptionsFrame->memoNoFile->toPlainText();
        QVERIFY2(note.startsWith("Le fichier mkvmerge n'a pas été trouvé (chemin essayé : " + path + ")."), qPrintable(note));
        QVERIFY(note.contains("apt install mkvtoolnix"));
    }
}

namespace {

// Every fragment of the message pane's text, with its size in points.
QList<qreal> PaneSizes(const TLinkEdit *pane)
{
    QList<qreal> sizes;
    // A fragment is a run of characters with one format, so going through every fragment of every
    // block finds any size change, even one inside a line.
    for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            sizes << it.fragment().charFormat().fontPointSize();
    }
    return sizes;
}

}

// The first page and the later ones read at one size, the gap lines too.
void tst_MainWindow::oneTextSize()
{
    const QList<qreal> welcome = PaneSizes(FForm->leComment);
    QVERIFY(!welcome.isEmpty());
    // The welcome page sets the size the later pages are measured against; that it uses one size
    // throughout is checked first.
    const qreal size = welcome.first();
    QVERIFY(std::all_of(welcome.begin(), welcome.end(), [size](qreal s) { return s == size; }));

    const QString film = FWork.filePath("onegap.mkv");
    QVERIFY(QFile::copy(media("onegap.mkv"), film));
    FForm->OpenFile(film);
    QCOMPARE(FForm->State(), TForm1::stReport);
    for (qreal shown : PaneSizes(FForm->leComment))
        QCOMPARE(shown, size);

    FForm->OpenFile(FWork.filePath("missing.mkv"));
    for (qreal later : PaneSizes(FForm->leComment))
        QCOMPARE(later, size);
}

// Names from outside show as they are: no tag and no link comes from them.
void tst_MainWindow::namesStayText()
{
    // Angle brackets are allowed in file names on Linux. The folder and the file carry the page's
    // own tags, a harmless one for bold and one that would create a link to the repair.
    QVERIFY(QDir(FWork.path()).mkpath("x<b>y"));
    const QString missing = FWork.filePath("x<b>y/a<link fix>b.mkv");
    FForm->OpenFile(missing);
    QCOMPARE(FForm->State(), TForm1::stOpenError);
    QVERIFY(FForm->leComment->toPlainText().contains(missing));
    QVERIFY(!FForm->leComment->RichText().contains("<link fix>"));

    const QString film = FWork.filePath("x<b>y/c<link fix>d.mkv");
    QVERIFY(QFile::copy(media("onegap.mkv"), film));
    // With the muxer missing the report quotes the file's name inside its explanation, which gives
    // a second place where the name meets the markup.
    FForm->waFichiermkvmerge->SetValue(FWork.filePath("no/mkvmerge"));
    FForm->OpenFile(film);
    QCOMPARE(FForm->State(), TForm1::stReport);
    const QString text = FForm->leComment->toPlainText();
    QVERIFY2(text.contains(QFileInfo(film).fileName()), qPrintable(text));
    // Asks at each character position, so a link of any length would be found.
    for (int i = 0; i < text.size(); ++i)
        QCOMPARE(FForm->leComment->GetLinkAt(i).kind, lkNone);
    QTextCursor bold(FForm->leComment->document());
    // charFormat describes the character before the cursor. The position is therefore one past the
    // c of the file name, so that the format read is that of the c.
    bold.setPosition(int(text.indexOf("c<link")) + 1);
    QVERIFY(bold.charFormat().fontWeight() != QFont::Bold);
}

// Esc pressed while a macro is recorded stops nothing in the replay: it is not written.
void tst_MainWindow::escapeIsNotRecorded()
{
    TScriptFrame *page = FForm->am->ScriptFrame();
    // Recording runs between these two button handlers, and what happens in between ends up as
    // script text in the editor.
    page->BitBtn1Click();
    QTest::keyClick(FForm.get(), Qt::Key_Escape);
    FForm->iaTolerance->SetValue(250);
    page->BitBtn2Click();
    const QString macro = page->Editor->toPlainText();
    QVERIFY2(!macro.contains("Abort"), qPrintable(macro));
    // The change of tolerance made during the recording has to be there, which shows that the
    // recorder was really on when Esc was left out.
    QVERIFY2(macro.contains("    Tolerance(250);"), qPrintable(macro));
}

// A tolerance typed on the options page is taken by the next analysis however the file comes,
// here by a path typed in the open dialog, and it is recorded and saved like any other.
void tst_MainWindow::toleranceTypedBeforeATypedPath()
{
    const QString film = FWork.filePath("seven.mkv");
    QVERIFY(QFile::copy(media("seven.mkv"), film));
    // The page must be open for its field to hold the focus. The text is typed but not confirmed,
    // and the file is then opened without leaving the field by hand.
    FForm->caOptions->SetChecked(true);
    FForm->OptionsFrame->EdTolerance->setFocus();
    FForm->OptionsFrame->EdTolerance->setText("3000");
    // The dialog blocks the Execute call below, so the path is entered from a timer that fires in
    // the dialog's event loop. fileNameEdit is the name of the entry field inside Qt's own file
    // dialog; a native dialog has no such child.
    QTimer::singleShot(0, FForm->od, [this, film] {
        auto *name = FForm->od->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        name->setText(film);
        QTest::keyClick(name, Qt::Key_Return);
    });
    FForm->waOpenFile->Execute();
    QCOMPARE(FForm->State(), TForm1::stReport);
    QCOMPARE(FForm->iaTolerance->Value, 3000);
    // At the default tolerance this file has seven gaps of 960 ms. None is left at 3000, so the
    // typed value was in force for this analysis.
    QCOMPARE(int(FForm->FichierAnalyse->Result().Gaps.size()), 0);
}

void tst_MainWindow::optionsPageSize()
{
    // Pins the page's size, so a deliberate change of its layout needs the new numbers here.
    QCOMPARE(FForm->OptionsFrame->size(), QSize(697, 361));
}

void tst_MainWindow::clipboardRefresh()
{
    // Pasting from an empty clipboard changes nothing. Activation then refreshes the commands that
    // depend on the surroundings, and each disabled one explains itself in its hint.
    QGuiApplication::clipboard()->clear();
    FForm->naPasteFile->Execute();
    QCOMPARE(FForm->State(), TForm1::stWelcome);
    FForm->applicationActivate();
    QVERIFY(!FForm->naPasteFile->isEnabled());
    QCOMPARE(FForm->naPasteFile->Hint(), QStringLiteral("Il n'y a pas de fichier .mkv dans le presse-papiers"));
    QVERIFY(!FForm->waOpenParentFolder->isEnabled());
    QCOMPARE(FForm->waOpenParentFolder->Hint(), QStringLiteral("Aucun fichier .mkv n'a été ouvert."));

    auto *mime = new QMimeData;
    // The recording is second in the list on purpose: the paste has to pass over the text file and
    // take the .mkv.
    mime->setUrls({QUrl::fromLocalFile(media("notes.txt")), QUrl::fromLocalFile(media("nogap.mkv"))});
    // Copied while the window is active: the paste command follows at once.
    QGuiApplication::clipboard()->setMimeData(mime);
    QString onClipboard;
    if (!GetClipboardFile(".mkv", onClipboard))
        QSKIP("no clipboard in this session");
    QVERIFY(FForm->naPasteFile->isEnabled());
    QCOMPARE(FForm->naPasteFile->Hint(), QStringLiteral("Coller le fichier %1 depuis le presse-papiers").arg(media("nogap.mkv")));
    FForm->naPasteFile->Execute();
    QCOMPARE(FForm->State(), TForm1::stReport);
    QCOMPARE(FForm->FichierAnalyse->FileName, media("nogap.mkv"));
    FForm->applicationActivate();
    QVERIFY(FForm->waOpenParentFolder->isEnabled());
    // The clipboard is shared by the whole process and would otherwise affect the hints in later
    // tests.
    QGuiApplication::clipboard()->clear();
}

void tst_MainWindow::shortcutsFromTheHelpWindow()
{
    // Under a real window system a window-wide shortcut of the main window does not fire while
    // the help window has the focus (the offscreen platform does not tell them apart), so the
    // context itself is checked for every action.
    for (TCustomCvActionList *list : {static_cast<TCustomCvActionList *>(FForm->am), static_cast<TCustomCvActionList *>(FForm->al)}) {
        for (QAction *action : list->Actions())
            QVERIFY2(action->shortcutContext() == Qt::ApplicationShortcut, qPrintable(action->objectName()));
    }

    // With the help window open and active, its own key must close it again, so the shortcut has
    // to work in a window other than the main one.
    FForm->caHelp->SetChecked(true);
    THelpForm *help = FForm->am->HelpForm();
    QVERIFY(help && help->isVisible());
    help->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(help));
    // Sent to the native window handle, so the key takes the same way through Qt's shortcut
    // handling as one from the system.
    QTest::keyClick(help->windowHandle(), Qt::Key_F1);
    QVERIFY(!FForm->caHelp->Checked());
    QVERIFY(!help->isVisible());
}

void tst_MainWindow::linkHints_data()
{
    // The target is the name written inside a link of the page. The comparison is case-sensitive:
    // "Fix" is no known target, so the hint passed in comes back unchanged.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("hint");
    QTest::newRow("open") << "open" << "Vous pouvez aussi cliquer ici pour ouvrir un fichier";
    QTest::newRow("paste, empty clipboard") << "paste" << "Il n'y a pas de fichier .mkv dans le presse-papiers";
    QTest::newRow("esc") << "esc" << "Vous pouvez aussi interrompre l'analyse en cliquant ici.";
    QTest::newRow("fix") << "fix" << "Vous pouvez aussi lancer la réparation en cliquant ici.";
    QTest::newRow("merge") << "merge" << "Cliquez pour accéder au dossier du fichier mkvmerge.";
    QTest::newRow("dest") << "dest" << "Cliquez pour accéder au dossier du fichier .mkv créé.";
    QTest::newRow("other target keeps the hint") << "Fix" << "as it was";
}

void tst_MainWindow::linkHints()
{
    QFETCH(QString, target);
    QFETCH(QString, hint);
    // The hint for pasting depends on what the clipboard holds, so it is emptied first.
    QGuiApplication::clipboard()->clear();
    // The hint is passed by reference and may be overwritten. The starting text makes an untouched
    // hint visible.
    QString shown = QStringLiteral("as it was");
    FForm->leCommentCustomLinkHint(target, shown);
    QCOMPARE(shown, hint);
}

void tst_MainWindow::toolBarTipsShowShortcuts_data()
{
    // A tip is the caption with the shortcut in brackets, then the hint on the next line. The
    // disabled commands show the hint that tells why they are disabled.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");

    QTest::newRow("open") << "tbOpen"
        << "Ouvrir... (Ctrl+O)\nOuvrir un fichier vidéo pour l'analyser\r\npuis éventuellement le corriger.";
    QTest::newRow("paste, hint as the clipboard leaves it") << "tbPaste"
        << "Coller (Ctrl+V)\nIl n'y a pas de fichier .mkv dans le presse-papiers";
    QTest::newRow("parent folder") << "tbParentFolder" << "Ouvrir le dossier (F8)\nAucun fichier .mkv n'a été ouvert.";
    QTest::newRow("help") << "tbHelp" << "Aide (F1)\nAffiche ou masque la page d'aide";
    QTest::newRow("script") << "tbScript" << "Scripts (F12)\nAffiche ou masque la page des scripts";
    QTest::newRow("about") << "tbAbout"
        << "À propos (F11)\nAffiche ou masque la page « À propos » qui donne des informations sur l'application";
    QTest::newRow("options") << "tbOptions" << "Options (F10)\nAffiche ou masque la page des réglages";
    QTest::newRow("quit") << "tbQuit" << "Quitter (Ctrl+Q)\nQuitter l'application";
}

void tst_MainWindow::toolBarTipsShowShortcuts()
{
    QFETCH(QString, button);
    QFETCH(QString, tip);
    QGuiApplication::clipboard()->clear();
    // The hints change at each activation; the tips follow them.
    FForm->applicationActivate();
    // Rows name their button by a string because the table is filled before init has made the
    // window; the name is turned into the widget here.
    const QMap<QString, QToolButton *> buttons{
        {"tbOpen", FForm->tbOpen},     {"tbPaste", FForm->tbPaste},     {"tbParentFolder", FForm->tbParentFolder},
        {"tbHelp", FForm->tbHelp},     {"tbScript", FForm->tbScript},   {"tbAbout", FForm->tbAbout},
        {"tbOptions", FForm->tbOptions}, {"tbQuit", FForm->tbQuit}};
    QCOMPARE(buttons.value(button)->toolTip(), tip);
}

void tst_MainWindow::statusBarWithoutHomePage()
{
    // This build has no home page address: no link in the status bar, nothing behind a click.
    QVERIFY(FForm->am->HomePageUrl().isEmpty());
    // isHidden is asked because it reflects the panel's own setting and not whether the window
    // around it is on screen.
    QVERIFY(FForm->StatusPanel->isHidden());
    QVERIFY(!FForm->naHomePage->isEnabled());
    QCOMPARE(FForm->StatusBar1->cursor().shape(), Qt::ArrowCursor);

    // Giving an address afterwards switches on everything that depends on it together: the panel,
    // the pointing hand and the home page command.
    FForm->am->SetHomePageUrl("https://timeweld.example.org/");
    QVERIFY(!FForm->StatusPanel->isHidden());
    QCOMPARE(FForm->StatusBar1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(FForm->StatusPanel->text(), QStringLiteral("Visitez le site web de Corvell"));
    QVERIFY(FForm->naHomePage->isEnabled());
}

void tst_MainWindow::failureToOpenShownInStatusBar_data()
{
    // %1 in a message stands for the folder that could not be opened. An empty message means that
    // the opener starts and the status bar stays clear.
    QTest::addColumn<int>("opener");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("message");

    QTest::newRow("no file manager") << int(FakeOpener::Fails) << "dest"
        << "Aucun gestionnaire de fichiers n'a pu être lancé pour ouvrir %1.";
    QTest::newRow("no opener at all") << int(FakeOpener::Missing) << "dest"
        << "Aucun gestionnaire de fichiers n'a pu être lancé pour ouvrir %1.";
    QTest::newRow("file manager started") << int(FakeOpener::Opens) << "dest" << "";
}

void tst_MainWindow::failureToOpenShownInStatusBar()
{
    QFETCH(int, opener);
    QFETCH(QString, link);
    QFETCH(QString, message);

    // No session bus: the folder goes to the opener.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto restore = qScopeGuard([bus] {
        if (!bus.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    });
    // Takes the place of the desktop's opener for this test and records what it was asked to open.
    FakeOpener fake(static_cast<FakeOpener::Kind>(opener));
    // Sets the repaired file by hand, so the link has a target without a repair being run.
    FForm->FichierCorrige = write("made_fixed.mkv", "x");
    FForm->leCommentCustomLinkClick(link);
    if (message.isEmpty()) {
        // The opener is asked for the folder that holds the file, not the file itself. It runs as
        // a process of its own, so its record has to be waited for.
        QTRY_COMPARE(fake.Opened(), QStringList{QFileInfo(FForm->FichierCorrige).absolutePath()});
        QCOMPARE(FForm->StatusBar1->currentMessage(), QString());
    } else {
        QTRY_COMPARE(FForm->StatusBar1->currentMessage(), message.arg(QFileInfo(FForm->FichierCorrige).absolutePath()));
    }
}

void tst_MainWindow::scriptKeepsTheWindowAlive_data()
{
    QTest::addColumn<QString>("loop");
    QTest::newRow("busy loop") << "while true do i := i + 1;";
    QTest::newRow("sleep loop") << "while true do Sleep(20);";
}

// A script that never ends leaves the window alive (timers fire, it repaints) and Esc stops it,
// through the real page and its button; the script text stays.
void tst_MainWindow::scriptKeepsTheWindowAlive()
{
    QFETCH(QString, loop);
    FForm->am->caScript->SetChecked(true);
    TScriptFrame *frame = FForm->am->ScriptFrame();
    // The loop's condition never becomes false, so the script can end only by being stopped.
    const QString text = QStringLiteral("var i: Integer;\nbegin\n  i := 0;\n  %1\nend.").arg(loop);
    frame->Editor->setPlainText(text);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(10);
    // Fires only if the window's events are still handled while the script runs. If the script
    // held the thread, neither this timer nor the ticker could run and the click below would never
    // return.
    QTimer::singleShot(300, FForm.get(), [this] {
        QVERIFY(FForm->am->GetScript()->isRunning());
        QCOMPARE(FForm->am->ScriptFrame()->ExecuteBtn->text(), QStringLiteral("Arrêter"));
        QTest::keyClick(FForm.get(), Qt::Key_Escape);
    });
    QTest::mouseClick(frame->ExecuteBtn, Qt::LeftButton);
    QVERIFY(!FForm->am->GetScript()->isRunning());
    // About 30 ticks fit into 300 ms at this interval. Asking for five leaves room for a slow
    // machine and still fails when the window is frozen.
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QVERIFY(FForm->am->GetScript()->Aborted());
    QVERIFY(frame->Memo->toPlainText().contains(QStringLiteral("Aborted by user")));
    // Stopping the script must not touch its text, and the button goes back from stopping to
    // running.
    QCOMPARE(frame->Editor->toPlainText(), text);
    QCOMPARE(frame->ExecuteBtn->text(), QStringLiteral("Exécuter"));
}

void tst_MainWindow::dropAction_data()
{
    // What the source allows, what it proposes and what the window must answer. IgnoreAction in
    // the last column stands for a drop that is not accepted.
    QTest::addColumn<int>("possible");
    QTest::addColumn<int>("proposed");
    QTest::addColumn<int>("taken");
    QTest::newRow("copy") << int(Qt::CopyAction) << int(Qt::CopyAction) << int(Qt::CopyAction);
    QTest::newRow("move proposed, copy possible: copy")
        << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::MoveAction) << int(Qt::CopyAction);
    QTest::newRow("link only: link") << int(Qt::LinkAction) << int(Qt::LinkAction) << int(Qt::LinkAction);
    QTest::newRow("move only: refused") << int(Qt::MoveAction) << int(Qt::MoveAction) << int(Qt::IgnoreAction);
}

// A drop never takes a file away from where it was: a move is turned into a copy or refused.
void tst_MainWindow::dropAction()
{
    QFETCH(int, possible);
    QFETCH(int, proposed);
    QFETCH(int, taken);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(media("nogap.mkv"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::DropActions(possible), &mime, Qt::LeftButton, Qt::NoModifier);
    // The event proposes its own action by default, so the one a file manager would propose is set
    // explicitly, here and for the drop below.
    enter.setDropAction(Qt::DropAction(proposed));
    QCoreApplication::sendEvent(FForm.get(), &enter);
    QCOMPARE(enter.isAccepted(), taken != Qt::IgnoreAction);
    QDropEvent drop(QPointF(10, 10), Qt::DropActions(possible), &mime, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::DropAction(proposed));
    QCoreApplication::sendEvent(FForm.get(), &drop);
    QCOMPARE(drop.isAccepted(), taken != Qt::IgnoreAction);
    if (taken == Qt::IgnoreAction) {
        QCOMPARE(FForm->State(), TForm1::stWelcome);
        return;
    }
    // The action left in the event is what the source acts on: if a move were reported here, the
    // file manager could delete the original after the drop.
    QCOMPARE(int(drop.dropAction()), taken);
    QCOMPARE(FForm->State(), TForm1::stReport);
}

// The repair button turns into the next step under the pointer; the second click of a double
// click on it must neither stop the repair nor run that step.
void tst_MainWindow::doubleClickOnRepairRepairsOnly()
{
    QTemporaryDir dir;
    QVERIFY(QFile::copy(media("film.mkv"), dir.filePath("film.mkv")));
    FForm->OpenFile(dir.filePath("film.mkv"));
    QCOMPARE(FForm->MainAction(), FForm->naFix);
    // The button changes its action as the repair goes on: to abort while it runs, and to showing
    // the file once it is done. The spies count whether the second click reached either of them.
    QSignalSpy shown(FForm->naShowRepaired, &QAction::triggered);
    QSignalSpy aborted(FForm->naAbort, &QAction::triggered);
    // Through the window, as the system sends it: press, release, press, release at once.
    const QPoint centre = FForm->MainBtn->mapTo(FForm.get(), FForm->MainBtn->rect().center());
    QTest::mouseDClick(FForm->windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(FForm->State(), TForm1::stRepaired);
    QVERIFY(FForm->isVisible());
    QCOMPARE(shown.count(), 0);
    QCOMPARE(aborted.count(), 0);
    QCOMPARE(FForm->MainAction(), FForm->naShowRepaired);
    // A second run of the repair would have shown itself by a second file.
    QVERIFY(!QFileInfo::exists(dir.filePath("film_fixed_001.mkv")));
}

// The report never keeps the verdict of another tolerance, and says which one it used.
void tst_MainWindow::toleranceChangeAnalysesAgain()
{
    FForm->OpenFile(media("onegap.mkv"));
    QCOMPARE(int(FForm->FichierAnalyse->Result().Gaps.size()), 1);
    QVERIFY(FForm->leComment->RichText().contains(QStringLiteral("Tolérance : 500 ms")));
    // 1960 ms is under the new tolerance, so the gap disappears. The new analysis starts by itself
    // and not inside this call, so the result has to be waited for.
    FForm->iaTolerance->SetValue(3000);
    QTRY_COMPARE(int(FForm->FichierAnalyse->Result().Gaps.size()), 0);
    QCOMPARE(FForm->State(), TForm1::stReport);
    QVERIFY(FForm->leComment->RichText().contains(QStringLiteral("Tolérance : 3000 ms")));
    QVERIFY(!FForm->naFix->isEnabled());
    // Back at 500 ms the gap has to return along with the repair, which shows that the file is
    // analysed afresh in either direction.
    FForm->iaTolerance->SetValue(500);
    QTRY_COMPARE(int(FForm->FichierAnalyse->Result().Gaps.size()), 1);
    QVERIFY(FForm->naFix->isEnabled());
}

// F2 when there is nothing to repair says why in the status bar.
void tst_MainWindow::repairKeyTellsWhyNot()
{
    // The repair action is disabled at this point, and a disabled action does not fire on its
    // shortcut, yet the key must still give an answer.
    QTest::keyClick(FForm.get(), Qt::Key_F2);
    QCOMPARE(FForm->StatusBar1->currentMessage(), QStringLiteral("Il n'y a rien à réparer : ouvrez d'abord un fichier."));
    FForm->OpenFile(media("nogap.mkv"));
    QTest::keyClick(FForm.get(), Qt::Key_F2);
    QCOMPARE(FForm->StatusBar1->currentMessage(),
             QStringLiteral("Il n'y a rien à réparer : l'analyse de ce fichier n'a trouvé aucun gap."));
    QCOMPARE(FForm->State(), TForm1::stReport);
}

void tst_MainWindow::openFailureReasons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing.mkv" << "Il n'existe pas (il a peut-être été déplacé, renommé ou effacé).";
    QTest::newRow("folder") << "folder.mkv" << "C'est un dossier : choisissez une vidéo qu'il contient.";
}

void tst_MainWindow::openFailureReasons()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // A folder whose name ends like a recording, so the extension alone cannot give it away.
    QVERIFY(QDir(dir.path()).mkdir("folder.mkv"));
    FForm->OpenFile(dir.filePath(name));
    QCOMPARE(FForm->State(), TForm1::stOpenError);
    QVERIFY2(FForm->leComment->RichText().endsWith(reason), qPrintable(FForm->leComment->RichText()));
    // A name that could not be opened must not be offered again among the recent files.
    QVERIFY(FForm->RecentFiles().Items().isEmpty() || !FForm->RecentFiles().Items().contains(dir.filePath(name)));
}

void tst_MainWindow::menuBar()
{
    // One list per menu in the order of the menu bar, with a null pointer for each separator.
    const QList<QList<QAction *>> expected{
        QList<QAction *>{FForm->waOpenFile, FForm->OpenFolderAction, FForm->RecentMenu->menuAction(), nullptr, FForm->naFix, FForm->naShowRepaired,
         FForm->waOpenParentFolder, nullptr, FForm->naQuit},
        QList<QAction *>{FForm->naPasteFile},
        QList<QAction *>{FForm->caOptions, FForm->caScript},
        QList<QAction *>{FForm->caHelp, FForm->caAbout}};
    const QList<QMenu *> menus{FForm->FileMenu, FForm->EditMenu, FForm->ToolsMenu, FForm->HelpMenu};
    for (int i = 0; i < menus.size(); ++i) {
        QList<QAction *> entries;
        // An entry stands in for its action.
        for (QAction *entry : menus.at(i)->actions()) {
            // The menus hold entries of their own that point to the real action through this
            // property. An entry without it, such as the submenu of recent files, is compared as
            // itself.
            QAction *source = entry->property("source").value<QAction *>();
            entries << (entry->isSeparator() ? nullptr : source ? source : entry);
        }
        QCOMPARE(entries, expected.at(i));
    }
    QCOMPARE(FForm->naQuit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVERIFY(FForm->caOptions->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    // Text under the tool-bar icons where there is room, and every button inside the window.
    FForm->resize(1400, 800);
    QCoreApplication::processEvents();
    QCOMPARE(FForm->tbHelp->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    FForm->resize(FForm->minimumSize());
    QCoreApplication::processEvents();
    // At the smallest allowed size the right edge of the quit button, brought into the window's
    // coordinates, must not lie beyond the window's width.
    QVERIFY(FForm->tbQuit->mapTo(FForm.get(), QPoint(FForm->tbQuit->width(), 0)).x() <= FForm->width());
}

void tst_MainWindow::quitAsksAboutAnEditedScript()
{
    // No question about the preferences comes after it.
    FForm->gp->SetMode(spNone);
    SkipSavePrompt = true;
    TScriptFrame *frame = FForm->am->ScriptFrame();
    frame->Editor->insertPlainText(QStringLiteral("// unsaved\n"));
    // Arms the answer before the window is closed, because close blocks until the question has
    // been answered. The flag is held by reference and so has to outlive the timer, and it must be
    // reset between two questions.
    const auto answer = [](QMessageBox::StandardButton button, bool &asked) {
        QTimer::singleShot(0, [button, &asked] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                asked = true;
                box->button(button)->click();
            }
        });
    };
    bool asked = false;
    answer(QMessageBox::Cancel, asked);
    // Cancel makes close return false and keeps the window open; Discard, further down, lets it
    // close although the script is still unsaved.
    QVERIFY(!FForm->close());
    QVERIFY(asked);
    QVERIFY(FForm->isVisible());
    asked = false;
    answer(QMessageBox::Discard, asked);
    QVERIFY(FForm->close());
    QVERIFY(asked);
}

// Writes the main function: it runs initMain, creates the QApplication and then runs the slots of
// the class. The moc file included after it is needed because a class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
