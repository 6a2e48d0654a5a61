/*
 * Runs the save-preferences dialog modally and checks its French texts, its three buttons and the
 * ways of leaving it without a choice. Two data tables feed the text and button tests. The outcome
 * is read from Confirmed() and ChosenMode() together, because the mode has a value even when
 * nothing was chosen.
 */
#include "controls/uLinkEdit.h"
#include "prefs/uSavePrefs.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

class tst_SavePrefs : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void choices_data();
    void choices();
    void closeBoxIsNoChoice();
};

void tst_SavePrefs::texts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("normalPlace");
    QTest::addColumn<QString>("normalHint");
    QTest::addColumn<QString>("portableHint");

    // An empty file name makes texts() skip SetSettingsFile, so this row checks the wording the
    // form has from the start. The next row checks that a named file appears in the same
    // sentences.
    QTest::newRow("before the file is known") << QString() << "vos réglages utilisateur"
        << "Enregistre les préférences dans vos réglages utilisateur.\nSi un fichier ini existait, il est supprimé."
        << "Enregistre les préférences dans un fichier ini.\nEfface les valeurs contenues dans vos réglages utilisateur.";
    QTest::newRow("the file named") << "~/.config/Corvell/Timeweld.conf"
        << "vos réglages utilisateur, le fichier ~/.config/Corvell/Timeweld.conf"
        << "Enregistre les préférences dans le fichier ~/.config/Corvell/Timeweld.conf.\n"
           "Si un fichier ini existait, il est supprimé."
        << "Enregistre les préférences dans un fichier ini.\n"
           "Efface les valeurs contenues dans ~/.config/Corvell/Timeweld.conf.";
}

void tst_SavePrefs::texts()
{
    QFETCH(QString, file);
    QFETCH(QString, normalPlace);
    QFETCH(QString, normalHint);
    QFETCH(QString, portableHint);

    TSavePrefsForm form;
    if (!file.isEmpty())
        form.SetSettingsFile(file);
    // The mode already reads spRegistre before any button is pressed, so a caller has to ask
    // Confirmed() before acting on it.
    QCOMPARE(form.ChosenMode(), spRegistre);
    QVERIFY(!form.Confirmed());
    QCOMPARE(form.size(), QSize(551, 364));
    QVERIFY(form.LinkEdit1->RichText().startsWith(
        "<br><size 10><i>Voulez-vous enregistrer vos préférences pour pouvoir les retrouver au prochain lancement?"));
    QVERIFY(form.LinkEdit1->toPlainText().contains("soit pour les enregistrer dans " + normalPlace + " (mode normal)."));
    QVERIFY(form.LinkEdit1->toPlainText().contains("soit pour les enregistrer dans un fichier ini (mode portable)."));
    // The leading space matters: the text contains "enregistrer", which includes "registre" but
    // with no space before it, so only the separate word is refused.
    QVERIFY(!form.LinkEdit1->toPlainText().contains(" registre"));
    QCOMPARE(form.NormalBtn->text(), QStringLiteral("Normal"));
    QCOMPARE(form.PortableBtn->text(), QStringLiteral("Portable"));
    QCOMPARE(form.AucunBtn->text(), QStringLiteral("Aucun"));
    QCOMPARE(form.NormalBtn->toolTip(), normalHint);
    QCOMPARE(form.PortableBtn->toolTip(), portableHint);
    QCOMPARE(form.AucunBtn->toolTip(),
             QStringLiteral("Quitte sans enregistrer les préférences.\n"
                            "Si elles existaient dans un fichier ini ou dans vos réglages utilisateur,\nelles sont effacées."));
}

void tst_SavePrefs::choices_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("mode");

    QTest::newRow("Normal") << "Normal" << int(spRegistre);
    QTest::newRow("Portable") << "Portable" << int(spPortable);
    QTest::newRow("Aucun") << "Aucun" << int(spNone);
}

void tst_SavePrefs::choices()
{
    QFETCH(QString, button);
    QFETCH(int, mode);

    TSavePrefsForm form;
    QPushButton *pressed = button == "Normal" ? form.NormalBtn : button == "Portable" ? form.PortableBtn : form.AucunBtn;
    // Queued before exec(), which blocks until the dialog closes; the dialog's own event loop then
    // delivers the click.
    QTimer::singleShot(0, pressed, [pressed] { QTest::mouseClick(pressed, Qt::LeftButton); });
    form.exec();
    QVERIFY(!form.isVisible());
    QVERIFY(form.Confirmed());
    QCOMPARE(int(form.ChosenMode()), mode);

    // Running the same form again shows that cancelling withdraws the confirmation but not the
    // mode: after Portable, Confirmed() is false while ChosenMode() is still spPortable.
    QTimer::singleShot(0, &form, &TSavePrefsForm::CancelBtnClick);
    form.exec();
    QVERIFY(!form.Confirmed());
    QCOMPARE(int(form.ChosenMode()), mode);
}

void tst_SavePrefs::closeBoxIsNoChoice()
{
    TSavePrefsForm form;
    QTimer::singleShot(0, &form, [&form] { form.close(); });
    form.exec();
    QVERIFY(!form.Confirmed());
    QCOMPARE(form.ChosenMode(), spRegistre);

    // Escape takes another route than close(), being a key press sent to the form, and must
    // equally end exec() without a confirmation.
    QTimer::singleShot(0, &form, [&form] { QTest::keyClick(&form, Qt::Key_Escape); });
    form.exec();
    QVERIFY(!form.Confirmed());
}

QTEST_MAIN(tst_SavePrefs)
#include "tst_saveprefs.moc"
