#pragma once

#include "matroska/RecordingJob.h"
#include "workflow/QueueModel.h"

#include <QHash>
#include <QMutex>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QTimer;
class QTreeView;

// What to do with a repair whose copy's name is already taken by a file.
enum class TCopyChoice { Replace, KeepBoth, Skip };

// Many recordings at once: a list of files with what their analyses found, analysed in the
// background as many at a time as AnalysesAtOnce, and repaired one at a time. Every job has its
// own analyser and control; the workers never touch a widget, they post what they have to say
// to this object, which takes them in batches a few times a second: the window's thread does no
// more per file than a row's update. Selecting a row asks for its report.
class TQueue : public QWidget
{
    Q_OBJECT

public:
    explicit TQueue(QWidget *parent = nullptr);
    ~TQueue() override;

    // The machine's cores, at most 4: more walks at once would only make one disk seek.
    static int AnalysesAtOnce();
    // The workers every analysis of the window runs on: the queue's, and the one file's.
    static QThreadPool &Workers();

    // The settings every analysis and repair starts with, asked for as each one starts: the
    // window's as they are then.
    void SetSettingsSource(std::function<TJobSettings()> source) { FSettingsSource = std::move(source); }
    void SetSettings(const TJobSettings &settings)
    {
        SetSettingsSource([settings] { return settings; });
    }
    // Asked once per repair request when copies of some of its files are already there, with
    // their names; without it they are kept and the new copies take the next free names.
    void SetCopyQuestion(std::function<TCopyChoice(const QStringList &copies)> ask) { FCopyQuestion = std::move(ask); }
    // Lists the recordings the paths name, folders searched with their subfolders, and starts
    // analysing them. A file already listed comes again only when it was stopped. Answers how
    // many rows were added or started again. A folder without recordings is told by Notice.
    int Add(const QStringList &paths);
    // What the last Add found worth telling (a folder without recordings); empty otherwise.
    const QString &Notice() const { return FNotice; }
    // Rows analysed with another tolerance are analysed again.
    void Reanalyse(int32_t tolerance);
    // The selected rows go, their work stopped; Clear empties the queue.
    void RemoveSelected();
    void Clear();
    // The selected rows that failed or were stopped start again: their analysis, or their repair.
    void RetrySelected();
    void ShowSelectedInFileManager();
    // The row whose report is shown, null when none is current.
    std::shared_ptr<TQueueJob> Current() const;
    void RepairSelected();
    // Repairs the current row, the one whose report is shown.
    void RepairCurrent();
    void RepairAllWithGaps();
    // Stops the queue: the analyses running, the repair running, whose partial output goes, and
    // everything waiting.
    void Stop();
    // Something runs or waits.
    bool Busy() const;

    TQueueModel *Model() const { return FModel; }
    QTreeView *View() const { return FView; }
    QString SummaryText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The report of an analysed row; repaired tells that its repair has written a file.
    void ReportRequested(std::shared_ptr<TRecordingJob> job, bool repaired);
    // The current row has no report to show, or no row is current: file is its name, or empty,
    // why a sentence that tells it.
    void NoReport(const QString &file, const QString &why);
    // Nothing runs or waits any more.
    void Idle();

private:
    void CreateActions();
    void FitFileColumn();
    void StartAnalysis(const std::shared_ptr<TQueueJob> &job);
    void AnalysisEnded(const std::shared_ptr<TQueueJob> &job, const std::shared_ptr<TRecordingJob> &recording, bool analysed);
    // Queues the rows that can be repaired, asking once what to do with the copies already there.
    void RepairRows(const std::vector<std::shared_ptr<TQueueJob>> &jobs);
    void QueueRepair(const std::shared_ptr<TQueueJob> &job, bool replaceCopy);
    void StartNextRepair();
    void RepairEnded(const std::shared_ptr<TQueueJob> &job, bool repaired);
    void Remove(const std::shared_ptr<TQueueJob> &job);
    std::vector<std::shared_ptr<TQueueJob>> SelectedJobs() const;
    // Called by a worker: the change is made on this object's thread with the next batch.
    void Post(std::function<void()> change);
    void RequestFlush();
    void Flush();
    // Called by a worker: posts the progress when its percent has changed.
    void PostProgress(TQueueJob *job, double fraction);
    void JobChanged(const TQueueJob *job);
    // The rows marked changed are shown, with the summary, the buttons and the current report.
    void ShowChanges();
    void ShowCurrent();
    void UpdateButtons();
    TJobSettings CurrentSettings() const;

    std::function<TJobSettings()> FSettingsSource;
    std::function<TCopyChoice(const QStringList &)> FCopyQuestion;
    TQueueModel *FModel;
    QTreeView *FView;
    QPushButton *FRepairSelected;
    QPushButton *FRepairAll;
    QPushButton *FStop;
    QLabel *FSummary;
    QAction *FOpenAction;
    QAction *FShowAction;
    QAction *FRetryAction;
    QAction *FRemoveAction;
    QAction *FClearAction;
    QString FNotice;
    int FStatusWidth = 0;
    QThreadPool &FAnalyses;
    // One repair at a time: each is a muxer run that reads and writes whole files.
    QThreadPool FRepairs;
    std::deque<std::shared_ptr<TQueueJob>> FRepairQueue;
    std::shared_ptr<TQueueJob> FRepairing;
    // The copies written in this session, by the absolute name of their recording.
    struct TCopy
    {
        QString File;
        TRepairMode Mode;
    };
    QHash<QString, TCopy> FCopies;
    // What the workers posted, taken by the next batch.
    QMutex FPostedLock;
    std::vector<std::function<void()>> FPosted;
    std::atomic<bool> FFlushRequested{false};
    QTimer *FFlushTimer;
    // Rows changed since they were last shown; the current one's report is shown again.
    int FFirstChanged = -1;
    int FLastChanged = -1;
    bool FCurrentChanged = false;
};
