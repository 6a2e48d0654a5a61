/*
 * Turns a job's results into command line text, JSON, window markup, a queue row's figures and
 * timeline data, reading the job without changing it. The results hold times in nanoseconds, and
 * each output converts them through its own helper. The analysis functions dereference
 * job.Analysis() without testing it, so they may run only once there is an analysis; FileReport
 * and SummaryOf ask Analysed() first and can take a job that has none. Inserted text is made fit
 * for its output on the way: the caller's shown function for the command line, JsonText for JSON,
 * EscapeLinkMarkup for the window.
 */
#include "workflow/JobReport.h"

#include "controls/LinkMarkup.h"
#include "platform/FileNames.h"
#include "workflow/CvSnippets.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

// Nanoseconds as milliseconds, whole microseconds kept.
double Milliseconds(int64_t nanoseconds)
{
    // The integer division comes first and drops what is below a microsecond: 1234567 ns becomes
    // 1234, then 1.234 ms.
    return double(nanoseconds / 1000) / 1000.0;
}

bool IsStream(const TRecording &recording)
{
    return recording.Container == TContainer::TransportStream;
}

// ---- JSON

QString ContainerName(TContainer container)
{
    // There is no default case: Matroska leaves the switch for the last return, which also covers
    // a value outside the enumeration.
    switch (container) {
    case TContainer::WebM:
        return QStringLiteral("webm");
    case TContainer::TransportStream:
        return QStringLiteral("transport_stream");
    case TContainer::Matroska:
        break;
    }
    return QStringLiteral("matroska");
}

QJsonValue NameOrNull(const QString &name)
{
    // Null keeps the key in the object while telling a reader that there is no name, which an
    // empty string would leave open.
    return name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name);
}

QJsonValue TextOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// A text for the report, each raw byte of a name in it (platform/FileNames.h) written as "\xHH":
// JSON holds only Unicode text, which such a byte is not.
QString JsonText(const QString &text)
{
    // Most of the work is skipped for a text without raw bytes, which comes back unchanged. In the
    // other case a backslash already in the text is copied as it stands, so the result is for
    // reading only; InsertName adds the exact bytes.
    if (!platform::hasRawBytes(text))
        return text;
    QString written;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A negative answer means an ordinary character. The byte 0xE9 is written as the four
        // characters \xe9, in lower case and padded to two digits; the JSON writer then doubles
        // the backslash in the file.
        const int raw = platform::rawByteAt(text, i);
        if (raw >= 0)
            written += QStringLiteral("\\x%1").arg(raw, 2, 16, QLatin1Char('0'));
        else
            written += text.at(i);
    }
    return written;
}

// The name under key as JSON text, and when it holds raw bytes, all its bytes in base64 under
// key_bytes, from which it is read back exactly.
void InsertName(QJsonObject &object, const QString &key, const QString &name)
{
    object.insert(key, JsonText(name));
    // The second key exists only for such a name, so a reader that finds it should take the name
    // from there and not from the readable text.
    if (platform::hasRawBytes(name))
        object.insert(key + QStringLiteral("_bytes"), QString::fromLatin1(platform::fileNameBytes(name).toBase64()));
}

QJsonArray GapsJson(const std::vector<TGap> &gaps)
{
    QJsonArray list;
    for (const TGap &gap : gaps) {
        // KeptBy is 0 when no track goes on through the gap. It is written as null so that a
        // reader cannot take 0 for a track number.
        list.append(QJsonObject{
            {QStringLiteral("start_ms"), Milliseconds(gap.Start)},
            {QStringLiteral("end_ms"), Milliseconds(gap.End)},
            {QStringLiteral("length_ms"), Milliseconds(gap.Length())},
            {QStringLiteral("over_tolerance"), gap.OverTolerance},
            {QStringLiteral("removed"), gap.IsRemoved()},
            {QStringLiteral("removed_ms"), Milliseconds(gap.Removed)},
            {QStringLiteral("partly_kept"), gap.IsPartlyKept()},
            {QStringLiteral("kept_by"), gap.KeptBy == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(gap.KeptBy)},
        });
    }
    return list;
}

QJsonArray BackJumpsJson(const std::vector<TBackJump> &jumps)
{
    QJsonArray list;
    // end_ms is the time reached before the jump back and next_ms the time at which the recording
    // resumes.
    for (const TBackJump &jump : jumps)
        list.append(QJsonObject{{QStringLiteral("end_ms"), Milliseconds(jump.End)}, {QStringLiteral("next_ms"), Milliseconds(jump.Next)}});
    return list;
}

QJsonArray TracksJson(const TAnalyseFichierMKV &analysis)
{
    QJsonArray list;
    // index is the place in the analysis's list, counted from 0, while number is the track's own
    // number; the two need not agree. The gaps' kept_by holds a track number, so it is to be
    // matched with number.
    for (size_t i = 0; i < analysis.Tracks.size(); ++i) {
        const TTrack &track = *analysis.Tracks[i];
        QJsonObject item{
            {QStringLiteral("index"), qint64(i)},
            {QStringLiteral("number"), track.TrackNumber},
            {QStringLiteral("type"), TrackTypeName(track.TrackType)},
            {QStringLiteral("codec"), track.Codec},
            {QStringLiteral("frames"), qint64(track.Times.size())},
        };
        // Without KeepOwnFolder the key is left out altogether. With it, null means that this
        // track has no timestamp file.
        if (analysis.KeepOwnFolder)
            item.insert(QStringLiteral("timestamp_file"), NameOrNull(track.FileName));
        list.append(item);
    }
    return list;
}

QJsonObject RepairJson(const TRepairResult &result)
{
    QJsonArray tracks;
    for (const TRepairResult::TTrackFrames &track : result.Tracks) {
        tracks.append(QJsonObject{
            {QStringLiteral("number"), track.TrackNumber},
            {QStringLiteral("type"), TrackTypeName(track.TrackType)},
            {QStringLiteral("frames_before"), qint64(track.Before)},
            {QStringLiteral("frames_kept"), qint64(track.After)},
        });
    }
    // frames_lost is a difference, not a stored count: 1500 frames before and 1440 after give 60.
    // Frames cut on purpose are counted in it too, since the mode plays no part here.
    QJsonObject report{
        {QStringLiteral("nothing_to_remove"), result.NothingToRemove},
        {QStringLiteral("nothing_reason"), result.NothingReason},
        {QStringLiteral("removed_ms"), Milliseconds(result.RemovedTime)},
        {QStringLiteral("frames_kept"), qint64(result.FramesAfter)},
        {QStringLiteral("frames_lost"), qint64(result.FramesBefore - result.FramesAfter)},
        {QStringLiteral("tracks"), tracks},
        {QStringLiteral("path"), result.NothingToRemove ? QJsonValue(QJsonValue::Null) : QJsonValue(RepairPathName(result.Path))},
        {QStringLiteral("cloned"), result.Cloned},
        {QStringLiteral("path_reason"), TextOrNull(result.PathReason)},
        {QStringLiteral("note"), TextOrNull(result.Note)},
    };
    // An output that was not written is null, and then there is no output_bytes key either. The
    // path key above is null only when nothing was to be removed.
    if (result.NothingToRemove || result.OutputFile.isEmpty())
        report.insert(QStringLiteral("output"), QJsonValue(QJsonValue::Null));
    else
        InsertName(report, QStringLiteral("output"), result.OutputFile);
    return report;
}

void AddAnalysis(QJsonObject &report, const TRecordingJob &job)
{
    // No test is made here: FileReport calls this only after checking that the pointer is set.
    const TAnalyseFichierMKV &analysis = *job.Analysis();
    const TAnalysisResult &result = analysis.Result();
    const bool stream = IsStream(analysis);
    const TRepairOutlook outlook = job.Outlook();
    report.insert(QStringLiteral("container"), ContainerName(analysis.Container));
    report.insert(QStringLiteral("duration_ms"), Milliseconds(result.EndTime));
    // The keys depend on the container: a transport stream has packets and lost_packets, the
    // others have clusters. A reader must look at container before expecting one or the other.
    if (stream) {
        report.insert(QStringLiteral("packets"), qint64(analysis.PacketCount));
        report.insert(QStringLiteral("lost_packets"), qint64(analysis.LostPackets()));
    } else {
        report.insert(QStringLiteral("clusters"), qint64(analysis.ClusterCount));
    }
    report.insert(QStringLiteral("gap_count"), int(result.Gaps.size()));
    report.insert(QStringLiteral("gaps"), GapsJson(result.Gaps));
    // This is the time the plan would remove. The key of the same name inside the repair object is
    // the time the repair reports as removed.
    report.insert(QStringLiteral("removed_ms"), Milliseconds(result.Plan.RemovedTime()));
    report.insert(QStringLiteral("back_jumps"), BackJumpsJson(result.BackJumps));
    report.insert(QStringLiteral("verdict"), VerdictName(outlook.Verdict));
    report.insert(QStringLiteral("repairable"), outlook.Repairable);
    report.insert(QStringLiteral("verdict_reason"), TextOrNull(outlook.Reason));
    report.insert(QStringLiteral("incomplete"), analysis.Incomplete);
    report.insert(QStringLiteral("damaged_bytes"), qint64(analysis.SkippedBytes));
    report.insert(QStringLiteral("undeclared_blocks"), qint64(analysis.UndeclaredBlocks));
    report.insert(QStringLiteral("tracks"), TracksJson(analysis));
}

} // namespace

// ---- Command line

QString CommandLineGapLine(const TGap &gap)
{
    // The star marks a gap over the tolerance. The three texts go in by a single arg call, which
    // fills the markers in one pass.
    QString line = QStringLiteral("gap: %1-%2%3").arg(TimeText(gap.Start), TimeText(gap.End), gap.OverTolerance ? QStringLiteral(" *") : QString());
    if (gap.KeptBy == 0)
        return line;
    const QString keeper = QStringLiteral("track %1 (%2) goes on").arg(gap.KeptBy).arg(TrackTypeName(gap.KeptByType));
    // The keeper's text is added in both cases below. A gap with a keeper and some time removed is
    // partly kept; one with a keeper and nothing removed is kept whole. A gap without a keeper has
    // already returned as the bare line.
    if (gap.IsRemoved())
        return line + QStringLiteral(" partly kept: removes %1, %2").arg(TimeText(gap.Removed), keeper);
    return line + QStringLiteral(" kept: %1").arg(keeper);
}

QStringList AnalysisLines(const TRecordingJob &job, const TShownName &shown)
{
    const TAnalyseFichierMKV &analysis = *job.Analysis();
    const TAnalysisResult &result = analysis.Result();
    QStringList lines;
    if (IsStream(analysis)) {
        lines << QStringLiteral("packets: %1").arg(analysis.PacketCount);
        lines << QStringLiteral("lost packets: %1").arg(analysis.LostPackets());
    } else {
        lines << QStringLiteral("clusters: %1").arg(analysis.ClusterCount);
    }
    lines << QStringLiteral("gaps: %1").arg(result.Gaps.size());
    for (const TGap &gap : result.Gaps)
        lines << CommandLineGapLine(gap);
    for (const TBackJump &jump : result.BackJumps)
        lines << QStringLiteral("back: %1-%2").arg(TimeText(jump.End), TimeText(jump.Next));
    // The end time tells how far the recording could be followed before it broke off.
    if (analysis.Incomplete)
        lines << QStringLiteral("incomplete: %1").arg(TimeText(result.EndTime));
    if (analysis.SkippedBytes > 0)
        lines << QStringLiteral("skipped: %1").arg(analysis.SkippedBytes);
    if (analysis.UndeclaredBlocks > 0)
        lines << QStringLiteral("undeclared blocks: %1").arg(analysis.UndeclaredBlocks);
    // A repair's timestamp files go with it: only the analysis names them.
    for (size_t i = 0; analysis.KeepOwnFolder && i < analysis.Tracks.size(); ++i) {
        // The track is given by its place in the list, from 0, as the JSON index is. A dash stands
        // for a track without a file, so that no place is missing from the lines.
        const QString &file = analysis.Tracks[i]->FileName;
        // The name goes in last, by its own arg call, so a "%1" within it is not taken for a
        // marker.
        lines << QStringLiteral("track %1: %2").arg(i).arg(file.isEmpty() ? QStringLiteral("-") : shown(file));
    }
    return lines;
}

QStringList RepairLines(const TRecordingJob &job, const TShownName &shown)
{
    const TRepairResult &result = job.Outcome();
    // The reason then makes up the whole answer: no frame count, path or output line follows.
    if (result.NothingToRemove)
        return {QStringLiteral("nothing to remove: %1").arg(result.NothingReason)};
    const int64_t lost = result.FramesBefore - result.FramesAfter;
    QStringList lines;
    lines << QStringLiteral("removed: %1").arg(TimeText(result.RemovedTime));
    // The same difference is worded by mode: with 1500 frames before and 1440 after, the line
    // reads "1440 kept, 60 cut" in Cut mode and "1440 kept, 60 lost" in another.
    lines << QStringLiteral("frames: %1 kept, %2 %3").arg(result.FramesAfter).arg(lost)
                 .arg(job.Settings.Mode == TRepairMode::Cut ? QStringLiteral("cut") : QStringLiteral("lost"));
    lines << QStringLiteral("path: %1").arg(RepairPathText(result));
    if (!result.Note.isEmpty())
        lines << QStringLiteral("note: %1").arg(result.Note);
    lines << QStringLiteral("output: %1").arg(shown(result.OutputFile));
    return lines;
}

QString FailureLine(const TRecordingJob &job, const TShownName &shown, const QString &muxerHint)
{
    // A job without an error leaves the switch and gets an empty string, so a caller can tell that
    // there is no line to print.
    switch (job.Error()) {
    case TJobError::None:
        break;
    case TJobError::Open:
        // Both texts must go in by one arg call. With two chained calls, a file name containing
        // "%2" would have the error detail put inside it.
        return QStringLiteral("cannot open %1: %2").arg(shown(job.FileName()), job.ErrorDetail());
    case TJobError::Analysis:
        return QStringLiteral("analysis failed: %1").arg(shown(job.ErrorDetail()));
    case TJobError::Interrupted:
        return QStringLiteral("interrupted");
    case TJobError::Repair:
        // An empty muxer setting is reported as the cause and the job's own error detail is not
        // shown, since the user's remedy is to give the program's place.
        if (job.Settings.Mkvmerge.isEmpty())
            return QStringLiteral("repair failed: mkvmerge not found, give it with %1").arg(muxerHint);
        return QStringLiteral("repair failed: %1").arg(shown(job.ErrorDetail()));
    }
    return QString();
}

// ---- JSON

QString TrackTypeName(uint8_t type)
{
    // The type is a plain number, so the default case is needed: a kind of track not named here
    // still gets a word.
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

QString StatusName(int status)
{
    // The status comes as an int from ExitStatus(). Any value not listed, and not just an
    // interruption, reads as "interrupted"; a new status needs its own case here.
    switch (status) {
    case TRecordingJob::Done:
        return QStringLiteral("done");
    case TRecordingJob::OpenFailed:
        return QStringLiteral("open_error");
    case TRecordingJob::AnalysisFailed:
        return QStringLiteral("analysis_error");
    case TRecordingJob::RepairFailed:
        return QStringLiteral("repair_error");
    default:
        return QStringLiteral("interrupted");
    }
}

QJsonObject FileReport(const TRecordingJob &job, const QString &reason)
{
    const int status = job.ExitStatus();
    QJsonObject report{
        {QStringLiteral("status"), status},
        {QStringLiteral("result"), StatusName(status)},
        {QStringLiteral("reason"), JsonText(reason)},
    };
    InsertName(report, QStringLiteral("path"), job.FileName());
    // When a test below fails, its keys are missing rather than null. Status, result, reason and
    // path are there for any job, so a reader should test for the rest.
    if (job.Analysed() && job.Analysis())
        AddAnalysis(report, job);
    if (job.Repaired() && job.Analysis())
        report.insert(QStringLiteral("repair"), RepairJson(job.Outcome()));
    return report;
}

QByteArray RunReport(const QString &command, int status, const QList<QJsonObject> &files)
{
    QJsonArray list;
    for (const QJsonObject &file : files)
        list.append(file);
    const QJsonObject document{
        {QStringLiteral("command"), command},
        {QStringLiteral("status"), status},
        {QStringLiteral("files"), list},
    };
    // QJsonObject keeps its keys sorted, so the document shows command, files, status whatever the
    // order of insertion. The files themselves stay in the order of the list given.
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// ---- Window

QString WindowTimeText(int64_t nanoseconds)
{
    // TimelineTimeText takes milliseconds, so 1500000000 ns is passed as 1500.0.
    return TimelineTimeText(double(nanoseconds) / 1e6);
}

QString WindowGapLine(const TGap &gap)
{
    // A negative length is shown as zero. The explicit int64_t is there because std::max needs
    // both arguments of one type and a bare 0 is an int. GapLine has the same sentence under
    // another translation context, so a translation must be given for each.
    return QCoreApplication::translate("TJobReport", "de %1 à %2, durée %3")
        .arg(WindowTimeText(gap.Start), WindowTimeText(gap.End), WindowTimeText(std::max<int64_t>(0, gap.Length())));
}

QString WindowKeptText(const TGap &gap)
{
    // The texts returned below begin with a space because AnalysisMarkup puts them straight after
    // the gap's own line.
    if (gap.KeptBy == 0)
        return QString();
    const QString track = QString::number(gap.KeptBy);
    // The markers are filled by number, not by position, so the sentence may name the time (%2)
    // before the track (%1), and a translation may turn them round.
    if (gap.IsRemoved())
        return QCoreApplication::translate("TJobReport", " (en partie gardé : retire %2 ; la piste %1 continue)")
            .arg(track, WindowTimeText(gap.Removed));
    return QCoreApplication::translate("TJobReport", " (gardé : la piste %1 continue)").arg(track);
}

namespace {

// The project's French groups thousands with dots, English with commas.
QString GroupedNumber(int64_t value, bool english)
{
    // The number is whole, so its dots can only be separators and all of them may be replaced:
    // 1.234.567 becomes 1,234,567.
    QString text = QString::fromLatin1(FormatThousands(value));
    if (english)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

} // namespace

// The english flag only chooses the thousands separator; the words come from the translator, so
// the caller must keep the two in step.
QString AnalysisMarkup(const TRecordingJob &job, bool english, const QString &muxerMissing)
{
    const TAnalyseFichierMKV &analysis = *job.Analysis();
    const TAnalysisResult &result = analysis.Result();
    const int gaps = int(result.Gaps.size());
    const bool stream = IsStream(analysis);
    const QString count = GroupedNumber(stream ? analysis.PacketCount : analysis.ClusterCount, english);
    // The container decides both the figure and its noun, so the count above and this choice must
    // test the same flag.
    QString text = count + (stream ? QCoreApplication::translate("TJobReport", " paquets ont été analysés.<br>") : QCoreApplication::translate("TJobReport", " clusters ont été analysés.<br>"));
    if (stream && analysis.LostPackets() > 0)
        text += QCoreApplication::translate("TJobReport", "%1 paquets ont été perdus en route (continuité rompue).<br>").arg(analysis.LostPackets());
    if (gaps == 0)
        text += QCoreApplication::translate("TJobReport", "<br><color Green><B>*** Il n'y a aucun gap ***</B></color>.");
    else if (gaps == 1)
        text += QCoreApplication::translate("TJobReport", "<br><color red><B>=> Il y a un gap</B></color>:");
    else
        text += QCoreApplication::translate("TJobReport", "<br><color red><B>=> Il y a %1 gaps ###</B></color>:").arg(gaps);

    for (size_t i = 0; i < result.Gaps.size(); ++i) {
        const TGap &gap = result.Gaps[i];
        // Gaps are numbered from 1 for the reader. The tags come from the literals here, while the
        // gap's texts are escaped so that no character of theirs is read as markup.
        text += QStringLiteral("<br>") + QCoreApplication::translate("TJobReport", "Gap %1 : ").arg(i + 1) + EscapeLinkMarkup(WindowGapLine(gap))
            + EscapeLinkMarkup(WindowKeptText(gap));
    }
    text += QStringLiteral("<br>");
    for (const TBackJump &jump : result.BackJumps)
        text += QCoreApplication::translate("TJobReport", "<br>Le temps recule après %1 et reprend à %2 : la réparation remet la suite à sa place.")
                    .arg(WindowTimeText(jump.End), WindowTimeText(jump.Next));
    text += QCoreApplication::translate("TJobReport", "<br>Tolérance : %1 ms (un écart plus court n'est pas un gap).").arg(analysis.Tolerance());
    if (analysis.Incomplete)
        text += QCoreApplication::translate("TJobReport", "<br>Le fichier est incomplet : il s'arrête à %1.").arg(WindowTimeText(result.EndTime));
    if (analysis.SkippedBytes > 0) {
        text += QCoreApplication::translate("TJobReport", "<br>Des données endommagées ont été sautées (%1 octets).")
                    .arg(GroupedNumber(analysis.SkippedBytes, english));
    }

    // The order of these tests matters. Clean and Keep come first because neither calls for a
    // repair, so a missing muxer is not mentioned for them. A refusal comes next with its own
    // message, then the missing muxer, and the repair link is offered only when none of these
    // holds. The muxer paragraph is added unescaped since it is markup already, unlike the
    // refusal's message.
    const TRepairOutlook outlook = job.Outlook();
    if (outlook.Verdict == TRepairVerdict::Clean)
        text += QCoreApplication::translate("TJobReport", "<br><br>Timeweld n'a trouvé aucune discontinuité du timestamp (\"gap\") à corriger.");
    else if (outlook.Verdict == TRepairVerdict::Keep)
        text += QCoreApplication::translate("TJobReport", "<br><br>Il n'y a rien à retirer : une autre piste continue pendant chaque gap (le son sur une image "
                           "figée, un écran immobile). La réparation garderait le fichier tel quel.");
    else if (outlook.Refused)
        text += QStringLiteral("<br><br>") + EscapeLinkMarkup(outlook.Message);
    else if (!muxerMissing.isEmpty())
        text += muxerMissing;
    else if (gaps == 1)
        text += QCoreApplication::translate("TJobReport", "<br><br>Cliquez sur <link fix>Réparer</link> pour le corriger.");
    else
        text += QCoreApplication::translate("TJobReport", "<br><br>Cliquez sur <link fix>Réparer</link> pour les corriger.");
    return text;
}

QString RepairMarkup(const TRecordingJob &job)
{
    const TRepairResult &result = job.Outcome();
    QString text = QCoreApplication::translate("TJobReport", "<br><br>Temps vide retiré : ") + WindowTimeText(result.RemovedTime) + QStringLiteral(".<br>");
    const int64_t lost = result.FramesBefore - result.FramesAfter;
    // A result with as many frames as before, or more, counts as no loss, so a negative number is
    // never shown. Otherwise the mode tells frames cut by choice from frames missing in the new
    // file.
    if (lost <= 0)
        text += QCoreApplication::translate("TJobReport", "Aucune image n'a été perdue (%1 images).").arg(result.FramesAfter);
    else if (job.Settings.Mode == TRepairMode::Cut)
        text += QCoreApplication::translate("TJobReport", "%1 images ont été coupées (option Couper), %2 ont été gardées.").arg(lost).arg(result.FramesAfter);
    else
        text += QCoreApplication::translate("TJobReport", "%1 images manquent dans le fichier créé (%2 gardées).").arg(lost).arg(result.FramesAfter);
    // An empty message adds no line break either.
    const QString path = RepairPathMessage(result);
    if (!path.isEmpty())
        text += QStringLiteral("<br>") + EscapeLinkMarkup(path);
    return text;
}

// ---- Queue

TJobSummary SummaryOf(const TRecordingJob &job)
{
    TJobSummary summary;
    // A job not yet analysed gives the default row, with Analysed false; returning here also keeps
    // the pointer below from being read too early.
    if (!job.Analysed())
        return summary;
    const TAnalyseFichierMKV &analysis = *job.Analysis();
    const TAnalysisResult &result = analysis.Result();
    summary.Analysed = true;
    summary.Duration = result.EndTime;
    summary.Gaps = int(result.Gaps.size());
    summary.Removed = result.Plan.RemovedTime();
    // Only gaps with a keeper count towards Kept, each by what is left of it after removal: a gap
    // of 5 s with 2 s removed adds 3 s, and one kept whole adds its full length.
    for (const TGap &gap : result.Gaps) {
        if (gap.KeptBy != 0)
            summary.Kept += gap.Length() - gap.Removed;
    }
    summary.Incomplete = analysis.Incomplete;
    summary.DamagedBytes = analysis.SkippedBytes;
    summary.TransportStream = IsStream(analysis);
    summary.LostPackets = analysis.LostPackets();
    // The outlook is copied with the figures, so VerdictText can word the row later without going
    // back to the job.
    summary.Outlook = job.Outlook();
    return summary;
}

QString VerdictText(const TRepairOutlook &outlook)
{
    // A gap removed whole and one kept in part read the same in the queue, as both call for a
    // repair. Clean leaves the switch for the last text.
    switch (outlook.Verdict) {
    case TRepairVerdict::Remove:
    case TRepairVerdict::PartlyKeep:
        return QCoreApplication::translate("TJobReport", "Gaps à réparer");
    case TRepairVerdict::Mend:
        return QCoreApplication::translate("TJobReport", "Temps qui recule à réparer");
    case TRepairVerdict::Keep:
        return QCoreApplication::translate("TJobReport", "Rien à retirer");
    case TRepairVerdict::Clean:
        break;
    }
    return QCoreApplication::translate("TJobReport", "Sans gap");
}

QString DamageText(const TJobSummary &summary)
{
    // The plural form of translate() takes an int. A count of 3000000000 is held at 2147483647; a
    // plain cast would make it negative, and the tests for more than zero would then drop it from
    // the text.
    const auto count = [](int64_t value) { return int(std::min<int64_t>(value, INT32_MAX)); };
    const int damaged = count(summary.DamagedBytes);
    const int lost = count(summary.LostPackets);
    QStringList parts;
    if (summary.Incomplete)
        parts << QCoreApplication::translate("TJobReport", "incomplet");
    if (damaged > 0)
        parts << QCoreApplication::translate("TJobReport", "%n octet(s) abîmé(s)", nullptr, damaged);
    if (lost > 0)
        parts << QCoreApplication::translate("TJobReport", "%n paquet(s) perdu(s)", nullptr, lost);
    // With nothing to tell, the list is empty and so is the text; one part alone gets no comma.
    return parts.join(QStringLiteral(", "));
}

// ---- Timeline

namespace {

// Unlike Milliseconds(), this keeps the part below a microsecond: 1500 ns gives 0.0015 here and
// 0.001 there.
double TimelineMilliseconds(int64_t nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

TTimelineHole TimelineHoleOf(const TGap &gap)
{
    // The last value is the removed time of a partly kept gap, and -1 for any other gap whatever
    // its Removed holds.
    return {TimelineMilliseconds(gap.Start), TimelineMilliseconds(gap.End), gap.IsKept(),
            gap.IsPartlyKept() ? TimelineMilliseconds(gap.Removed) : -1};
}

}

TTimelineData TimelineOf(const TAnalyseFichierMKV &analysis)
{
    const TAnalysisResult &result = analysis.Result();
    TTimelineData data;
    data.Length = TimelineMilliseconds(result.EndTime);
    // NoTime is a marker and not a duration, so it must be ruled out before the declared value is
    // converted. With neither an end nor a declared duration the length stays as it was computed.
    if (data.Length <= 0 && analysis.DeclaredDuration != NoTime)
        data.Length = TimelineMilliseconds(analysis.DeclaredDuration);
    data.Incomplete = analysis.Incomplete;
    data.Removed = TimelineMilliseconds(result.Plan.RemovedTime());
    for (const TGap &gap : result.Gaps)
        data.Holes.append(TimelineHoleOf(gap));
    // Only the point where time turns back is passed on; the time at which it resumes is left out.
    for (const TBackJump &jump : result.BackJumps)
        data.Jumps.append(TimelineMilliseconds(jump.End));
    return data;
}

TTimelineData TimelineOf(const TRepairResult &repair)
{
    TTimelineData data;
    // The end time is preferred when it is above zero, the duration being the substitute. Removed
    // and Jumps are not set for a repaired file and keep the defaults of TTimelineData.
    data.Length = TimelineMilliseconds(repair.EndTime > 0 ? repair.EndTime : repair.Duration);
    data.Incomplete = repair.Incomplete;
    // A gap the repair keeps (sound over a frozen picture) is drawn as kept after it too.
    for (const TGap &gap : repair.Gaps)
        data.Holes.append(TimelineHoleOf(gap));
    return data;
}
