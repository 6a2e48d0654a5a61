#include "workflow/QueueModel.h"

#include <QFileInfo>

bool TQueueJob::Repairable() const
{
    const bool settled = Status == Analysed || Status == Stopped || Status == RepairFailed;
    return settled && HasAnalysis() && Job->CanRepair();
}

int TQueueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FJobs.size());
}

int TQueueModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TQueueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case FileColumn:
        return tr("Fichier");
    case DurationColumn:
        return tr("Durée");
    case GapsColumn:
        return tr("Gaps");
    case RemovedColumn:
        return tr("Temps retiré");
    case KeptColumn:
        return tr("Temps gardé");
    case DamageColumn:
        return tr("Incomplet ou abîmé");
    case StatusColumn:
        return tr("État");
    }
    return QVariant();
}

QVariant TQueueModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= FJobs.size())
        return QVariant();
    const TQueueJob &job = *FJobs[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return Display(job, index.column());
    case Qt::ToolTipRole:
        if (index.column() == FileColumn)
            return job.FileName;
        return index.column() == StatusColumn && !job.Reason.isEmpty() ? job.Reason : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == FileColumn || index.column() == StatusColumn ? QVariant()
                                                                                : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    case ProgressRole:
        return index.column() == StatusColumn && job.Running() ? job.Progress : -1;
    }
    return QVariant();
}

QVariant TQueueModel::Display(const TQueueJob &job, int column) const
{
    if (column == FileColumn)
        return QFileInfo(job.FileName).fileName();
    if (column == StatusColumn)
        return StatusText(job);
    if (!job.HasAnalysis())
        return QVariant();
    const TJobSummary &summary = job.Summary;
    switch (column) {
    case DurationColumn:
        return WindowTimeText(summary.Duration);
    case GapsColumn:
        return summary.Gaps;
    case RemovedColumn:
        return summary.Removed > 0 ? WindowTimeText(summary.Removed) : QString();
    case KeptColumn:
        return summary.Kept > 0 ? WindowTimeText(summary.Kept) : QString();
    case DamageColumn:
        return DamageText(summary);
    }
    return QVariant();
}

QString TQueueModel::StatusText(const TQueueJob &job) const
{
    switch (job.Status) {
    case TQueueJob::Waiting:
        return tr("En attente");
    case TQueueJob::Analysing:
        return tr("Analyse");
    case TQueueJob::Analysed:
        return VerdictText(job.Summary.Outlook);
    case TQueueJob::Failed:
        return tr("Erreur : %1").arg(job.Reason);
    case TQueueJob::Stopped:
        return tr("Arrêté");
    case TQueueJob::RepairWaiting:
        return tr("Réparation en attente");
    case TQueueJob::Repairing:
        return tr("Réparation");
    case TQueueJob::Repaired:
        return tr("Réparé : %1").arg(QFileInfo(job.OutputFile).fileName());
    case TQueueJob::NothingToRemove:
        return tr("Rien à retirer");
    case TQueueJob::RepairFailed:
        return tr("Échec de la réparation : %1").arg(job.Reason);
    }
    return QString();
}

void TQueueModel::Append(const std::shared_ptr<TQueueJob> &job)
{
    const int row = int(FJobs.size());
    beginInsertRows(QModelIndex(), row, row);
    FJobs.push_back(job);
    endInsertRows();
}

std::shared_ptr<TQueueJob> TQueueModel::Job(int row) const
{
    return row >= 0 && size_t(row) < FJobs.size() ? FJobs[size_t(row)] : nullptr;
}

int TQueueModel::RowOf(const TQueueJob *job) const
{
    for (size_t i = 0; i < FJobs.size(); ++i) {
        if (FJobs[i].get() == job)
            return int(i);
    }
    return -1;
}

void TQueueModel::Changed(const TQueueJob *job)
{
    const int row = RowOf(job);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
