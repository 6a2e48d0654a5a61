#include "matroska/uMatroska.h"

#include "platform/PlatformPaths.h"
#include "workflow/CvSnippets.h"
#include "workflow/uDos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

#ifdef Q_OS_UNIX
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

std::atomic<bool> RepairAborted{false};
std::function<bool(const QByteArray &chunk)> OnMkvmergeOutput;

namespace {

// What mkvmerge writes at the start of each line that reports a failure.
const QByteArray ErrorPrefix("Error: ");
// Past this, a line without an end is garbage: judged as it is and dropped.
constexpr int LongestLine = 64 * 1024;

// A bound of a part to keep, in whole milliseconds rounded down: nothing lies between it and
// the time itself, since a part ends at a cluster's first frame and starts at the first frame
// after a hole.
QString partBound(double milliseconds)
{
    return MillisecondsToText(int32_t(std::floor(std::max(0.0, milliseconds) + 1e-6)));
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

// Translated messages would hide the prefix that tells an error line.
QMap<QString, QString> englishMessages()
{
    return {
        {QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")},
        {QStringLiteral("LANG"), QStringLiteral("C.UTF-8")},
        {QStringLiteral("LANGUAGE"), QString()},
    };
}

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
    return QDir::fromNativeSeparators(program).contains(QLatin1Char('/')) ? fromCurrentFolder(program) : program;
}

// The muxer's output cut into lines across chunks. A line ends at a line feed, a carriage return
// (progress lines) or a NUL byte, so that nothing hides an error line behind another.
class TMuxerLines
{
public:
    void Feed(const QByteArray &chunk)
    {
        for (const char c : chunk) {
            if (c == '\n' || c == '\r' || c == '\0') {
                Judge();
                continue;
            }
            FLine += c;
            if (FLine.size() >= LongestLine)
                Judge();
        }
    }
    void Finish() { Judge(); }
    bool Failed() const { return !FLastError.isEmpty(); }
    QString LastError() const { return QString::fromUtf8(FLastError); }

private:
    void Judge()
    {
        if (FLine.startsWith(ErrorPrefix))
            FLastError = FLine.trimmed();
        FLine.clear();
    }

    QByteArray FLine;
    QByteArray FLastError;
};

// The v2 form mkvextract writes: whole milliseconds without decimals, others with what they need.
QByteArray timestampText(double value)
{
    const double rounded = std::round(value * 1e6) / 1e6;
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed);
    return QByteArray(text, int(result.ptr - text));
}

bool writeTimestampFile(const QString &fileName, const std::vector<double> &times)
{
    QByteArray text("# timestamp format v2\n");
    for (const double time : times)
        text += timestampText(time) + '\n';
    // Never through a link or over a file somebody planted: the name is removed, then created.
    QFile::remove(fileName);
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
#else
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
#endif
    return file.write(text) == text.size() && file.flush();
}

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
    QByteArray pattern = QFile::encodeName(final.absolutePath() + QStringLiteral("/.") + final.fileName()) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return QString();
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    return QFile::decodeName(pattern);
}

int64_t frameCount(const TFichierMKV &file)
{
    int64_t count = 0;
    for (const auto &track : file.Tracks)
        count += int64_t(track->Times.size());
    return count;
}

}

bool TFileIdentity::operator==(const TFileIdentity &other) const
{
    return Device == other.Device && Inode == other.Inode && Size == other.Size
        && ModifiedSeconds == other.ModifiedSeconds && ModifiedNanoseconds == other.ModifiedNanoseconds;
}

QString TimestampOption(const QByteArray &versionText)
{
    return majorVersion(versionText) >= 17 ? QStringLiteral("--timestamps ") : QStringLiteral("--timecodes ");
}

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
    double start = 0;
    const auto addPart = [&](double end, bool toTheEnd) {
        if (!toTheEnd && end <= start + 1e-6)
            return;
        if (!first)
            text += QStringLiteral(",+");
        text += (first && start <= 1e-6 ? QString() : partBound(start)) + QLatin1Char('-')
            + (toTheEnd ? QString() : partBound(end));
        first = false;
    };
    for (const TGap &gap : gaps) {
        addPart(std::min(gap.ClusterStart, gap.Start), false);
        start = std::max(start, gap.End);
    }
    addPart(0, true);
    return text;
}

std::vector<double> WeldedTimes(const std::vector<double> &times, const std::vector<TGap> &gaps)
{
    std::vector<double> welded;
    welded.reserve(times.size());
    for (const double time : times) {
        double shift = 0;
        for (const TGap &gap : gaps) {
            if (gap.End > gap.Start)
                shift += std::clamp(time - gap.Start, 0.0, gap.End - gap.Start);
        }
        welded.push_back(time - shift);
    }
    return welded;
}

TAnalyseFichierMKV::TAnalyseFichierMKV(const QString &fileName)
    : TFichierMKV(fileName)
{
    struct stat st;
    if (FileHandle() >= 0 && ::fstat(FileHandle(), &st) == 0)
        FIdentity = identityOf(st);
}

TAnalyseFichierMKV::~TAnalyseFichierMKV()
{
    if (!FOwnFolder.isEmpty() && !KeepOwnFolder)
        QDir(FOwnFolder).removeRecursively();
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
    if (!QFileInfo::exists(tempFolder) && !QFileInfo(tempFolder).isSymLink())
        platform::makePrivateFolder(tempFolder);
    // Our own folder inside is private; the folder itself need only be closed to other writers.
    if (!platform::isSafeParentFolder(tempFolder)) {
        FailureReason = QStringLiteral("the temporary folder %1 is not a private folder of this user "
                                       "(a real folder, owned by the user, that no one else can write)").arg(tempFolder);
        return QString();
    }
    if (!FOwnFolder.isEmpty() && !KeepOwnFolder)
        QDir(FOwnFolder).removeRecursively();
    FOwnFolder = platform::newFolderIn(tempFolder, QStringLiteral("analysis-"));
    if (FOwnFolder.isEmpty())
        FailureReason = QStringLiteral("cannot make a folder in the temporary folder %1").arg(tempFolder);
    return FOwnFolder;
}

TRepairCommand TAnalyseFichierMKV::RepairCommand(const QString &OutputFile, const QString &MkvmergeFile,
                                                 const QString &Option, TRepairMode Mode) const
{
    TRepairCommand command;
    command.Program = programFromCurrentFolder(MkvmergeFile);
    command.Text = quoted(MkvmergeFile) + QLatin1Char(' ');
    for (size_t i = 0; i < Tracks.size(); ++i) {
        const QString &file = Tracks[i]->FileName;
        if (file.isEmpty() || !QFileInfo::exists(file))
            continue;
        const QString number = QString::number(i) + QLatin1Char(':');
        command.Text += Option + number + quoted(file) + QLatin1Char(' ');
        command.Arguments << Option.trimmed() << number + fromCurrentFolder(file);
    }
    command.Text += QStringLiteral(" --output ") + quoted(OutputFile) + QLatin1Char(' ');
    command.Arguments << QStringLiteral("--output") << fromCurrentFolder(OutputFile);
    if (Mode == TRepairMode::Cut) {
        const QString parts = QStringLiteral("parts:") + RepairPartsText(Gaps);
        command.Text += QStringLiteral("--split ") + parts + QLatin1Char(' ');
        command.Arguments << QStringLiteral("--split") << parts;
    }
    command.Text += quoted(FileName);
    command.Arguments << fromCurrentFolder(FileName);
    return command;
}

bool TAnalyseFichierMKV::Repair(const QString &OutputFile, const QString &MkvmergeFile, TRepairMode Mode)
{
    RepairAborted = false;
    RepairFailureReason.clear();
    RepairFailureMessage.clear();
    LastRepair = TRepairResult();
    try {
        return RunRepair(OutputFile, MkvmergeFile, Mode);
    } catch (const std::bad_alloc &) {
        return RepairFailed(QStringLiteral("out of memory"), QStringLiteral("La mémoire a manqué."));
    }
}

bool TAnalyseFichierMKV::RepairFailed(const QString &reason, const QString &message)
{
    RepairFailureReason = reason;
    RepairFailureMessage = message;
    return false;
}

bool TAnalyseFichierMKV::RunRepair(const QString &OutputFile, const QString &MkvmergeFile, TRepairMode Mode)
{
    if (Gaps.empty())
        return RepairFailed(QStringLiteral("nothing to repair: the analysis found no gap"),
                            QStringLiteral("Il n'y a rien à réparer : l'analyse n'a trouvé aucun gap."));
    if (frameCount(*this) == 0)
        return RepairFailed(QStringLiteral("the analysis holds no frame timestamps; analyse the file again"),
                            QStringLiteral("L'analyse ne contient pas les codes temporels des images : "
                                           "analysez de nouveau le fichier."));
    if (FIdentity.Size < 0 || identityOfName(FileName) != FIdentity)
        return RepairFailed(QStringLiteral("%1 changed since it was analysed; analyse it again").arg(FileName),
                            QStringLiteral("Le fichier %1 a changé depuis son analyse : analysez-le de nouveau.")
                                .arg(FileName));
    if (!QFileInfo::exists(TempFolder) && !QFileInfo(TempFolder).isSymLink())
        platform::makePrivateFolder(TempFolder);
    if (TempFolder.isEmpty() || !platform::isPrivateFolder(TempFolder))
        return RepairFailed(QStringLiteral("the temporary folder %1 is not a private folder of this user").arg(TempFolder),
                            QStringLiteral("Le dossier temporaire %1 n'est pas un dossier privé de l'utilisateur.")
                                .arg(TempFolder));

    // Our own scratch files: deleted whatever happens, never left for the user to sort out.
    const auto removeTimestampFiles = qScopeGuard([this] {
        for (const auto &track : Tracks) {
            if (!track->FileName.isEmpty())
                QFile::remove(track->FileName);
        }
    });
    if (!WriteRepairTimestampFiles(Mode))
        return false;

    const QString outputFolder = QFileInfo(OutputFile).absolutePath();
    const QString partial = newPartialFile(OutputFile);
    if (partial.isEmpty())
        return RepairFailed(QStringLiteral("the output folder %1 cannot be written").arg(outputFolder),
                            QStringLiteral("Le dossier de destination %1 n'est pas accessible en écriture.")
                                .arg(outputFolder));
    bool kept = false;
    const auto removePartial = qScopeGuard([&partial, &kept] {
        if (!kept)
            QFile::remove(partial);
    });

    const QString option = TimestampOption(GetFileVersionText(QFile::encodeName(MkvmergeFile)));
    const TRepairCommand repair = RepairCommand(partial, MkvmergeFile, option, Mode);
    TConsoleCommand command;
    command.program = repair.Program;
    command.arguments = repair.Arguments;
    command.workingFolder = TempFolder;
    command.environment = englishMessages();
    TMuxerLines lines;
    const auto onOutput = [&lines](const QByteArray &chunk) {
        lines.Feed(chunk);
        return !OnMkvmergeOutput || OnMkvmergeOutput(chunk);
    };
    TConsoleRunStatus status;
    const bool hostAccepted = RunConsoleProgram(command, onOutput, &status);
    lines.Finish();
    if (RepairAborted)
        return RepairFailed(QStringLiteral("interrupted"), QStringLiteral("La réparation a été interrompue."));
    if (!status.started)
        return RepairFailed(QStringLiteral("mkvmerge could not be started (%1)").arg(MkvmergeFile),
                            QStringLiteral("mkvmerge n'a pas pu être lancé (%1).").arg(MkvmergeFile));
    // Status 1 only means warnings.
    const QString statusText = status.crashed ? QStringLiteral("ended abnormally")
                                              : QStringLiteral("ended with status %1").arg(status.exitCode);
    const QString statusTexte = status.crashed ? QStringLiteral("s'est arrêté anormalement")
                                               : QStringLiteral("s'est terminé avec le statut %1").arg(status.exitCode);
    if (lines.Failed() || !hostAccepted || status.crashed || status.exitCode >= 2) {
        const QString last = lines.LastError();
        return RepairFailed(QStringLiteral("mkvmerge %1%2").arg(statusText, last.isEmpty() ? QString() : QStringLiteral(": ") + last),
                            QStringLiteral("mkvmerge %1%2").arg(statusTexte, last.isEmpty() ? QString() : QStringLiteral(" : ") + last));
    }
    if (!Verify(partial, Mode))
        return false;
    if (!platform::renameWithoutReplacing(partial, OutputFile))
        return RepairFailed(QStringLiteral("cannot give the repaired file its name %1 (taken meanwhile?)").arg(OutputFile),
                            QStringLiteral("Le fichier réparé n'a pas pu être renommé en %1 (ce nom est-il déjà pris ?).")
                                .arg(OutputFile));
    kept = true;
    return true;
}

bool TAnalyseFichierMKV::WriteRepairTimestampFiles(TRepairMode Mode)
{
    for (size_t i = 0; i < Tracks.size(); ++i) {
        TTrack &track = *Tracks[i];
        if (track.Times.empty()) {
            track.FileName.clear();
            continue;
        }
        track.FileName = TrackFileName(i);
        // The cut keeps the times as they are (the walk left them sorted): the muxer decides
        // where the parts start and end from them, and joins the parts itself.
        const bool written = Mode == TRepairMode::Weld ? writeTimestampFile(track.FileName, WeldedTimes(track.Times, Gaps))
                                                       : writeTimestampFile(track.FileName, track.Times);
        if (!written)
            return RepairFailed(QStringLiteral("cannot write the timestamp file %1").arg(track.FileName),
                                QStringLiteral("Le fichier de codes temporels %1 n'a pas pu être écrit.")
                                    .arg(track.FileName));
    }
    return true;
}

bool TAnalyseFichierMKV::Verify(const QString &written, TRepairMode Mode)
{
    const auto rejected = [this](const QString &why, const QString &pourquoi) {
        return RepairFailed(QStringLiteral("the file mkvmerge wrote %1").arg(why),
                            QStringLiteral("Le fichier écrit par mkvmerge %1").arg(pourquoi));
    };
    const bool openFailed = OpenFailed;
    const int32_t tolerance = CurrentTolerance;
    const auto gapFound = OnGapFound;
    TAnalyseFichierMKV check(written);
    OnGapFound = [&check](double timecode, double reference) { check.AddGap(timecode, reference); };
    const bool opened = !OpenFailed;
    const bool analysed = opened && check.Analyse(TempFolder, tolerance);
    OnGapFound = gapFound;
    OpenFailed = openFailed;
    for (const auto &track : check.Tracks) {
        if (!track->FileName.isEmpty())
            QFile::remove(track->FileName);
    }
    if (RepairAborted)
        return RepairFailed(QStringLiteral("interrupted"), QStringLiteral("La réparation a été interrompue."));
    if (!analysed)
        return rejected(QStringLiteral("cannot be read as Matroska (%1)").arg(check.FailureReason),
                        QStringLiteral("n'est pas un fichier Matroska lisible (%1).").arg(check.FailureReason));
    if (check.GapCount > 0 || !check.Gaps.empty()) {
        // The muxer splits only at key frames: a part that should end before a hole runs on to
        // the next key frame, past the hole when the recording has few of them.
        const bool cut = Mode == TRepairMode::Cut;
        return rejected(QStringLiteral("still has a hole over the tolerance (%1)%2")
                            .arg(check.Gaps.empty() ? QString() : check.Gaps.front().StartText + QLatin1Char('-') + check.Gaps.front().EndText,
                                 cut ? QStringLiteral("; the cut splits only at key frames, the weld closes every hole") : QString()),
                        cut ? QStringLiteral("a encore un gap au-delà de la tolérance : la coupe ne se fait qu'aux images clés. "
                                             "Décochez l'option Couper pour refermer les gaps sans couper.")
                            : QStringLiteral("a encore un gap au-delà de la tolérance."));
    }

    double holes = 0;
    for (const TGap &gap : Gaps)
        holes += std::max(0.0, gap.End - gap.Start);
    LastRepair.FramesBefore = frameCount(*this);
    LastRepair.FramesAfter = frameCount(check);
    LastRepair.RemovedTime = Mode == TRepairMode::Cut && EndTime > 0 && check.EndTime > 0
        ? std::max(0.0, EndTime - check.EndTime)
        : holes;
    LastRepair.Checked = true;
    LastRepair.EndTime = check.EndTime;
    if (std::isfinite(check.Duration) && check.Duration > 0)
        LastRepair.Duration = double(check.Duration) * double(check.TimecodeScale > 0 ? check.TimecodeScale : 1000000) / 1e6;
    LastRepair.Incomplete = check.Incomplete;
    LastRepair.Gaps = check.Gaps;
    return true;
}
