/*
 * Checks the help window against two small action lists: the tabs and sorted entries it makes of
 * them, the fields it shows for the selected action, and the moments at which those fields are
 * renewed. Lists plays the part of the program's actions and reaches the form through
 * AddActionList; some tests change an action afterwards to see when the form notices. Labels,
 * ListOf and Select get at the list boxes by tab position and by exact label. Tests that need real
 * mouse, focus or size events show the form and wait for it first.
 */
#include "shell/uHelpForm.h"

#include "actions/uCvActionList.h"
#include "actions/uScriptAction.h"
#include "controls/uLinkEdit.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTest>

namespace {

// Two lists as the main window declares them: a few page and shell actions, and workflow ones
// out of alphabetical order.
struct Lists
{
    Lists()
    {
        help = new TCheckAction(QStringLiteral("caHelp"), &main);
        help->ScriptName = QStringLiteral("Help");
        help->Switch = QStringLiteral("h");
        help->setShortcut(QKeySequence(Qt::Key_F1));
        // Both hints start out the same, so the text does not depend on the action's state until a
        // test gives TrueHint another value.
        help->TrueHint = QStringLiteral("Affiche ou masque la page d'aide");
        help->FalseHint = help->TrueHint;
        help->SetDefaultValue(false);

        quit = new TNopeAction(QStringLiteral("naQuit"), &main);
        quit->ScriptName = QStringLiteral("Quitter");
        quit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

        enchainer = new TBooleanAction(QStringLiteral("baEnchainer"), &actions);
        enchainer->ScriptName = QStringLiteral("Enchainer");
        enchainer->Switch = QStringLiteral("e");
        // This name is used for the parameter both in the declaration, "const aBoolean:Boolean",
        // and in the switch, "/e=aBoolean".
        enchainer->Variables = QStringLiteral("aBoolean");
        enchainer->SetHint(QStringLiteral("Si True, la réparation suit l'analyse\r\nsans intervention."));

        saveFolder = new TWidestringAction(QStringLiteral("waSaveFolder"), &actions);
        saveFolder->ScriptName = QStringLiteral("SaveFolder");
        saveFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        saveFolder->Comments = QStringList{QStringLiteral("Voir aussi SameFolder"), QStringLiteral("<b>gras</b>")};

        abort = new TNopeAction(QStringLiteral("naAbort"), &actions);
        abort->ScriptName = QStringLiteral("Abort");
        abort->Switch = QStringLiteral("esc");
        abort->setShortcut(QKeySequence(Qt::Key_Escape));
        abort->SetHint(QStringLiteral("Interrompre l'analyse ou la réparation."));
        abort->OnApply = [this] { ++aborts; };

        // The lowercase name, added last, tells the sort orders apart. Ignoring case it comes
        // between Abort and Enchainer; by character code it would end up after SaveFolder.
        lower = new TNopeAction(QStringLiteral("naBeta"), &actions);
        lower->ScriptName = QStringLiteral("beta");
    }

    // The form works on these lists, so the tests declare Lists before the form, and the form is
    // destroyed first.
    TCvActionList main;
    TCvActionList actions;
    TCheckAction *help;
    TNopeAction *quit;
    TBooleanAction *enchainer;
    TWidestringAction *saveFolder;
    TNopeAction *abort;
    TNopeAction *lower;
    int aborts = 0;
};

QStringList Labels(QListWidget *lb)
{
    QStringList labels;
    for (int i = 0; i < lb->count(); ++i)
        labels << lb->item(i)->text();
    return labels;
}

// Relies on each tab page holding a single list box; the tab must already exist.
QListWidget *ListOf(THelpForm &form, int tab)
{
    return form.pc->widget(tab)->findChild<QListWidget *>();
}

// The label has to match in full, shortcut included, as in "Help (F1)". When nothing matches,
// value(0) yields a null item instead of reading past the end of the result.
void Select(QListWidget *lb, const QString &label)
{
    lb->setCurrentItem(lb->findItems(label, Qt::MatchExactly).value(0));
}

} // namespace

class TestHelpForm : public QObject
{
    Q_OBJECT

private slots:
    void tabsAndSortedEntries();
    void entriesNamedAsTheMenusNameThem();
    void refillingATabListsEachActionOnce();
    void fieldsOfTheSelectedAction_data();
    void fieldsOfTheSelectedAction();
    void doubleClickRunsTheAction_data();
    void doubleClickRunsTheAction();
    void tabChangeShowsTheActiveSelection();
    void activationShowsTheSelectionAgain();
    void resizeRules();
    void closeBoxRaisesOnClose();
};

void TestHelpForm::tabsAndSortedEntries()
{
    Lists lists;
    THelpForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Aide de Timeweld"));
    // The guide comes first; the reference of the commands has its own tab.
    QCOMPARE(form.Pages->currentWidget(), form.Guide);
    QVERIFY(form.Guide->toPlainText().contains(QStringLiteral("Guide de Timeweld")));
    QCOMPARE(form.Pages->indexOf(form.Reference), 1);
    form.AddActionList(QStringLiteral("main"), &lists.main);
    form.AddActionList(QStringLiteral("actions"), &lists.actions);

    QCOMPARE(form.pc->count(), 2);
    QCOMPARE(form.pc->tabText(0), QStringLiteral("main"));
    QCOMPARE(form.pc->tabText(1), QStringLiteral("actions"));
    // The list boxes are named "lb" plus the number of their tab, counted from 1, while the tab
    // positions count from 0.
    QCOMPARE(ListOf(form, 0)->objectName(), QStringLiteral("lb1"));
    QCOMPARE(ListOf(form, 1)->objectName(), QStringLiteral("lb2"));
    QCOMPARE(Labels(ListOf(form, 0)), (QStringList{QStringLiteral("Help (F1)"), QStringLiteral("Quitter (Alt+F4)")}));
    QCOMPARE(Labels(ListOf(form, 1)),
             (QStringList{QStringLiteral("Abort (Esc)"), QStringLiteral("beta"), QStringLiteral("Enchainer"),
                          QStringLiteral("SaveFolder (Ctrl+S)")}));
    // Filling a tab selects its first entry, so the fields have an action to show before the user
    // picks one.
    QCOMPARE(ListOf(form, 1)->currentRow(), 0);
}

// The list speaks the interface's language; the fields keep the name scripts use.
void TestHelpForm::entriesNamedAsTheMenusNameThem()
{
    Lists lists;
    // The ampersand marks a menu's access key and must not appear in the list: "&Quit" is shown as
    // "Quit (Alt+F4)".
    lists.quit->SetCaption(QStringLiteral("&Quit"));
    lists.enchainer->SetCaption(QStringLiteral("Chain the repair"));
    THelpForm form;
    form.AddActionList(QStringLiteral("main"), &lists.main);
    form.AddActionList(QStringLiteral("actions"), &lists.actions);
    QCOMPARE(Labels(ListOf(form, 0)), (QStringList{QStringLiteral("Help (F1)"), QStringLiteral("Quit (Alt+F4)")}));
    QVERIFY(Labels(ListOf(form, 1)).contains(QStringLiteral("Chain the repair")));
    form.pc->setCurrentIndex(1);
    Select(ListOf(form, 1), QStringLiteral("Chain the repair"));
    QVERIFY(form.leName->RichText().startsWith(QStringLiteral("Enchainer ")));
}

// The second call with the same title fills the existing tab again, and its two entries must not
// double. The third title differs in case alone and still gets a new tab, named lb2 since it is
// the second tab, not the third call.
void TestHelpForm::refillingATabListsEachActionOnce()
{
    Lists lists;
    THelpForm form;
    form.AddActionList(QStringLiteral("main"), &lists.main);
    form.AddActionList(QStringLiteral("main"), &lists.main);
    form.AddActionList(QStringLiteral("Main"), &lists.main);
    QCOMPARE(form.pc->count(), 2);
    QCOMPARE(ListOf(form, 0)->count(), 2);
    QCOMPARE(ListOf(form, 1)->objectName(), QStringLiteral("lb2"));
}

void TestHelpForm::fieldsOfTheSelectedAction_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownHint");
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("switchLine");
    QTest::addColumn<QString>("comments");

    const QString switchHead = QStringLiteral("<i>Switch:    </i><B><color Navy><size 10>");
    const QString switchTail = QStringLiteral("</size></color></B>");
    // A two-state action is declared twice, once with a value to set and once without parameters,
    // and its switch is listed in three forms.
    QTest::newRow("two-state action with a switch")
        << "Help (F1)" << "Help    <size 12><color Black>F1</color></size>"
        << "Affiche ou masque la page d'aide"
        << "procedure setHelp(const fisTrue:Boolean);\nprocedure Help;" << switchHead + "/h +h -h" + switchTail << "";
    QTest::newRow("no shortcut, empty tags")
        << "Enchainer" << "Enchainer    <size 12><color Black></color></size>"
        << QStringLiteral("Si True, la réparation suit l'analyse\nsans intervention.")
        << "procedure Enchainer(const aBoolean:Boolean);" << switchHead + "/e=aBoolean" + switchTail << "";
    // A missing switch shows N/A in place of the syntax. The two comment lines are joined with a
    // line break tag, and the markup inside them is kept.
    QTest::newRow("no switch, comments joined")
        << "SaveFolder (Ctrl+S)" << "SaveFolder    <size 12><color Black>Ctrl+S</color></size>" << ""
        << "procedure SaveFolder(const aWidestring:widestring);" << switchHead + " N/A " + switchTail
        << "Voir aussi SameFolder<br><b>gras</b>";
}

void TestHelpForm::fieldsOfTheSelectedAction()
{
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(QString, shownHint);
    QFETCH(QString, declaration);
    QFETCH(QString, switchLine);
    QFETCH(QString, comments);
    Lists lists;
    THelpForm form;
    form.AddActionList(QStringLiteral("main"), &lists.main);
    form.AddActionList(QStringLiteral("actions"), &lists.actions);
    // Of the labels in the table, only "Help (F1)" belongs to the first list. The tab is then
    // brought to the front, because the fields describe the selection of the active tab.
    QListWidget *lb = ListOf(form, label.startsWith(QLatin1String("Help")) ? 0 : 1);
    form.pc->setCurrentWidget(lb->parentWidget());
    Select(lb, label);

    QCOMPARE(form.leName->RichText(), name);
    // Compared as plain text, in which the hint's carriage return and line feed count as a single
    // line break.
    QCOMPARE(form.leHint->toPlainText(), shownHint);
    QCOMPARE(form.leSyntaxe->toPlainText(), declaration);
    QCOMPARE(form.leSwitch->RichText(), switchLine);
    QCOMPARE(form.leCommentaire->RichText(), comments);
}

void TestHelpForm::doubleClickRunsTheAction_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("aborts");
    QTest::addColumn<QString>("folder");
    QTest::newRow("no-value action applies") << "Abort (Esc)" << 1 << "";
    // This action has no handler that supplies a value, so a double click must leave both its
    // folder and the abort counter as they were.
    QTest::newRow("typed action without prepare does nothing") << "SaveFolder (Ctrl+S)" << 0 << "";
}

void TestHelpForm::doubleClickRunsTheAction()
{
    QFETCH(QString, label);
    QFETCH(int, aborts);
    QFETCH(QString, folder);
    Lists lists;
    lists.saveFolder->Value = folder;
    THelpForm form;
    form.AddActionList(QStringLiteral("actions"), &lists.actions);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QListWidget *lb = ListOf(form, 0);
    QListWidgetItem *item = lb->findItems(label, Qt::MatchExactly).value(0);
    QVERIFY(item);
    // visualItemRect() answers in the viewport's coordinates, and an item view takes its mouse
    // events there, so the clicks go to the viewport and not to the list box.
    const QPoint centre = lb->visualItemRect(item).center();
    QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(lb->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(lists.aborts, aborts);
    QCOMPARE(lists.saveFolder->Value, folder);
}

void TestHelpForm::tabChangeShowsTheActiveSelection()
{
    Lists lists;
    THelpForm form;
    form.AddActionList(QStringLiteral("main"), &lists.main);
    form.AddActionList(QStringLiteral("actions"), &lists.actions);
    // Adding the second list must not take over the fields: they still show the first tab's
    // selection.
    QVERIFY(form.leName->RichText().startsWith(QLatin1String("Help")));

    form.pc->setCurrentIndex(1);
    QVERIFY(form.leName->RichText().startsWith(QLatin1String("Abort")));

    // A two-state action's hint follows its state.
    lists.help->TrueHint = QStringLiteral("Masque la page d'aide");
    lists.help->setChecked(true);
    lists.help->Apply();
    form.pc->setCurrentIndex(1);
    // The second tab was already current, so it is this change back to the first that renews the
    // fields and brings up the hint for the checked state.
    form.pc->setCurrentIndex(0);
    QCOMPARE(form.leHint->RichText(), QStringLiteral("Masque la page d'aide"));
}

void TestHelpForm::activationShowsTheSelectionAgain()
{
    Lists lists;
    THelpForm form;
    form.AddActionList(QStringLiteral("main"), &lists.main);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // A second window takes the focus away, so that the form can be activated again later. Both
    // changes depend on the window system and are therefore waited for.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!form.isActiveWindow());

    lists.help->TrueHint = QStringLiteral("Masque la page d'aide");
    lists.help->setChecked(true);
    lists.help->Apply();
    // Changing the action does not touch the form by itself: the old hint stays until the form
    // becomes active again.
    QCOMPARE(form.leHint->RichText(), QStringLiteral("Affiche ou masque la page d'aide"));
    form.activateWindow();
    QTRY_COMPARE(form.leHint->RichText(), QStringLiteral("Masque la page d'aide"));
}

void TestHelpForm::resizeRules()
{
    THelpForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(1000, 700);
    QTRY_COMPARE(form.height(), 700);
    // The reference tab is made current before it is measured, since the guide is the page shown
    // at first.
    form.Pages->setCurrentWidget(form.Reference);
    const QSize page = form.Reference->size();
    // Makes sure the new size has reached the page; the sums below are relative to it and would
    // also hold for a smaller one.
    QVERIFY(page.width() > 960 && page.height() > 640);
    // The tabs keep their place and their width of 321 and leave 8 pixels free at the bottom: on a
    // page 660 high they are 650 high.
    QCOMPARE(form.pc->geometry(), QRect(8, 2, 321, page.height() - 2 - 8));
    // The comment field takes the height left under the other fields: 660 minus 226 minus 8 gives
    // 426.
    QCOMPARE(form.leCommentaire->height(), page.height() - 226 - 8);
    // The fields on the right share one width, the page's less 335 for the tabs' side and 8 for
    // the margin: a page 980 wide gives 637.
    QCOMPARE(form.leName->width(), page.width() - 335 - 8);
    QCOMPARE(form.leHint->width(), form.leName->width());
    QCOMPARE(form.leSwitch->width(), form.leName->width());
    QCOMPARE(form.leSyntaxe->width(), form.leName->width());
    QCOMPARE(form.leCommentaire->width(), form.leName->width());
}

// Closing the window must hide it and call OnClose exactly once, so that whoever opened it can
// follow its state.
void TestHelpForm::closeBoxRaisesOnClose()
{
    THelpForm form;
    int closes = 0;
    form.OnClose = [&closes] { ++closes; };
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.close();
    QCOMPARE(closes, 1);
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TestHelpForm)
#include "tst_helpform.moc"
