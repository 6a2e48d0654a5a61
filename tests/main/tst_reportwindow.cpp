/*
 * Drives a real TForm1 and checks what its user would see: report and timeline after opening a
 * recording, a repair, the pages at several sizes, the help window, the recent files and the open
 * dialog. initMain redirects the environment before the application exists, initTestCase makes the
 * recordings once, and init and cleanup give every test function, and every data row, a window of
 * its own. OpenFile is called directly and the state it leaves is read as soon as it returns.
 * CheckChildren holds the layout rules, and Holes picks out the shapes that stand for gaps.
 */
#include "EbmlWriter.h"

#include "actions/uScriptAction.h"
#include "controls/uLinkEdit.h"
#include "controls/uTimeline.h"
#include "controls/uWideFileCtrl.h"
#include "shell/uAbout.h"
#include "shell/uCvAppliMan.h"
#include "shell/uHelpForm.h"
#include "shell/uOptionsFrame.h"
#include "shell/uScriptFrame.h"
#include "workflow/CvSnippets.h"
#include "workflow/JobReport.h"
#include "workflow/uMain.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

// The main window's report with its timeline, every page laid out with the window's size, and
// the files opened last.
class tst_ReportWindow : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void timelineUnderTheReport();
    void timelineOnlyWithAReport();
    void clickingAHoleShowsItsGap();
    void repairedStripHasNoHole();
    void pages_data();
    void pages();
    void helpWindow_data();
    void helpWindow();
    void recentFilesMenu();
    void openDialogStartsBesideTheLastFile();

private:
    QString media(const QString &name) const { return FMedia.filePath(name); }
    void write(const QString &name, const QByteArray &content);

    // A pointer, because a static object would make its folder at program start, before initMain
    // has run.
    static QTemporaryDir *FHome;
    // Made with the test object, after initMain has set TMPDIR. The recordings in it are shared by
    // the tests, so the one test that deletes a recording deletes a copy of its own.
    QTemporaryDir FMedia;
    std::unique_ptr<TForm1> FForm;
};

QTemporaryDir *tst_ReportWindow::FHome = nullptr;

namespace {

// Timecodes in milliseconds from 0: a count of 8 gives 0, 1000 up to 7000, which leaves 7
// intervals. The expected number of gaps is therefore one less than the count.
QList<quint64> secondsApart(int count)
{
    QList<quint64> timecodes;
    for (int i = 0; i < count; ++i)
        timecodes << quint64(i) * 1000;
    return timecodes;
}

QString Describe(const QWidget *widget)
{
    // The two-string arg fills %1 and %2 in one pass; the chained calls then take %3 to %6 in
    // order, as each replaces the lowest marker left.
    return QStringLiteral("%1 %2 (%3,%4 %5x%6)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
        .arg(widget->x()).arg(widget->y()).arg(widget->width()).arg(widget->height());
}

// The visible children of a widget lie inside it and, but for those that float over the others
// by design, do not overlap one another.
void CheckChildren(QWidget *parent, const QList<QWidget *> &floating = {})
{
    // A failed check in here returns from this helper only: the test is marked as failed, yet its
    // caller goes on to the next line.
    QList<QWidget *> children;
    for (QObject *object : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(object);
        // Child windows such as dialogs and menus have screen coordinates, not the parent's, and
        // hidden pages have no layout to judge, so both are left out.
        if (widget && !widget->isWindow() && widget->isVisible())
            children << widget;
    }
    // With no child at all the loops below would pass without checking anything, for instance on a
    // page that was never shown.
    QVERIFY2(!children.isEmpty(), qPrintable(Describe(parent)));
    for (QWidget *child : children)
        QVERIFY2(parent->rect().contains(child->geometry()),
                 qPrintable(Describe(child) + QStringLiteral(" outside ") + Describe(parent)));
    for (int i = 0; i < children.size(); ++i) {
        // Starting at i + 1 compares each pair once and never a widget with itself.
        for (int j = i + 1; j < children.size(); ++j) {
            if (floating.contains(children.at(i)) || floating.contains(children.at(j)))
                continue;
            // Neighbours that merely touch pass: a widget at x 0 with width 10 covers pixels 0 to
            // 9 and does not intersect one that starts at x 10.
            QVERIFY2(!children.at(i)->geometry().intersects(children.at(j)->geometry()),
                     qPrintable(Describe(children.at(i)) + QStringLiteral(" overlaps ") + Describe(children.at(j))));
        }
    }
}

// Keeps the order of Shapes(), on which the click test relies when it uses a position in this list
// as the index of a gap.
QList<TTimelineShape> Holes(const TTimeline *timeline)
{
    QList<TTimelineShape> holes;
    for (const TTimelineShape &shape : timeline->Shapes()) {
        if (shape.Kind == TTimelineShape::skHole)
            holes << shape;
    }
    return holes;
}

} // namespace

void tst_ReportWindow::initMain()
{
    // QTEST_MAIN calls initMain before it constructs the application, so whatever start-up reads
    // from these variables already leads to the temporary folder instead of the user's own
    // settings.
    FHome = new QTemporaryDir;
    qputenv("HOME", FHome->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (FHome->path() + "/.config").toLocal8Bit());
    qputenv("TMPDIR", FHome->path().toLocal8Bit());
}

void tst_ReportWindow::write(const QString &name, const QByteArray &content)
{
    QFile file(media(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void tst_ReportWindow::initTestCase()
{
    // Eight seconds of video with a jump of 40 s at 4 s, as a broken recording leaves it.
    QProcess ffmpeg;
    // The arguments reach ffmpeg without a shell, so the single quotes are for its filter parser:
    // they keep the commas of the expression from ending the filter. A frame at 4 s moves to 44 s,
    // and as key frames are forced on the shifted times, that first frame after the jump becomes
    // one.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=8", "-vf",
                  "setpts='if(gte(T,4),PTS+40/TB,PTS)'", "-force_key_frames", "4", "-c:v", "libx264", "-preset",
                  "ultrafast", "-g", "25", media("film.mkv")});
    // waitForFinished also returns false when ffmpeg could not be started, and the exit code is
    // then not looked at.
    QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);
    // One frame in each cluster, a second apart: 7 gaps here and 60 in the next file. The text
    // file opens normally but cannot be analysed.
    write("seven.mkv", ebml::oneFramePerCluster(secondsApart(8)));
    write("sixty.mkv", ebml::oneFramePerCluster(secondsApart(61)));
    write("notes.txt", "not a video\n");
}

void tst_ReportWindow::init()
{
    FForm = std::make_unique<TForm1>();
    FForm->show();
    // Visibility and geometry mean little until the window is on screen, so no test starts before
    // that.
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    // Set again each time because the setting belongs to the new window; the value ends with a
    // slash.
    FForm->waTempFolder->SetValue(FHome->path() + QLatin1Char('/'));
}

void tst_ReportWindow::cleanup()
{
    FForm.reset();
}

// Eight frames a second apart must give seven holes in the timeline's data and as many drawn
// shapes as the analysis has gaps.
void tst_ReportWindow::timelineUnderTheReport()
{
    FForm->OpenFile(media("seven.mkv"));
    QCOMPARE(FForm->State(), TForm1::stReport);
    QVERIFY(FForm->Timeline->isVisible());
    QCOMPARE(Holes(FForm->Timeline).size(), int(FForm->FichierAnalyse->Result().Gaps.size()));
    QCOMPARE(FForm->Timeline->Data().Holes.size(), 7);
    // QRect::bottom() is y + height - 1, the last row inside the report, so a timeline that starts
    // directly below it passes.
    QVERIFY(FForm->Timeline->y() >= FForm->leComment->geometry().bottom());
    QVERIFY(FForm->Timeline->geometry().bottom() < FForm->MainBtn->y());
    QVERIFY(FForm->Timeline->width() >= FForm->centralWidget()->width() - 16);
}

// Covers both ways to end without a report: a file that opens but is not a recording, and one that
// does not exist. The valid file comes first, so that the timeline has to be hidden again and not
// just left hidden.
void tst_ReportWindow::timelineOnlyWithAReport()
{
    QVERIFY(FForm->Timeline->isHidden());
    FForm->OpenFile(media("seven.mkv"));
    QVERIFY(FForm->Timeline->isVisible());
    FForm->OpenFile(media("notes.txt"));
    QCOMPARE(FForm->State(), TForm1::stAnalysisError);
    QVERIFY(FForm->Timeline->isHidden());
    FForm->OpenFile(media("missing.mkv"));
    QCOMPARE(FForm->State(), TForm1::stOpenError);
    QVERIFY(FForm->Timeline->isHidden());
}

void tst_ReportWindow::clickingAHoleShowsItsGap()
{
    FForm->OpenFile(media("sixty.mkv"));
    QCOMPARE(int(FForm->FichierAnalyse->Result().Gaps.size()), 60);
    QScrollBar *scroll = FForm->leComment->verticalScrollBar();
    QCOMPARE(scroll->value(), 0);
    // Without something to scroll, every gap would already be in view and the clicks below would
    // prove nothing.
    QVERIFY2(scroll->maximum() > 0, "sixty gaps must not fit the report at the smallest size");

    const QList<TTimelineShape> holes = Holes(FForm->Timeline);
    QCOMPARE(holes.size(), 60);
    // Last, first, then one in the middle, so the report has to scroll down, back up and down
    // again. Gaps are numbered from 1 in the text: hole 59 selects the line of "Gap 60".
    for (int hole : {59, 0, 31}) {
        QTest::mouseClick(FForm->Timeline, Qt::LeftButton, {}, holes.at(hole).Rect.center().toPoint());
        const TGap &gap = FForm->FichierAnalyse->Result().Gaps.at(size_t(hole));
        QCOMPARE(FForm->leComment->textCursor().selectedText(), QStringLiteral("Gap %1 : ").arg(hole + 1) + WindowGapLine(gap));
        // cursorRect() is given in viewport coordinates, hence the comparison with the viewport's
        // rectangle and not with that of the whole edit.
        const QRect shown = FForm->leComment->cursorRect();
        QVERIFY2(FForm->leComment->viewport()->rect().contains(shown), qPrintable(QString::number(hole)));
    }
    QVERIFY(scroll->value() > 0);
}

void tst_ReportWindow::repairedStripHasNoHole()
{
    const QString mkvmerge = QStandardPaths::findExecutable(QStringLiteral("mkvmerge"));
    QVERIFY(!mkvmerge.isEmpty());
    FForm->waFichiermkvmerge->SetValue(mkvmerge);
    FForm->OpenFile(media("film.mkv"));
    QCOMPARE(FForm->Timeline->Data().Holes.size(), 1);
    // Taken before the repair, as the yardstick for the length of the repaired file.
    const double analysedLength = FForm->Timeline->Data().Extent();

    QVERIFY(FForm->TimelineAfter->isHidden());
    // The repair is over when Execute returns, since the state is compared on the next line.
    FForm->naFix->Execute();
    QCOMPARE(FForm->State(), TForm1::stRepaired);
    // The file before, with its hole, above the file after, without it, on one scale.
    QVERIFY(FForm->Timeline->isVisible());
    QVERIFY(FForm->TimelineAfter->isVisible());
    QVERIFY(FForm->TimelineAfter->y() > FForm->Timeline->y());
    QCOMPARE(Holes(FForm->Timeline).size(), 1);
    QVERIFY(Holes(FForm->TimelineAfter).isEmpty());
    const double repairedLength = FForm->TimelineAfter->Data().Extent();
    // The 8 s of film reach to about 48 s with the 40 s jump, so the repaired length must lie
    // between 6000 and roughly 18000 ms. The wide margins leave room for where the cut falls.
    QVERIFY2(repairedLength > 6000 && repairedLength < analysedLength - 30000,
             qPrintable(QStringLiteral("%1 then %2").arg(analysedLength).arg(repairedLength)));
    // On a common scale the strips are as wide as their files are long: about 8 s against 48 s
    // gives a ratio near 0.17.
    const double ratio = FForm->TimelineAfter->Strip().width() / FForm->Timeline->Strip().width();
    QVERIFY2(qAbs(ratio - repairedLength / analysedLength) < 0.02, qPrintable(QString::number(ratio)));
    // The walk of the repaired file leaves the analysed one as it was.
    QCOMPARE(FForm->FichierAnalyse->FileName, media("film.mkv"));
    QCOMPARE(FForm->FichierAnalyse->Result().Gaps.size(), size_t(1));
    QVERIFY(!FForm->Running());
}

void tst_ReportWindow::pages_data()
{
    QTest::addColumn<QSize>("size");
    // An empty size stands for the window's own minimum, which pages() fills in.
    QTest::newRow("smallest") << QSize(0, 0);
    QTest::newRow("larger") << QSize(1000, 700);
    QTest::newRow("maximised") << QSize(1600, 1000);
}

void tst_ReportWindow::pages()
{
    QFETCH(QSize, size);
    TForm1 &form = *FForm;
    // expandedTo takes the larger value in each direction, so QSize(0, 0) becomes the minimum size
    // and a larger request is kept.
    form.resize(size.expandedTo(form.minimumSize()));
    form.OpenFile(media("seven.mkv"));
    // Lets pending layout and resize events run; the geometry read below would otherwise be the
    // old one.
    QCoreApplication::processEvents();
    QWidget *client = form.centralWidget();
    QCOMPARE(form.ToolBar1->width(), form.width());
    QCOMPARE(form.Bevel1->width(), client->width());
    // The last buttons keep to the right edge, whatever the width.
    QVERIFY(form.width() - form.tbQuit->mapTo(&form, QPoint(form.tbQuit->width(), 0)).x() <= 12);

    CheckChildren(client);
    // The smallest window fits a screen at twice the scale: its report still shows three lines
    // and scrolls; any larger window gives it room.
    const int least = size.isEmpty() ? 3 * form.leComment->fontMetrics().lineSpacing() : 150;
    QVERIFY2(form.leComment->height() >= least, qPrintable(QString::number(form.leComment->height())));

    // Checking an action is what brings up its page; the following ones are checked without
    // unchecking this one first, and the same panel shows them.
    form.am->caOptions->SetChecked(true);
    QCoreApplication::processEvents();
    QWidget *panel = form.am->PagePanel();
    QCOMPARE(panel->geometry(), client->rect());
    CheckChildren(panel);
    CheckChildren(form.OptionsFrame, {form.am->OptionsCloseLink()});
    QTabWidget *tabs = form.OptionsFrame->TntPageControl1;
    // Only the current tab has visible children, so each is brought to the front before it is
    // checked.
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        CheckChildren(tabs->widget(i));
    }
    // right() is the last pixel inside the field. On a page 400 wide it must be 375, which leaves
    // pixels 376 to 399, a margin of 24.
    QCOMPARE(form.OptionsFrame->deTempFolder->geometry().right(), tabs->widget(3)->width() - 25);

    form.am->caScript->SetChecked(true);
    QCoreApplication::processEvents();
    CheckChildren(panel);
    CheckChildren(form.am->ScriptFrame());

    form.am->caAbout->SetChecked(true);
    QCoreApplication::processEvents();
    CheckChildren(panel);
    TAboutFrame *about = form.am->AboutFrame();
    CheckChildren(about, {about->Bevel1});
}

void tst_ReportWindow::helpWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("smallest") << QSize(0, 0);
    QTest::newRow("as designed") << QSize(859, 609);
    QTest::newRow("large") << QSize(1600, 1000);
}

void tst_ReportWindow::helpWindow()
{
    QFETCH(QSize, size);
    // The help is a window of its own, so it needs its own wait for exposure and its own minimum
    // size.
    THelpForm *help = FForm->am->HelpForm();
    FForm->am->caHelp->SetChecked(true);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    help->resize(size.expandedTo(help->minimumSize()));
    QCoreApplication::processEvents();
    CheckChildren(help);
}

void tst_ReportWindow::recentFilesMenu()
{
    QMenu *menu = FForm->RecentMenu;
    QCOMPARE(FForm->tbOpen->menu(), menu);
    // The recent files come first; after a separator, the entry that opens a folder in the queue.
    const auto recentEntries = [menu] {
        // Stops at the first separator, so the folder entry after it is not taken for a file.
        QList<QAction *> entries;
        for (QAction *entry : menu->actions()) {
            if (entry->isSeparator())
                break;
            entries << entry;
        }
        return entries;
    };
    FForm->FillRecentMenu();
    // With nothing opened yet the menu has three actions: a disabled placeholder, the separator
    // and the folder entry.
    QCOMPARE(recentEntries().size(), 1);
    QVERIFY(!menu->actions().first()->isEnabled());
    QCOMPARE(menu->actions().size(), 3);
    QVERIFY(menu->actions().last()->isEnabled());

    // A copy that is opened and then deleted, so that it earns its place in the list before it
    // vanishes.
    QVERIFY(QFile::copy(media("seven.mkv"), media("gone.mkv")));
    for (const char *name : {"seven.mkv", "gone.mkv", "sixty.mkv", "notes.txt"})
        FForm->OpenFile(media(name));
    FForm->OpenFile(media("missing.mkv"));
    QVERIFY(QFile::remove(media("gone.mkv")));

    // The menu is filled from the list at this moment, so the deletion has to come first. The
    // newest file leads: sixty.mkv, then seven.mkv.
    FForm->FillRecentMenu();
    QStringList listed;
    for (QAction *entry : recentEntries())
        listed << entry->text();
    // A file that could not be opened or read is not listed; one that has gone since is forgotten.
    QCOMPARE(listed, (QStringList{"&1  " + media("sixty.mkv"), "&2  " + media("seven.mkv")}));

    // The second entry is seven.mkv; opening it from the menu must also move it to the front.
    menu->actions().at(1)->trigger();
    QCOMPARE(FForm->FichierAnalyse->FileName, media("seven.mkv"));
    QCOMPARE(FForm->waOpenFile->Value, media("seven.mkv"));
    QCOMPARE(FForm->RecentFiles().Items().first(), media("seven.mkv"));
}

void tst_ReportWindow::openDialogStartsBesideTheLastFile()
{
    QFileDialog *od = FForm->od;
    // The object name that Qt's own file dialog gives its name field; a dialog without these
    // widgets fails the next check.
    auto *name = od->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    FForm->PrepareOpenDialog();
    QCOMPARE(od->directory().absolutePath(), QDir(GetVideoFolder()).absolutePath());

    FForm->OpenFile(media("seven.mkv"));
    // Puts a name in the field, so that the last check shows PrepareOpenDialog emptying it.
    od->selectFile(media("seven.mkv"));
    FForm->PrepareOpenDialog();
    QCOMPARE(od->directory().absolutePath(), QDir(FMedia.path()).absolutePath());
    QCOMPARE(name->text(), QString());
}

QTEST_MAIN(tst_ReportWindow)
#include "tst_reportwindow.moc"
