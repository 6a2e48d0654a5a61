#include "EbmlWriter.h"
#include "controls/uLinkEdit.h"
#include "matroska/RecordingJob.h"
#include "workflow/JobReport.h"
#include "workflow/QueueModel.h"
#include "workflow/uMain.h"
#include "workflow/uQueue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <map>

// The window, its queue and the command line over one folder of recordings: each runs the same job
// and must say the same of every file: whether its analysis failed, what a repair would do, whether
// one can run, how many gaps and how much time would go.
class tst_FrontEnds : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void verdictsAgree();

private:
    // What a front end says of a file.
    struct TSaid
    {
        QString Verdict;
        bool Repairable = false;
        int Gaps = 0;
        qint64 RemovedMs = 0;

        bool operator==(const TSaid &other) const
        {
            return Verdict == other.Verdict && Repairable == other.Repairable && Gaps == other.Gaps
                && RemovedMs == other.RemovedMs;
        }
        QString Text() const
        {
            return QStringLiteral("%1%2, %3 gaps, %4 ms").arg(Verdict, Repairable ? QStringLiteral(" (repairable)") : QString())
                .arg(Gaps).arg(RemovedMs);
        }
    };
    using TSaidOfFiles = std::map<QString, TSaid>;

    QString media(const QString &name) const { return FMedia.filePath(name); }
    void write(const QString &name, const QByteArray &content);
    TSaidOfFiles commandLine();
    // A window shown, its temporary files kept in the test's home.
    std::unique_ptr<TForm1> newForm() const;
    TSaidOfFiles window();
    TSaidOfFiles queue();

    static QTemporaryDir *FHome;
    QTemporaryDir FMedia;
};

QTemporaryDir *tst_FrontEnds::FHome = nullptr;

namespace {

constexpr quint64 Video = 1;
constexpr quint64 Audio = 2;
constexpr quint64 FrameOfVideo = 40000000;
constexpr quint64 FrameOfSound = 20000000;

// Every frame time of a track from start to end (milliseconds, end excluded), a step apart.
QList<int> frames(int start, int end, int step)
{
    QList<int> times;
    for (int time = start; time < end; time += step)
        times << time;
    return times;
}

// The pictures and the sound in file order, the tracks interleaved by time within each run: a run
// is a list of (track, times); time that goes back starts a run. A new cluster starts every
// second of a run, and between two clusters goes garbage when asked.
QByteArray recording(const QList<QPair<QList<int>, QList<int>>> &runs, bool garbage = false)
{
    using namespace ebml;
    QByteArray clusters;
    for (const auto &[pictures, sound] : runs) {
        QList<QPair<int, quint64>> order;
        for (int time : pictures)
            order << qMakePair(time, Video);
        for (int time : sound)
            order << qMakePair(time, Audio);
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        int clusterTime = -1;
        QByteArray blocks;
        for (const auto &[time, track] : order) {
            if (clusterTime < 0 || time - clusterTime >= 1000) {
                if (clusterTime >= 0)
                    clusters += cluster(quint64(clusterTime), blocks) + (garbage ? bytes("DEADBEEF0102") : QByteArray());
                clusterTime = time;
                blocks.clear();
            }
            blocks += simpleBlock(track, qint16(time - clusterTime));
        }
        clusters += cluster(quint64(clusterTime), blocks);
    }
    return header()
        + segment(info(1000000, 0.0)
                  + tracks({trackEntry(Video, 1, FrameOfVideo), trackEntry(Audio, 2, FrameOfSound)}) + clusters);
}

} // namespace

void tst_FrontEnds::initMain()
{
    FHome = new QTemporaryDir;
    qputenv("HOME", FHome->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (FHome->path() + "/.config").toLocal8Bit());
    qputenv("TMPDIR", FHome->path().toLocal8Bit());
}

void tst_FrontEnds::write(const QString &name, const QByteArray &content)
{
    QFile file(media(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void tst_FrontEnds::initTestCase()
{
    const auto both = [](int start, int end) { return qMakePair(frames(start, end, 40), frames(start, end, 20)); };
    write("a_clean.mkv", recording({both(0, 4000)}));
    write("b_gap.mkv", recording({both(0, 2000), both(5000, 7000)}));
    // The sound goes on over a frozen picture.
    write("c_kept.mkv", recording({qMakePair(frames(0, 2000, 40) + frames(5000, 7000, 40), frames(0, 7000, 20))}));
    // The sound goes on for the first 2 s of a 4 s hole in the picture.
    write("d_partly_kept.mkv", recording({qMakePair(frames(0, 2000, 40) + frames(6000, 8000, 40),
                                                    frames(0, 4000, 20) + frames(6000, 8000, 20))}));
    // A stream that reconnected: time goes back 3 s and nothing is missing.
    write("e_back.mkv", recording({both(0, 4000), both(1000, 3000)}));
    write("f_damaged.mkv", recording({both(0, 2000), both(5000, 7000)}, true));
    write("g_notes.mkv", "not a video\n");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-f", "lavfi", "-i",
                  "sine=duration=6", "-vf", "setpts='if(gte(T,3),PTS+3/TB,PTS)'", "-af", "asetpts='if(gte(T,3),PTS+3/TB,PTS)'",
                  "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts", media("h_stream.ts")});
    QVERIFY(ffmpeg.waitForFinished(120000));
    QCOMPARE(ffmpeg.exitCode(), 0);
}

tst_FrontEnds::TSaidOfFiles tst_FrontEnds::commandLine()
{
    QProcess cli;
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/timeweld-cli"),
              {"analyse", "--json", "--temp", FHome->path(), FMedia.path()});
    if (!cli.waitForFinished(120000))
        return {};
    const QJsonArray files = QJsonDocument::fromJson(cli.readAllStandardOutput()).object().value("files").toArray();
    TSaidOfFiles said;
    for (const QJsonValue &value : files) {
        const QJsonObject file = value.toObject();
        TSaid one;
        one.Verdict = file.value("status").toInt() == 0 ? file.value("verdict").toString() : QStringLiteral("failed");
        one.Repairable = file.value("repairable").toBool();
        one.Gaps = file.value("gap_count").toInt();
        one.RemovedMs = qRound64(file.value("removed_ms").toDouble());
        said[QFileInfo(file.value("path").toString()).fileName()] = one;
    }
    return said;
}

std::unique_ptr<TForm1> tst_FrontEnds::newForm() const
{
    auto form = std::make_unique<TForm1>();
    form->show();
    form->waTempFolder->SetValue(FHome->path() + QLatin1Char('/'));
    return form;
}

tst_FrontEnds::TSaidOfFiles tst_FrontEnds::window()
{
    TSaidOfFiles said;
    const std::unique_ptr<TForm1> shown = newForm();
    TForm1 &form = *shown;
    for (const QFileInfo &file : QDir(FMedia.path()).entryInfoList(QDir::Files, QDir::Name)) {
        form.OpenFile(file.filePath());
        TSaid one;
        if (form.State() != TForm1::stReport) {
            one.Verdict = QStringLiteral("failed");
        } else {
            const TAnalysisResult &result = form.FichierAnalyse->Result();
            one.Verdict = VerdictName(form.FJob->Outlook().Verdict);
            one.Repairable = form.naFix->isEnabled();
            one.Gaps = int(result.Gaps.size());
            one.RemovedMs = qRound64(double(result.Plan.RemovedTime()) / 1e6);
            // The report offers the repair exactly when the button does.
            const bool offered = form.leComment->RichText().contains(QStringLiteral("<link fix>"));
            if (offered != one.Repairable)
                one.Verdict += QStringLiteral(" (report and button disagree)");
        }
        said[file.fileName()] = one;
    }
    return said;
}

tst_FrontEnds::TSaidOfFiles tst_FrontEnds::queue()
{
    TSaidOfFiles said;
    const std::unique_ptr<TForm1> form = newForm();
    form->OpenQueue({FMedia.path()});
    TQueue &queue = *form->Queue;
    if (!QTest::qWaitFor([&queue] { return !queue.Busy(); }, 120000))
        return {};
    for (const auto &job : queue.Model()->Jobs()) {
        TSaid one;
        if (job->Status == TQueueJob::Failed) {
            one.Verdict = QStringLiteral("failed");
        } else {
            const TJobSummary &summary = job->Summary;
            one.Verdict = VerdictName(summary.Outlook.Verdict);
            one.Repairable = job->Repairable();
            one.Gaps = summary.Gaps;
            one.RemovedMs = qRound64(double(summary.Removed) / 1e6);
            // The row's status tells the verdict as the report would.
            if (queue.Model()->StatusText(*job) != VerdictText(summary.Outlook))
                one.Verdict += QStringLiteral(" (status says %1)").arg(queue.Model()->StatusText(*job));
        }
        said[QFileInfo(job->FileName).fileName()] = one;
    }
    return said;
}

void tst_FrontEnds::verdictsAgree()
{
    const TSaidOfFiles cli = commandLine();
    const TSaidOfFiles shown = window();
    const TSaidOfFiles queued = queue();
    QCOMPARE(cli.size(), size_t(8));
    QCOMPARE(shown.size(), cli.size());
    QCOMPARE(queued.size(), cli.size());
    for (const auto &[name, said] : cli) {
        const TSaid &byWindow = shown.at(name);
        const TSaid &byQueue = queued.at(name);
        QVERIFY2(byWindow == said, qPrintable(QStringLiteral("%1: the command line says %2, the window %3").arg(name, said.Text(), byWindow.Text())));
        QVERIFY2(byQueue == said, qPrintable(QStringLiteral("%1: the command line says %2, the queue %3").arg(name, said.Text(), byQueue.Text())));
    }
    // And what they agree on is what each file is.
    const std::map<QString, QString> expected{
        {"a_clean.mkv", "clean"},       {"b_gap.mkv", "remove"}, {"c_kept.mkv", "keep"},
        {"d_partly_kept.mkv", "partly_keep"}, {"e_back.mkv", "mend"}, {"f_damaged.mkv", "remove"},
        {"g_notes.mkv", "failed"},      {"h_stream.ts", "remove"},
    };
    for (const auto &[name, verdict] : expected)
        QVERIFY2(cli.at(name).Verdict == verdict, qPrintable(QStringLiteral("%1: %2").arg(name, cli.at(name).Text())));
    QVERIFY(cli.at("b_gap.mkv").Repairable && !cli.at("c_kept.mkv").Repairable && cli.at("e_back.mkv").Repairable);
}

QTEST_MAIN(tst_FrontEnds)
#include "tst_frontends.moc"
