#include "matroska/RepairFiles.h"
#include "matroska/uMatroska.h"

#include "TestProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

// The weld on recordings cut the way a drop cuts them: stretches of frames are taken out of a
// continuous recording, picture and sound each at its own place, and the times of what is left
// stay as they were. Only the time in which neither picture nor sound plays may go, every frame
// after it moves back by exactly that, and the output is the input's bytes with only time fields
// rewritten.
class tst_ExactWeld : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyTheCommonEmptyTimeGoes_data();
    void onlyTheCommonEmptyTimeGoes();
    void subtitleOverAHoleIsShortened();
    void reconnectTakesMkvmerge();
    void damagedFileWeldedInMkvmergesCopy();
    void copyThatLosesFramesFails_data();
    void copyThatLosesFramesFails();

private:
    QString media(const QString &name) const { return FDir.filePath(name); }
    QTemporaryDir FDir;
};

namespace {

// Nanoseconds as the milliseconds the checks here count in.
double ms(int64_t nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

using testprocess::make;

QByteArray output(const QString &program, const QStringList &arguments)
{
    return testprocess::run(program, arguments).out.toUtf8();
}

struct TTrackTimes
{
    QString Type;
    // Milliseconds, in presentation order.
    QList<double> Times;
    // How long one frame plays: the declared default duration, else the usual step.
    double Duration = 0;
};

QList<TTrackTimes> tracksOf(const QString &file)
{
    QList<TTrackTimes> tracks;
    const QJsonArray list = QJsonDocument::fromJson(output(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file}))
                                .object().value(QStringLiteral("tracks")).toArray();
    QTemporaryDir dir;
    for (int id = 0; id < list.size(); ++id) {
        TTrackTimes track;
        track.Type = list[id].toObject().value(QStringLiteral("type")).toString();
        const QString name = dir.filePath(QStringLiteral("%1.txt").arg(id));
        output(QStringLiteral("mkvextract"), {file, QStringLiteral("timestamps_v2"), QStringLiteral("%1:%2").arg(id).arg(name)});
        QFile in(name);
        if (in.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : in.readAll().split('\n')) {
                if (!line.trimmed().isEmpty() && !line.startsWith('#'))
                    track.Times << line.toDouble();
            }
        }
        std::sort(track.Times.begin(), track.Times.end());
        // mkvextract adds the end of the last frame.
        if (!track.Times.isEmpty())
            track.Times.removeLast();
        const QJsonValue declared = list[id].toObject().value(QStringLiteral("properties")).toObject().value(QStringLiteral("default_duration"));
        if (declared.isDouble()) {
            track.Duration = declared.toDouble() / 1e6;
        } else {
            // Laced frames share their block's time here: a block's frames share the step to
            // the next block, and play one after the other.
            QList<double> steps;
            for (int i = 0, k = 1; i + k < track.Times.size(); i += k, k = 1) {
                while (i + k < track.Times.size() && track.Times[i + k] == track.Times[i])
                    ++k;
                if (i + k < track.Times.size())
                    steps << (track.Times[i + k] - track.Times[i]) / k;
            }
            std::sort(steps.begin(), steps.end());
            track.Duration = steps.isEmpty() ? 0 : steps[steps.size() / 2];
            for (int i = 1; i < track.Times.size(); ++i) {
                if (track.Times[i] <= track.Times[i - 1])
                    track.Times[i] = track.Times[i - 1] + track.Duration;
            }
        }
        tracks << track;
    }
    return tracks;
}

// The stretches over 500 ms in which no frame of picture or sound plays, worked out here from what
// mkvextract reads, independently of the program: start and length in whole milliseconds.
QList<QPair<double, double>> emptyStretches(const QList<TTrackTimes> &tracks)
{
    QList<QPair<double, double>> frames;
    for (const TTrackTimes &track : tracks) {
        if (track.Type != QLatin1String("video") && track.Type != QLatin1String("audio"))
            continue;
        for (const double time : track.Times)
            frames << qMakePair(time, time + track.Duration);
    }
    std::sort(frames.begin(), frames.end());
    QList<QPair<double, double>> stretches;
    double coveredTo = frames.isEmpty() ? 0 : frames.first().first;
    for (const auto &frame : frames) {
        if (frame.first - coveredTo > 500)
            stretches << qMakePair(coveredTo, std::floor(frame.first - coveredTo + 1e-6));
        coveredTo = std::max(coveredTo, frame.second);
    }
    return stretches;
}

double movedBack(const QList<QPair<double, double>> &stretches, double time)
{
    double removed = 0;
    for (const auto &stretch : stretches) {
        if (time >= stretch.first + stretch.second)
            removed += stretch.second;
    }
    return removed;
}

// Every packet's payload, as ffmpeg hashes it without decoding.
QStringList payloadHashes(const QString &file)
{
    QStringList hashes;
    const QString text = QString::fromUtf8(output(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-map", "0", "-c", "copy", "-f", "framemd5", "-"}));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1Char('#')) && !line.trimmed().isEmpty())
            hashes << line.split(QLatin1Char(',')).last().trimmed() + line.split(QLatin1Char(',')).first();
    }
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

qint64 differingBytes(const QString &a, const QString &b)
{
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return -1;
    const QByteArray x = first.readAll(), y = second.readAll();
    qint64 count = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        count += x[i] != y[i];
    return count;
}

}

void tst_ExactWeld::initTestCase()
{
    QVERIFY(FDir.isValid());
}

void tst_ExactWeld::onlyTheCommonEmptyTimeGoes_data()
{
    QTest::addColumn<QString>("name");
    // ffmpeg's arguments after its inputs: which frames each track loses, and how it is encoded.
    QTest::addColumn<QStringList>("arguments");
    // A second sound input (another language) and the frames it loses; none when empty.
    QTest::addColumn<QString>("secondSound");
    QTest::addColumn<double>("removed");
    QTest::addColumn<bool>("partlyKept");
    // Written by mkvmerge first (a capture without an index), rather than copied as it is.
    QTest::addColumn<bool>("copiedByMuxer");

    const QString h264 = QStringLiteral("-c:v libx264 -preset ultrafast -g 25");
    const auto cut = [](const QString &pictures, const QString &sound, const QString &codecs) {
        QStringList arguments{"-map", "0:v", "-map", "1:a", "-fps_mode", "passthrough"};
        if (!pictures.isEmpty())
            arguments << "-vf" << QStringLiteral("select='not(between(t,%1))'").arg(pictures);
        if (!sound.isEmpty())
            arguments << "-af" << QStringLiteral("aselect='not(between(t,%1))'").arg(sound);
        return arguments + codecs.split(QLatin1Char(' '));
    };
    // A reception drop in a TV stream: sound and picture sit at different places of the mux.
    QTest::newRow("picture 10-20 s, sound 15-25 s") << "overlap.mkv" << cut("10,19.999", "15,24.999", h264 + " -c:a libopus -b:a 32k")
                                                   << QString() << 5000.0 << true << false;
    QTest::newRow("picture 10-14 s, sound 12-16 s") << "overlap2.mkv" << cut("10,13.999", "12,15.999", h264 + " -c:a aac -b:a 64k")
                                                   << QString() << 2000.0 << true << false;
    QTest::newRow("a 3 s hole whose edges differ by a frame") << "edges.mkv" << cut("10,12.999", "10.04,13.039", h264 + " -c:a libopus -b:a 32k")
                                                             << QString() << 2960.0 << false << false;
    // Vorbis frames last 2.7 or 21.3 ms and are laced; WebM has no DefaultDuration for them.
    QTest::newRow("VP8 and Vorbis in WebM, a 4 s hole") << "vorbis.webm" << cut("10,13.999", "10,13.999", "-c:v libvpx -b:v 100k -c:a libvorbis")
                                                       << QString() << 4000.0 << false << false;
    QTest::newRow("two sound tracks, one with a shorter hole") << "two.mkv" << cut("10,13.999", "10,13.999", h264 + " -c:a libopus -b:a 32k")
                                                              << QStringLiteral("11,12.999") << 2000.0 << true << false;
    // Sound that a recorder started 20 ms before the picture.
    QTest::newRow("sound starting at -20 ms") << "early.mkv"
                                              << (QStringList{"-avoid_negative_ts", "disabled"}
                                                  + cut("10,13.999", "10,13.999", h264 + " -c:a libopus -b:a 32k"))
                                              << QStringLiteral("early") << 4000.0 << false << false;
    // A browser's recording: pictures when the page changed, no DefaultDuration, no index, sizes
    // left unknown as it streamed.
    QTest::newRow("a browser's WebM, variable frame rate, no index")
        << "browser.webm"
        << QStringList{"-map", "0:v", "-map", "1:a", "-vf", "select='not(between(t,10,13.999))*gt(mod(n*7919,10),2)'",
                       "-af", "aselect='not(between(t,10,13.999))'", "-fps_mode", "vfr", "-c:v", "libvpx", "-b:v", "200k",
                       "-c:a", "libopus", "-live", "1", "-f", "webm"}
        << QString() << 4000.0 << false << true;
}

void tst_ExactWeld::onlyTheCommonEmptyTimeGoes()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(QString, secondSound);
    QFETCH(double, removed);
    QFETCH(bool, partlyKept);
    QFETCH(bool, copiedByMuxer);
    const QString input = media(name);
    QStringList ffmpeg{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=30"};
    if (secondSound == QLatin1String("early"))
        ffmpeg << "-itsoffset" << "-0.02";
    ffmpeg << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=30";
    if (!secondSound.isEmpty() && secondSound != QLatin1String("early")) {
        ffmpeg << "-f" << "lavfi" << "-i" << "sine=frequency=660:sample_rate=48000:duration=30";
        arguments << "-map" << "2:a" << QStringLiteral("-filter:a:1") << QStringLiteral("aselect='not(between(t,%1))'").arg(secondSound);
    }
    QVERIFY(make(QStringLiteral("ffmpeg"), ffmpeg + arguments << input));

    auto analyser = std::make_unique<TAnalyseFichierMKV>(input);
    QVERIFY2(analyser->Analyse(analyser->MakeOwnFolder(media(QStringLiteral("temp"))), 500), qPrintable(analyser->FailureReason));
    QCOMPARE(int(analyser->Result().Gaps.size()), 1);
    const TGap &gap = analyser->Result().Gaps.front();
    QCOMPARE(gap.IsPartlyKept(), partlyKept);
    if (partlyKept) {
        // The track that goes on through the kept part is named, not the one with the hole.
        QCOMPARE(gap.KeptByType, AudioTrack);
        QVERIFY(gap.IsPartlyKept());
    }
    const QString repaired = RepairOutputFile(input, true, QString(), analyser->IsWebM());
    QVERIFY2(analyser->Repair(repaired, FindMkvmerge()), qPrintable(analyser->RepairFailureReason));
    const TRepairResult &result = analyser->LastRepair;
    QCOMPARE(result.Path, copiedByMuxer ? TRepairPath::PatchedMuxerCopy : TRepairPath::Patched);
    QVERIFY2(qAbs(ms(result.RemovedTime) - removed) <= 60, qPrintable(TimeText(result.RemovedTime)));
    QCOMPARE(result.FramesAfter, result.FramesBefore);

    // Every frame of every track where the common empty time before it puts it.
    // What mkvmerge writes of a capture (it laces the sound) is what the repair welds.
    QString read = input;
    if (copiedByMuxer) {
        read = media(QStringLiteral("read-") + name);
        testprocess::run(QStringLiteral("mkvmerge"), {"-q", "--webm", "-o", read, input});
    }
    const QList<TTrackTimes> before = tracksOf(read);
    const QList<TTrackTimes> after = tracksOf(repaired);
    const auto stretches = emptyStretches(before);
    double total = 0;
    for (const auto &stretch : stretches)
        total += stretch.second;
    QVERIFY2(qAbs(total - ms(result.RemovedTime)) <= 1, qPrintable(QStringLiteral("%1 %2").arg(total).arg(ms(result.RemovedTime))));
    QCOMPARE(after.size(), before.size());
    for (int track = 0; track < before.size(); ++track) {
        QCOMPARE(after[track].Times.size(), before[track].Times.size());
        for (int i = 0; i < before[track].Times.size(); ++i) {
            const double expected = before[track].Times[i] - movedBack(stretches, before[track].Times[i]);
            // Laced frames are timed by the reader from their block; mkvextract spreads them alike.
            if (qAbs(after[track].Times[i] - expected) > 1)
                QFAIL(qPrintable(QStringLiteral("track %1 (%2), frame %3: %4 ms instead of %5")
                                     .arg(track).arg(before[track].Type).arg(i).arg(after[track].Times[i]).arg(expected)));
        }
    }
    // The same bytes but in a few time fields, every frame's payload the same, and it plays.
    const qint64 changed = differingBytes(input, repaired);
    QVERIFY(copiedByMuxer || (changed > 0 && changed <= result.PatchedBytes));
    QCOMPARE(payloadHashes(repaired), payloadHashes(input));
    const testprocess::Result decoded = testprocess::run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", repaired, "-map", "0", "-f", "null", "-"});
    QCOMPARE(decoded.status, 0);
    QCOMPARE(decoded.err, QString());
}

void tst_ExactWeld::subtitleOverAHoleIsShortened()
{
    // A subtitle shown from 9 to 16 s over a hole from 10 to 14 s ends 4 s sooner.
    const QString cut = media(QStringLiteral("sub-cut.mkv"));
    QVERIFY(make(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=30",
                                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30",
                                            "-vf", "select='not(between(t,10,13.999))'", "-af", "aselect='not(between(t,10,13.999))'",
                                            "-fps_mode", "passthrough", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "libopus", cut}));
    const QString srt = media(QStringLiteral("spanning.srt"));
    QFile file(srt);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1\n00:00:09,000 --> 00:00:16,000\nOver the hole\n\n2\n00:00:20,000 --> 00:00:21,000\nAfter\n");
    file.close();
    const QString input = media(QStringLiteral("subtitled.mkv"));
    QVERIFY(make(QStringLiteral("mkvmerge"), {"-q", "-o", input, cut, srt}));
    auto analyser = std::make_unique<TAnalyseFichierMKV>(input);
    QVERIFY(analyser->Analyse(analyser->MakeOwnFolder(media(QStringLiteral("temp"))), 500));
    const QString repaired = RepairOutputFile(input, true, QString());
    QVERIFY2(analyser->Repair(repaired, FindMkvmerge()), qPrintable(analyser->RepairFailureReason));
    QCOMPARE(analyser->LastRepair.Path, TRepairPath::Patched);
    const double removed = ms(analyser->LastRepair.RemovedTime) / 1000;
    const QStringList cues = QString::fromUtf8(output(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "s", "-show_entries",
                                                                                 "packet=pts_time,duration_time", "-of", "csv=p=0", repaired}))
                                 .trimmed().split(QLatin1Char('\n'));
    QCOMPARE(cues.size(), 2);
    QCOMPARE(cues[0].split(QLatin1Char(',')).value(0).toDouble(), 9.0);
    QVERIFY2(qAbs(cues[0].split(QLatin1Char(',')).value(1).toDouble() - (7.0 - removed)) < 0.002, qPrintable(cues[0]));
    QVERIFY2(qAbs(cues[1].split(QLatin1Char(',')).value(0).toDouble() - (20.0 - removed)) < 0.002, qPrintable(cues[1]));
    QCOMPARE(cues[1].split(QLatin1Char(',')).value(1).toDouble(), 1.0);
}

void tst_ExactWeld::reconnectTakesMkvmerge()
{
    // A stream that reconnected with its clock back at 0 after 20 s, as mkvmerge writes it: the
    // first cluster after the reconnect holds 0 in one byte, and undoing the jump moves it to 20 s,
    // which one byte cannot hold. The weld then goes through mkvmerge, says so, and is still right.
    const QString base = media(QStringLiteral("continuous.mkv"));
    QVERIFY(make(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=40",
                                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=40",
                                            "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-c:a", "libopus", "-b:a", "32k", base}));
    const QString input = media(QStringLiteral("reconnect.mkv"));
    QStringList arguments{"-q", "-o", input};
    const QList<TTrackTimes> tracks = tracksOf(base);
    for (int id = 0; id < tracks.size(); ++id) {
        QString text = QStringLiteral("# timestamp format v4\n");
        for (const double time : tracks[id].Times)
            text += QString::number(time >= 20000 ? time - 20000 : time, 'f', 6) + QLatin1Char('\n');
        QFile file(media(QStringLiteral("reconnect%1.txt").arg(id)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0);
        arguments << "--timestamps" << QStringLiteral("%1:%2").arg(id).arg(file.fileName());
    }
    QVERIFY(make(QStringLiteral("mkvmerge"), arguments << base));
    auto analyser = std::make_unique<TAnalyseFichierMKV>(input);
    QVERIFY(analyser->Analyse(analyser->MakeOwnFolder(media(QStringLiteral("temp"))), 500));
    QCOMPARE(int(analyser->Result().BackJumps.size()), 1);
    const QString repaired = RepairOutputFile(input, true, QString());
    QVERIFY2(analyser->Repair(repaired, FindMkvmerge()), qPrintable(analyser->RepairFailureReason));
    QCOMPARE(analyser->LastRepair.Path, TRepairPath::Muxer);
    QVERIFY2(RepairPathText(analyser->LastRepair).contains(QStringLiteral("cannot hold")), qPrintable(RepairPathText(analyser->LastRepair)));
    QCOMPARE(analyser->LastRepair.FramesAfter, analyser->LastRepair.FramesBefore);
    // The frames after the reconnect follow on from those before it.
    const QList<TTrackTimes> after = tracksOf(repaired);
    for (int id = 0; id < after.size(); ++id) {
        QCOMPARE(after[id].Times.size(), tracks[id].Times.size());
        for (int i = 0; i < after[id].Times.size(); ++i) {
            if (qAbs(after[id].Times[i] - tracks[id].Times[i]) > 1)
                QFAIL(qPrintable(QStringLiteral("track %1, frame %2: %3 instead of %4").arg(id).arg(i).arg(after[id].Times[i]).arg(tracks[id].Times[i])));
        }
    }
}

void tst_ExactWeld::damagedFileWeldedInMkvmergesCopy()
{
    // 3000 bytes of garbage inside a cluster before a 4 s hole: what mkvmerge reads past the damage
    // is welded, in its own copy, frame for frame.
    const QString input = media(QStringLiteral("garbage.mkv"));
    QVERIFY(make(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=30",
                                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30",
                                            "-vf", "select='not(between(t,15,18.999))'", "-af", "aselect='not(between(t,15,18.999))'",
                                            "-fps_mode", "passthrough", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                                            "-c:a", "libopus", "-b:a", "32k", input}));
    QFile file(input);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(file.size() / 3));
    QByteArray garbage(3000, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) % 251);
    QVERIFY(file.write(garbage) == garbage.size());
    file.close();
    const QString read = media(QStringLiteral("garbage-read.mkv"));
    testprocess::run(QStringLiteral("mkvmerge"), {"-q", "-o", read, input});

    auto analyser = std::make_unique<TAnalyseFichierMKV>(input);
    QVERIFY(analyser->Analyse(analyser->MakeOwnFolder(media(QStringLiteral("temp"))), 500));
    QVERIFY(analyser->SkippedBytes > 0);
    const QString repaired = RepairOutputFile(input, true, QString());
    QVERIFY2(analyser->Repair(repaired, FindMkvmerge()), qPrintable(analyser->RepairFailureReason));
    QCOMPARE(analyser->LastRepair.Path, TRepairPath::PatchedMuxerCopy);
    // Every frame mkvmerge reads is there, moved back by what was removed before it: never
    // forward, never by less than a frame before it, and by all of it at the end.
    const QList<TTrackTimes> before = tracksOf(read);
    const QList<TTrackTimes> after = tracksOf(repaired);
    QCOMPARE(after.size(), before.size());
    for (int track = 0; track < before.size(); ++track) {
        QCOMPARE(after[track].Times.size(), before[track].Times.size());
        double shift = 0;
        for (int i = 0; i < before[track].Times.size(); ++i) {
            const double moved = before[track].Times[i] - after[track].Times[i];
            QVERIFY2(moved >= shift - 1e-6 && moved <= ms(analyser->LastRepair.RemovedTime) + 1e-6,
                     qPrintable(QStringLiteral("track %1, frame %2 moved by %3").arg(track).arg(i).arg(moved)));
            shift = moved;
        }
        QVERIFY(qAbs(shift - ms(analyser->LastRepair.RemovedTime)) <= 1);
    }
    // The damaged frame stays as damaged as mkvmerge read it; the rest plays.
    QCOMPARE(testprocess::run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", repaired, "-map", "0", "-f", "null", "-"}).status, 0);
}

void tst_ExactWeld::copyThatLosesFramesFails_data()
{
    QTest::addColumn<QString>("video");
    // What a muxer wrapped around mkvmerge does on the copy's run before mkvmerge starts (empty:
    // mkvmerge as it is); $last is the input.
    QTest::addColumn<QString>("wrapper");
    QTest::addColumn<QString>("reason");
    // mkvmerge leaves out an MPEG-4 Visual stream of a transport stream with barely a word.
    QTest::newRow("a stream mkvmerge cannot read") << "mpeg4" << QString() << "lacks track 256 (MPEG-4 Visual)";
    QTest::newRow("the input cut short while mkvmerge copies it")
        << "libx264" << "truncate -s 500000 \"$last\"" << "changed while mkvmerge read it";
    // As mkvmerge does with a file whose every codec it does not know: each left out with a
    // warning, and a file without tracks written.
    QTest::newRow("no track kept, and mkvmerge's word why")
        << "libx264"
        << "out=; prev=; for a do [ \"$prev\" = --output ] && out=$a; prev=$a; done; "
           "echo \"Warning: track 0 with the CodecID 'V_X' is not supported.\"; "
           "exec %1 --output \"$out\" -A -D -S -B -M --no-chapters --no-global-tags \"$last\""
        << "with the CodecID 'V_X' is not supported.); nothing was written";
}

void tst_ExactWeld::copyThatLosesFramesFails()
{
    QFETCH(QString, video);
    QFETCH(QString, wrapper);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("drop.ts"));
    QVERIFY(make(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=20",
                                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=20",
                                            "-filter_complex", "[0:v]setpts='PTS+gte(T,8)*3/TB'[v];[1:a]asetpts='PTS+gte(T,8)*3/TB'[a]",
                                            "-map", "[v]", "-map", "[a]", "-c:v", video, "-c:a", "aac", "-f", "mpegts", input}));
    QString muxer = FindMkvmerge();
    if (!wrapper.isEmpty()) {
        muxer = dir.filePath(QStringLiteral("mkvmerge"));
        QFile script(muxer);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ncase \"$*\" in *--output*) eval last=\\${$#}; %2;; esac\nexec %1 \"$@\"\n")
                         .arg(FindMkvmerge(), wrapper.arg(FindMkvmerge())).toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    auto analyser = std::make_unique<TAnalyseFichierMKV>(input);
    QVERIFY(analyser->Analyse(analyser->MakeOwnFolder(dir.filePath(QStringLiteral("temp"))), 500));
    QCOMPARE(int(analyser->Result().Gaps.size()), 1);
    const QString repaired = RepairOutputFile(input, true, QString());
    QVERIFY(!analyser->Repair(repaired, muxer));
    QVERIFY2(analyser->RepairFailureReason.contains(reason), qPrintable(analyser->RepairFailureReason));
    // Nothing is left behind: no output, no hidden copy.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*drop_fixed*")}, QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(tst_ExactWeld)
#include "tst_exactweld.moc"
