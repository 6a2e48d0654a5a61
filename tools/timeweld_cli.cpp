#include "controls/TimelineOfFile.h"
#include "controls/TimelinePicture.h"
#include "matroska/RepairFiles.h"
#include "matroska/Tolerance.h"
#include "matroska/uMatroska.h"
#include "platform/PlatformPaths.h"
#include "platform/RunLeftovers.h"
#include "workflow/CvSnippets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cmath>
#include <csignal>
#include <cstdio>

namespace {

enum ExitStatus {
    Done = 0,
    OpenError = 1,
    AnalysisError = 2,
    RepairError = 3,
    UsageError = 64,
    Interrupted = 130,
};

constexpr int DefaultTolerance = 500;
constexpr int SvgWidth = 1000;
constexpr int SvgHeight = 40;

struct Options
{
    QString command;
    QString fileName;
    int tolerance = DefaultTolerance;
    QString tempFolder;
    QString mkvmerge;
    bool sameFolder = true;
    QString saveFolder;
    TRepairMode mode = TRepairMode::Weld;
    QString svgFile;
};

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The run's own control: the signal handler only sets its flag.
TRunControl RunControl;

void interrupt(int)
{
    RunControl.Cancel = true;
    // A second signal ends the program at once, should the walk be stuck in a read.
    for (const int stop : StopSignals)
        std::signal(stop, SIG_DFL);
}

bool interrupted()
{
    return RunControl.Cancel;
}

void printLine(FILE *stream, const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}

// A name as one printable item of a line: a line feed, a tab or any other control character in
// it would break the one-item-a-line output, so they are written as escapes.
QString printable(const QString &name)
{
    QString text;
    text.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('\\'))
            text += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            text += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            text += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            text += QStringLiteral("\\r");
        else if (c.category() == QChar::Other_Control)
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
}

void printUsage(FILE *stream)
{
    printLine(stream, QStringLiteral("usage: timeweld-cli analyse FILE [--tolerance MS] [--temp DIR] [--svg SVGFILE]"));
    printLine(stream, QStringLiteral("       timeweld-cli repair FILE [--mkvmerge PATH] [--same-folder | --save-folder DIR]"
                                     " [--cut] [--tolerance MS] [--temp DIR]"));
    printLine(stream, QStringLiteral("       timeweld-cli --help"));
    printLine(stream, QStringLiteral("repair closes every gap by moving the frames after it back, keeping every frame;"));
    printLine(stream, QStringLiteral("with --cut it cuts the file at the gaps instead, dropping the frames between."));
}

int usage(const QString &problem)
{
    printLine(stderr, problem);
    printUsage(stderr);
    return UsageError;
}

// The muxer runs in the temporary folder: every path it is given must not depend on ours.
QString absolute(const QString &path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

bool writeSvg(const TFichierMKV &file, const QString &svgFile)
{
    QSaveFile svg(svgFile);
    return svg.open(QIODevice::WriteOnly) && svg.write(TimelineSvg(TimelineOf(file), SvgWidth, SvgHeight)) >= 0
        && svg.commit();
}

QString trackKind(uint8_t type)
{
    switch (type) {
    case VideoTrack:
        return QStringLiteral("video");
    case AudioTrack:
        return QStringLiteral("audio");
    case SubtitleTrack:
        return QStringLiteral("subtitles");
    default:
        return QStringLiteral("other");
    }
}

// "gap: START-END *", then what the weld does with it when it does not remove all of it.
QString gapLine(const TGap &gap)
{
    QString line = QStringLiteral("gap: %1-%2%3").arg(gap.StartText, gap.EndText, gap.OverTolerance ? QStringLiteral(" *") : QString());
    if (gap.KeptBy == 0)
        return line;
    const QString keeper = QStringLiteral("track %1 (%2) goes on").arg(gap.KeptBy).arg(trackKind(gap.KeptByType));
    if (gap.IsRemoved())
        return line + QStringLiteral(" partly kept: removes %1, %2").arg(MillisecondsText(gap.Removed), keeper);
    return line + QStringLiteral(" kept: %1").arg(keeper);
}

int analyse(TAnalyseFichierMKV &analyser, const Options &options)
{
    if (!analyser.Opened()) {
        printLine(stderr, QStringLiteral("cannot open %1: %2").arg(printable(options.fileName), analyser.OpenError));
        return OpenError;
    }
    const QString folder = analyser.MakeOwnFolder(options.tempFolder);
    if (folder.isEmpty()) {
        printLine(stderr, QStringLiteral("analysis failed: %1").arg(printable(analyser.FailureReason)));
        return AnalysisError;
    }
    // The timestamp files are what the analyse command gives; a repair needs them no longer.
    analyser.KeepOwnFolder = options.command == QLatin1String("analyse");
    const bool analysed = analyser.Analyse(folder, options.tolerance);
    // A failed analysis leaves nothing to keep.
    if (!analysed)
        analyser.KeepOwnFolder = false;
    if (interrupted()) {
        printLine(stderr, QStringLiteral("interrupted"));
        return Interrupted;
    }
    if (!analysed) {
        printLine(stderr, QStringLiteral("analysis failed: %1").arg(printable(analyser.FailureReason)));
        return AnalysisError;
    }

    const bool stream = analyser.Container == TContainer::TransportStream;
    printLine(stdout, QStringLiteral("%1: %2").arg(stream ? QStringLiteral("packets") : QStringLiteral("clusters")).arg(analyser.ClusterCount));
    if (stream)
        printLine(stdout, QStringLiteral("lost packets: %1").arg(analyser.LostPackets()));
    printLine(stdout, QStringLiteral("gaps: %1").arg(analyser.GapCount));
    for (const TGap &gap : analyser.Gaps)
        printLine(stdout, gapLine(gap));
    for (const TBackJump &jump : analyser.BackJumps)
        printLine(stdout, QStringLiteral("back: %1-%2").arg(MillisecondsText(jump.End), MillisecondsText(jump.Next)));
    if (analyser.Incomplete)
        printLine(stdout, QStringLiteral("incomplete: %1").arg(MillisecondsText(analyser.EndTime)));
    if (analyser.SkippedBytes > 0)
        printLine(stdout, QStringLiteral("skipped: %1").arg(analyser.SkippedBytes));
    if (analyser.UndeclaredBlocks > 0)
        printLine(stdout, QStringLiteral("undeclared blocks: %1").arg(analyser.UndeclaredBlocks));
    // A repair's timestamp files go with it: only the analysis names them.
    for (size_t i = 0; analyser.KeepOwnFolder && i < analyser.Tracks.size(); ++i) {
        const QString &file = analyser.Tracks[i]->FileName;
        printLine(stdout, QStringLiteral("track %1: %2").arg(i).arg(file.isEmpty() ? QStringLiteral("-") : printable(file)));
    }
    if (!options.svgFile.isEmpty() && !writeSvg(analyser, options.svgFile)) {
        printLine(stderr, QStringLiteral("cannot write %1").arg(options.svgFile));
        return AnalysisError;
    }
    return Done;
}

int repair(TAnalyseFichierMKV &analyser, const Options &options)
{
    const int analysis = analyse(analyser, options);
    if (analysis != Done)
        return analysis;
    if (options.mkvmerge.isEmpty()) {
        printLine(stderr, QStringLiteral("repair failed: mkvmerge not found, give it with --mkvmerge"));
        return RepairError;
    }
    if (!options.sameFolder && !QDir().mkpath(options.saveFolder)) {
        printLine(stderr, QStringLiteral("repair failed: the output folder %1 cannot be made").arg(printable(options.saveFolder)));
        return RepairError;
    }

    const QString output = RepairOutputFile(options.fileName, options.sameFolder, options.saveFolder, analyser.IsWebM());
    std::fflush(stdout);
    // The muxer's words go out line by line as they come, escaped like the tool's own: a name
    // it repeats cannot move the terminal's cursor or forge a line.
    QByteArray pending;
    analyser.OnMkvmergeOutput = [&pending](const QByteArray &chunk) {
        for (const char c : chunk) {
            if (c != '\n' && c != '\r') {
                pending += c;
                continue;
            }
            if (!pending.isEmpty())
                printLine(stdout, printable(QString::fromUtf8(pending)));
            pending.clear();
        }
        std::fflush(stdout);
        return true;
    };
    const bool repaired = analyser.Repair(output, options.mkvmerge, options.mode);
    if (!pending.isEmpty())
        printLine(stdout, printable(QString::fromUtf8(pending)));
    analyser.OnMkvmergeOutput = nullptr;
    if (interrupted()) {
        printLine(stderr, QStringLiteral("interrupted"));
        return Interrupted;
    }
    if (!repaired) {
        printLine(stderr, QStringLiteral("repair failed: %1").arg(printable(analyser.RepairFailureReason)));
        return RepairError;
    }
    const TRepairResult &result = analyser.LastRepair;
    if (result.NothingToRemove) {
        printLine(stdout, QStringLiteral("nothing to remove: %1").arg(result.NothingReason));
        return Done;
    }
    const int64_t lost = result.FramesBefore - result.FramesAfter;
    printLine(stdout, QStringLiteral("removed: %1").arg(MillisecondsText(result.RemovedTime)));
    printLine(stdout, QStringLiteral("frames: %1 kept, %2 %3").arg(result.FramesAfter).arg(lost)
                          .arg(options.mode == TRepairMode::Cut ? QStringLiteral("cut") : QStringLiteral("lost")));
    printLine(stdout, QStringLiteral("output: %1").arg(printable(result.OutputFile)));
    return Done;
}

// Fills options from the words after the command; an empty answer means they were good.
QString parse(QStringList arguments, Options &options)
{
    const bool repairing = options.command == QLatin1String("repair");
    bool sameFolderGiven = false;
    bool saveFolderGiven = false;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        const bool valued = argument == QLatin1String("--tolerance") || argument == QLatin1String("--temp")
                            || (!repairing && argument == QLatin1String("--svg"))
                            || (repairing && (argument == QLatin1String("--mkvmerge")
                                              || argument == QLatin1String("--save-folder")));
        if (repairing && argument == QLatin1String("--same-folder")) {
            sameFolderGiven = true;
            options.sameFolder = true;
        } else if (repairing && argument == QLatin1String("--cut")) {
            options.mode = TRepairMode::Cut;
        } else if (valued) {
            if (arguments.isEmpty())
                return QStringLiteral("%1 needs a value").arg(argument);
            const QString value = arguments.takeFirst();
            if (argument == QLatin1String("--tolerance")) {
                if (!ReadTolerance(value, options.tolerance))
                    return QStringLiteral("--tolerance needs a whole number of milliseconds, not \"%1\"").arg(value);
            } else if (argument == QLatin1String("--temp")) {
                options.tempFolder = value;
            } else if (argument == QLatin1String("--svg")) {
                options.svgFile = value;
            } else if (argument == QLatin1String("--mkvmerge")) {
                options.mkvmerge = value;
            } else {
                saveFolderGiven = true;
                options.sameFolder = false;
                options.saveFolder = value;
            }
        } else if (options.fileName.isEmpty()) {
            options.fileName = argument;
        } else {
            return QStringLiteral("unexpected argument %1").arg(argument);
        }
    }
    if (sameFolderGiven && saveFolderGiven)
        return QStringLiteral("--same-folder and --save-folder exclude each other");
    if (options.fileName.isEmpty())
        return QStringLiteral("no file to %1").arg(options.command);
    return QString();
}

// A name that is not valid UTF-8 has no faithful text form: decoding it would name another file.
bool validUtf8(const char *bytes)
{
    const QByteArray raw(bytes);
    return QString::fromUtf8(raw).toUtf8() == raw;
}

}

int main(int argc, char *argv[])
{
    platform::RemoveStaleLeftovers();
    if (argc < 2) {
        printUsage(stderr);
        return UsageError;
    }
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        if (!validUtf8(argv[i])) {
            printLine(stderr, QStringLiteral("argument %1 is not valid UTF-8: %2").arg(i)
                                  .arg(printable(QString::fromLatin1(argv[i]))));
            return i == 2 ? OpenError : UsageError;
        }
        arguments << QString::fromUtf8(argv[i]);
    }
    Options options;
    if (!arguments.isEmpty())
        options.command = arguments.takeFirst();
    if (options.command == QLatin1String("--help") || options.command == QLatin1String("-h")
        || options.command == QLatin1String("help")) {
        printUsage(stdout);
        return Done;
    }
    if (options.command != QLatin1String("analyse") && options.command != QLatin1String("repair"))
        return usage(QStringLiteral("unknown command"));
    const QString problem = parse(arguments, options);
    if (!problem.isEmpty())
        return usage(problem);

    if (options.tempFolder.isEmpty())
        options.tempFolder = platform::privateTempFolder();
    if (options.tempFolder.isEmpty()) {
        printLine(stderr, QStringLiteral("no private temporary folder could be made; name one with --temp"));
        return AnalysisError;
    }
    const bool repairing = options.command == QLatin1String("repair");
    if (repairing) {
        options.fileName = absolute(options.fileName);
        options.tempFolder = absolute(options.tempFolder);
        options.saveFolder = absolute(options.saveFolder);
        options.mkvmerge = options.mkvmerge.isEmpty() ? FindMkvmerge() : absolute(options.mkvmerge);
    }

    QCoreApplication application(argc, argv);
    for (const int stop : StopSignals)
        std::signal(stop, interrupt);
    TAnalyseFichierMKV analyser(options.fileName);
    analyser.Control = &RunControl;
    return repairing ? repair(analyser, options) : analyse(analyser, options);
}
