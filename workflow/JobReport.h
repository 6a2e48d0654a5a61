#pragma once

#include "controls/TimelinePicture.h"
#include "matroska/RecordingJob.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What a job found and did, told in every form the program gives it: the command line's lines,
// its JSON report, the window's report, the queue's row and the timeline. Each kind of output
// writes its times one way: the command line and JSON as "HH:MM:SS.mmm" and milliseconds, the
// window, its queue and its timeline as "H:MM:SS.mmm".

// A name as the output shows it; the command line escapes what a terminal would act on.
using TShownName = std::function<QString(const QString &name)>;

// ---- Command line

// "gaps: 2", "gap: START-END *", "back: ...": what the analysis found, ending with the timestamp
// files when the job kept them.
QStringList AnalysisLines(const TRecordingJob &job, const TShownName &shown);
QString CommandLineGapLine(const TGap &gap);
// "removed: ...", "frames: ...", "path: ...", "output: ...", or "nothing to remove: ...".
QStringList RepairLines(const TRecordingJob &job, const TShownName &shown);
// The line that tells why the job failed: "cannot open NAME: REASON", "analysis failed: ...",
// "repair failed: ...", "interrupted". muxerHint tells where the front end takes the muxer's
// name ("--mkvmerge", "/k=").
QString FailureLine(const TRecordingJob &job, const TShownName &shown, const QString &muxerHint);

// ---- JSON (names and types are a stable interface, listed in docs/timeweld-cli.1)

// "done", "open_error", "analysis_error", "repair_error" or "interrupted".
QString StatusName(int status);
// "video", "audio", "subtitles" or "other", as the text and JSON reports name a track's type.
QString TrackTypeName(uint8_t type);
// One file's object: its status and reason, then what the analysis found once it ended well and
// what the repair did once it ran to its end.
QJsonObject FileReport(const TRecordingJob &job, const QString &reason);
// {"command": ..., "status": worst, "files": [...]}, indented, ending with a line feed.
QByteArray RunReport(const QString &command, int status, const QList<QJsonObject> &files);

// ---- Window

QString WindowTimeText(int64_t nanoseconds);
// "de 0:00:01.000 à 0:00:04.000, durée 0:00:03.000"
QString WindowGapLine(const TGap &gap);
// " (gardé : la piste 2 continue)", or what it removes of a gap partly kept; empty for a gap
// removed whole.
QString WindowKeptText(const TGap &gap);
// The analysis's report in the link edit's markup. muxerMissing is the paragraph shown in place
// of the repair link when no muxer was found, empty when one was.
QString AnalysisMarkup(const TRecordingJob &job, bool english, const QString &muxerMissing);
// What the repair did, to follow the line that names the file written.
QString RepairMarkup(const TRecordingJob &job);

// ---- Queue

// A queue row's figures, taken once the analysis has ended so that the row never reads an
// analyser a repair is using.
struct TJobSummary
{
    bool Analysed = false;
    int64_t Duration = 0;
    int Gaps = 0;
    int64_t Removed = 0;
    // What the weld keeps of the gaps: time that another track goes on through.
    int64_t Kept = 0;
    bool Incomplete = false;
    int64_t DamagedBytes = 0;
    bool TransportStream = false;
    int64_t LostPackets = 0;
    TRepairOutlook Outlook;
};
TJobSummary SummaryOf(const TRecordingJob &job);
// What a repair would do, as the queue's status tells it: "Gaps à réparer", "Rien à retirer"...
QString VerdictText(const TRepairOutlook &outlook);
QString DamageText(const TJobSummary &summary);

// ---- Timeline

// The analysed recording's timeline with its gaps and jumps; without a known end, the Info's
// duration stands for it.
TTimelineData TimelineOf(const TAnalyseFichierMKV &analysis);
// The repaired file's timeline as the repair's own check of it read it.
TTimelineData TimelineOf(const TRepairResult &repair);
