/*
 * Drives a script page with an editor, a message memo, a run button, a macro recorder and file
 * dialogs, mostly by calling its click handlers directly. Page joins such a frame to a list of two
 * actions: running a script calls the actions, and setting an action while recording writes a line
 * into the editor. Modal boxes and dialogs block their caller, so AnswerWith and AcceptWith must
 * be called before the handler that opens them; their timers fire inside the modal event loop. The
 * recorder's target, MacroTarget, is global and outlives a single frame, so recording has to be
 * stopped before a test ends.
 */
#include "shell/uScriptFrame.h"

#include "actions/uCvActionList.h"
#include "actions/uCvScript.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QDateTime>
#include <QGroupBox>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

// An empty edit gives a list with one empty string, never an empty list, so first() and last()
// always have a line to return.
QStringList Lines(const QPlainTextEdit *edit)
{
    return edit->toPlainText().split(QLatin1Char('\n'));
}

// A frame with a list of actions attached to its engine, as the two lists of the program are.
struct Page
{
    // ScriptName is the name a script calls the action by, and OnApply leaves a trace the tests
    // can compare: the values passed to Tolerance, in order, and the number of times Reenter ran.
    Page()
    {
        tolerance = new TIntegerAction(QStringLiteral("iaTolerance"), &list);
        tolerance->ScriptName = QStringLiteral("Tolerance");
        tolerance->OnApply = [this](int value) { applied << value; };
        reenter = new TNopeAction(QStringLiteral("naReenter"), &list);
        reenter->ScriptName = QStringLiteral("Reenter");
        // Runs while a script is executing, so this presses the run button from inside a run.
        reenter->OnApply = [this] {
            ++reentries;
            frame.ExecuteBtnClick();
        };
        list.SetPascalScript(frame.CvScript);
    }
    // Stops a recording that is still on when a failed check returns early, so that MacroTarget
    // does not stay set for the next test. Stopping when nothing is recorded adds nothing.
    ~Page() { frame.BitBtn2Click(); }

    TScriptFrame frame;
    // Declared after the frame, so it is destroyed first, while the script engine it is attached
    // to still exists.
    TCvActionList list;
    TIntegerAction *tolerance;
    TNopeAction *reenter;
    QList<int> applied;
    int reentries = 0;
};

// Answers the next question box with that button.
void AnswerWith(QMessageBox::StandardButton answer, bool &asked)
{
    // The zero timer waits for the next event loop, which is the one the question box starts. If
    // no box is up by then, asked stays false and the caller's check fails. The variable is held
    // by reference and must outlive the timer.
    QTimer::singleShot(0, [answer, &asked] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = true;
        box->button(answer)->click();
    });
}

// Accepts the frame's file dialog with a name typed into it.
void AcceptWith(QFileDialog *dialog, const QString &name)
{
    // Qt's own dialog is needed here: a native one cannot be relied on to follow selectFile and
    // accept, and has no child widgets for checkFilters to find.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // With the dialog as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog, name] {
        dialog->selectFile(name);
        // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs, with its handling of the typed name.
        static_cast<QDialog *>(dialog)->accept();
    });
}

} // namespace

class TestScriptFrame : public QObject
{
    Q_OBJECT

private slots:
    void newPage();
    void layout_data();
    void layout();
    void run_data();
    void run();
    void secondRunIsRefusedWhileOneRuns();
    void recorder();
    void startTwiceRestartsAndStopTwiceAddsNothing();
    void macroHeader_data();
    void macroHeader();
    void saveAndLoadThroughTheDialogs();
    void unreadableFileIsReported();
    void editedScriptIsNotLostUnasked_data();
    void editedScriptIsNotLostUnasked();
};

void TestScriptFrame::newPage()
{
    TScriptFrame frame;
    QVERIFY(frame.isHidden());
    QCOMPARE(Lines(frame.Editor),
             (QStringList{QStringLiteral("//Écrivez un script entre begin et end."),
                          QStringLiteral("//N'oubliez pas de finir chaque commande par ;"), QString(),
                          QStringLiteral("begin"), QString(), QStringLiteral("end.")}));
    QCOMPARE(frame.BitBtn1->text(), QStringLiteral("Démarrer"));
    QCOMPARE(frame.ExecuteBtn->text(), QStringLiteral("Exécuter"));
    QCOMPARE(frame.od->windowTitle(), QStringLiteral("Ouvrir un script"));
    QCOMPARE(frame.sd->windowTitle(), QStringLiteral("Enregistrer le script"));
}

void TestScriptFrame::layout_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("declared size") << QSize(745, 506);
    QTest::newRow("large page") << QSize(1200, 800);
    // Low enough to reach the limit on the panel: 350 - 289 - 100 is -39, so its top must be held
    // at 0.
    QTest::newRow("small page") << QSize(400, 350);
}

void TestScriptFrame::layout()
{
    QFETCH(QSize, size);
    TScriptFrame frame;
    frame.resize(size);
    // A hidden widget gets its resize event only when it is shown, so the layout is asked for
    // directly.
    frame.ArrangeControls();
    const int w = size.width();
    const int h = size.height();
    // For 745 x 506 the editor is 616 x 382 at (8, 8), the memo 616 x 100 at (8, 398) and the
    // panel 121 x 289 at (624, 117). The editor ends at 390, which leaves a gap of 8 above the
    // memo.
    QCOMPARE(frame.Editor->geometry(), QRect(8, 8, w - 121 - 8, h - 100 - 24));
    QCOMPARE(frame.Memo->geometry(), QRect(8, h - 100 - 8, w - 121 - 8, 100));
    QCOMPARE(frame.Panel->geometry(), QRect(w - 121, qMax(0, h - 289 - 100), 121, 289));
}

void TestScriptFrame::run_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("lastLines");
    QTest::addColumn<QList<int>>("applied");
    // A failed compile runs nothing: its error and summary stay the last lines.
    QTest::newRow("empty editor") << QString()
                                  << QStringList{QStringLiteral("[Error] (1:1): 'begin' expected but end of file found"),
                                                 QStringLiteral("### Compilation Failed")}
                                  << QList<int>();
    QTest::newRow("action call") << QStringLiteral("begin\n  Tolerance(250);\nend.")
                                 << QStringList{QStringLiteral("*** Compilation succeeded ***"),
                                                QStringLiteral("*** Successfully Executed ***")}
                                 << QList<int>{250};
}

void TestScriptFrame::run()
{
    QFETCH(QString, script);
    QFETCH(QStringList, lastLines);
    QFETCH(QList<int>, applied);
    Page page;
    page.frame.Editor->setPlainText(script);
    // Left-over text that the run must clear before it writes its own messages.
    page.frame.Memo->setPlainText(QStringLiteral("old messages"));
    page.frame.ExecuteBtnClick();
    const QStringList memo = Lines(page.frame.Memo);
    QVERIFY(!memo.contains(QStringLiteral("old messages")));
    // Compares the last two lines only, so messages ahead of them do not matter.
    QCOMPARE(memo.mid(memo.size() - 2), lastLines);
    if (script.isEmpty())
        QVERIFY(memo.first().startsWith(QStringLiteral("[Error]")));
    QCOMPARE(page.applied, applied);
    // The button has to be usable again after a failed compile as well as after a good run.
    QVERIFY(page.frame.ExecuteBtn->isEnabled());
}

void TestScriptFrame::secondRunIsRefusedWhileOneRuns()
{
    Page page;
    // Tolerance(7) comes after the nested attempt and shows that the outer run carries on. Had the
    // nested run been accepted, Reenter would have run again and the count would pass 1.
    page.frame.Editor->setPlainText(QStringLiteral("begin\n  Reenter;\n  Tolerance(7);\nend."));
    page.frame.ExecuteBtnClick();
    QCOMPARE(page.reentries, 1);
    QCOMPARE(page.applied, QList<int>{7});
    // An exact match of two lines: the refused call neither cleared the memo nor wrote to it.
    QCOMPARE(Lines(page.frame.Memo),
             (QStringList{QStringLiteral("*** Compilation succeeded ***"),
                          QStringLiteral("*** Successfully Executed ***")}));
}

void TestScriptFrame::recorder()
{
    Page page;
    page.frame.BitBtn1Click();
    QVERIFY(page.frame.Recording());
    page.tolerance->SetValue(250);
    page.frame.BitBtn2Click();
    QVERIFY(!MacroTarget);
    // Set after the stop, so 300 must not turn up in the macro.
    page.tolerance->SetValue(300);

    const QStringList lines = Lines(page.frame.Editor);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(0).startsWith(QStringLiteral("//Macro enregistrée le ")));
    QVERIFY(lines.at(0).contains(QStringLiteral(" à partir de ")));
    QCOMPARE(lines.mid(1), (QStringList{QStringLiteral("begin"), QStringLiteral("    Tolerance(250);"),
                                        QStringLiteral("end.")}));

    // Forgets the values seen while recording, so that the next comparison covers only what the
    // replayed macro applies. The macro is run exactly as recorded, header comment included.
    page.applied.clear();
    page.frame.ExecuteBtnClick();
    QCOMPARE(page.applied, QList<int>{250});
    QCOMPARE(Lines(page.frame.Memo).last(), QStringLiteral("*** Successfully Executed ***"));
}

void TestScriptFrame::startTwiceRestartsAndStopTwiceAddsNothing()
{
    Page page;
    page.frame.BitBtn1Click();
    page.tolerance->SetValue(1);
    // Starting again drops what was recorded so far: the line for 1 is gone and only Tolerance(2)
    // remains.
    page.frame.BitBtn1Click();
    page.tolerance->SetValue(2);
    page.frame.BitBtn2Click();
    // A second stop must not close the macro again; a further "end." would make more than four
    // lines.
    page.frame.BitBtn2Click();
    const QStringList lines = Lines(page.frame.Editor);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(0).startsWith(QStringLiteral("//Macro enregistrée le ")));
    QCOMPARE(lines.mid(1), (QStringList{QStringLiteral("begin"), QStringLiteral("    Tolerance(2);"),
                                        QStringLiteral("end.")}));
}

void TestScriptFrame::macroHeader_data()
{
    QTest::addColumn<QLocale>("system");
    QTest::addColumn<QString>("expected");
    const QString french = QStringLiteral("//Macro enregistrée le 15/12/2026 à partir de 09:05:07");
    // The C locale is what Qt reports when none is configured. It gets the French date form, not
    // the C one.
    QTest::newRow("no configured locale reads French") << QLocale::c() << french;
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << french;
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << QStringLiteral("//Macro enregistrée le 15.12.26 à partir de 09:05:07");
}

void TestScriptFrame::macroHeader()
{
    QFETCH(QLocale, system);
    QFETCH(QString, expected);
    // Fixed values make the text predictable, and 9:05:07 shows that the hour is padded to two
    // digits.
    QCOMPARE(TScriptFrame::MacroHeader(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)), system), expected);
}

namespace {

// The dialog reads the filters' texts; the second one lists files without an extension too.
void checkFilters(QFileDialog *dialog)
{
    // fileTypeCombo is the object name Qt gives the filter box inside its own dialog, so this
    // works only after AcceptWith has turned the native dialog off.
    auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    // A failure here leaves this helper only; the calling test goes on, though it is marked as
    // failed.
    QVERIFY(types);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i)
        shown << types->itemText(i);
    QCOMPARE(shown, (QStringList{QStringLiteral("Scripts (*.pas *.txt)"), QStringLiteral("Tous les fichiers (*)")}));
    dialog->selectNameFilter(dialog->nameFilters().at(1));
    auto *model = dialog->findChild<QFileSystemModel *>();
    QVERIFY(model);
    // The pattern must be a plain star: "*.*" would hide names that have no dot.
    QCOMPARE(model->nameFilters(), QStringList{QStringLiteral("*")});
}

}

void TestScriptFrame::saveAndLoadThroughTheDialogs()
{
    QTemporaryDir dir;
    TScriptFrame frame;
    // The accented letter makes the encoding count: the saved bytes are compared with the local
    // 8-bit form, and loading has to turn them back into the same text.
    const QString text = QStringLiteral("// été\nbegin\nend.");
    frame.Editor->setPlainText(text);
    // The name is typed without an extension, and the file is then looked for as macro.txt, so the
    // dialog has to add the suffix.
    AcceptWith(frame.sd, dir.filePath(QStringLiteral("macro")));
    frame.SaveBtnClick();
    QFile saved(dir.filePath(QStringLiteral("macro.txt")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), text.toLocal8Bit());
    checkFilters(frame.sd);
    frame.Editor->clear();
    AcceptWith(frame.od, dir.filePath(QStringLiteral("macro.txt")));
    frame.LoadBtnClick();
    QCOMPARE(frame.Editor->toPlainText(), text);
    checkFilters(frame.od);

    // A cancelled dialog changes nothing.
    QTimer::singleShot(0, frame.od, [&frame] { frame.od->reject(); });
    frame.LoadBtnClick();
    QCOMPARE(frame.Editor->toPlainText(), text);
}

void TestScriptFrame::unreadableFileIsReported()
{
    QTemporaryDir dir;
    TScriptFrame frame;
    frame.Editor->setPlainText(QStringLiteral("begin end."));
    QVERIFY_THROWS_EXCEPTION(EScriptFileError, frame.LoadScript(dir.filePath(QStringLiteral("missing.txt"))));
    // The folders do not exist, so the file cannot be created.
    QVERIFY_THROWS_EXCEPTION(EScriptFileError,
                             frame.SaveScript(dir.filePath(QStringLiteral("no/such/folder/a.txt"))));
    // Neither failure may touch the text in the editor.
    QCOMPARE(frame.Editor->toPlainText(), QStringLiteral("begin end."));
}

void TestScriptFrame::editedScriptIsNotLostUnasked_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("dialogOpened");
    QTest::newRow("cancel keeps the script") << int(QMessageBox::Cancel) << false;
    QTest::newRow("discard goes on") << int(QMessageBox::Discard) << true;
}

// Loading over a script edited since it was loaded or saved asks first.
void TestScriptFrame::editedScriptIsNotLostUnasked()
{
    QFETCH(int, answer);
    QFETCH(bool, dialogOpened);
    TScriptFrame frame;
    QVERIFY(!frame.Modified());
    frame.Editor->insertPlainText(QStringLiteral("// mine\n"));
    QVERIFY(frame.Modified());
    const QString edited = frame.Editor->toPlainText();
    bool asked = false;
    bool opened = false;
    // The two timers follow the order of events: the question is answered at once, and 50 ms later
    // the file dialog is looked for and closed.
    AnswerWith(QMessageBox::StandardButton(answer), asked);
    frame.od->setOption(QFileDialog::DontUseNativeDialog);
    QTimer::singleShot(50, frame.od, [&frame, &opened] {
        opened = frame.od->isVisible();
        frame.od->reject();
    });
    frame.LoadBtnClick();
    // After a cancel, LoadBtnClick returns before the 50 ms are over. The wait lets that timer
    // fire and find no dialog.
    QTest::qWait(100);
    QVERIFY(asked);
    QCOMPARE(opened, dialogOpened);
    // Holds for the discard row too, because the file dialog that followed was rejected and
    // nothing was loaded.
    QCOMPARE(frame.Editor->toPlainText(), edited);
}

QTEST_MAIN(TestScriptFrame)
#include "tst_scriptframe.moc"
