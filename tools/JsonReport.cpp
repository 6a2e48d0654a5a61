/*
 * Turns the outcome of a run into the JSON that the command line prints. FileReport builds one
 * file's object from a TFileRun, adding the analysis and repair parts only when the run got that
 * far, and RunReport wraps the finished objects in one document and serialises it. The helpers
 * keep no state between calls, and the values are copied into the JSON, so an analysis has to live
 * only until FileReport returns.
 */
#include "tools/JsonReport.h"

#include "platform/FileNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

QString ContainerName(TContainer container)
{
    // There is no default on purpose of the value's fallback: Matroska leaves the switch, and a
    // value without a case of its own would be reported as "matroska" too.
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


// Nanoseconds as milliseconds, whole microseconds kept.
double Milliseconds(int64_t nanoseconds)
{
    // The integer division comes first and drops what is below a microsecond: 1234567 ns becomes
    // 1234, then 1.234 ms.
    return double(nanoseconds / 1000) / 1000.0;
}

// An empty name becomes null, so a reader can tell "no file" from a name without testing for an
// empty string.
QJsonValue NameOrNull(const QString &name)
{
    return name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name);
}

// A text for the report, each raw byte of a name in it (platform/FileNames.h) written as "\xHH":
// JSON holds only Unicode text, which such a byte is not.
QString JsonText(const QString &text)
{
    if (!platform::hasRawBytes(text))
        return text;
    QString written;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A negative answer means an ordinary character, copied as it is. A raw byte 0xE9 becomes
        // the four characters \xe9, the hex digits in lower case and padded to two.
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
    // A backslash already in the name is not doubled, so this text alone cannot tell an escape
    // from the same characters in a name. The presence of the _bytes key settles it.
    object.insert(key, JsonText(name));
    if (platform::hasRawBytes(name))
        object.insert(key + QStringLiteral("_bytes"), QString::fromLatin1(platform::fileNameBytes(name).toBase64()));
}

QJsonArray Gaps(const std::vector<TGap> &gaps)
{
    QJsonArray list;
    for (const TGap &gap : gaps) {
        // The length is derived here: a gap from 1000 to 1500 gives 500. A KeptBy of 0 stands for
        // none and is written as null.
        list.append(QJsonObject{
            {QStringLiteral("start_ms"), gap.Start},
            {QStringLiteral("end_ms"), gap.End},
            {QStringLiteral("length_ms"), gap.End - gap.Start},
            {QStringLiteral("over_tolerance"), gap.OverTolerance},
            {QStringLiteral("removed"), gap.IsRemoved()},
            {QStringLiteral("removed_ms"), gap.Removed},
            {QStringLiteral("partly_kept"), gap.IsPartlyKept()},
            {QStringLiteral("kept_by"), gap.KeptBy == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(gap.KeptBy)},
        });
    }
    return list;
}

QJsonArray BackJumps(const std::vector<TBackJump> &jumps)
{
    QJsonArray list;
    for (const TBackJump &jump : jumps)
        list.append(QJsonObject{{QStringLiteral("end_ms"), jump.End}, {QStringLiteral("next_ms"), jump.Next}});
    return list;
}

QJsonArray Tracks(const TAnalyseFichierMKV &analysis, bool timestampFiles)
{
    QJsonArray list;
    for (size_t i = 0; i < analysis.Tracks.size(); ++i) {
        const TTrack &track = *analysis.Tracks[i];
        // The index is the position in analysis.Tracks, from 0, while the number is the track's
        // own and need not match it. Counts are cast to qint64 because QJsonValue has no
        // constructor for size_t.
        QJsonObject item{
            {QStringLiteral("index"), qint64(i)},
            {QStringLiteral("number"), track.TrackNumber},
            {QStringLiteral("type"), TrackTypeName(track.TrackType)},
            {QStringLiteral("codec"), track.Codec},
            {QStringLiteral("frames"), qint64(track.Times.size())},
        };
        // The key is absent when no timestamp files were kept, and null when they were but this
        // track has no file name.
        if (timestampFiles)
            item.insert(QStringLiteral("timestamp_file"), NameOrNull(track.FileName));
        list.append(item);
    }
    return list;
}

QJsonObject Repair(const TRepairResult &result)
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
    // Lost frames are the difference over the whole file: 1000 before and 990 after give 10. With
    // nothing to remove, the path is null, whatever result.Path holds.
    QJsonObject report{
        {QStringLiteral("nothing_to_remove"), result.NothingToRemove},
        {QStringLiteral("nothing_reason"), result.NothingReason},
        {QStringLiteral("removed_ms"), result.RemovedTime},
        {QStringLiteral("frames_kept"), qint64(result.FramesAfter)},
        {QStringLiteral("frames_lost"), qint64(result.FramesBefore - result.FramesAfter)},
        {QStringLiteral("tracks"), tracks},
        {QStringLiteral("path"), result.NothingToRemove ? QJsonValue(QJsonValue::Null) : QJsonValue(RepairPathName(result.Path))},
        {QStringLiteral("cloned"), result.Cloned},
        {QStringLiteral("path_reason"), result.PathReason.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(result.PathReason)},
        {QStringLiteral("note"), result.Note.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(result.Note)},
    };
    if (result.NothingToRemove || result.OutputFile.isEmpty())
        report.insert(QStringLiteral("output"), QJsonValue(QJsonValue::Null));
    else
        InsertName(report, QStringLiteral("output"), result.OutputFile);
    return report;
}

// Writes straight into the file's own object, where insert replaces an existing key: a new name
// here must not repeat one that FileReport sets.
void AddAnalysis(QJsonObject &report, const TAnalyseFichierMKV &analysis, bool timestampFiles)
{
    const bool stream = analysis.Container == TContainer::TransportStream;
    report.insert(QStringLiteral("container"), ContainerName(analysis.Container));
    report.insert(QStringLiteral("duration_ms"), analysis.EndTime);
    // The same counter goes under one of two keys, so a report has either "packets" or "clusters",
    // never both.
    report.insert(stream ? QStringLiteral("packets") : QStringLiteral("clusters"), qint64(analysis.ClusterCount));
    if (stream)
        report.insert(QStringLiteral("lost_packets"), qint64(analysis.LostPackets()));
    report.insert(QStringLiteral("gap_count"), analysis.GapCount);
    report.insert(QStringLiteral("gaps"), Gaps(analysis.Gaps));
    // The plan counts in nanoseconds, unlike the gaps above, whose times go out unconverted.
    report.insert(QStringLiteral("removed_ms"), Milliseconds(analysis.Result().Plan.RemovedTime()));
    report.insert(QStringLiteral("back_jumps"), BackJumps(analysis.BackJumps));
    report.insert(QStringLiteral("incomplete"), analysis.Incomplete);
    report.insert(QStringLiteral("damaged_bytes"), qint64(analysis.SkippedBytes));
    report.insert(QStringLiteral("undeclared_blocks"), qint64(analysis.UndeclaredBlocks));
    report.insert(QStringLiteral("tracks"), Tracks(analysis, timestampFiles));
}

}

QString TrackTypeName(uint8_t type)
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

QString StatusName(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("done");
    case 1:
        return QStringLiteral("open_error");
    case 2:
        return QStringLiteral("analysis_error");
    case 3:
        return QStringLiteral("repair_error");
    // Takes 130 and every other number without a case, so a new status needs its own case before
    // this one.
    default:
        return QStringLiteral("interrupted");
    }
}

QJsonObject FileReport(const TFileRun &run)
{
    QJsonObject report{
        {QStringLiteral("status"), run.Status},
        {QStringLiteral("result"), StatusName(run.Status)},
        {QStringLiteral("reason"), JsonText(run.Reason)},
    };
    InsertName(report, QStringLiteral("path"), run.Path);
    if (run.Analysis)
        AddAnalysis(report, *run.Analysis, run.TimestampFiles);
    // The result is read from the analysis, so Repaired without an Analysis adds nothing.
    if (run.Analysis && run.Repaired)
        report.insert(QStringLiteral("repair"), Repair(run.Analysis->LastRepair));
    return report;
}

QByteArray RunReport(const QString &command, int status, const QList<QJsonObject> &files)
{
    QJsonArray list;
    for (const QJsonObject &file : files)
        list.append(file);
    // QJsonObject sorts its keys, so the text has "command", "files", "status" whatever the order
    // here. The array keeps the order of the files given.
    const QJsonObject document{
        {QStringLiteral("command"), command},
        {QStringLiteral("status"), status},
        {QStringLiteral("files"), list},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}
