/*
 * Checks two preference stores: one that keeps settings as the lines of an INI file, and one that
 * accepts writes but keeps nothing. The INI tests start from a new temporary folder, put a file
 * there when they need one, and open a store on its path. Edits change lines in memory, where
 * Lines() shows them, and reach the disk through Save(), so the edits table compares the lines
 * both before saving and after a second store has loaded the file. OpenKey() and CloseKey() move a
 * current section, on which later reads and writes depend.
 */
#include "prefs/uPreferences.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using IniSteps = std::function<void(TPreferencesMan &)>;
// Lets a test table hold the steps as a column: addColumn() in edits_data() and QFETCH in edits()
// both need a type the meta-object system knows.
Q_DECLARE_METATYPE(IniSteps)

class tst_IniPreferences : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void newFileBytes();
    void edits_data();
    void edits();
    void encodings_data();
    void encodings();
    void reads_data();
    void reads();
    void readRectStopsAtMissingValue();
    void keyAndValueNames();
    void closeKeyClimbsOneLevel();
    void unreadableFileThrows();
    void unwritableFileThrows();
    void noneStore();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Timeweld.ini")); }
    void writeFile(const QByteArray &bytes) const;
    void writeLines(const QStringList &lines) const;

    // Replaced before each test and each table row; destroying the old object deletes its folder
    // with all that is in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Adds no byte order mark, since the encoder writes one only when asked; callers put the mark in
// front themselves.
QByteArray utf16le(const QString &text)
{
    return QStringEncoder(QStringConverter::Utf16LE).encode(text);
}

QByteArray utf16be(const QString &text)
{
    return QStringEncoder(QStringConverter::Utf16BE).encode(text);
}

}

void tst_IniPreferences::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_IniPreferences::writeFile(const QByteArray &bytes) const
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Builds a file in the form the store itself saves: little-endian mark, UTF-16 text, and CR LF
// after each line, the last included.
void tst_IniPreferences::writeLines(const QStringList &lines) const
{
    QByteArray bytes("\xFF\xFE");
    for (const QString &line : lines)
        bytes += utf16le(line + QStringLiteral("\r\n"));
    writeFile(bytes);
}

void tst_IniPreferences::newFileBytes()
{
    {
        TIniPreferencesMan store(iniPath(), true);
        // A file that does not exist loads as a lone header with an empty name, the root section
        // where values go until a key is opened.
        QCOMPARE(store.Lines(), QStringList{QStringLiteral("[]")});
        QVERIFY(store.WriteInteger(QStringLiteral("n"), 1));
        QVERIFY(!QFile::exists(iniPath()));
        store.Save();
    }
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Two bytes of mark, eight for [] and its line end, and ten for n=1 and its line end make 20.
    // The length is passed because the text holds zero bytes, at which a plain literal would be
    // cut short.
    QCOMPARE(file.readAll(), QByteArray("\xFF\xFE[\0]\0\r\0\n\0n\0=\0001\0\r\0\n\0", 20));
}

void tst_IniPreferences::edits_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<IniSteps>("steps");
    QTest::addColumn<QStringList>("after");

    // An empty list tells edits() to write no file, so these rows start from a store whose file is
    // missing.
    const QStringList missing;
    QTest::newRow("new section after an empty line")
        << missing
        << IniSteps([](TPreferencesMan &s) { s.OpenKey("Form1", true); s.WriteString("a", "x"); })
        << QStringList{"[]", "", "[Form1]", "a=x"};
    // OpenKey() with false still answers true here and adds the header; the user settings store
    // refuses instead.
    QTest::newRow("section opened without creation is still added, and stays empty")
        << missing
        << IniSteps([](TPreferencesMan &s) { QVERIFY(s.OpenKey("A", false)); })
        << QStringList{"[]", "", "[A]"};
    QTest::newRow("insert before the empty line that ends the section")
        << QStringList{"[]", "x=1", "", "[B]", "y=2"}
        << IniSteps([](TPreferencesMan &s) { s.WriteString("z", "3"); })
        << QStringList{"[]", "x=1", "z=3", "", "[B]", "y=2"};
    QTest::newRow("insert before a header that ends the section")
        << QStringList{"[]", "", "[A]", "x=1", "[B]"}
        << IniSteps([](TPreferencesMan &s) { s.OpenKey("A", true); s.WriteString("z", "3"); })
        << QStringList{"[]", "", "[A]", "x=1", "z=3", "[B]"};
    QTest::newRow("replace with the caller's spelling of the name")
        << QStringList{"[]", "Name=a"}
        << IniSteps([](TPreferencesMan &s) { s.WriteString("NAME", "b"); })
        << QStringList{"[]", "NAME=b"};
    QTest::newRow("header found without regard to case")
        << QStringList{"[]", "", "[Form1]", "a=1"}
        << IniSteps([](TPreferencesMan &s) { s.OpenKey("FORM1", false); s.WriteInteger("b", -2); })
        << QStringList{"[]", "", "[Form1]", "a=1", "b=-2"};
    QTest::newRow("Booleans as True and False")
        << missing
        << IniSteps([](TPreferencesMan &s) { s.WriteBool("t", true); s.WriteBool("f", false); })
        << QStringList{"[]", "t=True", "f=False"};
    // The rectangle is given by its corners, so Right and Bottom are 300 and 400 as passed.
    // WriteRect() opens the subsection and comes back, which is why the later entry lands under
    // [Form1], above the rectangle.
    QTest::newRow("rectangle as a section of four integers")
        << missing
        << IniSteps([](TPreferencesMan &s) {
               s.OpenKey("Form1", true);
               QVERIFY(s.WriteRect("FormSave", QRect(QPoint(10, 20), QPoint(300, 400))));
               QCOMPARE(s.CurrentPath(), QStringLiteral("Form1"));
               s.WriteString("after", "1");
           })
        << QStringList{"[]", "", "[Form1]", "after=1", "", "[Form1\\FormSave]",
                       "Left=10", "Top=20", "Right=300", "Bottom=400"};
    // Deletion looks in the open section alone and ignores case: A removes a=2 from [B], the
    // second call finds nothing, and a=1 in the root section stays.
    QTest::newRow("delete the first entry of that name in the section only")
        << QStringList{"[]", "a=1", "", "[B]", "a=2"}
        << IniSteps([](TPreferencesMan &s) { s.OpenKey("B", false); QVERIFY(s.DeleteValue("A")); QVERIFY(!s.DeleteValue("a")); })
        << QStringList{"[]", "a=1", "", "[B]"};
    // Each entry is one line of the file, so a break in a value or a name would split it, and the
    // second half could pass for a header when loaded again.
    QTest::newRow("a line break in a value is refused and nothing changes")
        << QStringList{"[]", "a=1"}
        << IniSteps([](TPreferencesMan &s) {
               QVERIFY(!s.WriteString("a", "x\ny"));
               QVERIFY(!s.WriteString("b", "x\ry"));
               QVERIFY(!s.WriteString("c\n[x]", "y"));
           })
        << QStringList{"[]", "a=1"};
}

void tst_IniPreferences::edits()
{
    QFETCH(QStringList, before);
    QFETCH(IniSteps, steps);
    QFETCH(QStringList, after);

    if (!before.isEmpty())
        writeLines(before);
    {
        TIniPreferencesMan store(iniPath(), true);
        steps(store);
        QCOMPARE(store.Lines(), after);
        store.Save();
    }
    TIniPreferencesMan reloaded(iniPath(), true);
    QCOMPARE(reloaded.Lines(), after);
}

void tst_IniPreferences::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QString text = QStringLiteral("[]\r\nVersion=été\r\n\r\n[Form1]\r\nSaveFolder=/films/à voir\r\n");
    QTest::newRow("UTF-16 little-endian") << QByteArray("\xFF\xFE") + utf16le(text);
    QTest::newRow("UTF-16 big-endian") << QByteArray("\xFE\xFF") + utf16be(text);
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("local 8-bit, LF endings") << QString(text).remove(QLatin1Char('\r')).toLocal8Bit();
    // Without the LFs the text ends in a CR, which chopped(1) takes off, so the last line has to
    // count even with no ending.
    QTest::newRow("CR endings, no ending on the last line")
        << QByteArray("\xFF\xFE") + utf16le(QString(text).remove(QLatin1Char('\n')).chopped(1));
}

void tst_IniPreferences::encodings()
{
    QFETCH(QByteArray, bytes);
    writeFile(bytes);

    TIniPreferencesMan store(iniPath(), true);
    QCOMPARE(store.Lines(), (QStringList{"[]", "Version=été", "", "[Form1]", "SaveFolder=/films/à voir"}));
    QString value;
    QVERIFY(store.ReadString("version", value));
    QCOMPARE(value, QStringLiteral("été"));
}

void tst_IniPreferences::reads_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("text after the first equals sign") << "a=b=c" << "string" << true << QVariant("b=c");
    QTest::newRow("name matched without regard to case") << "NAME=x" << "string" << true << QVariant("x");
    QTest::newRow("empty text") << "a=" << "string" << true << QVariant("");
    QTest::newRow("True") << "a=True" << "bool" << true << QVariant(true);
    QTest::newRow("False") << "a=False" << "bool" << true << QVariant(false);
    QTest::newRow("lower-case true is no Boolean") << "a=true" << "bool" << false << QVariant();
    QTest::newRow("integer trimmed") << "a= -42 " << "integer" << true << QVariant(-42);
    QTest::newRow("integer that does not convert is not read") << "a=abc" << "integer" << false << QVariant();
    QTest::newRow("float") << "a=2.5" << "float" << true << QVariant(2.5);
    // Floats and integers differ on bad text: a=abc makes ReadInteger() answer false and leave the
    // variable, while a=x makes ReadFloat() answer true with 0. A missing float answers false but
    // sets 0 as well.
    QTest::newRow("float that does not convert reads 0") << "a=x" << "float" << true << QVariant(0.0);
    QTest::newRow("missing float sets 0") << "b=1" << "float" << false << QVariant(0.0);
    QTest::newRow("missing integer") << "b=1" << "integer" << false << QVariant();
}

void tst_IniPreferences::reads()
{
    QFETCH(QString, entry);
    QFETCH(QString, kind);
    QFETCH(bool, found);
    QFETCH(QVariant, value);

    // Fixes the default locale, so that reading 2.5 cannot depend on the machine's own decimal
    // sign.
    QLocale::setDefault(QLocale::c());
    const QString name = entry.startsWith("NAME") ? QStringLiteral("name") : QStringLiteral("a");
    writeLines({"[]", entry});
    TIniPreferencesMan store(iniPath(), true);

    const qint32 untouched = 77;
    if (kind == "string") {
        QString out = "untouched";
        QCOMPARE(store.ReadString(name, out), found);
        QCOMPARE(out, found ? value.toString() : QStringLiteral("untouched"));
    } else if (kind == "bool") {
        bool out = true;
        QCOMPARE(store.ReadBool(name, out), found);
        if (found)
            QCOMPARE(out, value.toBool());
    } else if (kind == "integer") {
        qint32 out = untouched;
        QCOMPARE(store.ReadInteger(name, out), found);
        QCOMPARE(out, found ? value.toInt() : untouched);
    } else {
        double out = 77;
        QCOMPARE(store.ReadFloat(name, out), found);
        QCOMPARE(out, value.toDouble());
    }
}

void tst_IniPreferences::readRectStopsAtMissingValue()
{
    writeLines({"[]", "", "[FormSave]", "Left=1", "Top=2", "Right=3"});
    TIniPreferencesMan store(iniPath(), true);
    QRect rect(QPoint(-1, -1), QPoint(-1, -1));
    // The edges are read in the order left, top, right, bottom. Those found before the gap stay in
    // rect, so a caller sees 1, 2, 3 and its own -1 after the failure. The current key is put back
    // all the same.
    QVERIFY(!store.ReadRect("FormSave", rect));
    QCOMPARE(rect.left(), 1);
    QCOMPARE(rect.top(), 2);
    QCOMPARE(rect.right(), 3);
    QCOMPARE(rect.bottom(), -1);
    QCOMPARE(store.CurrentPath(), QString());

    store.OpenKey("FormSave", false);
    store.WriteInteger("bottom", 4);
    store.CloseKey();
    QVERIFY(store.ReadRect("formsave", rect));
    QCOMPARE(rect, QRect(QPoint(1, 2), QPoint(3, 4)));
}

void tst_IniPreferences::keyAndValueNames()
{
    writeLines({"[]", "Version=1", "ExeName=x", "", "[A]", "a=1", "noequals", "", "[a\\B]", "", "[A\\B\\C]", "", "[D]"});
    TIniPreferencesMan store(iniPath(), true);

    QStringList names{"kept"};
    QVERIFY(store.GetValueNames(names));
    QCOMPARE(names, (QStringList{"kept", "Version", "ExeName"}));
    QStringList keys;
    QVERIFY(store.GetKeyNames(keys));
    QCOMPARE(keys, (QStringList{"A", "a\\B", "A\\B\\C", "D"}));

    store.OpenKey("a", false);
    names.clear();
    store.GetValueNames(names);
    // The line without an equals sign counts as an entry with an empty name.
    QCOMPARE(names, (QStringList{"a", ""}));
    keys.clear();
    store.GetKeyNames(keys);
    // Paths are relative to the open key and cover the whole branch, not the direct children
    // alone: below a, the headers a\B and A\B\C become B and B\C.
    QCOMPARE(keys, (QStringList{"B", "B\\C"}));
}

void tst_IniPreferences::closeKeyClimbsOneLevel()
{
    TIniPreferencesMan store(iniPath(), true);
    store.WriteString("root", "r");
    store.OpenKey("A", true);
    store.OpenKey("B", true);
    QCOMPARE(store.CurrentPath(), QStringLiteral("A\\B"));
    QVERIFY(store.CloseKey());
    QCOMPARE(store.CurrentPath(), QStringLiteral("A"));
    QVERIFY(store.CloseKey());
    QCOMPARE(store.CurrentPath(), QString());
    QString value;
    QVERIFY(store.ReadString("root", value));
    // At the root there is nothing to climb to; CloseKey() still answers true and stays.
    QVERIFY(store.CloseKey());
    QCOMPARE(store.CurrentPath(), QString());
    QCOMPARE(store.Lines(), (QStringList{"[]", "root=r", "", "[A]", "", "[A\\B]"}));
}

void tst_IniPreferences::unreadableFileThrows()
{
    QVERIFY(QDir().mkdir(iniPath()));
    // A folder stands where the file should be. The path exists but cannot be opened for reading,
    // so the constructor throws rather than starting empty as it does for a missing file.
    QVERIFY_THROWS_EXCEPTION(EPreferencesFileError, TIniPreferencesMan(iniPath(), true));
}

void tst_IniPreferences::unwritableFileThrows()
{
    // The parent folder does not exist, which passes for a missing file when loading; the error
    // comes from Save() and names the path.
    TIniPreferencesMan store(m_dir->filePath("missing/Timeweld.ini"), true);
    try {
        store.Save();
        QFAIL("no error");
    } catch (const EPreferencesFileError &error) {
        QVERIFY(error.Message().contains(m_dir->filePath("missing/Timeweld.ini")));
    }
}

// Key moves and writes report success though nothing is kept; reads, deletion and listings answer
// false and leave the variables alone. ReadFloat() keeps 2.5, where the INI store would set 0.
void tst_IniPreferences::noneStore()
{
    TNonePreferencesMan store;
    QVERIFY(store.OpenKey("A", false));
    QVERIFY(store.CloseKey());
    QVERIFY(store.WriteString("a", "x"));
    QVERIFY(store.WriteBool("a", true));
    QVERIFY(store.WriteInteger("a", 1));
    QVERIFY(store.WriteFloat("a", 1.5));
    QVERIFY(store.WriteRect("r", QRect(1, 2, 3, 4)));

    QString text = "kept";
    bool flag = true;
    qint32 number = 5;
    double real = 2.5;
    QRect rect(1, 2, 3, 4);
    QStringList list{"kept"};
    QVERIFY(!store.ReadString("a", text));
    QVERIFY(!store.ReadBool("a", flag));
    QVERIFY(!store.ReadInteger("a", number));
    QVERIFY(!store.ReadFloat("a", real));
    QVERIFY(!store.ReadRect("r", rect));
    QVERIFY(!store.DeleteValue("a"));
    QVERIFY(!store.GetValueNames(list));
    QVERIFY(!store.GetKeyNames(list));
    QCOMPARE(text, QStringLiteral("kept"));
    QCOMPARE(flag, true);
    QCOMPARE(number, 5);
    QCOMPARE(real, 2.5);
    QCOMPARE(rect, QRect(1, 2, 3, 4));
    QCOMPARE(list, QStringList{"kept"});
}

QTEST_GUILESS_MAIN(tst_IniPreferences)
#include "tst_inipreferences.moc"
