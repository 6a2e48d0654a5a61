#include "workflow/uQueue.h"

#include "matroska/MuxerProcess.h"
#include "matroska/RepairFiles.h"
#include "platform/FileNames.h"
#include "workflow/RecordingFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The status column of a running row: a progress bar with the status as its text.
class TProgressDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int progress = index.data(TQueueModel::ProgressRole).toInt();
        if (progress < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(1, 1, -1, -1);
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = progress;
        bar.text = QStringLiteral("%1 %2 %").arg(index.data().toString()).arg(progress);
        bar.textVisible = true;
        bar.state = option.state | QStyle::State_Horizontal;
        QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
    }
};

}

TQueue::TQueue(QWidget *parent)
    : QWidget(parent)
    , FModel(new TQueueModel(this))
    , FView(new QTreeView(this))
    , FRepairSelected(new QPushButton(tr("Réparer la sélection"), this))
    , FRepairAll(new QPushButton(tr("Réparer tout ce qui a des gaps"), this))
    , FStop(new QPushButton(tr("Arrêter"), this))
    , FSummary(new QLabel(this))
    , FAnalyses(Workers())
{
    setObjectName(QStringLiteral("Queue"));
    FRepairs.setMaxThreadCount(1);

    FView->setModel(FModel);
    FView->setRootIsDecorated(false);
    FView->setUniformRowHeights(true);
    FView->setAlternatingRowColors(true);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setItemDelegateForColumn(TQueueModel::StatusColumn, new TProgressDelegate(FView));
    FView->header()->setStretchLastSection(true);
    FView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FView->header()->setSectionResizeMode(TQueueModel::FileColumn, QHeaderView::Interactive);
    FView->header()->resizeSection(TQueueModel::FileColumn, 240);
    FSummary->setWordWrap(true);
    FSummary->setObjectName(QStringLiteral("QueueSummary"));
    FStop->setToolTip(tr("Arrête les analyses et la réparation en cours (Échap)"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FSummary, 1);
    buttons->addWidget(FRepairSelected);
    buttons->addWidget(FRepairAll);
    buttons->addWidget(FStop);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 0);
    layout->addWidget(FView, 1);
    layout->addLayout(buttons);

    connect(FRepairSelected, &QPushButton::clicked, this, &TQueue::RepairSelected);
    connect(FRepairAll,      &QPushButton::clicked, this, &TQueue::RepairAllWithGaps);
    connect(FStop,           &QPushButton::clicked, this, &TQueue::Stop);
    connect(FView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TQueue::ShowCurrent);
    connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TQueue::UpdateButtons);
    UpdateButtons();
}

TQueue::~TQueue()
{
    for (const auto &job : FModel->Jobs())
        job->Job->Control.Cancel = true;
    FAnalyses.waitForDone();
    FRepairs.waitForDone();
}

int TQueue::AnalysesAtOnce()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

QThreadPool &TQueue::Workers()
{
    static QThreadPool workers;
    static const bool sized = [] {
        workers.setMaxThreadCount(AnalysesAtOnce());
        return true;
    }();
    Q_UNUSED(sized);
    return workers;
}

TJobSettings TQueue::CurrentSettings() const
{
    return FSettingsSource ? FSettingsSource() : TJobSettings();
}

int TQueue::Add(const QStringList &paths)
{
    int added = 0;
    for (const QString &file : RecordingFiles(paths, true)) {
        const QString path = platform::absoluteFileName(file);
        const auto listed = std::find_if(FModel->Jobs().begin(), FModel->Jobs().end(),
                                         [&path](const auto &job) { return job->FileName == path; });
        if (listed == FModel->Jobs().end()) {
            auto job = std::make_shared<TQueueJob>(path);
            FModel->Append(job);
            StartAnalysis(job);
            ++added;
        } else if ((*listed)->Status == TQueueJob::Stopped && !(*listed)->HasAnalysis()) {
            StartAnalysis(*listed);
            ++added;
        }
    }
    UpdateButtons();
    return added;
}

void TQueue::StartAnalysis(const std::shared_ptr<TQueueJob> &job)
{
    job->Status = TQueueJob::Waiting;
    job->Reason.clear();
    TRecordingJob &recording = *job->Job;
    recording.Control.Cancel = false;
    job->PostedProgress = -1;
    recording.Control.Progress = [this, target = job.get()](double fraction) { PostProgress(target, fraction); };
    recording.Settings = CurrentSettings();
    JobChanged(job.get());
    FAnalyses.start([this, job] {
        QMetaObject::invokeMethod(this, [this, target = job.get()] { AnalysisStarted(target); }, Qt::QueuedConnection);
        const bool analysed = job->Job->Analyse();
        QMetaObject::invokeMethod(this, [this, job, analysed] { AnalysisEnded(job, analysed); }, Qt::QueuedConnection);
    });
}

void TQueue::AnalysisStarted(TQueueJob *job)
{
    if (job->Status != TQueueJob::Waiting)
        return;
    job->Status = TQueueJob::Analysing;
    job->Progress = 0;
    JobChanged(job);
}

void TQueue::AnalysisEnded(const std::shared_ptr<TQueueJob> &job, bool analysed)
{
    TRecordingJob &recording = *job->Job;
    if (recording.Control.Cancel) {
        job->Status = TQueueJob::Stopped;
        recording.Release();
    } else if (analysed) {
        job->Summary = SummaryOf(recording);
        job->Status = TQueueJob::Analysed;
    } else {
        job->Status = TQueueJob::Failed;
        if (recording.Error() == TJobError::Open)
            job->Reason = tr("ouverture impossible (%1)").arg(recording.ErrorDetail());
        else
            job->Reason = recording.ErrorMessage().isEmpty() ? recording.ErrorDetail() : recording.ErrorMessage();
        recording.Release();
    }
    JobChanged(job.get());
    if (FView->currentIndex().row() == FModel->RowOf(job.get()))
        ShowCurrent();
}

void TQueue::RepairSelected()
{
    QModelIndexList rows = FView->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex &row : rows)
        QueueRepair(FModel->Job(row.row()));
    StartNextRepair();
}

void TQueue::RepairCurrent()
{
    QueueRepair(FModel->Job(FView->currentIndex().row()));
    StartNextRepair();
}

void TQueue::RepairAllWithGaps()
{
    for (const auto &job : FModel->Jobs())
        QueueRepair(job);
    StartNextRepair();
}

void TQueue::QueueRepair(const std::shared_ptr<TQueueJob> &job)
{
    if (!job || !job->Repairable())
        return;
    job->Status = TQueueJob::RepairWaiting;
    job->Reason.clear();
    job->Job->Control.Cancel = false;
    FRepairQueue.push_back(job);
    JobChanged(job.get());
}

void TQueue::StartNextRepair()
{
    if (FRepairing || FRepairQueue.empty())
        return;
    FRepairing = FRepairQueue.front();
    FRepairQueue.pop_front();
    const std::shared_ptr<TQueueJob> job = FRepairing;
    job->Status = TQueueJob::Repairing;
    job->Progress = 0;
    job->PostedProgress = -1;
    TRecordingJob &recording = *job->Job;
    // The row follows the muxer's progress, not the walks of the repair's own check.
    recording.Control.Progress = nullptr;
    // A repair is made with the settings of the moment; the analysis keeps its tolerance.
    const int32_t tolerance = recording.Settings.Tolerance;
    recording.Settings = CurrentSettings();
    recording.Settings.Tolerance = tolerance;
    JobChanged(job.get());
    recording.OnMuxerOutput = [this, target = job.get()](const QByteArray &chunk) {
        const int percent = MuxerProgress(chunk);
        if (percent >= 0)
            PostProgress(target, percent / 100.0);
        return true;
    };
    FRepairs.start([this, job] {
        const bool repaired = job->Job->Repair();
        job->Job->OnMuxerOutput = nullptr;
        QMetaObject::invokeMethod(this, [this, job, repaired] { RepairEnded(job, repaired); }, Qt::QueuedConnection);
    });
}

void TQueue::RepairEnded(const std::shared_ptr<TQueueJob> &job, bool repaired)
{
    FRepairing.reset();
    const TRecordingJob &recording = *job->Job;
    const TRepairResult &result = recording.Outcome();
    if (recording.Control.Cancel) {
        job->Status = TQueueJob::Stopped;
    } else if (repaired && result.NothingToRemove) {
        job->Status = TQueueJob::NothingToRemove;
    } else if (repaired) {
        job->Status = TQueueJob::Repaired;
        job->OutputFile = result.OutputFile;
        job->RepairRemoved = result.RemovedTime;
    } else {
        job->Status = TQueueJob::RepairFailed;
        job->Reason = recording.ErrorMessage();
    }
    JobChanged(job.get());
    if (FView->currentIndex().row() == FModel->RowOf(job.get()))
        ShowCurrent();
    StartNextRepair();
}

void TQueue::Stop()
{
    for (const auto &job : FModel->Jobs()) {
        if (job->Status == TQueueJob::Waiting || job->Running())
            job->Job->Control.Cancel = true;
    }
    for (const auto &job : FRepairQueue) {
        job->Status = TQueueJob::Stopped;
        JobChanged(job.get());
    }
    FRepairQueue.clear();
}

bool TQueue::Busy() const
{
    return std::any_of(FModel->Jobs().begin(), FModel->Jobs().end(), [](const auto &job) {
        return job->Status == TQueueJob::Waiting || job->Status == TQueueJob::RepairWaiting || job->Running();
    });
}

void TQueue::PostProgress(TQueueJob *job, double fraction)
{
    const int percent = std::clamp(int(fraction * 100), 0, 100);
    if (job->PostedProgress.exchange(percent) == percent)
        return;
    QMetaObject::invokeMethod(this, [this, job, percent] {
        if (!job->Running())
            return;
        job->Progress = percent;
        FModel->Changed(job);
    }, Qt::QueuedConnection);
}

void TQueue::JobChanged(const TQueueJob *job)
{
    FModel->Changed(job);
    FSummary->setText(SummaryText());
    UpdateButtons();
    if (!Busy())
        emit Idle();
}

QString TQueue::SummaryText() const
{
    int analysed = 0;
    int withGaps = 0;
    int repaired = 0;
    int64_t toRemove = 0;
    int64_t removed = 0;
    QStringList failures;
    for (const auto &job : FModel->Jobs()) {
        analysed += job->HasAnalysis() ? 1 : 0;
        withGaps += job->HasAnalysis() && job->Summary.Outlook.Repairable ? 1 : 0;
        toRemove += job->HasAnalysis() ? job->Summary.Removed : 0;
        repaired += job->Status == TQueueJob::Repaired ? 1 : 0;
        removed += job->Status == TQueueJob::Repaired ? job->RepairRemoved : 0;
        if (job->Status == TQueueJob::Failed || job->Status == TQueueJob::RepairFailed)
            failures << tr("%1 : %2").arg(QFileInfo(job->FileName).fileName(), job->Reason);
    }
    QString text = tr("%1 analysé(s), %2 avec des gaps (%3 à retirer), %4 réparé(s) (%5 retiré), %6 en échec")
                       .arg(analysed).arg(withGaps).arg(WindowTimeText(toRemove)).arg(repaired)
                       .arg(WindowTimeText(removed)).arg(failures.size());
    if (!failures.isEmpty())
        text += tr(" : ") + failures.join(QStringLiteral("; "));
    return text;
}

void TQueue::ShowCurrent()
{
    const std::shared_ptr<TQueueJob> job = FModel->Job(FView->currentIndex().row());
    if (!job || !job->HasAnalysis() || job->Running() || !job->Job->Analysis())
        return;
    emit ReportRequested(job->Job, job->Status == TQueueJob::Repaired);
}

void TQueue::UpdateButtons()
{
    const auto &jobs = FModel->Jobs();
    bool selectedRepairable = false;
    for (const QModelIndex &row : FView->selectionModel()->selectedRows()) {
        const auto job = FModel->Job(row.row());
        selectedRepairable = selectedRepairable || (job && job->Repairable());
    }
    FRepairSelected->setEnabled(selectedRepairable);
    FRepairAll->setEnabled(std::any_of(jobs.begin(), jobs.end(), [](const auto &job) { return job->Repairable(); }));
    FStop->setEnabled(Busy());
}
