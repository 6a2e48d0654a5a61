/*
 * Takes recordings through analysis and repair and shows them as rows of a tree view. Analyses run
 * side by side on a pool shared by the queues, while repairs wait in FRepairQueue and run one at a
 * time. Workers send back closures through Post and percentages through PostProgress; a short
 * timer then lets Flush apply them on the window's thread. JobChanged gathers the span of altered
 * rows, and ShowChanges announces it together with the summary, the buttons and the report of the
 * current row. Cancelling only raises a flag in the recording, so a stopped job settles when its
 * worker returns.
 */
#include "workflow/uQueue.h"

#include "matroska/MuxerProcess.h"
#include "matroska/RepairFiles.h"
#include "platform/FileNames.h"
#include "workflow/CvSnippets.h"
#include "workflow/RecordingFiles.h"

#include <QAction>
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
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Workers' news reach the rows at most this often: fast enough to look live, rare enough that
// hundreds of short analyses never keep the window's thread from its input.
constexpr int FlushMs = 50;
// In pixels. Used both for the narrowest name column and for the view's minimum width, so that
// name and status fit side by side without scrolling.
constexpr int FileMinimumWidth = 160;

// The status column of a running row: a progress bar with the status as its text.
class TProgressDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A negative ProgressRole means that nothing is running in the row, and the cell is drawn as
    // ordinary text. Otherwise status and figure share the bar: a status "Analyse" at 42 gives
    // "Analyse 42 %".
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
        // State_Horizontal tells the style which way the bar runs; without it a style may draw it
        // upright.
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
    , FFlushTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("Queue"));
    // A single thread, so that repairs never overlap; StartNextRepair keeps to the same rule by
    // holding back the next one.
    FRepairs.setMaxThreadCount(1);
    // Fires once per request: RequestFlush starts it again when there is more news, and an idle
    // queue costs no timer events.
    FFlushTimer->setSingleShot(true);
    FFlushTimer->setInterval(FlushMs);

    // The model comes first because the header sections and the selection model used below depend
    // on it. Setting another model later would create a new selection model, without the
    // connections made here.
    FView->setModel(FModel);
    FView->setRootIsDecorated(false);
    FView->setUniformRowHeights(true);
    FView->setAlternatingRowColors(true);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setItemDelegateForColumn(TQueueModel::StatusColumn, new TProgressDelegate(FView));
    FView->setSortingEnabled(true);
    // Column -1 means unsorted, so rows start in the model's own order; the clearable indicator
    // lets the user get back to it by clicking the header again.
    FView->header()->setSortIndicator(-1, Qt::AscendingOrder);
    FView->header()->setSortIndicatorClearable(true);
    // Sizes measured once: fitting the columns to their contents at each change would measure
    // every row each time one changes.
    QHeaderView *header = FView->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    const QFontMetrics metrics(FView->font());
    const int padding = 2 * metrics.averageCharWidth();
    for (int column = TQueueModel::DurationColumn; column < TQueueModel::ColumnCount; ++column) {
        const QString title = FModel->headerData(column, Qt::Horizontal).toString();
        // Gap counts are given room for three digits and the other figures for a time such as
        // 0:00:00.000. The title wins when it is wider.
        const int content = column == TQueueModel::GapsColumn ? metrics.horizontalAdvance(QStringLiteral("000"))
                                                                : metrics.horizontalAdvance(QStringLiteral("0:00:00.000"));
        header->resizeSection(column, std::max(metrics.horizontalAdvance(title), content) + padding);
    }
    // The waiting text is translated in TQueueModel's context, so the measure follows the
    // interface language; room for " 100 %" is added for the progress bar.
    FStatusWidth = metrics.horizontalAdvance(TQueueModel::tr("Réparation en attente")) + metrics.horizontalAdvance(QStringLiteral(" 100 %")) + padding;
    header->resizeSection(TQueueModel::StatusColumn, FStatusWidth);
    FView->setMinimumWidth(FileMinimumWidth + FStatusWidth);
    // The viewport is watched rather than the view, as its width already leaves out the vertical
    // scroll bar.
    FView->viewport()->installEventFilter(this);
    FSummary->setWordWrap(true);
    FSummary->setObjectName(QStringLiteral("QueueSummary"));
    FStop->setToolTip(tr("Arrête les analyses et la réparation en cours (Échap)"));
    CreateActions();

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
    connect(FFlushTimer,     &QTimer::timeout,      this, &TQueue::Flush);
    connect(FView,           &QTreeView::activated, this, &TQueue::ShowCurrent);
    // The report follows the current row while the buttons follow the selection, which may cover
    // several rows, hence two separate connections.
    connect(FView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TQueue::ShowCurrent);
    connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TQueue::UpdateButtons);
    // Sorting moves the rows, so the view scrolls to keep the current one in sight.
    connect(FModel, &QAbstractItemModel::layoutChanged, this, [this] { FView->scrollTo(FView->currentIndex()); });
    UpdateButtons();
}

// Only reacts to the resize and passes on the base class's answer, so the viewport still handles
// the event itself.
bool TQueue::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FView->viewport() && event->type() == QEvent::Resize)
        FitFileColumn();
    return QWidget::eventFilter(watched, event);
}

void TQueue::FitFileColumn()
{
    // The name takes the room the figures leave, and never less than enough to read it: the
    // figures scroll then, the status staying beside the name.
    int others = 0;
    // With 500 pixels of other columns, a viewport of 900 gives the name 400. A viewport of 600
    // would leave 100, so the name gets 160 and the view scrolls.
    for (int column = TQueueModel::StatusColumn; column < TQueueModel::ColumnCount; ++column)
        others += FView->header()->sectionSize(column);
    FView->header()->resizeSection(TQueueModel::FileColumn, std::max(FileMinimumWidth, FView->viewport()->width() - others));
}

void TQueue::CreateActions()
{
    const auto add = [this](const QString &text, const QKeySequence &key) {
        auto *action = new QAction(text, FView);
        action->setShortcut(key);
        // The keys work only while the view or a child of it has the focus, so Return and Delete
        // keep their usual meaning in the rest of the window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        FView->addAction(action);
        return action;
    };
    FOpenAction = add(tr("Afficher le rapport"), QKeySequence(Qt::Key_Return));
    FShowAction = add(tr("Montrer dans le gestionnaire de fichiers"), QKeySequence());
    FRetryAction = add(tr("Réessayer"), QKeySequence(Qt::CTRL | Qt::Key_R));
    FRemoveAction = add(tr("Retirer de la liste"), QKeySequence(QKeySequence::Delete));
    FClearAction = add(tr("Vider la liste"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    // The context menu is made from the actions added to the view, in the order of the calls
    // above.
    FView->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(FOpenAction,   &QAction::triggered, this, &TQueue::ShowCurrent);
    connect(FShowAction,   &QAction::triggered, this, &TQueue::ShowSelectedInFileManager);
    connect(FRetryAction,  &QAction::triggered, this, &TQueue::RetrySelected);
    connect(FRemoveAction, &QAction::triggered, this, &TQueue::RemoveSelected);
    connect(FClearAction,  &QAction::triggered, this, &TQueue::Clear);
}

// Raises the cancel flags before waiting, otherwise closing would last as long as the remaining
// work. The wait is needed because the workers' closures use this object. The analysis pool is
// shared, so the wait also covers analyses started by another queue.
TQueue::~TQueue()
{
    for (const auto &job : FModel->Jobs())
        job->Job->Control.Cancel = true;
    FAnalyses.waitForDone();
    FRepairs.waitForDone();
}

int TQueue::AnalysesAtOnce()
{
    // A machine with 16 threads gives 4, one with 2 gives 2.
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

QThreadPool &TQueue::Workers()
{
    static QThreadPool workers;
    // The initialiser of a static local runs once, on the first call, so the pool is sized before
    // it is handed out and not again afterwards.
    static const bool sized = [] {
        workers.setMaxThreadCount(AnalysesAtOnce());
        return true;
    }();
    Q_UNUSED(sized);
    return workers;
}

TJobSettings TQueue::CurrentSettings() const
{
    // With no source set, the default settings are used.
    return FSettingsSource ? FSettingsSource() : TJobSettings();
}

// Returns the number of analyses started. With three files found, one new, one listed but stopped
// before it had an analysis, and one already analysed, the result is 2: the third is left alone.
int TQueue::Add(const QStringList &paths)
{
    const QStringList found = RecordingFiles(paths, true);
    FNotice.clear();
    // The notice is prepared only when nothing at all was found. If several empty folders were
    // given, the last one is named.
    if (found.isEmpty()) {
        for (const QString &path : paths) {
            if (platform::isFolder(path))
                FNotice = tr("Le dossier %1 ne contient aucune vidéo (%2).")
                              .arg(platform::displayFileName(path), RecordingPatterns().join(QLatin1Char(' ')));
        }
    }
    std::vector<std::shared_ptr<TQueueJob>> added;
    int restarted = 0;
    for (const QString &file : found) {
        const QString path = platform::absoluteFileName(file);
        const std::shared_ptr<TQueueJob> listed = FModel->Listed(path);
        if (!listed) {
            added.push_back(std::make_shared<TQueueJob>(path));
        } else if (listed->Status == TQueueJob::Stopped && !listed->HasAnalysis()) {
            StartAnalysis(listed);
            ++restarted;
        }
    }
    // The rows must be in the model before the analyses start, since JobChanged ignores a job that
    // has no row.
    FModel->Append(added);
    for (const auto &job : added)
        StartAnalysis(job);
    ShowChanges();
    return int(added.size()) + restarted;
}

// Renews the analyses made with another tolerance. Jobs that are waiting, running, failed or
// already repaired are passed over, and so are those without an analysis.
void TQueue::Reanalyse(int32_t tolerance)
{
    for (const auto &job : FModel->Jobs()) {
        const bool settled = job->Status == TQueueJob::Analysed || job->Status == TQueueJob::Stopped
            || job->Status == TQueueJob::NothingToRemove || job->Status == TQueueJob::Skipped;
        if (settled && job->HasAnalysis() && job->Job->Settings.Tolerance != tolerance)
            StartAnalysis(job);
    }
    ShowChanges();
}

// Gives the row a fresh recording and queues its analysis. The closures keep both job and
// recording alive, even if the row is removed meanwhile, and compare job->Job with their own
// recording, so late news from a replaced one is dropped.
void TQueue::StartAnalysis(const std::shared_ptr<TQueueJob> &job)
{
    // A job of its own: the window may still show the report of the one before.
    const auto recording = std::make_shared<TRecordingJob>(job->FileName, CurrentSettings());
    job->Job = recording;
    job->Status = TQueueJob::Waiting;
    job->Reason.clear();
    job->Summary = TJobSummary();
    // -1 means no news yet; a percentage left from an earlier run would otherwise be shown by
    // Flush.
    job->PostedProgress = -1;
    // Holds a plain pointer because a shared one would form a cycle: the job owns the recording,
    // which owns this callback. The worker's own copy of job keeps the target alive during the
    // analysis.
    recording->Control.Progress = [this, target = job.get()](double fraction) { PostProgress(target, fraction); };
    JobChanged(job.get());
    FAnalyses.start([this, job, recording] {
        // The status is changed on the window's thread, not here in the worker, so the rows are
        // read and written without a lock.
        Post([this, job, recording] {
            if (job->Job == recording && job->Status == TQueueJob::Waiting) {
                job->Status = TQueueJob::Analysing;
                job->Progress = 0;
                JobChanged(job.get());
            }
        });
        const bool analysed = recording->Analyse();
        // The row's figures are taken here, so that the window's thread only shows them.
        auto summary = std::make_shared<TJobSummary>(analysed ? SummaryOf(*recording) : TJobSummary());
        Post([this, job, recording, analysed, summary] {
            if (job->Job != recording)
                return;
            job->Summary = *summary;
            AnalysisEnded(job, recording, analysed);
        });
    });
}

void TQueue::AnalysisEnded(const std::shared_ptr<TQueueJob> &job, const std::shared_ptr<TRecordingJob> &recording, bool analysed)
{
    // Tested first, because a cancelled analysis counts as stopped whatever Analyse returned.
    if (recording->Control.Cancel) {
        job->Status = TQueueJob::Stopped;
        job->Summary = TJobSummary();
        recording->Release();
    } else if (analysed) {
        job->Status = TQueueJob::Analysed;
    } else {
        job->Status = TQueueJob::Failed;
        // A file that could not be opened gets a text of its own with the detail in brackets.
        // Other errors show their message, or the detail when the message is empty.
        if (recording->Error() == TJobError::Open)
            job->Reason = tr("ouverture impossible (%1)").arg(recording->ErrorDetail());
        else
            job->Reason = recording->ErrorMessage().isEmpty() ? recording->ErrorDetail() : recording->ErrorMessage();
        recording->Release();
    }
    JobChanged(job.get());
}

std::vector<std::shared_ptr<TQueueJob>> TQueue::SelectedJobs() const
{
    QModelIndexList rows = FView->selectionModel()->selectedRows();
    // Qt does not promise an order for the selected rows; sorting makes the jobs come in the order
    // seen on screen.
    std::sort(rows.begin(), rows.end());
    std::vector<std::shared_ptr<TQueueJob>> jobs;
    for (const QModelIndex &row : rows)
        jobs.push_back(FModel->Job(row.row()));
    return jobs;
}

void TQueue::RepairSelected()
{
    RepairRows(SelectedJobs());
}

void TQueue::RepairCurrent()
{
    // With no current row the index is -1; RepairRows skips a null job.
    RepairRows({FModel->Job(FView->currentIndex().row())});
}

void TQueue::RepairAllWithGaps()
{
    RepairRows(FModel->Jobs());
}

// Works in two passes so that the user is asked once for all existing copies. The first pass drops
// what cannot be repaired or already was and notes the copies in the way; the second applies the
// single answer and queues the rest.
void TQueue::RepairRows(const std::vector<std::shared_ptr<TQueueJob>> &jobs)
{
    const TJobSettings settings = CurrentSettings();
    std::vector<std::shared_ptr<TQueueJob>> repairable;
    QStringList copies;
    for (const auto &job : jobs) {
        if (!job || !job->Repairable())
            continue;
        const TCopy done = FCopies.value(job->FileName, TCopy{QString(), settings.Mode});
        // As for one file: a copy made in this session with the same mode is the repair.
        if (!done.File.isEmpty() && done.Mode == settings.Mode && platform::isFile(done.File)) {
            // A row already marked Repaired keeps that status, and with it its share of the
            // removed time in the summary.
            if (job->Status != TQueueJob::Repaired) {
                job->Status = TQueueJob::AlreadyRepaired;
                job->OutputFile = done.File;
                JobChanged(job.get());
            }
            continue;
        }
        // The current settings are taken over before the name of the copy is asked for.
        job->Job->TakeRepairSettings(settings);
        const QString copy = job->Job->CopyFile();
        if (QFileInfo::exists(copy) || platform::isFile(copy))
            copies << copy;
        repairable.push_back(job);
    }
    // Without an existing copy, or without a handler to ask, both files are kept.
    const TCopyChoice choice = copies.isEmpty() || !FCopyQuestion ? TCopyChoice::KeepBoth : FCopyQuestion(copies);
    for (const auto &job : repairable) {
        const QString copy = job->Job->CopyFile();
        // The answer concerns only jobs whose copy exists. If one of three has a copy, Skip leaves
        // that one out and still repairs the other two.
        if (choice == TCopyChoice::Skip && copies.contains(copy)) {
            job->Status = TQueueJob::Skipped;
            job->OutputFile = copy;
            JobChanged(job.get());
        } else {
            QueueRepair(job, choice == TCopyChoice::Replace && copies.contains(copy));
        }
    }
    StartNextRepair();
    ShowChanges();
}

void TQueue::QueueRepair(const std::shared_ptr<TQueueJob> &job, bool replaceCopy)
{
    job->Status = TQueueJob::RepairWaiting;
    job->Reason.clear();
    // An earlier Stop may have left the flag raised; RepairEnded would then report this new repair
    // as stopped.
    job->Job->Control.Cancel = false;
    job->Job->Settings.ReplaceCopy = replaceCopy;
    FRepairQueue.push_back(job);
    JobChanged(job.get());
}

// FRepairing marks the one repair under way. Called after queueing and again at the end of each
// repair, this works through the queue without a loop.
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
    const std::shared_ptr<TRecordingJob> recording = job->Job;
    // The row follows the muxer's progress, not the walks of the repair's own check.
    recording->Control.Progress = nullptr;
    // A repair is made with the settings of the moment; the analysis keeps its tolerance, the
    // request its answer about the copy there.
    const bool replace = recording->Settings.ReplaceCopy;
    recording->TakeRepairSettings(CurrentSettings());
    recording->Settings.ReplaceCopy = replace;
    JobChanged(job.get());
    recording->OnMuxerOutput = [this, target = job.get()](const QByteArray &chunk) {
        // A negative result means that the chunk holds no progress, and it is ignored; 50 is
        // passed on as 0.5.
        const int percent = MuxerProgress(chunk);
        if (percent >= 0)
            PostProgress(target, percent / 100.0);
        return true;
    };
    FRepairs.start([this, job, recording] {
        const bool repaired = recording->Repair();
        // Cleared before the end is posted, so the callback with its plain job pointer does not
        // outlive the repair.
        recording->OnMuxerOutput = nullptr;
        Post([this, job, repaired] { RepairEnded(job, repaired); });
    });
}

// Also runs for a row removed during its repair: the closure still holds the job, JobChanged finds
// no row, and the next repair starts as usual.
void TQueue::RepairEnded(const std::shared_ptr<TQueueJob> &job, bool repaired)
{
    // Must come before StartNextRepair, which returns at once while a repair is recorded here.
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
        // Remembered by source file together with the mode, so RepairRows can recognise a copy
        // made in this session.
        FCopies.insert(job->FileName, TCopy{result.OutputFile, recording.Settings.Mode});
    } else {
        job->Status = TQueueJob::RepairFailed;
        job->Reason = recording.ErrorMessage();
    }
    JobChanged(job.get());
    StartNextRepair();
}

// Jobs handed to a pool only get the flag and change status when their worker reports back.
// Repairs still in FRepairQueue have no worker to report for them, so they are marked stopped
// here.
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
    ShowChanges();
}

void TQueue::Remove(const std::shared_ptr<TQueueJob> &job)
{
    // A worker may still hold the job after its row is gone, so it is told to give up. A repair
    // under way stays in FRepairing until RepairEnded.
    job->Job->Control.Cancel = true;
    FRepairQueue.erase(std::remove(FRepairQueue.begin(), FRepairQueue.end(), job), FRepairQueue.end());
    FModel->Remove(job.get());
}

void TQueue::RemoveSelected()
{
    // SelectedJobs returns its own list of pointers, so removing rows does not disturb the loop.
    for (const auto &job : SelectedJobs())
        Remove(job);
    // Removed rows no longer reach JobChanged, yet the current row may now be another job or none,
    // so the report is renewed explicitly.
    FCurrentChanged = true;
    ShowChanges();
}

void TQueue::Clear()
{
    // The last chance to reach these jobs through the list, hence before the model is emptied.
    for (const auto &job : FModel->Jobs())
        job->Job->Control.Cancel = true;
    FRepairQueue.clear();
    FModel->Clear();
    FNotice.clear();
    FCurrentChanged = true;
    ShowChanges();
}

void TQueue::RetrySelected()
{
    std::vector<std::shared_ptr<TQueueJob>> repairs;
    for (const auto &job : SelectedJobs()) {
        // A stopped job that has its analysis was interrupted later on, so it goes back to repair;
        // one without starts again from the analysis.
        if (job->Status == TQueueJob::RepairFailed || (job->Status == TQueueJob::Stopped && job->HasAnalysis()))
            repairs.push_back(job);
        else if (job->Status == TQueueJob::Failed || job->Status == TQueueJob::Stopped)
            StartAnalysis(job);
    }
    // Called even with an empty list, as it also shows the changes made by the analyses started
    // above.
    RepairRows(repairs);
}

void TQueue::ShowSelectedInFileManager()
{
    const auto jobs = SelectedJobs();
    // With several rows selected, only the topmost is shown.
    if (!jobs.empty())
        ShowInExplorer(jobs.front()->FileName);
}

bool TQueue::Busy() const
{
    return std::any_of(FModel->Jobs().begin(), FModel->Jobs().end(), [](const auto &job) { return job->Pending(); });
}

// May be called from any thread. The change runs later in Flush, on the window's thread, in the
// order posted.
void TQueue::Post(std::function<void()> change)
{
    {
        QMutexLocker lock(&FPostedLock);
        FPosted.push_back(std::move(change));
    }
    RequestFlush();
}

void TQueue::RequestFlush()
{
    // Only the request that turns the flag from false to true starts the timer, so 200 posts
    // before a flush cost one queued call. The call is queued because a QTimer must be started
    // from its own thread.
    if (!FFlushRequested.exchange(true))
        QMetaObject::invokeMethod(FFlushTimer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void TQueue::PostProgress(TQueueJob *job, double fraction)
{
    const int percent = std::clamp(int(fraction * 100), 0, 100);
    // Only a change of whole percent asks for a flush: 0.431 and 0.438 both give 43, and the
    // second is dropped.
    if (job->PostedProgress.exchange(percent) != percent)
        RequestFlush();
}

void TQueue::Flush()
{
    // Lowered before the list is taken. If it were lowered afterwards, a change posted in between
    // would find the flag still raised, start no timer and stay undelivered.
    FFlushRequested = false;
    std::vector<std::function<void()>> posted;
    {
        QMutexLocker lock(&FPostedLock);
        // The changes are taken out under the lock but run without it, so workers can go on
        // posting meanwhile.
        posted.swap(FPosted);
    }
    for (const auto &change : posted)
        change();
    for (const auto &job : FModel->Jobs()) {
        const int percent = job->PostedProgress;
        if (job->Running() && percent >= 0 && percent != job->Progress) {
            job->Progress = percent;
            // The span is widened here instead of through JobChanged, which would also renew the
            // report of the current row at every percent.
            const int row = FModel->RowOf(job.get());
            FFirstChanged = FFirstChanged < 0 ? row : std::min(FFirstChanged, row);
            FLastChanged = std::max(FLastChanged, row);
        }
    }
    ShowChanges();
}

void TQueue::JobChanged(const TQueueJob *job)
{
    const int row = FModel->RowOf(job);
    if (row < 0)
        return;
    // Keeps one span from the first to the last changed row: changes in rows 3 and 7 announce 3 to
    // 7, including the untouched rows between.
    FFirstChanged = FFirstChanged < 0 ? row : std::min(FFirstChanged, row);
    FLastChanged = std::max(FLastChanged, row);
    FCurrentChanged = FCurrentChanged || row == FView->currentIndex().row();
}

void TQueue::ShowChanges()
{
    if (FFirstChanged >= 0)
        emit FModel->dataChanged(FModel->index(FFirstChanged, 0), FModel->index(FLastChanged, TQueueModel::ColumnCount - 1));
    FFirstChanged = FLastChanged = -1;
    FSummary->setText(SummaryText());
    UpdateButtons();
    if (FCurrentChanged) {
        // Lowered before the call, so that a receiver leading back here does not ask for the same
        // report again.
        FCurrentChanged = false;
        ShowCurrent();
    }
    // Sent each time changes are shown with nothing pending, not just when the work ends, so
    // receivers must accept repeats.
    if (!Busy())
        emit Idle();
}

QString TQueue::SummaryText() const
{
    // With an empty list the counts would all be zero, so the notice stands alone; otherwise it
    // precedes them.
    if (FModel->Jobs().empty() && !FNotice.isEmpty())
        return FNotice;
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
        // Counts the time actually removed by repairs, while toRemove adds up what the analyses
        // found. Rows marked AlreadyRepaired add nothing here.
        removed += job->Status == TQueueJob::Repaired ? job->RepairRemoved : 0;
        if (job->Status == TQueueJob::Failed || job->Status == TQueueJob::RepairFailed)
            failures << tr("%1 : %2").arg(QFileInfo(job->FileName).fileName(), job->Reason);
    }
    QString text = tr("%1 analysé(s), %2 avec des gaps (%3 à retirer), %4 réparé(s) (%5 retiré), %6 en échec")
                       .arg(analysed).arg(withGaps).arg(WindowTimeText(toRemove)).arg(repaired)
                       .arg(WindowTimeText(removed)).arg(failures.size());
    if (!failures.isEmpty())
        text += tr(" : ") + failures.join(QStringLiteral("; "));
    if (!FNotice.isEmpty())
        text = FNotice + QLatin1Char(' ') + text;
    return text;
}

std::shared_ptr<TQueueJob> TQueue::Current() const
{
    return FModel->Job(FView->currentIndex().row());
}

void TQueue::ShowCurrent()
{
    const std::shared_ptr<TQueueJob> job = Current();
    if (!job) {
        emit NoReport(QString(), FModel->Jobs().empty() ? FNotice : tr("Choisissez une vidéo de la liste pour voir son rapport."));
        return;
    }
    // A pending job shows its status instead of a report, as a worker may be busy with its
    // recording.
    if (!job->HasAnalysis() || job->Pending() || !job->Job->Analysis()) {
        emit NoReport(job->FileName, FModel->StatusText(*job));
        return;
    }
    // The flag tells the receiver whether a repaired copy goes with the report.
    emit ReportRequested(job->Job, job->Status == TQueueJob::Repaired || job->Status == TQueueJob::AlreadyRepaired);
}

void TQueue::UpdateButtons()
{
    const auto &jobs = FModel->Jobs();
    bool selectedRepairable = false;
    bool selectedRetryable = false;
    const QModelIndexList selected = FView->selectionModel()->selectedRows();
    for (const QModelIndex &row : selected) {
        const auto job = FModel->Job(row.row());
        selectedRepairable = selectedRepairable || (job && job->Repairable());
        selectedRetryable = selectedRetryable || (job && (job->Status == TQueueJob::Failed || job->Status == TQueueJob::Stopped
                                                          || job->Status == TQueueJob::RepairFailed));
    }
    FRepairSelected->setEnabled(selectedRepairable);
    // Looks at the whole list, unlike the button for the selection.
    FRepairAll->setEnabled(std::any_of(jobs.begin(), jobs.end(), [](const auto &job) { return job->Repairable(); }));
    FStop->setEnabled(Busy());
    FOpenAction->setEnabled(Current() != nullptr);
    FShowAction->setEnabled(!selected.isEmpty());
    FRetryAction->setEnabled(selectedRetryable);
    FRemoveAction->setEnabled(!selected.isEmpty());
    FClearAction->setEnabled(!jobs.empty());
}
