#include "controls/TimelinePicture.h"
#include "matroska/RepairFiles.h"
#include "matroska/uMatroska.h"
#include "platform/PlatformPaths.h"
#include "workflow/uDos.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTimer>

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
constexpr int AbortCheckMs = 50;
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
    QString svgFile;
};

void interrupt(int)
{
    AnalysisAborted = true;
    RepairAborted = true;
    // A second Ctrl+C ends the program at once, should the walk be stuck in a read.
    std::signal(SIGINT, SIG_DFL);
}

bool interrupted()
{
    return AnalysisAborted || RepairAborted;
}

void printLine(FILE *stream, const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}

int usage(const QString &problem)
{
    printLine(stderr, problem);
    printLine(stderr, QStringLiteral("usage: timeweld-cli analyse FILE [--tolerance MS] [--temp DIR] [--svg SVGFILE]"));
    printLine(stderr, QStringLiteral("       timeweld-cli repair FILE [--mkvmerge PATH] [--same-folder | --save-folder DIR]"
                                     " [--tolerance MS] [--temp DIR]"));
    return UsageError;
}

// The muxer runs in the temporary folder: every path it is given must not depend on ours.
QString absolute(const QString &path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

// The recording's timeline with its gaps; without a known end, the Info's duration stands for it.
TTimelineData timelineOf(const TFichierMKV &file)
{
    TTimelineData data;
    data.Length = file.EndTime;
    if (data.Length <= 0 && std::isfinite(file.Duration))
        data.Length = double(file.Duration) * double(file.TimecodeScale > 0 ? file.TimecodeScale : 1000000) / 1e6;
    data.Incomplete = file.Incomplete;
    for (const TGap &gap : file.Gaps)
        data.Holes.append({gap.Start, gap.End});
    return data;
}

bool writeSvg(const TFichierMKV &file, const QString &svgFile)
{
    QSaveFile svg(svgFile);
    return svg.open(QIODevice::WriteOnly) && svg.write(TimelineSvg(timelineOf(file), SvgWidth, SvgHeight)) >= 0
        && svg.commit();
}

int analyse(TAnalyseFichierMKV &analyser, const Options &options)
{
    if (OpenFailed) {
        printLine(stderr, QStringLiteral("cannot open %1").arg(options.fileName));
        return OpenError;
    }
    OnGapFound = [&analyser](int64_t timecode, int64_t reference) { analyser.AddGap(timecode, reference); };
    const bool analysed = analyser.Analyse(options.tempFolder, options.tolerance);
    OnGapFound = nullptr;
    if (interrupted()) {
        printLine(stderr, QStringLiteral("interrupted"));
        return Interrupted;
    }
    if (!analysed) {
        printLine(stderr, QStringLiteral("analysis failed: %1").arg(analyser.FailureReason));
        return AnalysisError;
    }

    printLine(stdout, QStringLiteral("clusters: %1").arg(analyser.ClusterCount));
    printLine(stdout, QStringLiteral("gaps: %1").arg(analyser.GapCount));
    for (const TGap &gap : analyser.Gaps) {
        printLine(stdout, QStringLiteral("gap: %1-%2%3").arg(gap.StartText, gap.EndText,
                                                              gap.OverTolerance ? QStringLiteral(" *") : QString()));
    }
    for (size_t i = 0; i < analyser.Tracks.size(); ++i) {
        const QString &file = analyser.Tracks[i]->FileName;
        printLine(stdout, QStringLiteral("track %1: %2").arg(i).arg(file.isEmpty() ? QStringLiteral("-") : file));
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
    if (analysis != Done || analyser.Gaps.empty())
        return analysis;
    if (options.mkvmerge.isEmpty()) {
        printLine(stderr, QStringLiteral("repair failed: mkvmerge not found, give it with --mkvmerge"));
        return RepairError;
    }

    const QString output = RepairOutputFile(options.fileName, options.sameFolder, options.saveFolder);
    std::fflush(stdout);
    OnMkvmergeOutput = [](const QByteArray &chunk) {
        std::fwrite(chunk.constData(), 1, size_t(chunk.size()), stdout);
        std::fflush(stdout);
        return !chunk.contains("Error");
    };
    // The signal handler may only set flags; the muxer is ended from here, between reads.
    QTimer abortCheck;
    QObject::connect(&abortCheck, &QTimer::timeout, [] {
        if (interrupted())
            TerminateConsoleProgram();
    });
    abortCheck.start(AbortCheckMs);
    const bool repaired = analyser.Repair(output, options.mkvmerge);
    OnMkvmergeOutput = nullptr;
    if (interrupted()) {
        printLine(stderr, QStringLiteral("interrupted"));
        return Interrupted;
    }
    if (!repaired) {
        printLine(stderr, QStringLiteral("repair failed: %1").arg(analyser.RepairFailureReason));
        return RepairError;
    }
    // A program that is no muxer may end well and write nothing.
    if (!QFileInfo::exists(output)) {
        printLine(stderr, QStringLiteral("repair failed: %1 was not written").arg(output));
        return RepairError;
    }
    printLine(stdout, QStringLiteral("output: %1").arg(output));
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
        } else if (valued) {
            if (arguments.isEmpty())
                return QStringLiteral("%1 needs a value").arg(argument);
            const QString value = arguments.takeFirst();
            if (argument == QLatin1String("--tolerance")) {
                bool ok = false;
                options.tolerance = value.toInt(&ok);
                if (!ok)
                    return QStringLiteral("--tolerance needs a whole number of milliseconds");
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

}

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Options options;
    if (!arguments.isEmpty())
        options.command = arguments.takeFirst();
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
    std::signal(SIGINT, interrupt);
    TAnalyseFichierMKV analyser(options.fileName);
    return repairing ? repair(analyser, options) : analyse(analyser, options);
}
