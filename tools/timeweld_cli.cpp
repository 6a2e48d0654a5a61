#include "matroska/uMatroska.h"
#include "platform/PlatformPaths.h"

#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace {

enum ExitStatus {
    Analysed = 0,
    OpenError = 1,
    AnalysisError = 2,
    UsageError = 64,
    Interrupted = 130,
};

constexpr int DefaultTolerance = 500;

void interrupt(int)
{
    AnalysisAborted = true;
    // A second Ctrl+C ends the program at once, should the walk be stuck in a read.
    std::signal(SIGINT, SIG_DFL);
}

void printLine(FILE *stream, const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}

int usage(const QString &problem)
{
    printLine(stderr, problem);
    printLine(stderr, QStringLiteral("usage: timeweld-cli analyse FILE [--tolerance MS] [--temp DIR]"));
    return UsageError;
}

int analyse(const QString &fileName, int tolerance, const QString &tempFolder)
{
    TAnalyseFichierMKV analyser(fileName);
    if (OpenFailed) {
        printLine(stderr, QStringLiteral("cannot open %1").arg(fileName));
        return OpenError;
    }
    OnGapFound = [&analyser](int64_t timecode, int64_t reference) { analyser.AddGap(timecode, reference); };
    const bool analysed = analyser.Analyse(tempFolder, tolerance);
    OnGapFound = nullptr;
    if (AnalysisAborted) {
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
    return Analysed;
}

}

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.isEmpty() || arguments.takeFirst() != QLatin1String("analyse"))
        return usage(QStringLiteral("unknown command"));

    QString fileName;
    int tolerance = DefaultTolerance;
    QString tempFolder;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--tolerance") || argument == QLatin1String("--temp")) {
            if (arguments.isEmpty())
                return usage(QStringLiteral("%1 needs a value").arg(argument));
            const QString value = arguments.takeFirst();
            if (argument == QLatin1String("--temp")) {
                tempFolder = value;
                continue;
            }
            bool ok = false;
            tolerance = value.toInt(&ok);
            if (!ok)
                return usage(QStringLiteral("--tolerance needs a whole number of milliseconds"));
        } else if (fileName.isEmpty()) {
            fileName = argument;
        } else {
            return usage(QStringLiteral("unexpected argument %1").arg(argument));
        }
    }
    if (fileName.isEmpty())
        return usage(QStringLiteral("no file to analyse"));
    if (tempFolder.isEmpty())
        tempFolder = platform::privateTempFolder();

    std::signal(SIGINT, interrupt);
    return analyse(fileName, tolerance, tempFolder);
}
