#pragma once

#include "matroska/RecordingJob.h"
#include "workflow/JobReport.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

// One recording of the queue: its own job, so that it runs on a worker thread of its own. The
// worker touches only Job; everything else is the window's.
struct TQueueJob
{
    enum TStatus {
        Waiting,
        Analysing,
        Analysed,
        Failed,
        Stopped,
        RepairWaiting,
        Repairing,
        Repaired,
        NothingToRemove,
        RepairFailed,
        // A copy written by an earlier repair with the same mode is still there: none is written.
        AlreadyRepaired,
        // A copy was there under the output's name, and the user chose to leave it alone.
        Skipped
    };

    explicit TQueueJob(const QString &fileName)
        : FileName(fileName)
        , Job(std::make_shared<TRecordingJob>(fileName, TJobSettings()))
    {
    }

    QString FileName;
    // Used by one thread at a time: a worker while the row runs, the window's otherwise.
    std::shared_ptr<TRecordingJob> Job;
    TStatus Status = Waiting;
    // Percent of the analysis or the repair running; the last one posted by the worker.
    int Progress = 0;
    std::atomic<int> PostedProgress{-1};
    // Why it failed, in the window's language.
    QString Reason;
    // What the analysis found, taken once it has ended well.
    TJobSummary Summary;
    // What its repair wrote (or found already written) and the time it took out.
    QString OutputFile;
    int64_t RepairRemoved = 0;

    bool Running() const { return Status == Analysing || Status == Repairing; }
    // Waiting or running: the row is not settled.
    bool Pending() const { return Status == Waiting || Status == RepairWaiting || Running(); }
    // The analysis ended well: the report and the repair can use it.
    bool HasAnalysis() const { return Summary.Analysed; }
    // A repair can start: the row is settled and its job would write a file.
    bool Repairable() const;
};

// The queue's rows: a file each, its summary and its status with the progress of its step.
class TQueueModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The status and its progress come right after the name, so that a narrow window shows them.
    enum TColumn { FileColumn, StatusColumn, DurationColumn, GapsColumn, RemovedColumn, KeptColumn, DamageColumn, ColumnCount };
    // The progress of a running row's step, 0 to 100, or -1 when it has none, under this role.
    static constexpr int ProgressRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void Append(const std::vector<std::shared_ptr<TQueueJob>> &jobs);
    void Remove(const TQueueJob *job);
    void Clear();
    const std::vector<std::shared_ptr<TQueueJob>> &Jobs() const { return FJobs; }
    std::shared_ptr<TQueueJob> Job(int row) const;
    // The row of a listed file, by its absolute name; null when it is not listed.
    std::shared_ptr<TQueueJob> Listed(const QString &fileName) const;
    int RowOf(const TQueueJob *job) const;
    // The row changed: its status, its progress or its summary.
    void Changed(const TQueueJob *job);
    QString StatusText(const TQueueJob &job) const;

private:
    QVariant Display(const TQueueJob &job, int column) const;
    // The value a column sorts by.
    QVariant SortKey(const TQueueJob &job, int column) const;
    void Reindex();

    std::vector<std::shared_ptr<TQueueJob>> FJobs;
    QHash<const TQueueJob *, int> FRows;
    QHash<QString, std::shared_ptr<TQueueJob>> FByName;
};
