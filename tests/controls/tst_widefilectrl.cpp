/*
 * Runs the folder and file edits through real modal dialogs, with a timer in the place of the
 * user. A test first arms AnswerNextDialog(), then starts a browse that blocks until the dialog
 * closes; the timer fires inside the dialog's event loop, notes what it shows and accepts or
 * rejects it. The comparisons follow once the browse has returned, on the edit's own state and on
 * the names that Calls received from the callbacks. The order matters: a browse with no answer
 * armed would wait for a person.
 */
#include "controls/uWideFileCtrl.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

// Answers the next modal file dialog once it is up; `seen` tells whether it came. The answer
// must close the dialog whatever it finds, so it records and the test compares afterwards.
void AnswerNextDialog(std::function<void(QFileDialog *)> answer, bool &seen)
{
    // The timer keeps a reference to `seen`, so the caller's variable has to live until the dialog
    // has been answered.
    seen = false;
    auto *timer = new QTimer;
    // The dialog does not exist yet when the answer is armed, so the timer looks for it every 10
    // ms.
    timer->setInterval(10);
    // `answer` is copied into the lambda because this function has returned long before the timer
    // fires.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, &seen] {
        // A modal widget of another kind fails the cast and the search goes on.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the answer runs, so that a tick arriving while the dialog is being
        // handled cannot answer it twice.
        timer->stop();
        timer->deleteLater();
        seen = true;
        // The dialog is also the context object of the delayed reject below, so Qt drops that call
        // if the dialog is deleted first.
        answer(dialog);
        // An answer that failed to close the dialog must not leave the test waiting forever.
        QTimer::singleShot(2000, dialog, [dialog] { dialog->reject(); });
    });
    timer->start();
}

// Types the path as a user would: selectFile() leaves a focused name field alone.
void Choose(QFileDialog *dialog, const QString &path)
{
    // "fileNameEdit" is the object name inside Qt's own file dialog; a native dialog has no such
    // child, which is why these tests need the Qt one.
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so it still
    // runs the file dialog's version with its checks on the name.
    static_cast<QDialog *>(dialog)->accept();
}

// Collects the names passed to an edit's two callbacks, in order. The callbacks hold pointers to
// this object and to the edit, so both must live through each browse.
struct Calls
{
    QStringList after;
    QStringList abort;

    void Attach(TWideDialogEdit &edit)
    {
        // A failed QCOMPARE returns from the lambda only. The name is then not recorded, so the
        // test's later comparison of the list fails as well.
        edit.OnAfterDialog = [this, &edit](TWideDialogEdit *sender, const QString &name) {
            QCOMPARE(sender, &edit);
            after << name;
        };
        edit.OnAbortDialog = [this, &edit](TWideDialogEdit *sender, const QString &name) {
            QCOMPARE(sender, &edit);
            abort << name;
        };
    }
};

// Gives the form expected of a chosen folder: "/tmp/Videos" becomes "/tmp/Videos/", while the root
// "/" already ends with its separator and stays as it is.
QString WithSeparator(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}

} // namespace

class TestWideFileCtrl : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void newControls();
    void chosenFolderEndsWithASeparator_data();
    void chosenFolderEndsWithASeparator();
    void missingStartFolderIsDropped();
    void newFolderButton_data();
    void newFolderButton();
    void buttonOpensTheDialog();
    void fileChosen();
    void fileDialogCancelled();
};

void TestWideFileCtrl::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("buttonWidth");

    QTest::newRow("300 wide") << 300 << 21 << 21;
    QTest::newRow("wider button") << 200 << 25 << 30;
}

void TestWideFileCtrl::layout()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, buttonWidth);
    TWideDirectoryEdit edit;
    edit.SetButtonWidth(buttonWidth);
    edit.resize(width, height);
    // Qt holds back the resize event of a hidden widget until it is shown, so the positions are
    // read after show().
    edit.show();
    // Positions inside the border, as the children see them.
    QCOMPARE(edit.TntEdit()->parentWidget()->geometry(), edit.contentsRect());
    // For the row 300 by 21 with a button of 21, the field is 300 - 21 - 4 = 275 wide and 19 high,
    // and the button starts at x = 275. They touch without overlapping.
    QCOMPARE(edit.TntEdit()->geometry(), QRect(0, 1, width - buttonWidth - 4, height - 2));
    QCOMPARE(edit.TntSpeedButton()->geometry(), QRect(width - buttonWidth - 4, 1, buttonWidth, height - 4));
}

void TestWideFileCtrl::newControls()
{
    TWideFileEdit file;
    QCOMPARE(file.height(), 21);
    QCOMPARE(file.ButtonWidth(), 21);
    QCOMPARE(file.frameWidth(), 1);
    // The path cannot be typed into the field; it changes through the setters or the dialog.
    QVERIFY(file.TntEdit()->isReadOnly());
    QVERIFY(!file.TntEdit()->hasFrame());
    QVERIFY(!file.TntSpeedButton()->autoRaise());
    QVERIFY(!file.TntSpeedButton()->icon().isNull());
    QCOMPARE(file.DialogOptions(), file.TnTopenDialog()->options());
    // As a child of the edit, the dialog is deleted together with it.
    QCOMPARE(file.TnTopenDialog()->parent(), &file);
    file.SetButtonHint(QStringLiteral("Parcourir"));
    QCOMPARE(file.TntSpeedButton()->toolTip(), QStringLiteral("Parcourir"));

    TWideDirectoryEdit folder;
    QVERIFY(folder.Root().isEmpty());
    // A folder set by code is shown as given, with no check that it exists and no separator added.
    folder.SetFolder(QStringLiteral("/nulle/part"));
    QCOMPARE(folder.TntEdit()->text(), QStringLiteral("/nulle/part"));
}

void TestWideFileCtrl::chosenFolderEndsWithASeparator_data()
{
    QTest::addColumn<bool>("root");
    QTest::newRow("a folder gets its separator") << false;
    QTest::newRow("the file-system root keeps its single one") << true;
}

void TestWideFileCtrl::chosenFolderEndsWithASeparator()
{
    QFETCH(bool, root);
    QTemporaryDir temp;
    QVERIFY(QDir(temp.path()).mkdir(QStringLiteral("Videos")));
    // The root row needs nothing created; the other one chooses the folder just made in the
    // temporary directory.
    const QString chosen = root ? QDir::rootPath() : temp.filePath(QStringLiteral("Videos"));

    TWideDirectoryEdit edit;
    edit.SetDialogTitle(QStringLiteral("Dossier de destination"));
    Calls calls;
    calls.Attach(edit);
    bool seen;
    QString title;
    AnswerNextDialog([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        Choose(dialog, chosen);
    }, seen);
    edit.Browse();
    QVERIFY(seen);
    QCOMPARE(title, QStringLiteral("Dossier de destination"));
    // The folder is compared with its final separator, and the field and the callback must both
    // carry that same text.
    QCOMPARE(edit.Folder(), WithSeparator(chosen));
    QCOMPARE(edit.TntEdit()->text(), edit.Folder());
    QCOMPARE(calls.after, QStringList{edit.Folder()});
    QVERIFY(calls.abort.isEmpty());

    // An existing folder is selected when the dialog opens, so confirming at once keeps it.
    AnswerNextDialog([](QFileDialog *dialog) { static_cast<QDialog *>(dialog)->accept(); }, seen);
    edit.Browse();
    QVERIFY(seen);
    QCOMPARE(edit.Folder(), WithSeparator(chosen));
}

void TestWideFileCtrl::missingStartFolderIsDropped()
{
    QTemporaryDir temp;
    // Only the path is built here; the folder itself is never created, so the browse starts from
    // one that is missing.
    const QString gone = temp.filePath(QStringLiteral("efface"));
    TWideDirectoryEdit edit;
    edit.SetFolder(gone);
    Calls calls;
    calls.Attach(edit);
    bool seen;
    QStringList selected;
    AnswerNextDialog([&](QFileDialog *dialog) {
        selected = dialog->selectedFiles();
        dialog->reject();
    }, seen);
    edit.Browse();
    QVERIFY(seen);
    QVERIFY(!selected.contains(gone));
    // The missing folder is dropped before the dialog is answered, so the abort callback gets an
    // empty name and Folder() ends up empty, while the field keeps showing the old path.
    QCOMPARE(calls.abort, QStringList{QString()});
    QVERIFY(calls.after.isEmpty());
    QVERIFY(edit.Folder().isEmpty());
    QCOMPARE(edit.TntEdit()->text(), gone);
}

void TestWideFileCtrl::newFolderButton_data()
{
    QTest::addColumn<bool>("canCreateNew");
    QTest::newRow("without") << false;
    QTest::newRow("with") << true;
}

void TestWideFileCtrl::newFolderButton()
{
    QFETCH(bool, canCreateNew);
    QTemporaryDir temp;
    QString folder = temp.path();
    bool seen;
    bool ownDialog = false;
    bool newFolderShown = false;
    AnswerNextDialog([&](QFileDialog *dialog) {
        // These values are read while the dialog is up, because after reject() the button is no
        // longer visible.
        ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
        auto *button = dialog->findChild<QToolButton *>(QStringLiteral("newFolderButton"));
        // The button counts as offered only if it exists, can be seen and can be used, so either
        // hiding or disabling it satisfies the row "without".
        newFolderShown = button && button->isVisible() && button->isEnabled();
        dialog->reject();
    }, seen);
    // `folder` is passed in as the start and would receive the choice; a cancelled dialog returns
    // false and leaves it unchanged.
    QVERIFY(!BrowseWideFolder(QStringLiteral("Choisir"), QString(), folder, canCreateNew));
    QVERIFY(seen);
    QVERIFY(ownDialog);
    QCOMPARE(newFolderShown, canCreateNew);
    QCOMPARE(folder, temp.path());
}

void TestWideFileCtrl::buttonOpensTheDialog()
{
    TWideDirectoryEdit edit;
    Calls calls;
    calls.Attach(edit);
    bool seen;
    AnswerNextDialog([](QFileDialog *dialog) { dialog->reject(); }, seen);
    // click() runs the button's handler at once, so it returns only after the armed answer has
    // closed the dialog.
    edit.TntSpeedButton()->click();
    QVERIFY(seen);
    QCOMPARE(calls.abort.size(), 1);
}

void TestWideFileCtrl::fileChosen()
{
    QTemporaryDir temp;
    const QString muxer = temp.filePath(QStringLiteral("mkvmerge"));
    // An empty file is enough: it has to be there to be chosen, and nothing in this test runs it.
    QFile file(muxer);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    TWideFileEdit edit;
    edit.SetDialogTitle(QStringLiteral("Localiser mkvmerge"));
    edit.SetInitialDir(temp.path());
    edit.SetFilter(QStringLiteral("Tous Fichiers (*);;Programmes (mkvmerge mkvmerge.exe)"));
    // The index counts from 1, so 2 picks the second of the filters separated by ";;".
    edit.SetFilterIndex(2);
    // The first option is needed by Choose(), which looks for a child of Qt's own dialog; the
    // second is read back to show that options given to the edit reach the dialog.
    edit.SetDialogOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontResolveSymlinks);
    Calls calls;
    calls.Attach(edit);
    bool seen;
    QFileDialog *shown = nullptr;
    QString title, directory, filter;
    bool symlinksKept = false;
    AnswerNextDialog([&](QFileDialog *dialog) {
        shown = dialog;
        title = dialog->windowTitle();
        // Both sides are compared in canonical form, since the temporary directory may itself be
        // reached through a symbolic link.
        directory = QDir(dialog->directory()).canonicalPath();
        filter = dialog->selectedNameFilter();
        symlinksKept = dialog->testOption(QFileDialog::DontResolveSymlinks);
        Choose(dialog, muxer);
    }, seen);
    edit.Browse();
    QVERIFY(seen);
    // The dialog that came up must be the edit's own, not one made for the occasion.
    QCOMPARE(shown, edit.TnTopenDialog());
    QCOMPARE(title, QStringLiteral("Localiser mkvmerge"));
    QCOMPARE(directory, QDir(temp.path()).canonicalPath());
    QCOMPARE(filter, QStringLiteral("Programmes (mkvmerge mkvmerge.exe)"));
    QVERIFY(symlinksKept);
    QCOMPARE(edit.FileName(), QDir::toNativeSeparators(muxer));
    QCOMPARE(edit.TntEdit()->text(), edit.FileName());
    QCOMPARE(calls.after, QStringList{edit.FileName()});
    QVERIFY(calls.abort.isEmpty());
}

void TestWideFileCtrl::fileDialogCancelled()
{
    TWideFileEdit edit;
    edit.SetFileName(QStringLiteral("/usr/bin/mkvmerge"));
    edit.SetDialogOptions(QFileDialog::DontUseNativeDialog);
    Calls calls;
    calls.Attach(edit);
    bool seen;
    AnswerNextDialog([](QFileDialog *dialog) { dialog->reject(); }, seen);
    edit.Browse();
    QVERIFY(seen);
    QCOMPARE(edit.FileName(), QStringLiteral("/usr/bin/mkvmerge"));
    QCOMPARE(edit.TntEdit()->text(), QStringLiteral("/usr/bin/mkvmerge"));
    // On cancel the abort callback gets the name the edit still holds, and both the name and the
    // field stay as they were.
    QCOMPARE(calls.abort, QStringList{QStringLiteral("/usr/bin/mkvmerge")});
    QVERIFY(calls.after.isEmpty());
}

QTEST_MAIN(TestWideFileCtrl)
#include "tst_widefilectrl.moc"
