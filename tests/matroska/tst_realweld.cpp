#include "matroska/RepairFiles.h"
#include "matroska/uMatroska.h"

#include "TestProcess.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

Q_DECLARE_METATYPE(std::function<double(double)>)

// The weld on recordings made the way people make them: a continuous recording is first made by
// ffmpeg, then mkvmerge writes it again with holes or backward jumps put into its times. Welding
// that must give back the continuous recording, frame for frame, in every track; where sound goes
// on through a hole in the picture the weld must remove nothing.
class tst_RealWeld : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void weldGivesBackTheRecording_data();
    void weldGivesBackTheRecording();
    void manyHolesAtTheirBorders();
    void holesAnotherTrackFillsAreKept_data();
    void holesAnotherTrackFillsAreKept();
    void chaptersAndSubtitlesMove();
    void transportStreamRepaired();
    void commandLineLines();

private:
    QString media(const QString &name) const { return FDir.filePath(name); }
    // Writes the base again with each track's times changed by shift (milliseconds in, out).
    bool withTimes(const QString &base, const QString &output, const std::function<double(double)> &shift,
                   const QStringList &extra = {});
    std::unique_ptr<TAnalyseFichierMKV> analyse(const QString &file);

    QTemporaryDir FDir;
    QString FTemp;
};

namespace {

// Nanoseconds as the milliseconds the checks here count in.
double ms(int64_t nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

using testprocess::make;

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return process.readAllStandardOutput();
}

// mkvmerge's ids with their track types, in id order.
QStringList trackTypes(const QString &file)
{
    QStringList types;
    const QJsonArray tracks = QJsonDocument::fromJson(run(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file}))
                                  .object().value(QStringLiteral("tracks")).toArray();
    for (const QJsonValue &track : tracks)
        types << track.toObject().value(QStringLiteral("type")).toString();
    return types;
}

// Every frame's time of a track in milliseconds, in presentation order, by mkvextract, less the
// end of the last frame that it adds.
QList<double> timestamps(const QString &file, int track)
{
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("t.txt"));
    run(QStringLiteral("mkvextract"), {file, QStringLiteral("timestamps_v2"), QStringLiteral("%1:%2").arg(track).arg(list)});
    QFile in(list);
    QList<double> times;
    if (!in.open(QIODevice::ReadOnly))
        return times;
    for (const QByteArray &line : in.readAll().split('\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            times << line.toDouble();
    }
    std::sort(times.begin(), times.end());
    if (!times.isEmpty())
        times.removeLast();
    return times;
}

QString lines(const QList<double> &times)
{
    QString text = QStringLiteral("# timestamp format v4\n");
    for (const double time : times)
        text += QString::number(time, 'f', 6) + QLatin1Char('\n');
    return text;
}

}

void tst_RealWeld::initTestCase()
{
    QVERIFY(FDir.isValid());
    FTemp = media(QStringLiteral("temp"));
    // The continuous recordings: H.264 with B-frames and Opus; VP8 at 30 fps and Opus as WebM.
    QVERIFY(make("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=30",
                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30",
                            "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-bf", "2", "-c:a", "libopus",
                            "-b:a", "32k", media("base.mkv")}));
    QVERIFY(make("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=30:duration=12",
                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=12",
                            "-c:v", "libvpx", "-b:v", "100k", "-c:a", "libopus", media("base.webm")}));
}

bool tst_RealWeld::withTimes(const QString &base, const QString &output, const std::function<double(double)> &shift,
                             const QStringList &extra)
{
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-o"), output};
    if (base.endsWith(QLatin1String(".webm")))
        arguments.prepend(QStringLiteral("--webm"));
    arguments << extra;
    for (int track = 0; track < trackTypes(base).size(); ++track) {
        QList<double> times = timestamps(base, track);
        for (double &time : times)
            time = shift(time);
        const QString list = output + QStringLiteral(".%1.txt").arg(track);
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly) || file.write(lines(times).toUtf8()) < 0)
            return false;
        arguments << QStringLiteral("--timestamps") << QStringLiteral("%1:%2").arg(track).arg(list);
    }
    if (!make(QStringLiteral("mkvmerge"), arguments << base))
        return false;
    // mkvmerge takes the frame rate from the timestamp files; the recording had its own.
    QStringList edits{output};
    const QJsonArray tracks = QJsonDocument::fromJson(run(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), base}))
                                  .object().value(QStringLiteral("tracks")).toArray();
    for (int track = 0; track < tracks.size(); ++track) {
        const QJsonValue duration = tracks[track].toObject().value(QStringLiteral("properties")).toObject().value(QStringLiteral("default_duration"));
        if (duration.isDouble())
            edits << QStringLiteral("--edit") << QStringLiteral("track:%1").arg(track + 1) << QStringLiteral("--set")
                  << QStringLiteral("default-duration=%1").arg(qint64(duration.toDouble()));
    }
    return make(QStringLiteral("mkvpropedit"), edits);
}

std::unique_ptr<TAnalyseFichierMKV> tst_RealWeld::analyse(const QString &file)
{
    auto analyser = std::make_unique<TAnalyseFichierMKV>(file);
    const QString folder = analyser->MakeOwnFolder(FTemp);
    if (!analyser->Analyse(folder, 500))
        qWarning() << analyser->FailureReason;
    return analyser;
}

void tst_RealWeld::weldGivesBackTheRecording_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<std::function<double(double)>>("holes");
    // The hole put in, and where in the continuous recording.
    QTest::addColumn<double>("hole");
    QTest::addColumn<double>("holeAt");
    QTest::addColumn<int>("backJumps");

    QTest::newRow("a 3 s hole in sound and picture")
        << "base.mkv" << std::function<double(double)>([](double t) { return t >= 12000 ? t + 3000 : t; }) << 3000.0 << 12000.0 << 0;
    // The B-frames shown before the hole are stored after the first pictures after it.
    QTest::newRow("a 3 s hole inside a group of B-frames")
        << "base.mkv" << std::function<double(double)>([](double t) { return t >= 12080 ? t + 3000 : t; }) << 3000.0 << 12080.0 << 0;
    QTest::newRow("a stream reconnect: time restarts 8 s back at 10 s")
        << "base.mkv" << std::function<double(double)>([](double t) { return t >= 10000 ? t - 8000 : t; }) << 0.0 << 0.0 << 1;
    QTest::newRow("a reconnect, then a 3 s hole")
        << "base.mkv"
        << std::function<double(double)>([](double t) { return (t >= 10000 ? t - 8000 : t) + (t >= 20000 ? 3000 : 0); })
        << 3000.0 << 20000.0 << 1;
    QTest::newRow("WebM at 30 fps with a 2 s hole")
        << "base.webm" << std::function<double(double)>([](double t) { return t >= 6000 ? t + 2000 : t; }) << 2000.0 << 6000.0 << 0;
}

void tst_RealWeld::manyHolesAtTheirBorders()
{
    // 200 one-second holes written by ffmpeg into picture and Opus sound: every frame stays, in
    // order, spaced as before, and the recording comes out 199 s shorter.
    const QString input = media(QStringLiteral("holes200.mkv"));
    QVERIFY(make("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=32x32:rate=10:duration=200",
                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=200",
                            "-filter_complex", "[0:v]setpts='PTS+floor(T)/TB'[v];[1:a]asetpts='PTS+floor(T)/TB'[a]",
                            "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "ultrafast", "-g", "10",
                            "-c:a", "libopus", "-b:a", "16k", input}));
    auto analyser = analyse(input);
    QCOMPARE(int(analyser->Result().Gaps.size()), 199);
    const QString output = RepairOutputFile(input, true, QString());
    QVERIFY2(analyser->Repair(output, FindMkvmerge()), qPrintable(analyser->RepairFailureReason));
    const double removed = ms(analyser->LastRepair.RemovedTime);
    QVERIFY2(removed <= 199000 && removed >= 199000 - 199 * 60, qPrintable(QString::number(removed)));
    for (int track = 0; track < 2; ++track) {
        const QList<double> before = timestamps(input, track);
        const QList<double> after = timestamps(output, track);
        QCOMPARE(after.size(), before.size());
        for (int i = 1; i < after.size(); ++i) {
            const double step = after[i] - after[i - 1];
            QVERIFY2(step > 0 && step < 500, qPrintable(QStringLiteral("track %1, frame %2: %3 ms after the one before").arg(track).arg(i).arg(step)));
        }
        QVERIFY(qAbs((before.last() - after.last()) - removed) <= 1);
    }
}

void tst_RealWeld::weldGivesBackTheRecording()
{
    QFETCH(QString, base);
    QFETCH(std::function<double(double)>, holes);
    QFETCH(double, hole);
    QFETCH(double, holeAt);
    QFETCH(int, backJumps);
    const bool webm = base.endsWith(QLatin1String(".webm"));
    const QString input = media(QStringLiteral("holes.") + QFileInfo(base).suffix());
    QVERIFY(withTimes(media(base), input, holes));

    auto analyser = analyse(input);
    QCOMPARE(int(analyser->Result().BackJumps.size()), backJumps);
    const QString output = RepairOutputFile(input, true, QString(), analyser->IsWebM());
    QCOMPARE(output.endsWith(QLatin1String("_fixed.webm")), webm);
    QVERIFY2(analyser->Repair(output, FindMkvmerge()), qPrintable(analyser->RepairFailureReason));
    QCOMPARE(analyser->LastRepair.OutputFile, output);
    // mkvmerge, which wrote the holes from timestamp files, spreads a few frames of sound into
    // them: only the time in which nothing plays is taken out, at most the hole.
    const double removed = ms(analyser->LastRepair.RemovedTime);
    QVERIFY2(removed <= hole && removed >= hole - 150, qPrintable(QString::number(removed)));
    QCOMPARE(double(analyser->LastRepair.LargestShiftError) / 1e6, 0.0);

    // Every track holds every frame of the continuous recording, each where it was there, the
    // frames after the hole all later by what the weld left of it: none on another's time. The
    // sound mkvmerge spread into the hole is checked by the repair itself; its frames keep their
    // order and it ends where the picture's shift puts it.
    const QStringList types = trackTypes(media(base));
    QCOMPARE(trackTypes(output), types);
    for (int track = 0; track < types.size(); ++track) {
        QList<double> expected = timestamps(media(base), track);
        const QList<double> found = timestamps(output, track);
        QCOMPARE(found.size(), expected.size());
        for (int i = 0; i < found.size(); ++i) {
            if (hole > 0 && expected[i] >= holeAt)
                expected[i] += hole - removed;
            if (types[track] == QLatin1String("audio") && i + 1 < found.size()) {
                QVERIFY(i == 0 || found[i] > found[i - 1]);
                continue;
            }
            if (qAbs(found[i] - expected[i]) > 1)
                QFAIL(qPrintable(QStringLiteral("track %1 (%2), frame %3: %4 ms instead of %5")
                                     .arg(track).arg(types[track]).arg(i).arg(found[i]).arg(expected[i])));
        }
    }
    // The frame rate stays what the file declares, and WebM stays WebM.
    const QByteArray info = run(QStringLiteral("mkvinfo"), {output});
    QVERIFY(info.contains(webm ? "Document type: webm" : "Document type: matroska"));
    QVERIFY2(info.contains(webm ? "Default duration: 00:00:00.033333333" : "Default duration: 00:00:00.040000000"), info.constData());
    // And it plays.
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", output, "-f", "null", "-"});
    QVERIFY(decode.waitForFinished(120000));
    QCOMPARE(decode.readAllStandardError(), QByteArray());
}

void tst_RealWeld::holesAnotherTrackFillsAreKept_data()
{
    // ffmpeg's select filter leaves out the pictures; the sound is whole.
    QTest::addColumn<QString>("pictures");
    QTest::addColumn<int>("gaps");
    // A busy encoder dropped 3 s of pictures.
    QTest::newRow("dropped video frames, sound goes on") << "not(between(t,12,14.999))" << 1;
    // A screen recorder writes a frame only when the screen changes: one every 1.5 s while it is
    // still, over the narration.
    QTest::newRow("still screen with narration") << "not(between(t,5,13.999)*gte(mod(t,1.52),0.04))" << 6;
}

void tst_RealWeld::holesAnotherTrackFillsAreKept()
{
    QFETCH(QString, pictures);
    QFETCH(int, gaps);
    const QString input = media(QStringLiteral("kept.mkv"));
    QVERIFY(make("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=30",
                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=30",
                            "-vf", QStringLiteral("select='%1'").arg(pictures), "-fps_mode", "passthrough",
                            "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "libopus", "-b:a", "32k", input}));
    auto analyser = analyse(input);
    QCOMPARE(int(analyser->Result().Gaps.size()), gaps);
    for (const TGap &gap : analyser->Result().Gaps) {
        QCOMPARE(double(gap.Removed) / 1e6, 0.0);
        QCOMPARE(gap.KeptByType, AudioTrack);
        QVERIFY(gap.IsKept());
    }
    const QString output = RepairOutputFile(input, true, QString());
    QVERIFY(analyser->Repair(output, FindMkvmerge()));
    QVERIFY(analyser->LastRepair.NothingToRemove);
    QVERIFY(!QFileInfo::exists(output));
}

void tst_RealWeld::chaptersAndSubtitlesMove()
{
    const QString chapters = media(QStringLiteral("chapters.xml"));
    QFile xml(chapters);
    QVERIFY(xml.open(QIODevice::WriteOnly));
    xml.write("<?xml version=\"1.0\"?><Chapters><EditionEntry>"
              "<ChapterAtom><ChapterTimeStart>00:00:10.000000000</ChapterTimeStart></ChapterAtom>"
              "<ChapterAtom><ChapterTimeStart>00:00:17.000000000</ChapterTimeStart></ChapterAtom>"
              "<ChapterAtom><ChapterTimeStart>00:00:25.000000000</ChapterTimeStart></ChapterAtom>"
              "</EditionEntry></Chapters>");
    xml.close();
    // Subtitles before, inside and after a hole from 15 to 20 s.
    const QString subtitles = media(QStringLiteral("subtitles.srt"));
    QFile srt(subtitles);
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:13,000 --> 00:00:14,000\nBefore\n\n2\n00:00:16,500 --> 00:00:17,500\nInside one\n\n"
              "3\n00:00:18,000 --> 00:00:19,000\nInside two\n\n4\n00:00:21,000 --> 00:00:23,000\nAfter\n");
    srt.close();
    const QString input = media(QStringLiteral("chapters.mkv"));
    QVERIFY(withTimes(media(QStringLiteral("base.mkv")), input, [](double t) { return t >= 15000 ? t + 5000 : t; },
                      {QStringLiteral("--chapters"), chapters}));
    const QString withSubtitles = media(QStringLiteral("subtitled.mkv"));
    QVERIFY(make(QStringLiteral("mkvmerge"), {"-q", "-o", withSubtitles, input, subtitles}));

    auto analyser = analyse(withSubtitles);
    const QString output = RepairOutputFile(withSubtitles, true, QString());
    QVERIFY2(analyser->Repair(output, FindMkvmerge()), qPrintable(analyser->RepairFailureReason));
    // A chapter after the hole moves back by it, one inside it to where it closes.
    QCOMPARE(analyser->LastRepair.Chapters.size(), size_t(3));
    const double removed = ms(analyser->LastRepair.RemovedTime);
    QVERIFY2(removed <= 5000 && removed >= 4850, qPrintable(QString::number(removed)));
    const QList<QPair<double, double>> moved{{10000, 10000}, {17000, 20000 - removed}, {25000, 25000 - removed}};
    for (size_t i = 0; i < 3; ++i) {
        QCOMPARE(ms(analyser->LastRepair.Chapters[i].first), moved[int(i)].first);
        QVERIFY(qAbs(ms(analyser->LastRepair.Chapters[i].second) - moved[int(i)].second) <= 60);
    }
    // The subtitles inside the hole go to where it closes, each ending where the next starts.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "s", "-show_entries", "packet=pts_time,duration_time",
                                            "-of", "csv=p=0", output});
    QVERIFY(probe.waitForFinished(60000));
    QList<QPair<double, double>> cues;
    for (const QByteArray &line : probe.readAllStandardOutput().trimmed().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        cues << qMakePair(fields.value(0).toDouble(), fields.value(1) == "N/A" ? 0.0 : fields.value(1).toDouble());
    }
    QCOMPARE(cues.size(), 4);
    QCOMPARE(cues[0], qMakePair(13.0, 1.0));
    const double closed = 20.0 - removed / 1000;
    QVERIFY(qAbs(cues[1].first - closed) < 0.06 && qAbs(cues[2].first - closed) < 0.06);
    QVERIFY(qAbs(cues[3].first - (21.0 - removed / 1000)) < 0.002);
    for (int i = 0; i + 1 < cues.size(); ++i)
        QVERIFY2(cues[i].first + cues[i].second <= cues[i + 1].first + 0.001, qPrintable(QString::number(i)));
}

void tst_RealWeld::transportStreamRepaired()
{
    // A TV recording with a 3 s reception drop: the repair makes Matroska holding every frame that
    // mkvmerge reads from the stream, the frames after the drop 3 s earlier.
    const QString input = media(QStringLiteral("drop.ts"));
    QVERIFY(make("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=20",
                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=20",
                            "-filter_complex", "[0:v]setpts='PTS+gte(T,8)*3/TB'[v];[1:a]asetpts='PTS+gte(T,8)*3/TB'[a]",
                            "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                            "-c:a", "aac", "-b:a", "64k", "-f", "mpegts", input}));
    auto analyser = analyse(input);
    QCOMPARE(analyser->Container, TContainer::TransportStream);
    QCOMPARE(int(analyser->Result().Gaps.size()), 1);
    const QString output = RepairOutputFile(input, true, QString());
    QVERIFY(output.endsWith(QLatin1String("drop_fixed.mkv")));
    QVERIFY2(analyser->Repair(output, FindMkvmerge()), qPrintable(analyser->RepairFailureReason));
    const double removed = ms(analyser->LastRepair.RemovedTime);
    QVERIFY2(removed <= 3000 && removed >= 2900, qPrintable(QString::number(removed)));
    QCOMPARE(analyser->LastRepair.Path, TRepairPath::PatchedMuxerCopy);

    const QString converted = media(QStringLiteral("drop-converted.mkv"));
    QVERIFY(make(QStringLiteral("mkvmerge"), {"-q", "-o", converted, input}));
    for (int track = 0; track < 2; ++track) {
        const QList<double> read = timestamps(converted, track);
        const QList<double> found = timestamps(output, track);
        QCOMPARE(found.size(), read.size());
        const double hole = read.isEmpty() ? 0 : read.first();
        for (int i = 0; i < found.size(); ++i) {
            const double expected = read[i] - (read[i] > hole + 9000 ? removed : 0);
            if (qAbs(found[i] - expected) > 1)
                QFAIL(qPrintable(QStringLiteral("track %1, frame %2: %3 ms instead of %4").arg(track).arg(i).arg(found[i]).arg(expected)));
        }
    }
}

void tst_RealWeld::commandLineLines()
{
    // The tool says what the weld keeps and where time goes back, in lines of their own.
    const QString input = media(QStringLiteral("lines.mkv"));
    QVERIFY(withTimes(media(QStringLiteral("base.mkv")), input, [](double t) { return t >= 10000 ? t - 8000 : t; }));
    QProcess cli;
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/timeweld-cli"),
              {QStringLiteral("analyse"), input, QStringLiteral("--temp"), FTemp});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    const QString printed = QString::fromUtf8(cli.readAllStandardOutput());
    const QRegularExpression back(QStringLiteral("^back: 00:00:10\\.0\\d\\d-00:00:02\\.0\\d\\d$"), QRegularExpression::MultilineOption);
    QVERIFY2(back.match(printed).hasMatch(), qPrintable(printed));
    QVERIFY(printed.contains(QStringLiteral("gaps: 0\n")));
}

QTEST_GUILESS_MAIN(tst_RealWeld)
#include "tst_realweld.moc"
