#include "actions/uCvActionList.h"
#include "actions/uScriptAction.h"
#include "controls/TimelinePicture.h"
#include "controls/uLinkEdit.h"
#include "i18n/Translations.h"
#include "shell/uCvAppliMan.h"
#include "workflow/uMain.h"

#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// The English translation: every text of the interface has one, it is shown under an English
// locale only, and it changes no preference key and no switch.
class tst_Translations : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void cleanup();
    void everyTextTranslated();
    void languageFollowsTheLocale_data();
    void languageFollowsTheLocale();
    void sameKeysAndSwitches();

private:
    static QTemporaryDir *FHome;
};

QTemporaryDir *tst_Translations::FHome = nullptr;

namespace {

QString SourceDir()
{
    return qEnvironmentVariable("TIMEWELD_SOURCE_DIR");
}

// Messages of a Linguist file that have no finished translation, as "context: source".
QStringList Untranslated(const QString &tsFile, int &messages)
{
    QFile file(tsFile);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + tsFile};
    QXmlStreamReader xml(&file);
    QStringList untranslated;
    QString context;
    QString source;
    messages = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            ++messages;
        } else if (xml.name() == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            if (!type.isEmpty() || xml.readElementText(QXmlStreamReader::IncludeChildElements).isEmpty())
                untranslated << context + QStringLiteral(": ") + source;
        }
    }
    if (xml.hasError())
        untranslated << xml.errorString();
    return untranslated;
}

QStringList ActionNames(const TForm1 &form)
{
    QStringList names;
    for (const TCustomCvActionList *list : {static_cast<const TCustomCvActionList *>(form.al),
                                            static_cast<const TCustomCvActionList *>(form.am)}) {
        for (QAction *action : list->Actions()) {
            if (auto *typed = qobject_cast<TCustomAbstractAction *>(action))
                names << typed->objectName() + QLatin1Char('=') + typed->ScriptName + QLatin1Char('/') + typed->Switch;
        }
    }
    return names;
}

} // namespace

void tst_Translations::initMain()
{
    FHome = new QTemporaryDir;
    qputenv("HOME", FHome->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (FHome->path() + "/.config").toLocal8Bit());
}

void tst_Translations::cleanup()
{
    InstallTranslations(QLocale::c());
}

void tst_Translations::everyTextTranslated()
{
    // lupdate adds every text marked in the sources that the file lacks, unfinished; the file in
    // the repository must come out of it with nothing left to translate and nothing dropped.
    QTemporaryDir work;
    const QString committed = SourceDir() + QStringLiteral("/i18n/timeweld_en.ts");
    const QString updated = work.filePath(QStringLiteral("timeweld_en.ts"));
    QVERIFY(QFile::copy(committed, updated));
    int before = 0;
    QCOMPARE(Untranslated(committed, before), QStringList());

    QProcess lupdate;
    lupdate.setWorkingDirectory(SourceDir());
    lupdate.start(QStringLiteral(LUPDATE_EXECUTABLE),
                  QStringList{"-silent", "-I", ".", "-no-obsolete", "-locations", "none"}
                      + QStringLiteral(TRANSLATED_DIRS).split(QLatin1Char(','))
                      + QStringList{"-ts", updated});
    QVERIFY(lupdate.waitForFinished(120000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

    int after = 0;
    const QStringList untranslated = Untranslated(updated, after);
    QVERIFY2(untranslated.isEmpty(), qPrintable(QStringLiteral("not translated:\n") + untranslated.join('\n')));
    QCOMPARE(after, before);
}

void tst_Translations::languageFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("english");
    QTest::newRow("American English") << "en_US" << true;
    QTest::newRow("British English") << "en_GB" << true;
    QTest::newRow("French") << "fr_FR" << false;
    QTest::newRow("Canadian French") << "fr_CA" << false;
    QTest::newRow("German falls back to English") << "de_DE" << true;
    QTest::newRow("Spanish falls back to English") << "es_ES" << true;
    QTest::newRow("C falls back to English") << "C" << true;
}

void tst_Translations::languageFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, english);
    InstallTranslations(QLocale(locale));

    // Qt's own dialogs and buttons speak the same language.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
             english ? QStringLiteral("Cancel") : QStringLiteral("Annuler"));

    TForm1 form;
    form.show();
    QCOMPARE(form.MainBtn->text(), english ? QStringLiteral("Open...") : QStringLiteral("Ouvrir..."));
    QCOMPARE(form.StatusPanel->text(),
             english ? QStringLiteral("Visit Corvell's web site") : QStringLiteral("Visitez le site web de Corvell"));
    QVERIFY(form.leComment->RichText().startsWith(english ? QStringLiteral("<Size 10>Open a <i>.mkv</i> file")
                                                          : QStringLiteral("<Size 10>Ouvrez un fichier")));
    QCOMPARE(form.naFix->toolTip().section(QLatin1Char('\r'), 0, 0),
             english ? QStringLiteral("Repairs the .mkv file that was analysed, with the settings given in SaveFolder and SameFolder")
                     : QStringLiteral("Répare le fichier .mkv qui a été analysé en utilisant les paramètres donnés dans "
                                      "SaveFolder et SameFolder"));
    form.FillRecentMenu();
    QCOMPARE(form.RecentMenu->actions().first()->text(),
             english ? QStringLiteral("No recent file") : QStringLiteral("Aucun fichier récent"));
    QCOMPARE(TimelineHoleText({1000, 2500}),
             english ? QStringLiteral("Hole from 0:00:01.000 to 0:00:02.500, lasting 0:00:01.500")
                     : QStringLiteral("Trou de 0:00:01.000 à 0:00:02.500, durée 0:00:01.500"));
}

void tst_Translations::sameKeysAndSwitches()
{
    InstallTranslations(QLocale(QStringLiteral("fr_FR")));
    const TForm1 french;
    InstallTranslations(QLocale(QStringLiteral("en_US")));
    const TForm1 english;
    QVERIFY(english.naFix->text() != french.naFix->text());
    QCOMPARE(ActionNames(english), ActionNames(french));
    QVERIFY(ActionNames(english).contains(QStringLiteral("waOpenFile=OpenFile/o")));
}

QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
