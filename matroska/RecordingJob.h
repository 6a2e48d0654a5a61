#pragma once

#include "matroska/uMatroska.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// One recording's analysis and repair, as the window, the queue and the command line all run it:
// the file, its analyser, the settings, its own run control, and what went wrong. Every front
// end asks the job what a repair would do; none decides it on its own. A job runs on one thread
// at a time; nothing in it touches a widget.

// Where a job takes its files and how it repairs.
struct TJobSettings
{
    // The folder the analysis makes its own folder in; empty for the user's private one.
    QString TempFolder;
    int32_t Tolerance = 500;
    QString Mkvmerge;
    bool SameFolder = true;
    QString SaveFolder;
    TRepairMode Mode = TRepairMode::Weld;
    // The analysis's timestamp files stay after the job (the command line's analyse).
    bool KeepTimestampFiles = false;
    // A file already under the copy's name (CopyFile) is replaced, once the repair has written
    // and checked its own under another name; otherwise the copy takes the next free name.
    bool ReplaceCopy = false;
};

// What a repair would do with an analysed recording.
enum class TRepairVerdict {
    // No gap over the tolerance and no time that goes back.
    Clean,
    // Every gap is removed whole; time that goes back, if any, is put back in place too.
    Remove,
    // Time is removed, and part of a gap is kept: another track goes on through it.
    PartlyKeep,
    // Every gap is kept whole, another track going on through each: nothing to remove.
    Keep,
    // No gap to remove, but time goes back: the weld lays the parts end to end.
    Mend,
};

struct TRepairOutlook
{
    TRepairVerdict Verdict = TRepairVerdict::Clean;
    // A repair would write a file.
    bool Repairable = false;
    // The repair is refused rather than having nothing to do.
    bool Refused = false;
    // Why it would not, in English and in the window's language; empty when it would.
    QString Reason;
    QString Message;
};

// The one rule of what a repair of this analysis does in this mode. The cut has no time going
// back to follow and mends none.
TRepairOutlook RepairOutlook(const TAnalysisResult &result, TRepairMode mode);

// "clean", "remove", "partly_keep", "keep", "mend": the verdict's name in the JSON report.
QString VerdictName(TRepairVerdict verdict);

enum class TJobError { None, Open, Analysis, Interrupted, Repair };

class TRecordingJob
{
public:
    // The exit status of each outcome, as the command line and the window's switches end.
    enum TExitStatus { Done = 0, OpenFailed = 1, AnalysisFailed = 2, RepairFailed = 3, Interrupted = 130 };

    TRecordingJob(const QString &fileName, const TJobSettings &settings);
    ~TRecordingJob();

    TRecordingJob(const TRecordingJob &) = delete;
    TRecordingJob &operator=(const TRecordingJob &) = delete;

    // The name as it was given, whatever bytes it holds.
    const QString &FileName() const { return FFileName; }

    // Opens and analyses the file; false with Error() set when it could not, or was stopped.
    bool Analyse();
    // Repairs the analysed file into output, or, when output is empty, into the file the
    // settings name (beside it, or in the save folder, made when missing). True when the repair
    // ran to its end: a file written, or nothing to remove (Outcome().NothingToRemove).
    bool Repair(const QString &output = QString());
    // Takes the settings a repair is made with; the analysis keeps the tolerance it was made with.
    void TakeRepairSettings(const TJobSettings &settings);
    // The file a repair writes with the present settings.
    QString OutputFile() const;
    // The name of that file before any "_001": where an earlier repair left its copy.
    QString CopyFile() const;

    bool Analysed() const { return FAnalysed; }
    // What a repair would do; a job not analysed has nothing a repair could do.
    TRepairOutlook Outlook() const;
    bool CanRepair() const { return FAnalysed && Outlook().Repairable; }
    // The last repair ran to its end.
    bool Repaired() const { return FRepaired; }
    const TRepairResult &Outcome() const;

    TJobError Error() const { return FError; }
    // Why the last step failed, in English and in the window's language.
    const QString &ErrorDetail() const { return FErrorDetail; }
    const QString &ErrorMessage() const { return FErrorMessage; }
    TExitStatus ExitStatus() const;

    // The analyser, from the start of Analyse on; null before. Read it only while the job is not
    // running.
    TAnalyseFichierMKV *Analysis() const { return FAnalysis.get(); }
    // Lets go of the analyser once its results are no longer needed.
    void Release() { FAnalysis.reset(); }

    TJobSettings Settings;
    TRunControl Control;
    // Each chunk of the muxer's output during a repair, on the job's thread.
    std::function<bool(const QByteArray &chunk)> OnMuxerOutput;

private:
    bool Fail(TJobError error, const QString &detail, const QString &message);

    QString FFileName;
    std::unique_ptr<TAnalyseFichierMKV> FAnalysis;
    bool FAnalysed = false;
    bool FRepaired = false;
    TJobError FError = TJobError::None;
    QString FErrorDetail;
    QString FErrorMessage;
};

// Why a file could not be opened, in the window's language.
QString OpenFailureMessage(const QString &fileName);
