/*
 * Reads and writes hierarchical settings through one cursor, over three interchangeable stores:
 * the per-user settings, an ini file and a store that keeps nothing. OpenKey moves the cursor, the
 * typed reads and writes act on the key it stands on, and CloseKey climbs back, so each opened
 * level needs its own close. The ini store loads its file as a list of lines in the constructor,
 * edits that list in memory, and touches the disk again only in Save. The shared base builds paths
 * and rectangles out of the virtual operations.
 */
#include "prefs/uPreferences.h"

#include "platform/UserSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <limits>

namespace usersettings = platform::usersettings;

namespace {

const QString kBackslash = QStringLiteral("\\");

// Looks for the same two characters at which splitLines cuts, so text that passes stays on one
// line after a save and a reload.
bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A CR, an LF or a CR LF each end a line; a last line without an ending still counts.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            ++i;
            continue;
        }
        lines << text.mid(start, i - start);
        ++i;
        // CR LF must count as one ending: in "a\r\nb" the cut is at 1 and the next line starts at
        // 3. Without this step an empty line would appear between them, and SectionEnd would end
        // the section there.
        if (c == QLatin1Char('\r') && i < text.size() && text.at(i) == QLatin1Char('\n'))
            ++i;
        start = i;
    }
    // Text that ends with a line ending adds no empty last line, so the list does not grow with
    // each load and save.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// The byte order mark at the start chooses the encoding and is cut off before decoding, else it
// would become part of the first line. A file without a mark is taken as text in the system's
// 8-bit encoding.
QString decodeIniFile(const QByteArray &data)
{
    if (data.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(data.mid(2));
    if (data.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(data.mid(2));
    if (data.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8).decode(data.mid(3));
    return QString::fromLocal8Bit(data);
}

// Cuts at the first '=', so "a=b=c" is named "a" and its value may hold further equal signs. A
// line without '=' has an empty name.
QString entryName(const QString &line)
{
    const qsizetype equal = line.indexOf(QLatin1Char('='));
    return equal < 0 ? QString() : line.left(equal);
}

bool isSectionHeader(const QString &line)
{
    return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

// Registry data read into a value of at most `room` bytes: larger data does not fit and is
// not found; shorter data fills the first bytes only.
bool copyBinary(const QByteArray &data, void *out, int room)
{
    // Checking the size first keeps memcpy inside the caller's variable.
    if (data.isEmpty() || data.size() > room)
        return false;
    std::memcpy(out, data.constData(), size_t(data.size()));
    return true;
}

// Binary data ("@ByteArray(...)" in the file) is no number: taking its bytes as one would
// read a value nobody wrote.
bool readDword(const std::optional<QVariant> &stored, qint32 &value)
{
    if (!stored || stored->typeId() == QMetaType::QByteArray)
        return false;
    bool ok = false;
    const qlonglong number = stored->toString().toLongLong(&ok);
    // Both the signed and the unsigned 32-bit ranges are accepted, that is -2147483648 to
    // 4294967295. The cast below keeps the bit pattern, so 4294967295 comes out as -1.
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<quint32>::max())
        return false;
    value = qint32(quint32(number));
    return true;
}

}

bool SkipSavePrompt = false;

// ---------------------------------------------------------------------------------------------

bool TPreferencesMan::CloseKey()
{
    // From "A\B\C" the parent is "A\B"; from "A", or at the root, it is empty and the root is
    // opened again.
    const qsizetype last = FCurrentPath.lastIndexOf(QLatin1Char('\\'));
    const QString parent = last < 0 ? QString() : FCurrentPath.left(last);
    // OpenKey resolves names below FCurrentPath, while parent is already counted from the root.
    // Without the clearing, closing "A\B" would look for "A\B\A".
    FCurrentPath.clear();
    return OpenKey(parent, false);
}

// At the root the name stands alone, without a leading backslash; below "Forms", "Main" becomes
// "Forms\Main".
QString TPreferencesMan::SubPath(const QString &name) const
{
    return FCurrentPath.isEmpty() ? name : FCurrentPath + kBackslash + name;
}

bool TPreferencesMan::WriteRect(const QString &name, const QRect &value)
{
    if (!OpenKey(name, true))
        return false;
    // The first failed write skips the others, so a false result can leave some of the four
    // integers stored. The key is closed either way, which puts the cursor back where the caller
    // had it. As QRect's right() is left + width - 1, a rectangle at left 10 with width 100 stores
    // 109 as Right.
    const bool written = WriteInteger(QStringLiteral("Left"), value.left())
        && WriteInteger(QStringLiteral("Top"), value.top())
        && WriteInteger(QStringLiteral("Right"), value.right())
        && WriteInteger(QStringLiteral("Bottom"), value.bottom());
    CloseKey();
    return written;
}

// Edges go into value as they are read, and each QRect setter used here moves one edge only. When
// Right is missing, for example, value already has the stored top and left but keeps its old right
// and bottom, so a caller should use it only after a true result.
bool TPreferencesMan::ReadRect(const QString &name, QRect &value)
{
    if (!OpenKey(name, false))
        return false;
    qint32 n = 0;
    bool read = ReadInteger(QStringLiteral("Top"), n);
    if (read) {
        value.setTop(n);
        read = ReadInteger(QStringLiteral("Left"), n);
    }
    if (read) {
        value.setLeft(n);
        read = ReadInteger(QStringLiteral("Right"), n);
    }
    if (read) {
        value.setRight(n);
        read = ReadInteger(QStringLiteral("Bottom"), n);
    }
    if (read)
        value.setBottom(n);
    CloseKey();
    return read;
}

// ---------------------------------------------------------------------------------------------

TRegPreferencesMan::TRegPreferencesMan(const QString &rootPath, bool canCreate)
    : FRootPath(rootPath)
{
    // During construction this virtual call runs this class's own OpenKey. When the root neither
    // exists nor can be created, FOpenKey stays empty.
    OpenKey(QString(), canCreate);
}

// At the store's root the path is empty, so the result ends with a backslash.
QString TRegPreferencesMan::FullPath(const QString &path) const
{
    return FRootPath + kBackslash + path;
}

bool TRegPreferencesMan::OpenKey(const QString &name, bool canCreate)
{
    const QString path = SubPath(name);
    const QString full = FullPath(path);
    // An existing key is opened whatever canCreate says; creation is tried only for a missing one.
    // Both cursor fields are set after this test, so a failed open leaves the cursor on the key it
    // had.
    if (!usersettings::keyExists(full) && !(canCreate && usersettings::createKey(full)))
        return false;
    FCurrentPath = path;
    FOpenKey = full;
    return true;
}

bool TRegPreferencesMan::GetValueNames(QStringList &list)
{
    // The key may have been removed since it was opened, or never opened at all; this test tells
    // that apart from a key without values. Names are appended to the list, which is not cleared
    // first.
    if (!usersettings::keyExists(FOpenKey))
        return false;
    list << usersettings::valueNames(FOpenKey);
    return true;
}

bool TRegPreferencesMan::GetKeyNames(QStringList &list)
{
    if (!usersettings::keyExists(FOpenKey))
        return false;
    list << usersettings::subKeyNames(FOpenKey);
    return true;
}

bool TRegPreferencesMan::WriteString(const QString &name, const QString &value)
{
    return usersettings::setValue(FOpenKey, name, value);
}

bool TRegPreferencesMan::ReadString(const QString &name, QString &value)
{
    const std::optional<QVariant> stored = usersettings::value(FOpenKey, name);
    if (!stored)
        return false;
    if (stored->typeId() != QMetaType::QByteArray) {
        value = stored->toString();
        return true;
    }
    // Binary data read as text: UTF-16 characters, a closing NUL dropped.
    const QByteArray data = stored->toByteArray();
    if (data.isEmpty())
        return false;
    // Two bytes make one character, and the division drops an odd last byte: 7 bytes give 3
    // characters.
    QString text(data.size() / 2, Qt::Uninitialized);
    std::memcpy(text.data(), data.constData(), size_t(text.size()) * 2);
    if (text.endsWith(QChar(0)))
        text.chop(1);
    value = text;
    return true;
}

bool TRegPreferencesMan::DeleteValue(const QString &name)
{
    return usersettings::deleteValue(FOpenKey, name);
}

bool TRegPreferencesMan::WriteBool(const QString &name, bool value)
{
    return usersettings::setValue(FOpenKey, name, value ? 1 : 0);
}

// Goes through readDword, so the text "1" counts as well as the number 1. On failure value is left
// untouched.
bool TRegPreferencesMan::ReadBool(const QString &name, bool &value)
{
    qint32 number = 0;
    if (!readDword(usersettings::value(FOpenKey, name), number) || (number != 0 && number != 1))
        return false;
    value = number == 1;
    return true;
}

bool TRegPreferencesMan::WriteInteger(const QString &name, qint32 value)
{
    return usersettings::setValue(FOpenKey, name, value);
}

bool TRegPreferencesMan::ReadInteger(const QString &name, qint32 &value)
{
    return readDword(usersettings::value(FOpenKey, name), value);
}

// Stored as the raw bytes of the double, in the machine's own byte order, so no digit is lost to a
// conversion into text.
bool TRegPreferencesMan::WriteFloat(const QString &name, double value)
{
    QByteArray data(sizeof value, Qt::Uninitialized);
    std::memcpy(data.data(), &value, sizeof value);
    return usersettings::setValue(FOpenKey, name, data);
}

bool TRegPreferencesMan::ReadFloat(const QString &name, double &value)
{
    const std::optional<QVariant> stored = usersettings::value(FOpenKey, name);
    if (!stored)
        return false;
    // Binary data is what WriteFloat stores. Other types are parsed as text with a decimal point,
    // whatever the locale, and text that is no number leaves value unchanged.
    if (stored->typeId() == QMetaType::QByteArray)
        return copyBinary(stored->toByteArray(), &value, sizeof value);
    bool ok = false;
    const double number = stored->toString().toDouble(&ok);
    if (ok)
        value = number;
    return ok;
}

// ---------------------------------------------------------------------------------------------

EPreferencesFileError::EPreferencesFileError(const QString &message)
    : std::runtime_error(message.toStdString())
    , FMessage(message)
{
}

void CheckPreferencesFile(const QString &fileName)
{
    // QFileInfo follows symbolic links, so the type and size tested are those of the target. A
    // missing file passes both tests, its size being 0. Exactly 4194304 bytes are accepted; one
    // more throws.
    const QFileInfo info(fileName);
    // A pipe would keep the program waiting, a device would never end.
    if (info.exists() && !info.isFile())
        throw EPreferencesFileError(
            QCoreApplication::translate("TIniPreferencesMan", "Le fichier de préférences %1 n'a pas pu être lu : %2")
                .arg(fileName, QCoreApplication::translate("TIniPreferencesMan", "ce n'est pas un fichier ordinaire")));
    if (info.size() > MaxPreferencesFileSize)
        throw PreferencesFileTooLarge(fileName);
}

// Builds the exception without throwing it, so that both size checks can throw the same message.
// The limit is shown in whole megabytes: 4194304 / 1048576 gives 4.
EPreferencesFileError PreferencesFileTooLarge(const QString &fileName)
{
    return EPreferencesFileError(QCoreApplication::translate("TIniPreferencesMan", "Le fichier de préférences %1 dépasse %2 Mo : il n'est pas lu.")
                                     .arg(fileName)
                                     .arg(MaxPreferencesFileSize / (1024 * 1024)));
}

QByteArray ReadPreferencesFile(const QString &fileName)
{
    CheckPreferencesFile(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EPreferencesFileError(
            QCoreApplication::translate("TIniPreferencesMan", "Le fichier de préférences %1 n'a pas pu être lu : %2")
                .arg(fileName, file.errorString()));
    // Read with a bound, should the file have grown since it was looked at.
    const QByteArray data = file.read(MaxPreferencesFileSize + 1);
    if (data.size() > MaxPreferencesFileSize)
        throw PreferencesFileTooLarge(fileName);
    return data;
}

TIniPreferencesMan::TIniPreferencesMan(const QString &fileName, bool canCreate)
    : FFileName(fileName)
{
    QFile file(fileName);
    if (file.exists()) {
        FLines = splitLines(decodeIniFile(ReadPreferencesFile(fileName)));
    } else {
        // A new store starts with the header of the root section, whose path is empty. Nothing is
        // created on disk until Save.
        FLines << QStringLiteral("[]");
    }
    OpenKey(QString(), canCreate);
}

// Writes UTF-16 little endian with its mark, which decodeIniFile needs to recognise the encoding
// at the next load. Each line gets a CR LF, the last one too.
void TIniPreferencesMan::Save() const
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    QByteArray data("\xFF\xFE", 2);
    for (const QString &line : FLines)
        data += encoder.encode(line + QStringLiteral("\r\n"));

    // QSaveFile writes to a temporary file and replaces the real one only at commit, so a failure
    // on the way leaves the previous preferences intact.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EPreferencesFileError(
            QCoreApplication::translate("TIniPreferencesMan",
                                        "Les préférences n'ont pas pu être enregistrées dans le fichier %1 : %2")
                .arg(FFileName, file.errorString()));
}

// A section is opened whatever canCreate says: a missing one is added at the end.
bool TIniPreferencesMan::OpenKey(const QString &name, bool)
{
    const QString path = SubPath(name);
    // Headers hold the full path, not a nested name: opening "Main" below "Forms" looks for
    // "[Forms\Main]". Case is ignored and the first match wins.
    const QString header = QLatin1Char('[') + path + QLatin1Char(']');
    qsizetype index = -1;
    for (qsizetype i = 0; i < FLines.size() && index < 0; ++i) {
        if (FLines.at(i).compare(header, Qt::CaseInsensitive) == 0)
            index = i;
    }
    if (index < 0) {
        // The empty line closes the section before it, as SectionEnd stops there, and the header
        // then becomes the last line.
        FLines << QString() << header;
        index = FLines.size() - 1;
    }
    FCurrentPath = path;
    // This index stays valid while the section is open, because entries are inserted and removed
    // only after the header and new sections go to the end of the list. An edit placed before it
    // would have to shift it.
    FSection = int(index);
    return true;
}

// Gives the index just past the last entry. With the header at 3, entries at 4 and 5 and an empty
// line at 6, the result is 6, which is also where WriteString inserts a new entry, so it joins the
// section ahead of the gap.
int TIniPreferencesMan::SectionEnd() const
{
    for (int i = FSection + 1; i < FLines.size(); ++i) {
        const QString &line = FLines.at(i);
        if (line.isEmpty() || isSectionHeader(line))
            return i;
    }
    return int(FLines.size());
}

// Searches the current section only, without regard to case; with duplicate names the first one is
// read, replaced or deleted. The answer -1 means not found.
int TIniPreferencesMan::FindEntry(const QString &name) const
{
    const QString wanted = name.toLower();
    const int end = SectionEnd();
    for (int i = FSection + 1; i < end; ++i) {
        if (entryName(FLines.at(i)).toLower() == wanted)
            return i;
    }
    return -1;
}

bool TIniPreferencesMan::GetValueNames(QStringList &list)
{
    const int end = SectionEnd();
    for (int i = FSection + 1; i < end; ++i)
        list << entryName(FLines.at(i));
    return true;
}

// Every section below the current key, deeper ones as relative paths.
bool TIniPreferencesMan::GetKeyNames(QStringList &list)
{
    const QString prefix = FCurrentPath.isEmpty() ? QStringLiteral("[") : QLatin1Char('[') + FCurrentPath + kBackslash;
    for (const QString &line : std::as_const(FLines)) {
        // The length test leaves out a header with nothing after the prefix, such as "[]" at the
        // root. Below "Forms", "[Forms\Main\Grid]" has 17 characters and a prefix of 7, so the 9
        // characters "Main\Grid" are taken.
        if (line.size() > prefix.size() + 1 && line.startsWith(prefix, Qt::CaseInsensitive) && line.endsWith(QLatin1Char(']')))
            list << line.mid(prefix.size(), line.size() - prefix.size() - 1);
    }
    return true;
}

// A line break would split the entry into lines of their own, so such a value is refused.
bool TIniPreferencesMan::WriteString(const QString &name, const QString &value)
{
    if (hasLineBreak(name) || hasLineBreak(value))
        return false;
    const QString line = name + QLatin1Char('=') + value;
    const int index = FindEntry(name);
    // An existing entry keeps its place but takes the new spelling of the name.
    if (index >= 0)
        FLines[index] = line;
    else
        FLines.insert(SectionEnd(), line);
    return true;
}

bool TIniPreferencesMan::ReadString(const QString &name, QString &value)
{
    const int index = FindEntry(name);
    if (index < 0)
        return false;
    const QString &line = FLines.at(index);
    value = line.mid(line.indexOf(QLatin1Char('=')) + 1);
    return true;
}

bool TIniPreferencesMan::DeleteValue(const QString &name)
{
    const int index = FindEntry(name);
    if (index < 0)
        return false;
    FLines.removeAt(index);
    return true;
}

bool TIniPreferencesMan::WriteBool(const QString &name, bool value)
{
    return WriteString(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

// Accepts exactly the two words that WriteBool writes; other text, "true" or "1" included, reads
// as missing and leaves value alone.
bool TIniPreferencesMan::ReadBool(const QString &name, bool &value)
{
    QString text;
    if (!ReadString(name, text))
        return false;
    if (text == QLatin1String("True"))
        value = true;
    else if (text == QLatin1String("False"))
        value = false;
    else
        return false;
    return true;
}

bool TIniPreferencesMan::WriteInteger(const QString &name, qint32 value)
{
    return WriteString(name, QString::number(value));
}

bool TIniPreferencesMan::ReadInteger(const QString &name, qint32 &value)
{
    QString text;
    if (!ReadString(name, text))
        return false;
    bool ok = false;
    // Only the signed 32-bit range parses here, so 4294967295 fails in this store although the
    // registry store reads it as -1.
    const qint32 number = text.trimmed().toInt(&ok);
    if (!ok)
        return false;
    value = number;
    return true;
}

bool TIniPreferencesMan::WriteFloat(const QString &name, double value)
{
    // Fifteen significant digits, with the default locale's decimal sign: 1.5 is stored as "1,5"
    // where that sign is a comma. ReadFloat turns the sign back into a point before parsing.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return WriteString(name, text);
}

bool TIniPreferencesMan::ReadFloat(const QString &name, double &value)
{
    QString text;
    const bool found = ReadString(name, text);
    text = text.trimmed();
    text.replace(QLocale().decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double number = text.toDouble(&ok);
    value = ok ? number : 0;
    // The result tells only whether the entry exists; value is set in every case, to 0 when there
    // is no number to parse.
    return found;
}

// ---------------------------------------------------------------------------------------------

bool TNonePreferencesMan::GetValueNames(QStringList &)
{
    return false;
}

bool TNonePreferencesMan::GetKeyNames(QStringList &)
{
    return false;
}

// Opening succeeds without moving the cursor, so callers can run the usual open, write and close
// sequence: WriteRect returns true here, while ReadRect fails at its first integer.
bool TNonePreferencesMan::OpenKey(const QString &, bool)
{
    return true;
}

bool TNonePreferencesMan::CloseKey()
{
    return true;
}

bool TNonePreferencesMan::WriteString(const QString &, const QString &)
{
    return true;
}

// Reads fail without touching the output, so whatever the caller put there beforehand stays.
bool TNonePreferencesMan::ReadString(const QString &, QString &)
{
    return false;
}

bool TNonePreferencesMan::DeleteValue(const QString &)
{
    return false;
}

bool TNonePreferencesMan::WriteBool(const QString &, bool)
{
    return true;
}

bool TNonePreferencesMan::ReadBool(const QString &, bool &)
{
    return false;
}

bool TNonePreferencesMan::WriteInteger(const QString &, qint32)
{
    return true;
}

bool TNonePreferencesMan::ReadInteger(const QString &, qint32 &)
{
    return false;
}

bool TNonePreferencesMan::WriteFloat(const QString &, double)
{
    return true;
}

bool TNonePreferencesMan::ReadFloat(const QString &, double &)
{
    return false;
}
