#include "controls/TimelinePicture.h"
#include "matroska/RecordingJob.h"
#include "matroska/RepairFiles.h"
#include "matroska/Tolerance.h"
#include "platform/FileNames.h"
#include "platform/PlatformPaths.h"
#include "platform/RunLeftovers.h"
#include "workflow/JobReport.h"
#include "workflow/RecordingFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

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
constexpr int MaxJobs = 256;

struct Options
{
    QString command;
    // The files and folders named, as given.
    QStringList paths;
    bool recursive = false;
    int jobs = 0;
    bool json = false;
    int tolerance = DefaultTolerance;
    QString tempFolder;
    QString mkvmerge;
    bool sameFolder = true;
    QString saveFolder;
    TRepairMode mode = TRepairMode::Weld;
    QString svgFile;
};

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Every file's control, listed before the signals are caught and kept until the end: the signal
// handler only sets their flags.
TRunControl *const *Controls = nullptr;
size_t ControlCount = 0;

void interrupt(int)
{
    for (size_t i = 0; i < ControlCount; ++i)
        Controls[i]->Cancel = true;
    // A second signal ends the program at once, should the walk be stuck in a read.
    for (const int stop : StopSignals)
        std::signal(stop, SIG_DFL);
}

// A name's bytes that are not UTF-8 go out as they are, as the terminal shows them in a listing.
QByteArray lineBytes(const QString &line)
{
    return platform::fileNameBytes(line + QLatin1Char('\n'));
}

void printLine(FILE *stream, const QString &line)
{
    std::fputs(lineBytes(line).constData(), stream);
}

// A name as one printable item of a line: a line feed, a tab or any other control character in
// it would break the one-item-a-line output, so they are written as escapes. So are the bytes
// 0x80 to 0x9F of a name that is not UTF-8, the control characters of a Latin-1 terminal.
QString printable(const QString &name)
{
    QString text;
    text.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const int raw = platform::rawByteAt(name, i);
        if (raw >= 0 && raw < 0xA0)
            text += QStringLiteral("\\x%1").arg(raw, 2, 16, QLatin1Char('0'));
        else if (c == QLatin1Char('\\'))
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
    printLine(stream, QStringLiteral("usage: timeweld-cli analyse FILE|FOLDER... [-r] [--jobs N] [--json] [--tolerance MS] [--temp DIR]"
                                     " [--svg SVGFILE]"));
    printLine(stream, QStringLiteral("       timeweld-cli repair FILE|FOLDER... [-r] [--jobs N] [--json] [--mkvmerge PATH]"
                                     " [--same-folder | --save-folder DIR] [--cut] [--tolerance MS] [--temp DIR]"));
    printLine(stream, QStringLiteral("       timeweld-cli --help"));
    printLine(stream, QStringLiteral("repair closes every gap by moving the frames after it back, keeping every frame;"));
    printLine(stream, QStringLiteral("with --cut it cuts the file at the gaps instead, dropping the frames between."));
    printLine(stream, QStringLiteral("A folder stands for the recordings in it (-r: in its subfolders too); --jobs N analyses"));
    printLine(stream, QStringLiteral("N files at once (default: the number of cores); repairs run one at a time."));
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
    return platform::absoluteFileName(path);
}

bool writeSvg(const TAnalyseFichierMKV &analysis, const QString &svgFile)
{
    QSaveFile svg(svgFile);
    return svg.open(QIODevice::WriteOnly) && svg.write(TimelineSvg(TimelineOf(analysis), SvgWidth, SvgHeight)) >= 0
        && svg.commit();
}

// One file's run: its job, and what it has to say. A run of one file in text says it at once;
// the runs of several files keep their lines until their turn comes, and a JSON run keeps only
// the lines of its errors.
struct Job
{
    std::unique_ptr<TRecordingJob> job;
    bool direct = false;
    bool json = false;
    QByteArray out;
    QByteArray err;
    int status = Done;
    QString reason;
    QJsonObject report;
    // For a repair: the analysis is over, and the repair may start.
    std::promise<void> analysisDone;
    // For an analysis: it is over, and its block may be printed once those before it are.
    bool printable = false;
};

void say(Job &job, const QString &line)
{
    if (job.direct)
        printLine(stdout, line);
    else if (!job.json)
        job.out += lineBytes(line);
}

int fail(Job &job, int status, const QString &line)
{
    job.status = status;
    job.reason = line;
    // Among the lines of several files, each error names its own.
    if (job.direct)
        printLine(stderr, line);
    else
        job.err += lineBytes(QStringLiteral("%1: %2").arg(printable(job.job->FileName()), line));
    return status;
}

int failed(Job &job)
{
    return fail(job, job.job->ExitStatus(), FailureLine(*job.job, printable, QStringLiteral("--mkvmerge")));
}

int analyse(Job &job, const Options &options)
{
    TRecordingJob &recording = *job.job;
    if (!recording.Analyse())
        return failed(job);
    for (const QString &line : AnalysisLines(recording, printable))
        say(job, line);
    if (!options.svgFile.isEmpty() && !writeSvg(*recording.Analysis(), options.svgFile))
        return fail(job, AnalysisError, QStringLiteral("cannot write %1").arg(options.svgFile));
    return Done;
}

// The muxer's words go out line by line as they come, escaped like the tool's own: a name it
// repeats cannot move the terminal's cursor or forge a line. A JSON run drops them.
std::function<bool(const QByteArray &)> muxerLines(Job &job, QByteArray &pending)
{
    return [&job, &pending](const QByteArray &chunk) {
        if (job.json)
            return true;
        for (const char c : chunk) {
            if (c != '\n' && c != '\r') {
                pending += c;
                continue;
            }
            if (!pending.isEmpty())
                say(job, printable(QString::fromUtf8(pending)));
            pending.clear();
        }
        std::fflush(stdout);
        return true;
    };
}

int repair(Job &job)
{
    if (job.status != Done)
        return job.status;
    TRecordingJob &recording = *job.job;
    std::fflush(stdout);
    QByteArray pending;
    recording.OnMuxerOutput = muxerLines(job, pending);
    const bool repaired = recording.Repair();
    if (!pending.isEmpty() && !job.json)
        say(job, printable(QString::fromUtf8(pending)));
    recording.OnMuxerOutput = nullptr;
    if (!repaired)
        return failed(job);
    for (const QString &line : RepairLines(recording, printable))
        say(job, line);
    return Done;
}

// The JSON object of a file whose run has ended; its analyser is no longer needed after it.
void finish(Job &job, const Options &options)
{
    if (job.json)
        job.report = FileReport(*job.job, job.reason);
    if (options.command == QLatin1String("analyse") || job.status != Done || job.job->Repaired())
        job.job->Release();
}

void analyseJob(Job &job, const Options &options)
{
    analyse(job, options);
    if (options.command == QLatin1String("analyse"))
        finish(job, options);
}

// Writes a finished file's block in the order of the arguments: "file: PATH", its lines, and its
// errors on the error stream.
void printBlock(const Job &job)
{
    if (!job.json) {
        printLine(stdout, QStringLiteral("file: %1").arg(printable(job.job->FileName())));
        std::fputs(job.out.constData(), stdout);
    }
    std::fflush(stdout);
    std::fputs(job.err.constData(), stderr);
    std::fflush(stderr);
}

// Analyses on a pool of options.jobs threads. An analysis alone prints, as soon as it ends, the
// blocks of the files before it that are done: a batch's analyses end by the hundred a second,
// and a printing thread woken at each would take the core of an analysis every time. Repairs,
// disk-bound and each a muxer run, go one at a time on this thread, in the order of the files,
// while the next files are analysed.
int runAll(std::vector<std::unique_ptr<Job>> &jobs, const Options &options)
{
    const bool repairing = options.command == QLatin1String("repair");
    std::mutex printing;
    size_t printed = 0;
    QThreadPool pool;
    pool.setMaxThreadCount(options.jobs);
    for (auto &job : jobs) {
        Job *target = job.get();
        pool.start([target, &options, &jobs, &printing, &printed, repairing] {
            analyseJob(*target, options);
            if (repairing) {
                target->analysisDone.set_value();
                return;
            }
            const std::lock_guard<std::mutex> lock(printing);
            target->printable = true;
            for (; printed < jobs.size() && jobs[printed]->printable; ++printed) {
                if (!jobs[printed]->direct)
                    printBlock(*jobs[printed]);
            }
        });
    }
    if (repairing) {
        for (auto &job : jobs) {
            job->analysisDone.get_future().wait();
            repair(*job);
            finish(*job, options);
            if (!job->direct)
                printBlock(*job);
        }
    }
    pool.waitForDone();
    int worst = Done;
    QList<QJsonObject> reports;
    for (auto &job : jobs) {
        worst = std::max(worst, job->status);
        reports << job->report;
        job->report = QJsonObject();
    }
    if (options.json)
        std::fputs(RunReport(options.command, worst, reports).constData(), stdout);
    return worst;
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
        const bool valuedEverywhere = argument == QLatin1String("--jobs");
        if (argument == QLatin1String("-r") || argument == QLatin1String("--recursive")) {
            options.recursive = true;
        } else if (argument == QLatin1String("--json")) {
            options.json = true;
        } else if (valuedEverywhere) {
            bool ok = false;
            options.jobs = arguments.isEmpty() ? 0 : arguments.takeFirst().toInt(&ok);
            if (!ok || options.jobs < 1 || options.jobs > MaxJobs)
                return QStringLiteral("--jobs needs a number of files at once from 1 to %1").arg(MaxJobs);
        } else if (repairing && argument == QLatin1String("--same-folder")) {
            sameFolderGiven = true;
            options.sameFolder = true;
        } else if (repairing && argument == QLatin1String("--cut")) {
            options.mode = TRepairMode::Cut;
        } else if (valued) {
            if (arguments.isEmpty())
                return QStringLiteral("%1 needs a value").arg(argument);
            const QString value = arguments.takeFirst();
            // Qt's file functions and mkvmerge take only text: the bytes of such a name cannot reach them.
            if (argument != QLatin1String("--tolerance") && platform::hasRawBytes(value))
                return QStringLiteral("%1 needs a name of valid UTF-8, not %2").arg(argument, printable(value));
            if (argument == QLatin1String("--tolerance")) {
                if (!ReadTolerance(value, options.tolerance))
                    return QStringLiteral("--tolerance needs a whole number of milliseconds, not \"%1\"").arg(printable(value));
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
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return QStringLiteral("unexpected argument %1").arg(printable(argument));
        } else {
            options.paths << argument;
        }
    }
    if (sameFolderGiven && saveFolderGiven)
        return QStringLiteral("--same-folder and --save-folder exclude each other");
    if (options.paths.isEmpty())
        return QStringLiteral("no file to %1").arg(options.command);
    return QString();
}

}

int main(int argc, char *argv[])
{
    platform::RemoveStaleLeftovers();
    if (argc < 2) {
        printUsage(stderr);
        return UsageError;
    }
    // Names of files and folders are taken whatever their bytes: an old disk's Latin-1 names too.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << platform::fileNameFromBytes(QByteArray(argv[i]));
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
    const QStringList files = RecordingFiles(options.paths, options.recursive);
    if (files.isEmpty()) {
        for (const QString &folder : options.paths)
            printLine(stderr, QStringLiteral("cannot open %1: is a folder without recordings").arg(printable(folder)));
        return OpenError;
    }
    if (files.size() > 1 && !options.svgFile.isEmpty())
        return usage(QStringLiteral("--svg takes one file"));
    const bool repairing = options.command == QLatin1String("repair");
    if (repairing) {
        options.tempFolder = absolute(options.tempFolder);
        options.saveFolder = absolute(options.saveFolder);
        options.mkvmerge = options.mkvmerge.isEmpty() ? FindMkvmerge() : absolute(options.mkvmerge);
    }
    if (options.jobs == 0)
        options.jobs = std::max(1, QThread::idealThreadCount());
    // One file named as a file, in text, says its lines as they come, as it always has.
    const bool single = files.size() == 1 && options.paths.size() == 1 && !platform::isFolder(options.paths.constFirst());

    QCoreApplication application(argc, argv);
    TJobSettings settings;
    settings.TempFolder = options.tempFolder;
    settings.Tolerance = options.tolerance;
    settings.Mkvmerge = options.mkvmerge;
    settings.SameFolder = options.sameFolder;
    settings.SaveFolder = options.saveFolder;
    settings.Mode = options.mode;
    // The timestamp files are what the analyse command gives; a repair needs them no longer.
    settings.KeepTimestampFiles = !repairing;
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<TRunControl *> controls;
    for (const QString &file : files) {
        auto job = std::make_unique<Job>();
        job->job = std::make_unique<TRecordingJob>(file, settings);
        job->json = options.json;
        job->direct = single && !options.json;
        controls.push_back(&job->job->Control);
        jobs.push_back(std::move(job));
    }
    Controls = controls.data();
    ControlCount = controls.size();
    for (const int stop : StopSignals)
        std::signal(stop, interrupt);
    const int status = runAll(jobs, options);
    for (const int stop : StopSignals)
        std::signal(stop, SIG_DFL);
    ControlCount = 0;
    return status;
}
