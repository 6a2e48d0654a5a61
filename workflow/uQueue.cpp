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

// Runs on a worker: opens and analyses the job's file with its own analyser and control.
bool AnalyseJob(TQueueJob &job, const TQueueSettings &settings)
{
    if (job.Control.Cancel)
        return false;
    job.Analyser = OpenRecording(job.FileName);
    job.Analyser->Control = &job.Control;
    if (!job.Analyser->Opened()) {
        job.Reason = TQueue::tr("ouverture impossible (%1)").arg(job.Analyser->OpenError);
        return false;
    }
    const QString folder = job.Analyser->MakeOwnFolder(settings.TempFolder);
    if (!folder.isEmpty() && job.Analyser->Analyse(folder, settings.Tolerance))
        return true;
    job.Reason = job.Analyser->FailureReason;
    return false;
}

}

TQueue::TQueue(QWidget *parent)
    : QWidget(parent)
    , FModel(new TQueueModel(this))
    , FView(new QTreeView(this))
    , FRepairSelected(new QPushButton(tr("Réparer la sélection"), this))
    , FRepairAll(new QPushButton(tr("Réparer tout ce qui a des gaps"), this))
    , FStop(new QPushButton(tr("Arrêter"), this))
    , FSummary(new QLabel(this))
{
    setObjectName(QStringLiteral("Queue"));
    FAnalyses.setMaxThreadCount(AnalysesAtOnce());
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
        job->Control.Cancel = true;
    FAnalyses.waitForDone();
    FRepairs.waitForDone();
}

int TQueue::AnalysesAtOnce()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

int TQueue::Add(const QStringList &paths)
{
    int added = 0;
    for (const QString &file : RecordingFiles(paths, true)) {
        const QString path = platform::absoluteFileName(file);
        const auto listed = std::find_if(FModel->Jobs().begin(), FModel->Jobs().end(),
                                         [&path](const auto &job) { return job->FileName == path; });
        if (listed == FModel->Jobs().end()) {
            auto job = std::make_shared<TQueueJob>();
            job->FileName = path;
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
    job->Control.Cancel = false;
    job->PostedProgress = -1;
    job->Control.Progress = [this, target = job.get()](double fraction) { PostProgress(target, fraction); };
    JobChanged(job.get());
    const TQueueSettings settings = FSettingsSource ? FSettingsSource() : TQueueSettings();
    FAnalyses.start([this, job, settings] {
        QMetaObject::invokeMethod(this, [this, target = job.get()] { AnalysisStarted(target); }, Qt::QueuedConnection);
        const bool analysed = AnalyseJob(*job, settings);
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
    if (job->Control.Cancel) {
        job->Status = TQueueJob::Stopped;
        job->Analyser.reset();
    } else if (analysed) {
        job->TakeSummary();
        job->Status = TQueueJob::Analysed;
    } else {
        job->Status = TQueueJob::Failed;
        job->Analyser.reset();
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

bool TQueue::Repairable(const TQueueJob &job) const
{
    const bool settled = job.Status == TQueueJob::Analysed || job.Status == TQueueJob::Stopped
        || job.Status == TQueueJob::RepairFailed;
    return settled && job.HasAnalysis() && job.Gaps > 0;
}

void TQueue::QueueRepair(const std::shared_ptr<TQueueJob> &job)
{
    if (!job || !Repairable(*job))
        return;
    job->Status = TQueueJob::RepairWaiting;
    job->Reason.clear();
    job->Control.Cancel = false;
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
    // The row follows the muxer's progress, not the walks of the repair's own check.
    job->Control.Progress = nullptr;
    JobChanged(job.get());
    const TQueueSettings settings = FSettingsSource ? FSettingsSource() : TQueueSettings();
    TAnalyseFichierMKV &analyser = *job->Analyser;
    const QString output = RepairOutputFile(job->FileName, settings.SameFolder, settings.SaveFolder, analyser.Container);
    // A folder that cannot be made is the repair's to report.
    if (!settings.SameFolder)
        QDir().mkpath(settings.SaveFolder);
    analyser.OnMkvmergeOutput = [this, target = job.get()](const QByteArray &chunk) {
        const int percent = MuxerProgress(chunk);
        if (percent >= 0)
            PostProgress(target, percent / 100.0);
        return true;
    };
    FRepairs.start([this, job, output, settings] {
        const bool repaired = RepairRecording(*job->Analyser, output, settings.Mkvmerge, settings.Mode);
        job->Analyser->OnMkvmergeOutput = nullptr;
        QMetaObject::invokeMethod(this, [this, job, repaired] { RepairEnded(job, repaired); }, Qt::QueuedConnection);
    });
}

void TQueue::RepairEnded(const std::shared_ptr<TQueueJob> &job, bool repaired)
{
    FRepairing.reset();
    const TRepairResult &result = job->Analyser->LastRepair;
    if (job->Control.Cancel) {
        job->Status = TQueueJob::Stopped;
    } else if (repaired && result.NothingToRemove) {
        job->Status = TQueueJob::NothingToRemove;
    } else if (repaired) {
        job->Status = TQueueJob::Repaired;
        job->OutputFile = result.OutputFile;
        job->RepairRemoved = result.RemovedTime;
    } else {
        job->Status = TQueueJob::RepairFailed;
        job->Reason = job->Analyser->RepairFailureMessage;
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
            job->Control.Cancel = true;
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
    double toRemove = 0;
    double removed = 0;
    QStringList failures;
    for (const auto &job : FModel->Jobs()) {
        analysed += job->HasAnalysis() ? 1 : 0;
        withGaps += job->HasAnalysis() && job->Gaps > 0 ? 1 : 0;
        toRemove += job->HasAnalysis() ? job->RemovedTime : 0;
        repaired += job->Status == TQueueJob::Repaired ? 1 : 0;
        removed += job->Status == TQueueJob::Repaired ? job->RepairRemoved : 0;
        if (job->Status == TQueueJob::Failed || job->Status == TQueueJob::RepairFailed)
            failures << tr("%1 : %2").arg(QFileInfo(job->FileName).fileName(), job->Reason);
    }
    QString text = tr("%1 analysé(s), %2 avec des gaps (%3 à retirer), %4 réparé(s) (%5 retiré), %6 en échec")
                       .arg(analysed).arg(withGaps).arg(MillisecondsText(toRemove)).arg(repaired)
                       .arg(MillisecondsText(removed)).arg(failures.size());
    if (!failures.isEmpty())
        text += tr(" : ") + failures.join(QStringLiteral("; "));
    return text;
}

void TQueue::ShowCurrent()
{
    const std::shared_ptr<TQueueJob> job = FModel->Job(FView->currentIndex().row());
    if (!job || !job->HasAnalysis() || job->Running() || !job->Analyser)
        return;
    // The report shares the job: its analyser and the control it points to live as long as either.
    emit ReportRequested(std::shared_ptr<TAnalyseFichierMKV>(job, job->Analyser.get()),
                         job->Status == TQueueJob::Repaired);
}

void TQueue::UpdateButtons()
{
    const auto &jobs = FModel->Jobs();
    bool selectedRepairable = false;
    for (const QModelIndex &row : FView->selectionModel()->selectedRows()) {
        const auto job = FModel->Job(row.row());
        selectedRepairable = selectedRepairable || (job && Repairable(*job));
    }
    FRepairSelected->setEnabled(selectedRepairable);
    FRepairAll->setEnabled(std::any_of(jobs.begin(), jobs.end(), [this](const auto &job) { return Repairable(*job); }));
    FStop->setEnabled(Busy());
}
