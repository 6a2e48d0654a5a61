/*
 * Closes the holes an analysis found by writing a second file, which gets its final name only
 * after it has been checked against the weld plan. Repair clears the last outcome and calls
 * RunRepair, which turns away input that holds no frames, has nothing to remove or has changed,
 * and then picks a route. PatchRepair copies the bytes and rewrites the time fields,
 * RepairFromCopy has mkvmerge make a copy and repairs that through a second analyser, and the rest
 * of RunRepair runs mkvmerge with timestamp files. The routes end in TakeName and report through
 * LastRepair and the two failure texts. The tracks' MuxerId and FileName and the chapter file's
 * name are shared state: they must be set before RepairCommand reads them, and the checks of the
 * written file pair its tracks by the same ids.
 */
#include "matroska/uMatroska.h"

#include "matroska/MuxerProcess.h"
#include "matroska/RecordingJob.h"
#include "matroska/WeldPatch.h"
#include "matroska/Saturating.h"
#include "platform/FileCopy.h"
#include "platform/FileNames.h"
#include "platform/PlatformPaths.h"
#include "platform/RunLeftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What mkvmerge writes at the start of each line that reports a failure.
const QByteArray ErrorPrefix("Error: ");
// A warning does not fail a run. The last one is kept to explain a copy that came out without
// tracks.
const QByteArray WarningPrefix("Warning: ");
// Past this, a line without an end is garbage: judged as it is and dropped.
constexpr int LongestLine = 64 * 1024;
constexpr int64_t Millisecond = 1000000;
// How far a frame of the file written may lie from where the weld was to put it: the muxer
// rounds every time to its timestamp scale.
constexpr int64_t ShiftAllowance = Millisecond;
// A hidden partial output's name keeps this much of the final name, so that it fits where the
// final name fits.
constexpr int LongestHiddenStem = 200;

// A bound of a part to keep, in whole milliseconds rounded down: nothing lies between it and
// the time itself, since a part ends at a cluster's first frame and starts at the first frame
// after a hole.
QString partBound(int64_t nanoseconds)
{
    // Integer division drops what lies below a millisecond: 1,234,567,890 ns becomes 1234 and then
    // 1,234,000,000. A negative time is raised to zero first.
    return TimeText(std::max<int64_t>(0, nanoseconds) / Millisecond * Millisecond);
}

int majorVersion(const QByteArray &versionText)
{
    const int dot = versionText.indexOf('.');
    if (dot < 0)
        return 0;
    bool ok = false;
    const int major = versionText.left(dot).toInt(&ok);
    return ok ? major : 0;
}

// For the text shown to the user. The process gets the bare words from TRepairCommand::Arguments,
// so quotes inside the text are not escaped here.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The muxer runs in the temporary folder, so a relative name would point there; resolved from
// ours, every name it gets starts with a separator and cannot read as an option ("-x.mkv") or
// an option file ("@x.mkv").
QString fromCurrentFolder(const QString &path)
{
    return QDir::isRelativePath(path) ? QDir::current().absoluteFilePath(path) : path;
}

// A bare program name is looked up on the PATH; any other is a path like the files.
QString programFromCurrentFolder(const QString &program)
{
    // One test for a slash tells a path from a bare name, which is why native separators are
    // turned into slashes first. "mkvmerge" stays as it is, while "tools/mkvmerge" is resolved
    // from the current folder.
    return QDir::fromNativeSeparators(program).contains(QLatin1Char('/')) ? fromCurrentFolder(program) : program;
}

// A program of the muxer's own installation, found beside it.
QString siblingProgram(const QString &muxer, const QString &name)
{
    const QString program = programFromCurrentFolder(muxer);
    // A muxer given without a folder is looked up on the PATH, so its companion is left to the
    // same lookup under its bare name.
    if (!program.contains(QLatin1Char('/')))
        return name;
    // With the muxer at /opt/mkv/mkvmerge, the name mkvextract gives /opt/mkv/mkvextract, so both
    // programs come from one installation.
    return QFileInfo(program).absolutePath() + QLatin1Char('/') + name;
}

// The muxer's output cut into lines across chunks. A line ends at a line feed, a carriage return
// (progress lines) or a NUL byte, so that nothing hides an error line behind another.
class TMuxerLines
{
public:
    // Chunks may be cut anywhere, even inside the "Error: " prefix: what follows the last line end
    // stays in FLine until the next chunk completes it or Finish judges it.
    void Feed(const QByteArray &chunk)
    {
        for (const char c : chunk) {
            if (c == '\n' || c == '\r' || c == '\0') {
                Judge();
                continue;
            }
            // Once a line reaches LongestLine bytes it is judged, and the bytes after it start a
            // new line. This bounds the memory that output without line ends can take.
            FLine += c;
            if (FLine.size() >= LongestLine)
                Judge();
        }
    }
    // Must be called when the run is over: an error on a last line without a line end is noticed
    // only here.
    void Finish() { Judge(); }
    // One error line is enough, whatever status the muxer ends with.
    bool Failed() const { return !FLastError.isEmpty(); }
    QString LastError() const { return QString::fromUtf8(FLastError); }
    QString LastWarning() const { return QString::fromUtf8(FLastWarning); }

private:
    // Remembers the line if it carries one of the two prefixes, then empties it. An empty line
    // matches neither, so the second half of a CR LF pair does nothing.
    void Judge()
    {
        if (FLine.startsWith(ErrorPrefix))
            FLastError = FLine.trimmed();
        else if (FLine.startsWith(WarningPrefix))
            FLastWarning = FLine.trimmed();
        FLine.clear();
    }

    // The line still waiting for its end, carried over from one chunk to the next.
    QByteArray FLine;
    // The latest error line, trimmed but with its prefix. Nothing clears it, so every run of the
    // muxer needs its own TMuxerLines.
    QByteArray FLastError;
    QByteArray FLastWarning;
};

// Why a run of the muxer failed, in English and in the window's language; empty when it did not.
// Status 1 only means warnings.
std::pair<QString, QString> muxerFailure(const TMuxerRun &run, const TMuxerLines &lines, bool hostAccepted, const QString &muxer)
{
    // Tested first, since a process that did not start has no exit status or output to judge.
    if (!run.Started)
        return {QStringLiteral("mkvmerge could not be started (%1)").arg(muxer),
                QCoreApplication::translate("TAnalyseFichierMKV", "mkvmerge n'a pas pu être lancé (%1).").arg(muxer)};
    // All four must hold for a good run: no error line, no refusal by the host, no crash, and a
    // status of 0 or 1. An error line therefore fails a run that ended with status 0.
    if (!lines.Failed() && hostAccepted && !run.Crashed && run.ExitCode < 2)
        return {};
    // Empty when only the status, a crash or the host's refusal told of the failure. The message
    // then stops after the status, without a colon.
    const QString last = lines.LastError();
    const QString status = run.Crashed ? QStringLiteral("ended abnormally")
                                       : QStringLiteral("ended with status %1").arg(run.ExitCode);
    const QString shownStatus = run.Crashed ? QCoreApplication::translate("TAnalyseFichierMKV", "s'est arrêté anormalement")
                                       : QCoreApplication::translate("TAnalyseFichierMKV", "s'est terminé avec le statut %1").arg(run.ExitCode);
    return {QStringLiteral("mkvmerge %1%2").arg(status, last.isEmpty() ? QString() : QStringLiteral(": ") + last),
            QStringLiteral("mkvmerge %1%2").arg(shownStatus, last.isEmpty() ? QString() : QStringLiteral(" : ") + last)};
}

// Never through a link or over a file somebody planted: the name is removed, then created.
bool writeNewFile(const QString &fileName, const QByteArray &content)
{
    // The result can be ignored: if the name is still there afterwards, the exclusive open below
    // fails.
    QFile::remove(fileName);
    // O_CREAT with O_EXCL refuses a name that exists, a symbolic link included, and the mode 0600
    // keeps the file to its owner.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Once open succeeds, the QFile owns the descriptor and closes it when it goes out of scope.
    // On the failure path the descriptor is closed by hand.
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // A short write counts as a failure, and so does a failed flush: the muxer is to read this
    // file next, so nothing may remain in Qt's buffer.
    return file.write(content) == content.size() && file.flush();
}

// Serves both the open descriptor and a name looked up later, so that the two identities are built
// alike and can be compared field by field.
TFileIdentity identityOf(const struct stat &st)
{
    TFileIdentity identity;
    identity.Device = uint64_t(st.st_dev);
    identity.Inode = uint64_t(st.st_ino);
    identity.Size = int64_t(st.st_size);
    identity.ModifiedSeconds = int64_t(st.st_mtim.tv_sec);
    identity.ModifiedNanoseconds = int64_t(st.st_mtim.tv_nsec);
    return identity;
}

// Follows links, as stat does. A name that cannot be looked up gives the default identity, whose
// Size of -1 matches no real file.
TFileIdentity identityOfName(const QString &fileName)
{
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return TFileIdentity();
    return identityOf(st);
}

// A new empty file beside the final output, under a name nobody else holds, with the mode a new
// file of the user gets. Empty when the folder cannot be written.
QString newPartialFile(const QString &output)
{
    const QFileInfo final(output);
    // The leading dot hides the file while it is being written. Being in the output's own folder
    // lets it take its final name later by a plain rename, without moving data.
    const QString stem = final.absolutePath() + QStringLiteral("/.") + platform::fittedFileName(final.fileName(), QString(), LongestHiddenStem);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The suffix is a random 32-bit number written as eight hexadecimal digits with leading
        // zeros, so 0xAB1 gives ".00000ab1".
        const QString candidate = stem + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // Creating the file is what reserves the name. The descriptor is closed at once because
        // the writer opens the file by its name, and the mode 0666 is reduced by the user's umask.
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only a name already in use is worth another draw. Any other error, such as a folder that
        // cannot be written, ends the search.
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

// mkvmerge's id of each track, by TrackNumber (a transport stream's PID), as `mkvmerge -J` gives
// them. Empty when the muxer does not answer.
std::map<int64_t, int> muxerIds(const QString &muxer, const QString &file, const TRunControl *control)
{
    std::map<int64_t, int> ids;
    const QByteArray answer = MuxerAnswer(programFromCurrentFolder(muxer),
                                          {QStringLiteral("-J"), fromCurrentFolder(file)}, control);
    // An empty or malformed answer gives an empty object and so an empty array: the map stays
    // empty and no separate test is needed.
    const QJsonArray tracks = QJsonDocument::fromJson(answer).object().value(QStringLiteral("tracks")).toArray();
    for (const QJsonValue &track : tracks) {
        const QJsonObject object = track.toObject();
        const QJsonValue number = object.value(QStringLiteral("properties")).toObject().value(QStringLiteral("number"));
        // Qt holds JSON numbers as doubles, so isDouble also tells a number from a missing field.
        // A track lacking either number is skipped, and emplace keeps the first id when a track
        // number comes twice.
        if (number.isDouble() && object.value(QStringLiteral("id")).isDouble())
            ids.emplace(int64_t(number.toDouble()), object.value(QStringLiteral("id")).toInt());
    }
    return ids;
}

// "HH:MM:SS.nnnnnnnnn", as chapter files give times.
QString chapterTime(int64_t nanoseconds)
{
    // A negative time is raised to zero, since the format has no sign. Example: 3,723,004,000,000
    // ns is 3723 s and 4 ms, written "01:02:03.004000000".
    nanoseconds = std::max<int64_t>(0, nanoseconds);
    const int64_t seconds = nanoseconds / 1000000000;
    return QString::asprintf("%02lld:%02lld:%02lld.%09lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                             static_cast<long long>(nanoseconds % 1000000000));
}

// The reverse of chapterTime: "00:01:02.5" gives 62,500,000,000 ns. Spaces around the time are
// accepted and the fraction may be missing. On false, nanoseconds keeps its old value.
bool parseChapterTime(const QString &text, int64_t &nanoseconds)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d+):(\\d{1,2}):(\\d{1,2})(?:\\.(\\d{1,9}))?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    // Padding on the right makes the fraction count in nanoseconds: "5" becomes "500000000", and a
    // missing fraction becomes nine zeros.
    const QString fraction = match.captured(4).leftJustified(9, QLatin1Char('0'));
    nanoseconds = ((match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong()) * 60
                   + match.captured(3).toLongLong()) * 1000000000 + fraction.toLongLong();
    return true;
}

// Sorting lets two chapter lists be compared by rank, whatever order or nesting their files give
// them.
std::vector<int64_t> sortedStarts(const std::vector<TChapter> &chapters)
{
    std::vector<int64_t> starts;
    for (const TChapter &chapter : chapters)
        starts.push_back(chapter.Start);
    std::sort(starts.begin(), starts.end());
    return starts;
}

}

// Device and inode reveal another file put under the same name, while the size and the
// modification time reveal the same file rewritten in place.
bool TFileIdentity::operator==(const TFileIdentity &other) const
{
    return Device == other.Device && Inode == other.Inode && Size == other.Size
        && ModifiedSeconds == other.ModifiedSeconds && ModifiedNanoseconds == other.ModifiedNanoseconds;
}

// The trailing space is part of the answer. RepairCommand trims it off, because the process must
// receive the option as a clean word.
QString TimestampOption(const QByteArray &versionText)
{
    return majorVersion(versionText) >= 17 ? QStringLiteral("--timestamps ") : QStringLiteral("--timecodes ");
}

// For one gap from 10 s to 15 s whose cluster starts at 8 s, the text reads "-", the time 8 s,
// ",+", the time 15 s and "-": all up to 8 s, then all from 15 s on, appended to it. No gaps give
// an empty text.
QString RepairPartsText(const std::vector<TGap> &gaps)
{
    QString text;
    if (gaps.empty())
        return text;
    // Each stretch runs from the first frame after a hole (the start of the file for the first)
    // to the start of the cluster that holds the last frame before the next hole. A stretch
    // that ends where or before it starts is left out, since the muxer refuses it; the holes on
    // both of its sides are then dropped as one.
    bool first = true;
    int64_t start = 0;
    const auto addPart = [&](int64_t end, bool toTheEnd) {
        if (!toTheEnd && end <= start)
            return;
        if (!first)
            text += QStringLiteral(",+");
        // A first stretch that starts at zero is written without a start bound, and the last one
        // without an end bound, so that it runs to the end of the file.
        text += (first && start <= 0 ? QString() : partBound(start)) + QLatin1Char('-')
            + (toTheEnd ? QString() : partBound(end));
        first = false;
    };
    for (const TGap &gap : gaps) {
        // The earlier of the two bounds is taken, so that a stretch cannot reach into the hole
        // whichever of them comes first.
        addPart(std::min(gap.ClusterStart, gap.Start), false);
        // The start moves forward or stays: a gap that ends inside an earlier one does not bring
        // dropped time back.
        start = std::max(start, gap.End);
    }
    // The final stretch is added even if it is the only one. Its end of 0 is not read, because
    // toTheEnd is set.
    addPart(0, true);
    return text;
}

QString RepairPathName(TRepairPath path)
{
    switch (path) {
    case TRepairPath::Patched:
        return QStringLiteral("patched");
    case TRepairPath::PatchedMuxerCopy:
        return QStringLiteral("patched_mkvmerge_copy");
    case TRepairPath::Muxer:
        break;
    }
    return QStringLiteral("mkvmerge");
}

QString RepairPathText(const TRepairResult &result)
{
    // OutputFile is set only once a file has its final name, so an empty one covers both a failed
    // repair and one that found nothing to remove.
    if (result.OutputFile.isEmpty())
        return QString();
    const QString places = QStringLiteral(", %1 bytes in %2 places").arg(result.PatchedBytes).arg(result.PatchedFields);
    switch (result.Path) {
    case TRepairPath::Patched:
        return (result.Cloned ? QStringLiteral("a patched clone of the input") : QStringLiteral("a patched copy of the input")) + places;
    case TRepairPath::PatchedMuxerCopy:
        return QStringLiteral("mkvmerge's copy of the input, patched") + places;
    case TRepairPath::Muxer:
        break;
    }
    // PathReason is filled when a patch was planned but could not be used. It stays empty when no
    // patch was tried, as for a cut.
    return result.PathReason.isEmpty() ? QStringLiteral("mkvmerge with timestamp files")
                                       : QStringLiteral("mkvmerge with timestamp files (%1)").arg(result.PathReason);
}

// Makes the same choice as RepairPathText, without the number of places and the reason. A new
// TRepairPath needs a branch in both.
QString RepairPathMessage(const TRepairResult &result)
{
    if (result.OutputFile.isEmpty())
        return QString();
    switch (result.Path) {
    case TRepairPath::Patched:
        return result.Cloned
            ? QCoreApplication::translate("TAnalyseFichierMKV", "Copie partagée de l'original, dont seuls les temps ont été réécrits (%1 octets).").arg(result.PatchedBytes)
            : QCoreApplication::translate("TAnalyseFichierMKV", "Copie de l'original, dont seuls les temps ont été réécrits (%1 octets).").arg(result.PatchedBytes);
    case TRepairPath::PatchedMuxerCopy:
        return QCoreApplication::translate("TAnalyseFichierMKV", "Copie réécrite par mkvmerge, dont les temps ont ensuite été réécrits (%1 octets).").arg(result.PatchedBytes);
    case TRepairPath::Muxer:
        break;
    }
    return QCoreApplication::translate("TAnalyseFichierMKV", "Écrit par mkvmerge avec les codes temporels de chaque image.");
}

TAnalyseFichierMKV::TAnalyseFichierMKV(const QString &fileName)
    : TFichierMKV(fileName)
{
    // Taken from the open descriptor and not from the name, so that it describes the very file the
    // analysis reads even if the name is given to another one meanwhile. If it cannot be read,
    // FIdentity keeps its Size of -1 and RunRepair refuses to go on.
    struct stat st;
    if (FileHandle() >= 0 && ::fstat(FileHandle(), &st) == 0)
        FIdentity = identityOf(st);
}

TAnalyseFichierMKV::~TAnalyseFichierMKV()
{
    // Released first, so that the copy's analyser and the file it holds open are gone before the
    // folder is removed.
    FCopy.reset();
    // What stays is the user's now, and what goes is gone: neither is left for a later start.
    if (!FOwnFolder.isEmpty() && !KeepOwnFolder)
        QDir(FOwnFolder).removeRecursively();
    platform::ForgetLeftover(FOwnFolder);
}

QString TAnalyseFichierMKV::MakeOwnFolder(const QString &givenFolder)
{
    FailureReason.clear();
    // No folder given (an empty stored setting) means the user's private one.
    const QString tempFolder = givenFolder.trimmed().isEmpty() ? platform::privateTempFolder() : givenFolder;
    if (tempFolder.isEmpty()) {
        FailureReason = QStringLiteral("no temporary folder");
        return QString();
    }
    // exists() follows links, so a link that leads nowhere looks like a missing folder. The second
    // test keeps such a name from being made into one.
    if (!QFileInfo::exists(tempFolder) && !QFileInfo(tempFolder).isSymLink())
        platform::makePrivateFolder(tempFolder);
    // Our own folder inside is private; the folder itself need only be closed to other writers.
    if (!platform::isSafeParentFolder(tempFolder)) {
        FailureReason = QStringLiteral("the temporary folder %1 is not a private folder of this user "
                                       "(a real folder, owned by the user, that no one else can write)").arg(tempFolder);
        return QString();
    }
    // A second call replaces the folder of the first, which is removed with its contents unless
    // the caller asked to keep it.
    if (!FOwnFolder.isEmpty() && !KeepOwnFolder)
        QDir(FOwnFolder).removeRecursively();
    FOwnFolder = platform::newFolderIn(tempFolder, QStringLiteral("analysis-"));
    // Everything the analysis and its repairs write goes into this folder, bar the hidden output.
    platform::NoteLeftover(FOwnFolder);
    if (FOwnFolder.isEmpty())
        FailureReason = QStringLiteral("cannot make a folder in the temporary folder %1").arg(tempFolder);
    return FOwnFolder;
}

// Builds the text to show and the argument list side by side, so that both hold the same words in
// the same order. It reads the tracks' MuxerId and FileName and the chapter file's name as they
// stand, so RunRepair calls it after it has set the ids and written the files.
TRepairCommand TAnalyseFichierMKV::RepairCommand(const QString &OutputFile, const QString &MkvmergeFile,
                                                 const QString &Option, TRepairMode Mode) const
{
    TRepairCommand command;
    command.Program = programFromCurrentFolder(MkvmergeFile);
    command.Text = quoted(MkvmergeFile);
    // The text gets word and shown joined together, the process gets argument. For a file, shown
    // is the quoted name as the user gave it and argument the name resolved from the current
    // folder.
    const auto add = [&command](const QString &word, const QString &argument, const QString &shown) {
        command.Text += QLatin1Char(' ') + word + shown;
        command.Arguments << argument;
    };
    // An option and its value go to the process as two arguments, while the text shows them
    // separated by a space.
    const auto option = [&](const QString &name, const QString &value, const QString &shownValue) {
        add(name, name, QString());
        command.Text += QLatin1Char(' ') + shownValue;
        command.Arguments << value;
    };
    if (IsWebM())
        add(QStringLiteral("--webm"), QStringLiteral("--webm"), QString());
    option(QStringLiteral("--output"), fromCurrentFolder(OutputFile), quoted(OutputFile));
    // A scale finer than a millisecond is passed on, so that the file written can hold times as
    // fine as the input's. In the other cases the choice is left to the muxer.
    if (TimecodeScale > 0 && TimecodeScale < 1000000)
        option(QStringLiteral("--timestamp-scale"), QString::number(TimecodeScale), QString::number(TimecodeScale));
    if (Mode == TRepairMode::Cut) {
        std::vector<TGap> parts;
        for (const TWeldSpan &span : FResult.Plan.Spans) {
            TGap part;
            part.Start = span.Start;
            part.End = span.End;
            // Finds the first cluster that starts after the last frame before the span, so the one
            // before it holds that frame. With clusters at 0, 5 and 10 s and a last frame at 7 s,
            // the search stops at 10 s and ClusterStart becomes 5 s. Without a cluster at or
            // before the frame it is 0. The search relies on ascending cluster times.
            const auto after = std::upper_bound(FClusterTimes.begin(), FClusterTimes.end(), span.LastFrame);
            part.ClusterStart = after == FClusterTimes.begin() ? 0 : *(after - 1);
            parts.push_back(part);
        }
        const QString text = QStringLiteral("parts:") + RepairPartsText(parts);
        option(QStringLiteral("--split"), text, text);
    }
    if (!FChapterFile.isEmpty())
        option(QStringLiteral("--chapters"), fromCurrentFolder(FChapterFile), quoted(FChapterFile));
    for (size_t i = 0; i < Tracks.size(); ++i) {
        const TTrack &track = *Tracks[i];
        // The id before the colon ties a timestamp file to its track, as in "1:" followed by the
        // name. Where the muxer gave no id, the index of the track stands in, as both count from
        // zero.
        const QString id = QString::number(track.MuxerId >= 0 ? track.MuxerId : int(i)) + QLatin1Char(':');
        // A track without frames has no file name, and the files of an earlier repair are deleted,
        // so only names that lead to a file are passed.
        if (!track.FileName.isEmpty() && QFileInfo::exists(track.FileName))
            option(Option.trimmed(), id + fromCurrentFolder(track.FileName), id + quoted(track.FileName));
    }
    // Applies to the input named after it, so it has to come before that file. It drops the
    // input's own chapters, which would otherwise join the moved ones given through --chapters.
    if (!FChapterFile.isEmpty())
        add(QStringLiteral("--no-chapters"), QStringLiteral("--no-chapters"), QString());
    add(QString(), fromCurrentFolder(FileName), quoted(FileName));
    return command;
}

bool TAnalyseFichierMKV::Repair(const QString &OutputFile, const QString &MkvmergeFile, TRepairMode Mode)
{
    RepairFailureReason.clear();
    RepairFailureMessage.clear();
    LastRepair = TRepairResult();
    // Running out of memory becomes an ordinary failure. The scope guards of the methods below
    // remove their unfinished files while the exception passes through them.
    try {
        return RunRepair(OutputFile, MkvmergeFile, Mode);
    } catch (const std::bad_alloc &) {
        return RepairFailed(QStringLiteral("out of memory"), QCoreApplication::translate("TAnalyseFichierMKV", "La mémoire a manqué."));
    }
}

// Returns false so that a caller can end with "return RepairFailed(...)". A later call replaces
// the texts of an earlier one.
bool TAnalyseFichierMKV::RepairFailed(const QString &reason, const QString &message)
{
    RepairFailureReason = reason;
    RepairFailureMessage = message;
    return false;
}

bool TAnalyseFichierMKV::RepairInterrupted()
{
    return RepairFailed(QStringLiteral("interrupted"), QCoreApplication::translate("TAnalyseFichierMKV", "La réparation a été interrompue."));
}

bool TAnalyseFichierMKV::OutputFolderUnwritable(const QString &folder)
{
    return RepairFailed(QStringLiteral("the output folder %1 cannot be written").arg(folder),
                        QCoreApplication::translate("TAnalyseFichierMKV", "Le dossier de destination %1 n'est pas accessible en écriture.").arg(folder));
}

bool TAnalyseFichierMKV::NotEnoughRoom(const QString &folder, int64_t available, int64_t needed)
{
    // Megabytes of a million bytes, rounded to a whole number: 1,234,567,890 bytes are shown as
    // 1235.
    const QString free = QString::number(double(available) / 1e6, 'f', 0);
    const QString need = QString::number(double(needed) / 1e6, 'f', 0);
    return RepairFailed(QStringLiteral("not enough free space in %1: %2 MB free, %3 MB needed").arg(folder, free, need),
                        QCoreApplication::translate("TAnalyseFichierMKV", "Pas assez de place libre dans %1 : %2 Mo libres, %3 Mo nécessaires.")
                            .arg(folder, free, need));
}

bool TAnalyseFichierMKV::RunRepair(const QString &OutputFile, const QString &MkvmergeFile, TRepairMode Mode)
{
    if (FrameCount() == 0)
        return RepairFailed(QStringLiteral("the analysis holds no frame timestamps; analyse the file again"),
                            QCoreApplication::translate("TAnalyseFichierMKV", "L'analyse ne contient pas les codes temporels des images : analysez de nouveau le fichier."));
    const TRepairOutlook outlook = RepairOutlook(FResult, Mode);
    if (outlook.Refused)
        return RepairFailed(outlook.Reason, outlook.Message);
    // Nothing to remove is a success without a file. A caller must look at NothingToRemove before
    // it takes true to mean that an output exists.
    if (!outlook.Repairable) {
        LastRepair.NothingToRemove = true;
        LastRepair.NothingReason = outlook.Reason;
        return true;
    }
    // The size test is needed for a file whose identity could not be read at opening: if the name
    // cannot be looked up now either, both identities are the default one and would compare equal.
    if (FIdentity.Size < 0 || identityOfName(FileName) != FIdentity)
        return RepairFailed(QStringLiteral("%1 changed since it was analysed; analyse it again").arg(FileName),
                            QCoreApplication::translate("TAnalyseFichierMKV", "Le fichier %1 a changé depuis son analyse : analysez-le de nouveau.").arg(FileName));
    // The folder may have gone since the analysis, so it is made again. A link that leads nowhere
    // is left alone and then refused below.
    if (!QFileInfo::exists(TempFolder) && !QFileInfo(TempFolder).isSymLink())
        platform::makePrivateFolder(TempFolder);
    // Scratch files get plain, predictable names in here, such as chapters.xml, which is why the
    // folder must be private to the user.
    if (TempFolder.isEmpty() || !platform::isPrivateFolder(TempFolder))
        return RepairFailed(QStringLiteral("the temporary folder %1 is not a private folder of this user").arg(TempFolder),
                            QCoreApplication::translate("TAnalyseFichierMKV", "Le dossier temporaire %1 n'est pas un dossier privé de l'utilisateur.").arg(TempFolder));
    // What the muxer reads of a damaged file or of a transport stream is its own reading, not
    // ours: it writes a copy first, and the weld is planned on the copy's own frames.
    if (Container == TContainer::TransportStream || SkippedBytes > 0 || UndeclaredBlocks > 0)
        return RepairFromCopy(OutputFile, MkvmergeFile, Mode);
    if (Mode == TRepairMode::Weld && PatchWhereItCan) {
        TWeldPatch patch(FileName, *this, FResult, TimeUnit);
        patch.Control = Control;
        // Ready is the one verdict that ends in a patch of this file. NeedsCopy takes the detour
        // through mkvmerge's copy unless this file is such a copy, which stops the detour from
        // repeating itself. The rest goes on to the muxer run below, with the reason kept in
        // PathReason.
        switch (patch.Plan(!FMuxerCopy)) {
        case TPatchVerdict::Ready:
            return PatchRepair(OutputFile, patch, QString());
        case TPatchVerdict::Cancelled:
            return RepairInterrupted();
        case TPatchVerdict::NeedsCopy:
            if (!FMuxerCopy)
                return RepairFromCopy(OutputFile, MkvmergeFile, Mode);
            break;
        case TPatchVerdict::DoesNotFit:
            break;
        }
        LastRepair.PathReason = patch.Reason;
    }
    LastRepair.Path = TRepairPath::Muxer;

    // The ids come from the muxer's own reading of the file and are asked for at each repair.
    // RepairCommand uses them to name tracks and MuxerOrder to pair the written tracks with these.
    // A track the muxer does not list gets -1.
    const std::map<int64_t, int> ids = muxerIds(MkvmergeFile, FileName, Control);
    for (auto &track : Tracks) {
        const auto id = ids.find(track->TrackNumber);
        track->MuxerId = id == ids.end() ? -1 : id->second;
    }

    // Our own scratch files: deleted whatever happens, never left for the user to sort out.
    const auto removeScratch = qScopeGuard([this] {
        for (const auto &track : Tracks) {
            if (!track->FileName.isEmpty())
                QFile::remove(track->FileName);
        }
        if (!FChapterFile.isEmpty())
            QFile::remove(FChapterFile);
        // Cleared with the file, so that a later RepairCommand does not name chapters that are
        // gone.
        FChapterFile.clear();
    });
    if (!WriteRepairTimestampFiles(Mode))
        return false;
    // Only the weld moves the chapters itself. For a cut FChapterFile stays empty, and the muxer
    // carries the input's chapters over with the parts it keeps.
    if (Mode == TRepairMode::Weld && !WriteChapterFile(MkvmergeFile))
        return false;

    const QString outputFolder = QFileInfo(OutputFile).absolutePath();
    const QString partial = newPartialFile(OutputFile);
    if (partial.isEmpty())
        return OutputFolderUnwritable(outputFolder);
    // Noted before the muxer starts, so that a later start can clear the file away if this process
    // ends before the guard below has run.
    platform::NoteLeftover(partial);
    // Stays false until the file has its final name, so each earlier return deletes the partial
    // file.
    bool kept = false;
    const auto removePartial = qScopeGuard([&partial, &kept] {
        if (!kept)
            QFile::remove(partial);
        platform::ForgetLeftover(partial);
    });

    const QString option = TimestampOption(MuxerVersionText(MkvmergeFile, Control));
    // The muxer is given the partial name. OutputFile itself is not touched before TakeName.
    const TRepairCommand repair = RepairCommand(partial, MkvmergeFile, option, Mode);
    TMuxerLines lines;
    bool hostAccepted = true;
    const TMuxerRun run = RunMuxer(repair.Program, repair.Arguments, TempFolder, [&](const QByteArray &chunk) {
        lines.Feed(chunk);
        // A refusal by the host is remembered and does not stop the muxer. The run goes to its end
        // and muxerFailure then rejects it.
        if (OnMkvmergeOutput && !OnMkvmergeOutput(chunk))
            hostAccepted = false;
    }, Control);
    lines.Finish();
    // Looked at before the exit status, because a muxer that was stopped would otherwise be
    // reported as one that failed.
    if (run.Cancelled || Cancelled())
        return RepairInterrupted();
    const auto failure = muxerFailure(run, lines, hostAccepted, MkvmergeFile);
    if (!failure.first.isEmpty())
        return RepairFailed(failure.first, failure.second);
    // The identity checked at the start says nothing about the time the muxer spent reading, so it
    // is compared once more before the result is examined.
    if (identityOfName(FileName) != FIdentity)
        return RepairFailed(QStringLiteral("%1 changed while mkvmerge read it; nothing was written").arg(FileName),
                            QCoreApplication::translate("TAnalyseFichierMKV", "Le fichier %1 a changé pendant sa lecture par mkvmerge : rien n'a été écrit.").arg(FileName));
    if (!Verify(partial, Mode, MkvmergeFile))
        return false;
    const QString target = TakeName(partial, OutputFile);
    if (target.isEmpty())
        return false;
    LastRepair.OutputFile = target;
    kept = true;
    return true;
}

// Hands the work to FCopy, an analyser of the file mkvmerge makes from this one, and takes over
// its result and failure texts. The holes removed are those found in the copy, and this object's
// own plan serves only for comparison at the end.
bool TAnalyseFichierMKV::RepairFromCopy(const QString &OutputFile, const QString &MkvmergeFile, TRepairMode Mode)
{
    // The weld writes mkvmerge's copy where the output goes and rewrites its times there; the cut
    // has mkvmerge write the output again from a copy in the temporary folder.
    const bool weld = Mode == TRepairMode::Weld;
    const QString outputFolder = QFileInfo(OutputFile).absolutePath();
    const QStringList folders = weld ? QStringList{outputFolder} : QStringList{TempFolder, outputFolder};
    for (const QString &folder : folders) {
        const QStorageInfo storage(folder);
        // In a cut the copy and the output exist at the same time. When both folders lie on one
        // volume, a 4 GB input needs 8 GB there, otherwise 4 GB on each. A volume that cannot be
        // queried does not hold up the repair.
        const int64_t needed = !weld && folder == TempFolder && storage == QStorageInfo(outputFolder) ? 2 * Size() : Size();
        if (storage.isValid() && storage.bytesAvailable() < needed)
            return NotEnoughRoom(folder, storage.bytesAvailable(), needed);
    }
    QString copyFile;
    if (weld) {
        copyFile = newPartialFile(OutputFile);
        if (copyFile.isEmpty())
            return OutputFolderUnwritable(outputFolder);
        platform::NoteLeftover(copyFile);
    } else {
        // The name is appended without a separator, so TempFolder must end with one.
        copyFile = TempFolder + QStringLiteral("copy-of-input.") + (IsWebM() ? QStringLiteral("webm") : QStringLiteral("mkv"));
        QFile::remove(copyFile);
    }
    // Becomes true only when the copy itself was patched and renamed into the output. In the other
    // cases the copy was a mere source for another muxer run and is deleted.
    bool kept = false;
    const auto removeCopy = qScopeGuard([&copyFile, &kept, weld] {
        if (!kept)
            QFile::remove(copyFile);
        if (weld)
            platform::ForgetLeftover(copyFile);
    });
    QStringList arguments;
    if (IsWebM())
        arguments << QStringLiteral("--webm");
    // No timestamps and no split are given: the copy has to show how mkvmerge itself reads the
    // frames, since the weld is planned on that.
    arguments << QStringLiteral("--output") << copyFile << fromCurrentFolder(FileName);
    TMuxerLines lines;
    const TMuxerRun run = RunMuxer(programFromCurrentFolder(MkvmergeFile), arguments, TempFolder, [&](const QByteArray &chunk) {
        lines.Feed(chunk);
        // The host hears this run for a weld only, and its answer is not used, so muxerFailure
        // below is told that the host accepted.
        if (weld && OnMkvmergeOutput)
            OnMkvmergeOutput(chunk);
    }, Control);
    lines.Finish();
    if (run.Cancelled || Cancelled())
        return RepairInterrupted();
    const auto failure = muxerFailure(run, lines, true, MkvmergeFile);
    if (!failure.first.isEmpty())
        return RepairFailed(failure.first, failure.second);
    // What mkvmerge read must be what was analysed: a file cut short, zeroed or replaced meanwhile
    // gives a copy that misses what the analysis counted.
    if (identityOfName(FileName) != FIdentity)
        return RepairFailed(QStringLiteral("%1 changed while mkvmerge read it; nothing was written").arg(FileName),
                            QCoreApplication::translate("TAnalyseFichierMKV", "Le fichier %1 a changé pendant sa lecture par mkvmerge : rien n'a été écrit.").arg(FileName));
    FCopy = std::make_unique<TAnalyseFichierMKV>(copyFile);
    FCopy->Control = Control;
    FCopy->OnMkvmergeOutput = OnMkvmergeOutput;
    FCopy->FileName = copyFile;
    // Must be set before the copy is repaired. It keeps RunRepair from asking for a copy of the
    // copy and makes PatchRepair report the PatchedMuxerCopy path.
    FCopy->FMuxerCopy = true;
    // The same tolerance is used for both readings, so that a difference between the two plans
    // comes from the frames and not from the measure.
    const bool copyRead = FCopy->Opened() && FCopy->Analyse(TempFolder, FTolerance);
    // A stream mkvmerge does not know is left out with a warning; with none left it writes a file
    // without tracks.
    if (!copyRead && FCopy->Tracks.empty() && !Cancelled()) {
        const QString why = lines.LastWarning().isEmpty() ? QStringLiteral("it said nothing of why") : lines.LastWarning();
        return RepairFailed(QStringLiteral("mkvmerge kept none of the tracks of %1 (%2); nothing was written").arg(FileName, why),
                            QCoreApplication::translate("TAnalyseFichierMKV", "mkvmerge n'a gardé aucune piste de %1 (%2) : rien n'a été écrit.").arg(FileName, why));
    }
    if (!copyRead)
        return RepairFailed(QStringLiteral("the copy mkvmerge made of %1 cannot be analysed (%2)").arg(FileName, FCopy->FailureReason),
                            QCoreApplication::translate("TAnalyseFichierMKV", "La copie de %1 faite par mkvmerge ne peut pas être analysée (%2).").arg(FileName, FCopy->FailureReason));
    // These timestamp files come from the copy's analysis. They can go now, because a repair
    // through the muxer writes its own.
    for (const auto &track : FCopy->Tracks) {
        if (!track->FileName.isEmpty())
            QFile::remove(track->FileName);
    }
    if (!CopyHoldsEveryTrack(MkvmergeFile))
        return false;
    bool repaired = false;
    FCopy->PatchWhereItCan = PatchWhereItCan;
    // A copy without holes skips the patch and goes to Repair, whose first tests can report that
    // there is nothing to remove.
    if (weld && PatchWhereItCan && !FCopy->Result().Plan.Empty()) {
        TWeldPatch patch(copyFile, *FCopy, FCopy->FResult, FCopy->TimeUnit);
        patch.Control = Control;
        const TPatchVerdict verdict = patch.Plan(false);
        if (verdict == TPatchVerdict::Cancelled)
            return RepairInterrupted();
        if (verdict == TPatchVerdict::Ready) {
            // The copy already lies beside OutputFile under a partial name, so it is patched where
            // it stands and then renamed. The guard must leave it alone only if all of that
            // succeeded.
            repaired = FCopy->PatchRepair(OutputFile, patch, copyFile);
            kept = repaired;
        } else {
            repaired = FCopy->Repair(OutputFile, MkvmergeFile, Mode);
            // Stored after the call, because Repair starts by resetting LastRepair and would wipe
            // the reason.
            FCopy->LastRepair.PathReason = patch.Reason;
        }
    } else {
        repaired = FCopy->Repair(OutputFile, MkvmergeFile, Mode);
    }
    // The caller looks at this object, so the copy's outcome is taken over whether the repair
    // succeeded or not. The remarks below are added to it afterwards.
    LastRepair = FCopy->LastRepair;
    RepairFailureReason = FCopy->RepairFailureReason;
    RepairFailureMessage = FCopy->RepairFailureMessage;
    // The two readings of the file disagree: say so rather than give a clean bill.
    const int64_t ours = FResult.Plan.RemovedTime();
    // The two removed times may differ by up to the tolerance without a remark: at 200 ms, plans
    // removing 5.0 s and 5.1 s pass in silence, while 5.0 s and 5.3 s earn a note.
    const int64_t theirs = FCopy->Result().Plan.RemovedTime();
    if (repaired && LastRepair.NothingToRemove && !FResult.Plan.Empty())
        LastRepair.NothingReason = QStringLiteral("mkvmerge's reading of the file has nothing to remove, where this analysis would remove %1")
                                       .arg(TimeText(ours));
    else if (repaired && std::llabs(ours - theirs) > int64_t(FTolerance) * Millisecond)
        LastRepair.Note = QStringLiteral("mkvmerge reads the file otherwise than this analysis: the analysis would remove %1, "
                                         "mkvmerge's reading %2, which the repair removed")
                              .arg(TimeText(ours), TimeText(theirs));
    return repaired;
}

// mkvmerge leaves out a stream it cannot read (MPEG-4 Visual, Opus or AAC in some transport
// streams) and says little of it: a repair that went on would report every frame kept.
bool TAnalyseFichierMKV::CopyHoldsEveryTrack(const QString &MkvmergeFile)
{
    const std::map<int64_t, int> ids = muxerIds(MkvmergeFile, FileName, Control);
    // Only tracks with frames are looked for in the copy, as an empty one has nothing to lose.
    std::vector<size_t> order;
    for (size_t i = 0; i < Tracks.size(); ++i) {
        const auto id = ids.find(Tracks[i]->TrackNumber);
        Tracks[i]->MuxerId = id == ids.end() ? -1 : id->second;
        if (!Tracks[i]->Times.empty())
            order.push_back(i);
    }
    // The muxer writes its tracks in the order of its ids, so with this order both lists can be
    // walked in step. A track it does not list has -1, comes first and is reported as lacking at
    // once.
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return Tracks[a]->MuxerId < Tracks[b]->MuxerId; });
    size_t next = 0;
    for (const size_t i : order) {
        const TTrack &track = *Tracks[i];
        const QString name = QStringLiteral("%1 (%2)").arg(track.TrackNumber).arg(track.Codec.isEmpty() ? QStringLiteral("?") : track.Codec);
        // Tracks of another type are stepped over. If video and audio are wanted and the copy
        // holds video, subtitles and audio, the audio is paired with the third track. The index
        // does not go back, so no track of the copy is counted twice.
        while (next < FCopy->Tracks.size() && FCopy->Tracks[next]->TrackType != track.TrackType)
            ++next;
        if (track.MuxerId < 0 || next >= FCopy->Tracks.size())
            return RepairFailed(QStringLiteral("mkvmerge's copy lacks track %1, which holds %2 frames; nothing was written").arg(name).arg(track.Times.size()),
                                QCoreApplication::translate("TAnalyseFichierMKV", "La copie faite par mkvmerge n'a pas la piste %1, qui a %2 images : rien n'a été écrit.")
                                    .arg(name).arg(track.Times.size()));
        const size_t found = FCopy->Tracks[next]->Times.size();
        // The slack is ten frames or a twentieth, whichever is more: of 1000 frames 950 are enough
        // and 949 are not, and of 100 frames 90 are enough.
        const size_t wanted = track.Times.size();
        // The two readings may differ by a few frames at the edges and at damage, not by a stretch.
        if (found + std::max<size_t>(10, wanted / 20) < wanted)
            return RepairFailed(QStringLiteral("mkvmerge's copy holds %1 of the %2 frames of track %3; nothing was written").arg(found).arg(wanted).arg(name),
                                QCoreApplication::translate("TAnalyseFichierMKV", "La copie faite par mkvmerge a %1 des %2 images de la piste %3 : rien n'a été écrit.")
                                    .arg(found).arg(wanted).arg(name));
        ++next;
    }
    return true;
}

void TAnalyseFichierMKV::TellProgress(double fraction)
{
    const int percent = int(std::clamp(fraction, 0.0, 1.0) * 100);
    // A fraction that falls on the percent already told is dropped, so a copy that reports often
    // does not flood the host.
    if (percent == FLastPercent || !OnMkvmergeOutput)
        return;
    FLastPercent = percent;
    // Written like mkvmerge's own progress lines, so the host reads both kinds of repair in one
    // way: 0.5 gives "Progress: 50%". The host's answer is not used here.
    OnMkvmergeOutput(QByteArray("Progress: ") + QByteArray::number(percent) + "%\n");
}

bool TAnalyseFichierMKV::PatchRepair(const QString &OutputFile, TWeldPatch &patch, const QString &given)
{
    const QString outputFolder = QFileInfo(OutputFile).absolutePath();
    QString partial = given;
    bool kept = false;
    // True when the copy is made here. A file given by RepairFromCopy belongs to that method,
    // whose own guard deletes or keeps it.
    const bool ours = given.isEmpty();
    if (ours) {
        partial = newPartialFile(OutputFile);
        if (partial.isEmpty())
            return OutputFolderUnwritable(outputFolder);
        platform::NoteLeftover(partial);
    }
    const auto removePartial = qScopeGuard([&partial, &kept, ours] {
        if (!ours)
            return;
        if (!kept)
            QFile::remove(partial);
        platform::ForgetLeftover(partial);
    });
    // No percent equals -1, so the first progress is told even when it is 0.
    FLastPercent = -1;
    if (ours) {
        // Where a full copy would not fit, only a clone (which takes no room) is tried.
        const QStorageInfo storage(outputFolder);
        // A volume that cannot be queried counts as having room, and the copy itself then shows
        // whether it had.
        const bool roomForCopy = !storage.isValid() || storage.bytesAvailable() >= Size();
        // The copy fills the first nine tenths of the progress, and the patch and its checks the
        // rest. Calling MayContinue lets the host handle its events, which is how a stop asked for
        // during a long copy is noticed.
        const platform::TCopyOutcome copied = platform::CopyFileContents(FileName, partial, [this](double fraction) {
            TellProgress(fraction * 0.9);
            return !Cancelled() && MayContinue();
        }, !roomForCopy);
        if (copied.Cancelled || Cancelled())
            return RepairInterrupted();
        if (!copied.Copied) {
            // Without room for a full copy only a clone was tried, so its failure is reported as a
            // lack of space, which the user can act on.
            if (!roomForCopy)
                return NotEnoughRoom(outputFolder, storage.bytesAvailable(), Size());
            return RepairFailed(QStringLiteral("cannot copy %1: %2").arg(FileName, copied.Error),
                                QCoreApplication::translate("TAnalyseFichierMKV", "Le fichier %1 n'a pas pu être copié : %2").arg(FileName, copied.Error));
        }
        // The identity reveals an input that changed during the copy, and the size reveals a copy
        // that came out shorter or longer than the input.
        if (identityOfName(FileName) != FIdentity || QFileInfo(partial).size() != Size())
            return RepairFailed(QStringLiteral("%1 changed while it was copied; nothing was written").arg(FileName),
                                QCoreApplication::translate("TAnalyseFichierMKV", "Le fichier %1 a changé pendant sa copie : rien n'a été écrit.").arg(FileName));
        LastRepair.Cloned = copied.Cloned;
    }
    // Counted before Apply works on the patch, so that the number reported is that of the planned
    // fields.
    const int64_t fields = int64_t(patch.Fields.size());
    // Apply must come first, as Verify checks the file it has written. If either fails, the text
    // shown comes from patch.Reason.
    if (!patch.Apply(partial) || !patch.Verify(partial))
        return RepairFailed(patch.Reason, QCoreApplication::translate("TAnalyseFichierMKV", "La copie n'a pas pu être corrigée : %1").arg(patch.Reason));
    TellProgress(0.95);
    if (!VerifyPatched(partial, patch, ours ? FileName : QString()))
        return false;
    const QString target = TakeName(partial, OutputFile);
    if (target.isEmpty())
        return false;
    LastRepair.OutputFile = target;
    LastRepair.Path = FMuxerCopy ? TRepairPath::PatchedMuxerCopy : TRepairPath::Patched;
    LastRepair.PatchedBytes = patch.ChangedBytes();
    LastRepair.PatchedFields = fields;
    TellProgress(1);
    kept = true;
    // After a good repair the timestamp files have served, as after one through mkvmerge.
    for (const auto &track : Tracks) {
        if (!track->FileName.isEmpty())
            QFile::remove(track->FileName);
    }
    return true;
}

QString TAnalyseFichierMKV::TakeName(const QString &partial, const QString &OutputFile)
{
    // A name taken meanwhile gives way to the next free one.
    QString target = OutputFile;
    // The rename fails when the target exists, so a file that took the name meanwhile is not
    // overwritten. After the first try there are up to twenty more, and none once the partial file
    // itself is gone, as no other name would help then.
    for (int attempt = 0; !platform::renameWithoutReplacing(partial, target); ++attempt) {
        if (attempt == 20 || !QFileInfo::exists(partial)) {
            RepairFailed(QStringLiteral("cannot give the repaired file its name %1").arg(target),
                         QCoreApplication::translate("TAnalyseFichierMKV", "Le fichier réparé n'a pas pu être renommé en %1.").arg(target));
            return QString();
        }
        // Derived from the name first asked for and not from the last one tried, so that additions
        // to the name do not pile up.
        target = platform::UniqueFileName(OutputFile);
    }
    return target;
}

// The patched copy is the input's bytes (a clone, or a kernel copy whose samples match) with the
// fields the patch wrote, each read back where it stands: its frames are the input's, each at the
// time the plan gives it, so what it holds is told from the plan rather than by walking a copy
// that may be cold on a slow disk.
bool TAnalyseFichierMKV::VerifyPatched(const QString &written, TWeldPatch &patch, const QString &source)
{
    if (!source.isEmpty() && !patch.SameElsewhere(written))
        return RepairFailed(QStringLiteral("the patched copy differs from %1 elsewhere than in its time fields").arg(source),
                            QCoreApplication::translate("TAnalyseFichierMKV", "La copie corrigée diffère de %1 ailleurs que dans ses champs de temps.").arg(source));
    const TWeldPlan &plan = FResult.Plan;
    // Finds the run of frames a time belongs to and moves the time by what was removed before that
    // run: with 5 s removed before it, 20 s becomes 15 s.
    const auto moved = [&plan](int64_t time) { return plan.Map(plan.RunOf(time), time); };
    int64_t end = NoTime;
    for (size_t n = 0; n < Tracks.size(); ++n) {
        const TTrack &track = *Tracks[n];
        const std::vector<size_t> &starts = FResult.RunStarts[n];
        // Run number run covers the indexes from starts[run] up to, but not including, starts[run
        // + 1]. With starts of 0, 300, 300 and 500 the second run is empty and is skipped, since
        // it has no largest time.
        for (size_t run = 0; run + 1 < starts.size(); ++run) {
            if (starts[run] == starts[run + 1])
                continue;
            // The largest time is searched for, because frames that are stored in decoding order
            // do not ascend in time and the last one stored need not be the last one shown.
            const int64_t last = *std::max_element(track.Times.begin() + std::ptrdiff_t(starts[run]),
                                                   track.Times.begin() + std::ptrdiff_t(starts[run + 1]));
            // The end of the frame is moved with the run of the frame itself. Looked up by its own
            // time, the end could fall beyond the run's last frame. The addition stops at the
            // limit of the type instead of overflowing.
            end = std::max(end, plan.Map(int(run), saturatingAdd(last, track.FrameDuration)));
        }
        // Before and after are the same number, because a patch changes the times of frames and
        // not the frames.
        LastRepair.Tracks.push_back({track.TrackNumber, track.TrackType, int64_t(track.Times.size()), int64_t(track.Times.size())});
    }
    for (const TChapter &chapter : Chapters)
        LastRepair.Chapters.emplace_back(chapter.Start, std::max<int64_t>(0, moved(chapter.Start)));
    std::sort(LastRepair.Chapters.begin(), LastRepair.Chapters.end());
    // What the weld keeps of a gap stays, moved with the rest.
    for (const TGap &gap : FResult.Gaps) {
        if (gap.KeptBy == 0)
            continue;
        TGap kept = gap;
        kept.Start = moved(gap.Start);
        kept.End = moved(gap.End);
        // The list describes the file written, in which this gap still stands in full, so nothing
        // of it counts as removed.
        kept.Removed = 0;
        LastRepair.Gaps.push_back(kept);
    }
    LastRepair.FramesBefore = LastRepair.FramesAfter = FrameCount();
    LastRepair.RemovedTime = plan.RemovedTime();
    LastRepair.LargestShiftError = 0;
    LastRepair.Checked = true;
    // NoTime remains when no track had a frame, and the result uses 0 for an unknown end.
    LastRepair.EndTime = end == NoTime ? 0 : end;
    if (DeclaredDuration != NoTime)
        LastRepair.Duration = moved(DeclaredDuration);
    LastRepair.Incomplete = Incomplete;
    return true;
}

// Gives each track with frames a file of its own and clears the name of the others, so that
// RepairCommand leaves them out. The name is set before the file is written, so the guard in
// RunRepair also deletes a file that failed.
bool TAnalyseFichierMKV::WriteRepairTimestampFiles(TRepairMode Mode)
{
    for (size_t i = 0; i < Tracks.size(); ++i) {
        TTrack &track = *Tracks[i];
        if (track.Times.empty()) {
            track.FileName.clear();
            continue;
        }
        track.FileName = TrackFileName(i);
        std::vector<int64_t> times;
        if (Mode == TRepairMode::Weld) {
            times = WeldedTrackTimes(*this, FResult, i);
        } else {
            // The cut keeps the times as they are: the muxer decides where the parts start and
            // end from them, and joins the parts itself.
            times = track.Times;
            // Times follow the order of the file, in which reordered video frames do not ascend,
            // while WriteTimestampFile needs ascending times.
            std::sort(times.begin(), times.end());
        }
        if (!WriteTimestampFile(track.FileName, times))
            return RepairFailed(QStringLiteral("cannot write the timestamp file %1").arg(track.FileName),
                                QCoreApplication::translate("TAnalyseFichierMKV", "Le fichier de codes temporels %1 n'a pas pu être écrit.").arg(track.FileName));
    }
    return true;
}

// The file's own chapters, as mkvextract gives them, with every start and end moved as the
// content they mark.
bool TAnalyseFichierMKV::WriteChapterFile(const QString &MkvmergeFile)
{
    // An empty name tells RepairCommand to pass neither --chapters nor --no-chapters, which is
    // right for a file without chapters.
    FChapterFile.clear();
    if (Chapters.empty())
        return true;
    const auto failed = [this](const QString &why) {
        return RepairFailed(QStringLiteral("the chapters cannot be moved: %1").arg(why),
                            QCoreApplication::translate("TAnalyseFichierMKV", "Les chapitres ne peuvent pas être déplacés : %1").arg(why));
    };
    const QString extract = siblingProgram(MkvmergeFile, QStringLiteral("mkvextract"));
    QByteArray xml = MuxerAnswer(extract, {fromCurrentFolder(FileName), QStringLiteral("chapters"), QStringLiteral("-")}, Control);
    // If standard output brought nothing, the chapters are asked for a second time through a file
    // in the temporary folder, which is deleted once read.
    if (xml.isEmpty()) {
        const QString file = TempFolder + QStringLiteral("chapters-in.xml");
        QFile::remove(file);
        MuxerAnswer(extract, {fromCurrentFolder(FileName), QStringLiteral("chapters"), file}, Control);
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            xml = in.readAll();
        QFile::remove(file);
    }
    // Anything printed before the XML declaration is cut off, and an answer without one is a
    // failure.
    const int start = xml.indexOf("<?xml");
    if (start < 0)
        return failed(QStringLiteral("mkvextract gave no chapters"));
    QString text = QString::fromUtf8(xml.mid(start));
    static const QRegularExpression timeElement(QStringLiteral("<(ChapterTimeStart|ChapterTimeEnd)>([^<]*)</\\1>"));
    QString moved;
    int from = 0;
    // Rebuilds the text piece by piece: what stands between two times is copied unchanged, so
    // names, languages and nesting survive. With 5 s removed before it, 00:00:20.000000000 becomes
    // 00:00:15.000000000.
    for (auto match = timeElement.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        int64_t time = 0;
        // One unreadable time fails the repair, because leaving it unmoved would separate the
        // chapter from its content.
        if (!parseChapterTime(found.captured(2), time))
            return failed(QStringLiteral("unreadable time %1").arg(found.captured(2)));
        const int64_t welded = FResult.Plan.Map(FResult.Plan.RunOf(time), time);
        moved += text.mid(from, found.capturedStart() - from);
        moved += QStringLiteral("<%1>%2</%1>").arg(found.captured(1), chapterTime(welded));
        from = found.capturedEnd();
    }
    moved += text.mid(from);
    FChapterFile = TempFolder + QStringLiteral("chapters.xml");
    if (!writeNewFile(FChapterFile, moved.toUtf8())) {
        FChapterFile.clear();
        return failed(QStringLiteral("cannot write the chapter file"));
    }
    return true;
}

// Analyses the written file as if it were any input and compares that with what this analysis
// planned. For a weld it may first correct the file, after which the earlier reading is out of
// date and the file is analysed again.
bool TAnalyseFichierMKV::Verify(const QString &written, TRepairMode Mode, const QString &MkvmergeFile)
{
    const auto rejected = [this](const QString &why, const QString &message) {
        return RepairFailed(QStringLiteral("the file mkvmerge wrote %1").arg(why),
                            QCoreApplication::translate("TAnalyseFichierMKV", "Le fichier écrit par mkvmerge %1").arg(message));
    };
    std::unique_ptr<TAnalyseFichierMKV> output;
    const auto analyseOutput = [&] {
        output = std::make_unique<TAnalyseFichierMKV>(written);
        output->Control = Control;
        const bool read = output->Opened() && output->Analyse(TempFolder, FTolerance);
        for (const auto &track : output->Tracks) {
            if (!track->FileName.isEmpty())
                QFile::remove(track->FileName);
        }
        return read;
    };
    bool analysed = analyseOutput();
    if (analysed && Mode == TRepairMode::Weld) {
        // The result is held in a variable so that both corrections run. Called as the first half
        // of the condition, a true answer would make the "or" skip the subtitles.
        const bool durations = RestoreFrameDurations(written, *output, MkvmergeFile);
        if (ShortenStackedSubtitles(written, *output) || durations)
            analysed = analyseOutput();
    }
    // Bound only now, because analyseOutput replaces the object at each call and an earlier
    // reference would point to a deleted one.
    const TAnalyseFichierMKV &check = *output;
    // Tested before the failure below, since a stopped analysis also answers false and would be
    // reported as an unreadable file.
    if (Cancelled())
        return RepairInterrupted();
    if (!analysed)
        return rejected(QStringLiteral("cannot be read as Matroska (%1)").arg(check.FailureReason),
                        QCoreApplication::translate("TAnalyseFichierMKV", "n'est pas un fichier Matroska lisible (%1).").arg(check.FailureReason));
    if (Mode == TRepairMode::Weld) {
        if (!VerifyWeld(check))
            return false;
    } else if (!check.Result().Plan.Spans.empty()) {
        // The muxer splits only at key frames: a part that should end before a hole runs on to
        // the next key frame, past the hole when the recording has few of them.
        const TWeldSpan &span = check.Result().Plan.Spans.front();
        return rejected(QStringLiteral("still has a hole over the tolerance (%1-%2); the cut splits only at key frames, "
                                       "the weld closes every hole").arg(TimeText(span.Start), TimeText(span.End)),
                        QCoreApplication::translate("TAnalyseFichierMKV", "a encore un gap au-delà de la tolérance : la coupe ne se fait qu'aux images clés. "
                           "Décochez l'option Couper pour refermer les gaps sans couper."));
    }

    LastRepair.FramesBefore = FrameCount();
    LastRepair.FramesAfter = check.FrameCount();
    // The cut drops frames with the holes: what it takes out is how much shorter the file is.
    const int64_t before = FResult.EndTime;
    const int64_t after = check.Result().EndTime;
    // If a recording of 60 min 0 s becomes one of 59 min 50 s, a cut reports 10 s, the lost
    // clusters included. When either end is unknown, the plan's figure is used.
    LastRepair.RemovedTime = Mode == TRepairMode::Cut && before > 0 && after > 0
        ? std::max<int64_t>(0, before - after)
        : FResult.Plan.RemovedTime();
    LastRepair.Checked = true;
    LastRepair.EndTime = after;
    if (check.DeclaredDuration != NoTime)
        LastRepair.Duration = check.DeclaredDuration;
    LastRepair.Incomplete = check.Incomplete;
    LastRepair.Gaps = check.Result().Gaps;
    return true;
}

// The muxer numbers the tracks it writes in the order of its ids.
std::vector<size_t> TAnalyseFichierMKV::MuxerOrder() const
{
    // Entry n is the index, in this analysis, of the track the muxer writes as its nth. For three
    // tracks with the ids 2, 0 and 1 the result is 1, 2, 0. When no track has an id, the order of
    // the input stays.
    std::vector<size_t> order(Tracks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return Tracks[a]->MuxerId >= 0 && Tracks[b]->MuxerId >= 0 && Tracks[a]->MuxerId < Tracks[b]->MuxerId;
    });
    return order;
}

// The muxer derives the frame duration of a track from its timestamp file, to the millisecond
// (30 fps becomes 30.303): each track's own is written back into the file's header.
bool TAnalyseFichierMKV::RestoreFrameDurations(const QString &written, const TAnalyseFichierMKV &check, const QString &MkvmergeFile)
{
    const std::vector<size_t> order = MuxerOrder();
    QStringList arguments{fromCurrentFolder(written)};
    for (size_t n = 0; n < order.size() && n < check.Tracks.size(); ++n) {
        const int64_t duration = Tracks[order[n]]->DefaultDuration;
        // A track that declared no duration is left as the muxer made it. The position is raised
        // by one because mkvpropedit counts tracks from 1.
        if (duration > 0 && check.Tracks[n]->DefaultDuration != duration)
            arguments << QStringLiteral("--edit") << QStringLiteral("track:%1").arg(n + 1) << QStringLiteral("--set")
                      << QStringLiteral("default-duration=%1").arg(duration);
    }
    // With nothing but the file name in the list there is no edit to make, and the program is not
    // started.
    if (arguments.size() == 1)
        return false;
    // An empty answer counts as a file left as it was, so it is not analysed again for this. A
    // duration that is still wrong is then refused by VerifyWeld.
    return !MuxerAnswer(siblingProgram(MkvmergeFile, QStringLiteral("mkvpropedit")), arguments, Control).isEmpty();
}

bool TAnalyseFichierMKV::ShortenStackedSubtitles(const QString &written, const TAnalyseFichierMKV &check)
{
    // One million nanoseconds is the scale Matroska assumes when a file gives none. The input and
    // the output can have different scales, so each duration is converted with that of its own
    // file.
    const int64_t scale = check.TimecodeScale > 0 ? check.TimecodeScale : 1000000;
    const int64_t inputScale = TimecodeScale > 0 ? TimecodeScale : 1000000;
    const std::vector<size_t> order = MuxerOrder();
    // Subtitles that already overlapped in the input (several lines shown at once) stay as they are.
    const auto overlappedBefore = [&](size_t outputTrack, uint32_t frame) {
        // A track without a counterpart in the input answers true, which leaves its subtitles as
        // they are.
        if (outputTrack >= order.size())
            return true;
        const uint32_t source = uint32_t(order[outputTrack]);
        const TTrack &input = *Tracks[source];
        for (const TDurationField &field : FDurationFields) {
            if (field.Track == source && field.Frame == frame && size_t(frame) + 1 < input.Times.size())
                return input.Times[frame] + field.Value * inputScale > input.Times[frame + 1];
        }
        return false;
    };
    std::vector<std::pair<int64_t, QByteArray>> patches;
    for (size_t i = 0; i < check.FDurationFields.size(); ++i) {
        const TDurationField &field = check.FDurationFields[i];
        const TTrack &track = *check.Tracks[field.Track];
        // The last subtitle of a track has no successor to run into, so it keeps its duration.
        if (size_t(field.Frame) + 1 >= track.Times.size() || overlappedBefore(field.Track, field.Frame))
            continue;
        // The time until the next subtitle starts, in the units of the file written and rounded
        // down. Starts at 10.0 s and 12.5 s with a scale of 1,000,000 leave 2500, so a stored
        // duration of 4000 is shortened to 2500.
        const int64_t room = (track.Times[field.Frame + 1] - track.Times[field.Frame]) / scale;
        // A negative room means that the next subtitle in the file starts earlier than this one,
        // and no duration could express that.
        if (room < 0 || field.Value <= room)
            continue;
        // The new value fills the field's old width, so nothing after it in the file moves. The
        // most significant byte comes first: 2500 is 0x09C4 and gives 00 09 C4 in three bytes. It
        // fits, being smaller than the value it replaces.
        QByteArray bytes(field.Size, '\0');
        for (int b = 0; b < field.Size; ++b)
            bytes[field.Size - 1 - b] = char(uint64_t(room) >> (8 * b));
        patches.emplace_back(field.Position, bytes);
    }
    // The changes are gathered first, so a file that needs none is not opened for writing.
    if (patches.empty())
        return false;
    QFile file(written);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    for (const auto &[position, bytes] : patches) {
        if (!file.seek(position) || file.write(bytes) != bytes.size())
            return false;
    }
    return file.flush();
}

// The file written must hold every frame of every track where the weld was to put it, keep each
// track's frame rate, carry the chapters along, and stay WebM when the input was.
bool TAnalyseFichierMKV::VerifyWeld(const TAnalyseFichierMKV &check)
{
    const auto rejected = [this](const QString &why, const QString &message) {
        return RepairFailed(QStringLiteral("the file mkvmerge wrote %1").arg(why),
                            QCoreApplication::translate("TAnalyseFichierMKV", "Le fichier écrit par mkvmerge %1").arg(message));
    };
    if (IsWebM() && !check.IsWebM())
        return rejected(QStringLiteral("is not WebM"), QCoreApplication::translate("TAnalyseFichierMKV", "n'est pas au format WebM."));
    const std::vector<size_t> order = MuxerOrder();
    // Equal counts are needed before the loop below, which pairs the written track n with the
    // input's track order[n] and indexes both lists.
    if (check.Tracks.size() != Tracks.size())
        return rejected(QStringLiteral("has %1 tracks instead of %2").arg(check.Tracks.size()).arg(Tracks.size()),
                        QCoreApplication::translate("TAnalyseFichierMKV", "a %1 pistes au lieu de %2.").arg(check.Tracks.size()).arg(Tracks.size()));
    int64_t largestError = 0;
    // The welded recording lasts what the input lasted less the removed time.
    int64_t expectedEnd = 0;
    int64_t longestFrame = 0;
    for (size_t n = 0; n < order.size(); ++n) {
        const TTrack &source = *Tracks[order[n]];
        const TTrack &output = *check.Tracks[n];
        // A sorted copy, because the expected times ascend and frames are compared by rank, not by
        // their place in the file.
        std::vector<int64_t> found = output.Times;
        std::sort(found.begin(), found.end());
        const std::vector<int64_t> expected = WeldedTrackTimes(*this, FResult, order[n]);
        longestFrame = std::max(longestFrame, source.FrameDuration);
        if (!expected.empty())
            expectedEnd = std::max(expectedEnd, saturatingAdd(expected.back(), source.FrameDuration));
        // Recorded before the counts are compared, so the numbers are in LastRepair even when the
        // file is refused.
        LastRepair.Tracks.push_back({source.TrackNumber, source.TrackType, int64_t(expected.size()), int64_t(found.size())});
        const QString number = QString::number(source.TrackNumber);
        // Has to be settled here: the loops below use one index for both lists.
        if (found.size() != expected.size())
            return rejected(QStringLiteral("has %1 frames in track %2 instead of %3").arg(found.size()).arg(number).arg(expected.size()),
                            QCoreApplication::translate("TAnalyseFichierMKV", "a %1 images dans la piste %2 au lieu de %3.").arg(found.size()).arg(number).arg(expected.size()));
        // A muxer evens out, in a track of sound, a hole shorter than the tolerance that the weld
        // leaves at a border (where the picture resumed sooner than the sound): its frames may
        // move by that much, never onto one another.
        int64_t evenedOut = 0;
        int stackedBefore = 0;
        int stacked = 0;
        for (size_t i = 1; i < expected.size(); ++i) {
            // With frames of 20 ms expected at 100 ms and 150 ms, the hole is 150 - 100 - 20 = 30
            // ms. In a sound track with a tolerance of 200 ms, the frames may then lie 30 ms
            // further off.
            const int64_t hole = expected[i] - expected[i - 1] - source.FrameDuration;
            if (source.TrackType == AudioTrack && hole > 0 && hole <= int64_t(FTolerance) * Millisecond)
                evenedOut = std::max(evenedOut, hole);
            // Two frames less than half a frame apart count as stacked, below 20 ms for frames of
            // 40 ms. The expected times are counted the same way, because the input may already
            // hold such pairs, and only an increase is refused.
            stackedBefore += expected[i] - expected[i - 1] < source.FrameDuration / 2;
            stacked += found[i] - found[i - 1] < source.FrameDuration / 2;
        }
        if (stacked > stackedBefore)
            return rejected(QStringLiteral("has frames of track %1 on one another").arg(number),
                            QCoreApplication::translate("TAnalyseFichierMKV", "a des images de la piste %1 les unes sur les autres.").arg(number));
        // With a scale of one millisecond and an evened-out hole of 30 ms, a frame may be off by 1
        // + 30 + 1 = 32 ms.
        const int64_t allowance = ShiftAllowance + evenedOut + std::max<int64_t>(check.TimecodeScale, 0);
        for (size_t i = 0; i < found.size(); ++i) {
            const int64_t error = std::llabs(found[i] - expected[i]);
            largestError = std::max(largestError, error);
            if (error > allowance)
                return rejected(QStringLiteral("has frame %1 of track %2 at %3 instead of %4")
                                    .arg(i).arg(number, TimeText(found[i]), TimeText(expected[i])),
                                QCoreApplication::translate("TAnalyseFichierMKV", "a l'image %1 de la piste %2 à %3 au lieu de %4.")
                                    .arg(i).arg(number, TimeText(found[i]), TimeText(expected[i])));
        }
        // Compared to the nanosecond, with no allowance: players derive the frame rate from this
        // value, and RestoreFrameDurations has already tried to put it right.
        if (source.DefaultDuration > 0 && output.DefaultDuration != source.DefaultDuration)
            return rejected(QStringLiteral("declares %1 ns a frame in track %2 instead of %3")
                                .arg(output.DefaultDuration).arg(number).arg(source.DefaultDuration),
                            QCoreApplication::translate("TAnalyseFichierMKV", "déclare %1 ns par image dans la piste %2 au lieu de %3.")
                                .arg(output.DefaultDuration).arg(number).arg(source.DefaultDuration));
    }
    LastRepair.LargestShiftError = largestError;

    std::vector<int64_t> expectedChapters;
    for (const TChapter &chapter : Chapters)
        expectedChapters.push_back(FResult.Plan.Map(FResult.Plan.RunOf(chapter.Start), chapter.Start));
    std::sort(expectedChapters.begin(), expectedChapters.end());
    const std::vector<int64_t> chapters = sortedStarts(check.Chapters);
    const std::vector<int64_t> before = sortedStarts(Chapters);
    bool chaptersMoved = chapters.size() == expectedChapters.size();
    // Runs only when the counts agree, which also keeps before[i] in range, and stops at the first
    // chapter that lies more than a millisecond from its place.
    for (size_t i = 0; chaptersMoved && i < chapters.size(); ++i) {
        chaptersMoved = std::llabs(chapters[i] - expectedChapters[i]) <= ShiftAllowance;
        LastRepair.Chapters.emplace_back(before[i], chapters[i]);
    }
    if (!chaptersMoved)
        return rejected(QStringLiteral("has its chapters elsewhere than the content they mark"),
                        QCoreApplication::translate("TAnalyseFichierMKV", "n'a pas ses chapitres avec le contenu qu'ils marquent."));

    const int64_t end = check.Result().EndTime;
    // The end may be off by the longest frame of any track and one millisecond more, so by 41 ms
    // when that frame lasts 40 ms.
    if (std::llabs(end - expectedEnd) > longestFrame + Millisecond)
        return rejected(QStringLiteral("ends at %1 instead of %2").arg(TimeText(end), TimeText(expectedEnd)),
                        QCoreApplication::translate("TAnalyseFichierMKV", "se termine à %1 au lieu de %2.").arg(TimeText(end), TimeText(expectedEnd)));
    return true;
}
