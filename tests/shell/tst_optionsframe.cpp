/*
 * Checks an options page and an about box as real widgets. A test builds its own frame, drives it
 * through its public widgets and methods, then reads back texts, the selected item, visibility or
 * the number of signals raised, so no state passes from one test to the next. The window is shown
 * only where clicks, focus or real visibility matter; the other tests work on a hidden frame.
 * Signal spies are attached after the setup steps, so they count just what the tested step raises.
 */
#include "shell/uAbout.h"
#include "shell/uOptionsFrame.h"

#include "controls/uLinkEdit.h"
#include "controls/uWideFileCtrl.h"
#include "prefs/uPreferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and the slot of the same name then runs once per row.
class TestOptionsFrame : public QObject
{
    Q_OBJECT

private slots:
    void radioItemsKeepTheModeOrder();
    void changeModeSelectsWithoutAClick_data();
    void changeModeSelectsWithoutAClick();
    void userClickRaisesClick();
    void muxerNoticeFollowsTheFile();
    void toleranceExitOnFocusLoss();
    void toleranceExitOnlyWhenTheFieldIsLeft_data();
    void toleranceExitOnlyWhenTheFieldIsLeft();
    void aboutTitleHasAWhiteShadow();
    void textsNameWhatIsTrueHere();
};

void TestOptionsFrame::radioItemsKeepTheModeOrder()
{
    TOptionsFrame frame;
    QCOMPARE(frame.rgPrefs->Count(), 3);
    // findChildren walks the children in the order they were added, so indexing this list with the
    // enumerators proves that the buttons were created in the order of the enum values.
    const QList<QRadioButton *> items = frame.rgPrefs->findChildren<QRadioButton *>();
    QCOMPARE(items.at(spRegistre)->text(), QStringLiteral("Mode normal (réglages utilisateur)"));
    QCOMPARE(items.at(spPortable)->text(), QStringLiteral("Mode portable (clé USB)"));
    QCOMPARE(items.at(spNone)->text(), QStringLiteral("Ne pas enregistrer en quittant"));
    QCOMPARE(frame.rgPrefs->ItemIndex(), 0);
    QCOMPARE(frame.TntPageControl1->currentIndex(), 0);
    QCOMPARE(frame.TntPageControl1->count(), 4);
}

void TestOptionsFrame::textsNameWhatIsTrueHere()
{
    TOptionsFrame frame;
    // The expected path comes from SettingsFileOf rather than a literal, because its first part
    // depends on the user running the test; only its fixed end is compared further down.
    const QString preferences = frame.Memo_Preferences->toPlainText();
    QVERIFY2(preferences.contains("enregistrées dans vos réglages utilisateur ("
                                  + TCorvellPreferences::SettingsFileOf("Timeweld") + ") ou dans un fichier ini"),
             qPrintable(preferences));
    QVERIFY(TCorvellPreferences::SettingsFileOf("Timeweld").endsWith("/Corvell/Timeweld.conf"));
    QVERIFY(!preferences.contains("Windows"));

    QCOMPARE(frame.memoNoFile->toPlainText(),
             QStringLiteral("Le fichier mkvmerge n'a pas été trouvé. Installez-le avec « apt install mkvtoolnix », ou "
                            "copiez-le dans un dossier de votre système et indiquez ici son emplacement."));
    // The tried path must land in parentheses between "trouvé" and the full stop, with the rest of
    // the notice unchanged.
    frame.SetMkvmergeTried("chemin essayé : /opt/mkvmerge");
    QVERIFY(frame.memoNoFile->toPlainText().startsWith(
        "Le fichier mkvmerge n'a pas été trouvé (chemin essayé : /opt/mkvmerge). Installez-le avec"));
}

void TestOptionsFrame::changeModeSelectsWithoutAClick_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("item");
    QTest::newRow("registry") << int(spRegistre) << 0;
    QTest::newRow("portable") << int(spPortable) << 1;
    QTest::newRow("none") << int(spNone) << 2;
    // 7 matches no item. The expected 1 is the portable item selected beforehand, which tells
    // "left alone" apart from a fall back to item 0.
    QTest::newRow("out of range keeps the portable item") << 7 << 1;
}

void TestOptionsFrame::changeModeSelectsWithoutAClick()
{
    QFETCH(int, mode);
    QFETCH(int, item);
    TOptionsFrame frame;
    // Moves away from the initial item 0, so the registry row has a real change to make. The spy
    // is created after this call and does not count it.
    frame.gpChangeMode(spPortable);
    QSignalSpy clicks(frame.rgPrefs, &TRadioGroup::Click);
    frame.gpChangeMode(TSavePreferences(mode));
    QCOMPARE(frame.rgPrefs->ItemIndex(), item);
    QCOMPARE(clicks.count(), 0);
}

void TestOptionsFrame::userClickRaisesClick()
{
    TOptionsFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QSignalSpy clicks(frame.rgPrefs, &TRadioGroup::Click);
    QRadioButton *none = frame.rgPrefs->findChildren<QRadioButton *>().at(2);
    // Clicks 6 pixels from the left edge, on the round indicator. The default position is the
    // centre of the widget, which can lie beyond the text when the button is stretched.
    QTest::mouseClick(none, Qt::LeftButton, {}, QPoint(6, none->height() / 2));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(frame.rgPrefs->ItemIndex(), 2);
}

void TestOptionsFrame::muxerNoticeFollowsTheFile()
{
    QTemporaryDir dir;
    const QString muxer = dir.filePath(QStringLiteral("mkvmerge"));
    // An empty file is enough: the notice is expected to go once a file exists at that path,
    // whatever it holds.
    QFile file(muxer);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    TOptionsFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.feMkvMerge->SetFileName(dir.filePath(QStringLiteral("missing")));
    frame.TntPageControl1->setCurrentWidget(frame.TntTabSheet2);
    QVERIFY(frame.memoNoFile->isVisible());

    frame.TntPageControl1->setCurrentWidget(frame.TntTabSheet1);
    frame.feMkvMerge->SetFileName(muxer);
    // isVisible would be false for anything on a page that is not current, so isVisibleTo asks
    // whether the notice would show if its page did. It still would here: a new file name alone
    // does not refresh it, entering the page does.
    QVERIFY(frame.memoNoFile->isVisibleTo(frame.TntTabSheet2));
    frame.TntPageControl1->setCurrentWidget(frame.TntTabSheet2);
    QVERIFY(!frame.memoNoFile->isVisibleTo(frame.TntTabSheet2));

    // A folder is no muxer.
    frame.TntPageControl1->setCurrentWidget(frame.TntTabSheet1);
    // The folder exists, so a bare existence check would wrongly hide the notice. The name is set
    // from the first page because only the switch back triggers the check.
    frame.feMkvMerge->SetFileName(dir.path());
    frame.TntPageControl1->setCurrentWidget(frame.TntTabSheet2);
    QVERIFY(frame.memoNoFile->isVisible());
}

void TestOptionsFrame::toleranceExitOnFocusLoss()
{
    TOptionsFrame frame;
    // The page has to be the current one, since a widget on a hidden page cannot hold the focus.
    frame.TntPageControl1->setCurrentWidget(frame.TntTabSheet4);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QSignalSpy exits(&frame, &TOptionsFrame::EdToleranceExit);
    frame.EdTolerance->setFocus();
    // Focus arrives only once the window system has activated the window, hence the retrying check
    // instead of an immediate one.
    QTRY_VERIFY(frame.EdTolerance->hasFocus());
    frame.deTempFolder->TntEdit()->setFocus();
    QTRY_COMPARE(exits.count(), 1);
}

void TestOptionsFrame::toleranceExitOnlyWhenTheFieldIsLeft_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("exits");
    QTest::newRow("tab to the next control") << int(Qt::TabFocusReason) << 1;
    QTest::newRow("click on another control") << int(Qt::MouseFocusReason) << 1;
    QTest::newRow("page hidden") << int(Qt::OtherFocusReason) << 1;
    // Focus comes back to the field after a window switch or a context menu, so these two reasons
    // must not count as leaving it.
    QTest::newRow("another window activated") << int(Qt::ActiveWindowFocusReason) << 0;
    QTest::newRow("the field's context menu") << int(Qt::PopupFocusReason) << 0;
}

void TestOptionsFrame::toleranceExitOnlyWhenTheFieldIsLeft()
{
    QFETCH(int, reason);
    QFETCH(int, exits);
    TOptionsFrame frame;
    QSignalSpy spy(&frame, &TOptionsFrame::EdToleranceExit);
    // A hand-made event gives control over the reason without a visible window. sendEvent delivers
    // it before returning, so the spy can be read at once, and the event may live on the stack.
    QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
    QApplication::sendEvent(frame.EdTolerance, &out);
    QCOMPARE(spy.count(), exits);
}

void TestOptionsFrame::aboutTitleHasAWhiteShadow()
{
    TAboutFrame about;
    about.labTitre->SetCaption(QStringLiteral("Timeweld 2.4.4 Fr"));
    QImage image(about.labTitre->size(), QImage::Format_ARGB32);
    // Blue is neither of the two counted colours, so background pixels add nothing. DrawChildren
    // alone leaves out the window background, which could otherwise paint over the blue.
    image.fill(Qt::blue);
    about.labTitre->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int white = 0;
    int maroon = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds 1 on an exact match only; blended pixels at the edges of the letters are not
            // counted. The limit of 20 is low so that the result does not hang on one font.
            white += c == Qt::white;
            maroon += c == QColor(0x80, 0, 0);
        }
    }
    QVERIFY(white > 20);
    QVERIFY(maroon > 20);
    QVERIFY(about.leInfos->isReadOnly());
    QVERIFY(about.leClose->UseInternalCursor());
}

// Supplies a main with a QApplication, which widgets need. The moc include has to follow because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestOptionsFrame)
#include "tst_optionsframe.moc"
