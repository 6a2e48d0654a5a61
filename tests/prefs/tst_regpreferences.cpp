/*
 * Checks the store that keeps preferences as a tree of keys named like registry paths, and the
 * functions that create, find and delete such keys. A path runs from Software through the maker to
 * the application, whose data ends up in one settings file inside the maker's folder. The
 * configuration folder is emptied before each test, so no key is left from the one before. Several
 * tests write through one store and then read through a second, or look at the file itself, to see
 * what has left the first object.
 */
#include "platform/UserSettings.h"
#include "prefs/uPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace usersettings = platform::usersettings;

// The user settings store lives under XDG_CONFIG_HOME, which main() points at a temporary folder
// before anything reads it.
class tst_RegPreferences : public QObject
{
    Q_OBJECT

public:
    explicit tst_RegPreferences(const QString &configHome) : m_configHome(configHome) {}

private slots:
    void init();
    void storeLivesInTheMakerFolder();
    void valueKinds_data();
    void valueKinds();
    void namesWithoutRegardToCase();
    void openAndClose();
    void missingKeyKeepsTheCursor();
    void emptyKeysExist();
    void rectangleAsSubKey();
    void booleanOtherThanZeroOrOne();
    void crossKindReads();
    void binaryIsNoNumber();
    void keyAndValueNames();
    void deleteKeyNeedsNoSubKeys();
    void makerKeyHoldsApplications();

private:
    QString m_configHome;
    const QString m_root = QStringLiteral("Software\\Corvell\\Timeweld");
};

// Runs before each test and each table row. The folder is made again because removeRecursively()
// takes away the folder itself as well.
void tst_RegPreferences::init()
{
    QDir(m_configHome).removeRecursively();
    QDir().mkpath(m_configHome);
}

void tst_RegPreferences::storeLivesInTheMakerFolder()
{
    TRegPreferencesMan store(m_root, true);
    QVERIFY(store.WriteString("ExeName", "/opt/timeweld"));
    // Looked for while the store is still open: the write has to reach the disk without a save
    // call.
    QVERIFY(QFile::exists(m_configHome + "/Corvell/Timeweld.conf"));

    const QSettings settings(m_configHome + "/Corvell/Timeweld.conf", QSettings::IniFormat);
    QCOMPARE(settings.value("ExeName").toString(), QStringLiteral("/opt/timeweld"));
}

void tst_RegPreferences::valueKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("text") << "string" << QVariant("Dernière Sauvegarde: 20/06/2018");
    QTest::newRow("empty text") << "string" << QVariant("");
    // In its INI files QSettings marks typed values with a leading @, so such text has to be
    // escaped to come back as text and not as a byte array.
    QTest::newRow("text beginning with @") << "string" << QVariant("@ByteArray(x)");
    QTest::newRow("text with a line break") << "string" << QVariant("a\r\nb");
    QTest::newRow("true") << "bool" << QVariant(true);
    QTest::newRow("false") << "bool" << QVariant(false);
    // Written as a difference because 2147483648 does not fit an int, so the literal -2147483648
    // would have a wider type.
    QTest::newRow("negative integer") << "integer" << QVariant(-2147483647 - 1);
    QTest::newRow("largest integer") << "integer" << QVariant(2147483647);
    QTest::newRow("float") << "float" << QVariant(-1.0 / 3.0);
}

void tst_RegPreferences::valueKinds()
{
    QFETCH(QString, kind);
    QFETCH(QVariant, value);

    {
        TRegPreferencesMan writer(m_root, true);
        QVERIFY(writer.OpenKey("Form1", true));
        if (kind == "string")
            QVERIFY(writer.WriteString("v", value.toString()));
        else if (kind == "bool")
            QVERIFY(writer.WriteBool("v", value.toBool()));
        else if (kind == "integer")
            QVERIFY(writer.WriteInteger("v", value.toInt()));
        else
            QVERIFY(writer.WriteFloat("v", value.toDouble()));
    }

    TRegPreferencesMan reader(m_root, false);
    QVERIFY(reader.OpenKey("Form1", false));
    if (kind == "string") {
        // Here and in the branches below, the variable starts with something other than the
        // expected value, so a read that answers true without setting it is caught.
        QString out = "x";
        QVERIFY(reader.ReadString("v", out));
        QCOMPARE(out, value.toString());
    } else if (kind == "bool") {
        bool out = !value.toBool();
        QVERIFY(reader.ReadBool("v", out));
        QCOMPARE(out, value.toBool());
    } else if (kind == "integer") {
        qint32 out = 0;
        QVERIFY(reader.ReadInteger("v", out));
        QCOMPARE(out, value.toInt());
    } else {
        double out = 0;
        QVERIFY(reader.ReadFloat("v", out));
        QCOMPARE(out, value.toDouble());
    }
}

void tst_RegPreferences::namesWithoutRegardToCase()
{
    TRegPreferencesMan store("SOFTWARE\\corvell\\timeweld", true);
    QVERIFY(store.WriteString("Name", "a"));
    QVERIFY(store.WriteString("NAME", "b"));
    QString value;
    QVERIFY(store.ReadString("name", value));
    QCOMPARE(value, QStringLiteral("b"));
    QStringList names;
    QVERIFY(store.GetValueNames(names));
    // Writing NAME replaced the value a with b but kept the spelling of the first write. The INI
    // store does the reverse and takes the latest spelling.
    QCOMPARE(names, QStringList{"Name"});

    QVERIFY(store.OpenKey("Form1", true));
    QVERIFY(store.CloseKey());
    QVERIFY(store.OpenKey("FORM1", false));
    QCOMPARE(store.CurrentPath(), QStringLiteral("FORM1"));

    TRegPreferencesMan other(m_root, false);
    QVERIFY(other.ReadString("nAmE", value));
    QCOMPARE(value, QStringLiteral("b"));
    QVERIFY(other.DeleteValue("name"));
    QVERIFY(!other.ReadString("Name", value));
}

void tst_RegPreferences::openAndClose()
{
    TRegPreferencesMan store(m_root, true);
    // The same name holds 0, 1 and 2 at three depths, so the number read tells which key is
    // current.
    QVERIFY(store.WriteInteger("level", 0));
    QVERIFY(store.OpenKey("A", true));
    QVERIFY(store.WriteInteger("level", 1));
    QVERIFY(store.OpenKey("B", true));
    QVERIFY(store.WriteInteger("level", 2));
    QCOMPARE(store.CurrentPath(), QStringLiteral("A\\B"));

    qint32 level = -1;
    QVERIFY(store.CloseKey());
    QCOMPARE(store.CurrentPath(), QStringLiteral("A"));
    QVERIFY(store.ReadInteger("level", level));
    QCOMPARE(level, 1);
    QVERIFY(store.CloseKey());
    QCOMPARE(store.CurrentPath(), QString());
    QVERIFY(store.ReadInteger("level", level));
    QCOMPARE(level, 0);
    QVERIFY(store.CloseKey());
    QCOMPARE(store.CurrentPath(), QString());

    QVERIFY(store.OpenKey("A\\B", false));
    QVERIFY(store.ReadInteger("level", level));
    QCOMPARE(level, 2);
}

void tst_RegPreferences::missingKeyKeepsTheCursor()
{
    // With false as the second argument a missing root is not created: the read fails and the key
    // still does not exist.
    TRegPreferencesMan missing(m_root, false);
    QString value;
    QVERIFY(!missing.ReadString("ExeName", value));
    QVERIFY(!usersettings::keyExists(m_root));

    TRegPreferencesMan store(m_root, true);
    QVERIFY(store.OpenKey("A", true));
    QVERIFY(store.WriteString("here", "A"));
    // A failed open leaves the current key as it was and creates nothing. A caller has to check
    // the answer, or its next writes go into A.
    QVERIFY(!store.OpenKey("Nowhere", false));
    QCOMPARE(store.CurrentPath(), QStringLiteral("A"));
    QVERIFY(store.ReadString("here", value));
    QCOMPARE(value, QStringLiteral("A"));
    QVERIFY(!usersettings::keyExists(m_root + "\\A\\Nowhere"));
}

// A key without values has to be remembered by itself, beyond the life of the store, and to
// survive the deletion of its last sub-key.
void tst_RegPreferences::emptyKeysExist()
{
    {
        TRegPreferencesMan store(m_root, true);
        QVERIFY(store.OpenKey("Empty", true));
        QVERIFY(store.OpenKey("Deeper", true));
    }
    QVERIFY(usersettings::keyExists(m_root + "\\empty\\deeper"));
    QVERIFY(usersettings::deleteKey(m_root + "\\Empty\\Deeper"));
    QVERIFY(usersettings::keyExists(m_root + "\\Empty"));
    TRegPreferencesMan store(m_root, false);
    QStringList names;
    QVERIFY(store.OpenKey("Empty", false));
    QVERIFY(store.GetValueNames(names));
    QCOMPARE(names, QStringList());
}

void tst_RegPreferences::rectangleAsSubKey()
{
    TRegPreferencesMan store(m_root, true);
    QVERIFY(store.OpenKey("Form1", true));
    QVERIFY(store.WriteRect("FormSave", QRect(QPoint(-5, 10), QPoint(800, 600))));
    QCOMPARE(store.CurrentPath(), QStringLiteral("Form1"));
    QStringList keys;
    QVERIFY(store.GetKeyNames(keys));
    QCOMPARE(keys, QStringList{"FormSave"});

    QRect rect;
    QVERIFY(store.ReadRect("formsave", rect));
    QCOMPARE(rect, QRect(QPoint(-5, 10), QPoint(800, 600)));

    // Bottom is removed to make the second read stop early: left, top and right are already set by
    // then, and bottom keeps the 1 it came with.
    QVERIFY(store.OpenKey("FormSave", false));
    QVERIFY(store.DeleteValue("Bottom"));
    QVERIFY(store.CloseKey());
    rect = QRect(QPoint(1, 1), QPoint(1, 1));
    QVERIFY(!store.ReadRect("FormSave", rect));
    QCOMPARE(rect.topLeft(), QPoint(-5, 10));
    QCOMPARE(rect.right(), 800);
    QCOMPARE(rect.bottom(), 1);
    QVERIFY(!store.ReadRect("Missing", rect));
}

void tst_RegPreferences::booleanOtherThanZeroOrOne()
{
    TRegPreferencesMan store(m_root, true);
    QVERIFY(store.WriteInteger("flag", 2));
    bool value = true;
    QVERIFY(!store.ReadBool("flag", value));
    QVERIFY(value);
}

void tst_RegPreferences::crossKindReads()
{
    TRegPreferencesMan store(m_root, true);
    QVERIFY(store.WriteString("text", "abc"));
    QVERIFY(store.WriteFloat("float", 1.5));
    qint32 number = 9;
    QVERIFY(!store.ReadInteger("text", number));
    // 1.5 is not cut down to 1: a value of the wrong kind makes the read fail, and the variable
    // stays 9. Text read as a float also fails, where the INI store answers true with 0.
    QVERIFY(!store.ReadInteger("float", number));
    QCOMPARE(number, 9);
    double real = 0;
    QVERIFY(!store.ReadFloat("text", real));
}

// Binary data where a number is kept, as a hand-edited file may hold it, is no number.
void tst_RegPreferences::binaryIsNoNumber()
{
    {
        TRegPreferencesMan store(m_root, true);
        QVERIFY(store.WriteInteger("Tolerance", 250));
    }
    {
        // Plays the part of editing by hand. The block ends so that QSettings writes its changes
        // out before the file is read.
        QSettings settings(m_configHome + "/Corvell/Timeweld.conf", QSettings::IniFormat);
        settings.setValue("Tolerance", QByteArray("\x01\x02", 2));
        settings.setValue("Flag", QByteArray("\x01", 1));
    }
    QFile file(m_configHome + "/Corvell/Timeweld.conf");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Tolerance=@ByteArray("));
    TRegPreferencesMan store(m_root, false);
    qint32 number = 500;
    QVERIFY(!store.ReadInteger("Tolerance", number));
    QCOMPARE(number, 500);
    bool flag = false;
    QVERIFY(!store.ReadBool("Flag", flag));
    QVERIFY(!flag);
}

void tst_RegPreferences::keyAndValueNames()
{
    TRegPreferencesMan store(m_root, true);
    store.WriteString("Version", "v");
    store.WriteInteger("Count", 1);
    store.OpenKey("A", true);
    store.OpenKey("B", true);
    store.CloseKey();
    store.CloseKey();
    store.OpenKey("C", true);
    store.CloseKey();

    QStringList names{"kept"};
    QVERIFY(store.GetValueNames(names));
    // The test relies on no order, so the names are sorted. Ignoring case puts kept between the
    // others; a plain sort would place it after Version.
    names.sort(Qt::CaseInsensitive);
    QCOMPARE(names, (QStringList{"Count", "kept", "Version"}));
    QStringList keys;
    QVERIFY(store.GetKeyNames(keys));
    keys.sort();
    // Only direct sub-keys are listed, so B under A is absent; the INI store lists the whole
    // branch.
    QCOMPARE(keys, (QStringList{"A", "C"}));
}

void tst_RegPreferences::deleteKeyNeedsNoSubKeys()
{
    {
        TRegPreferencesMan store(m_root, true);
        store.WriteString("ExeName", "x");
        store.OpenKey("Form1", true);
        store.WriteRect("FormSave", QRect(1, 2, 3, 4));
    }
    // Deletion has to go from the leaves up. Values do not stand in the way: FormSave goes with
    // its four edges and the root with ExeName, but a key that has sub-keys is refused.
    QVERIFY(!usersettings::deleteKey(m_root));
    QVERIFY(!usersettings::deleteKey(m_root + "\\Form1"));
    QVERIFY(usersettings::deleteKey(m_root + "\\form1\\formsave"));
    QVERIFY(usersettings::deleteKey(m_root + "\\Form1"));
    QVERIFY(usersettings::deleteKey(m_root));
    QVERIFY(!usersettings::keyExists(m_root));
    // The application's file goes with its root key, and a root created afresh begins with no old
    // values or keys.
    QVERIFY(!QFile::exists(m_configHome + "/Corvell/Timeweld.conf"));

    TRegPreferencesMan again(m_root, true);
    QString value;
    QVERIFY(!again.ReadString("ExeName", value));
    QVERIFY(!again.OpenKey("Form1", false));
}

void tst_RegPreferences::makerKeyHoldsApplications()
{
    QVERIFY(!usersettings::keyExists("Software\\Corvell"));
    QVERIFY(usersettings::createKey(m_root));
    QVERIFY(usersettings::createKey("Software\\Corvell\\Other"));
    QStringList apps = usersettings::subKeyNames("software\\CORVELL");
    apps.sort();
    QCOMPARE(apps, (QStringList{"Other", "Timeweld"}));
    // The maker's key is a folder for applications: it takes no values, and cannot be deleted
    // while one is left in it. Once both are gone, deleting it removes the folder on disk too.
    QVERIFY(!usersettings::setValue("Software\\Corvell", "v", 1));
    QVERIFY(!usersettings::deleteKey("Software\\Corvell"));
    QVERIFY(usersettings::deleteKey("Software\\Corvell\\Other"));
    QVERIFY(usersettings::deleteKey(m_root));
    QVERIFY(usersettings::deleteKey("Software\\Corvell"));
    QVERIFY(!QDir(m_configHome + "/Corvell").exists());
    QVERIFY(!usersettings::createKey("Elsewhere\\Corvell\\Timeweld"));
}

int main(int argc, char **argv)
{
    QTemporaryDir temporary;
    // A folder inside the temporary one, since init() removes the whole of configHome and makes it
    // again.
    const QString configHome = temporary.path() + QStringLiteral("/config");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    QCoreApplication app(argc, argv);
    // The test takes a constructor argument, which the QTest main macros cannot pass, hence this
    // main().
    tst_RegPreferences test(configHome);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_regpreferences.moc"
