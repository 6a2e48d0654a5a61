#pragma once

#include "matroska/RecordingJob.h"
#include "workflow/QueueModel.h"

#include <QThreadPool>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTreeView;

// Many recordings at once: a list of files with what their analyses found, analysed in the
// background as many at a time as AnalysesAtOnce, and repaired one at a time. Every job has its
// own analyser and control; the workers never touch a widget, they post what they have to say
// back to this object's thread. Selecting a row asks for its report.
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
    // Lists the recordings the paths name, folders searched with their subfolders, and starts
    // analysing them. A file already listed comes again only when it was stopped. Answers how
    // many rows were added or started again.
    int Add(const QStringList &paths);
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

signals:
    // The report of an analysed row; repaired tells that its repair has written a file.
    void ReportRequested(std::shared_ptr<TRecordingJob> job, bool repaired);
    // Nothing runs or waits any more.
    void Idle();

private:
    void StartAnalysis(const std::shared_ptr<TQueueJob> &job);
    void AnalysisStarted(TQueueJob *job);
    void AnalysisEnded(const std::shared_ptr<TQueueJob> &job, bool analysed);
    void QueueRepair(const std::shared_ptr<TQueueJob> &job);
    void StartNextRepair();
    void RepairEnded(const std::shared_ptr<TQueueJob> &job, bool repaired);
    // Called by a worker: posts the progress when its percent has changed.
    void PostProgress(TQueueJob *job, double fraction);
    void JobChanged(const TQueueJob *job);
    void ShowCurrent();
    void UpdateButtons();
    TJobSettings CurrentSettings() const;

    std::function<TJobSettings()> FSettingsSource;
    TQueueModel *FModel;
    QTreeView *FView;
    QPushButton *FRepairSelected;
    QPushButton *FRepairAll;
    QPushButton *FStop;
    QLabel *FSummary;
    QThreadPool &FAnalyses;
    // One repair at a time: each is a muxer run that reads and writes whole files.
    QThreadPool FRepairs;
    std::deque<std::shared_ptr<TQueueJob>> FRepairQueue;
    std::shared_ptr<TQueueJob> FRepairing;
};
