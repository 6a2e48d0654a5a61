#include "workflow/QueueModel.h"

#include <QFileInfo>

void TQueueJob::TakeSummary()
{
    const TAnalyseFichierMKV &analysis = *Analyser;
    AnalysisGood = true;
    Duration = analysis.EndTime;
    Gaps = analysis.GapCount;
    RemovedTime = double(analysis.Result().Plan.RemovedTime()) / 1e6;
    KeptTime = 0;
    // What a gap keeps is what another track goes on through: sound over a frozen picture.
    for (const TGap &gap : analysis.Gaps) {
        if (gap.KeptBy != 0)
            KeptTime += (gap.End - gap.Start) - gap.Removed;
    }
    Incomplete = analysis.Incomplete;
    DamagedBytes = analysis.SkippedBytes;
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
    switch (column) {
    case DurationColumn:
        return MillisecondsText(job.Duration);
    case GapsColumn:
        return job.Gaps;
    case RemovedColumn:
        return job.RemovedTime > 0 ? MillisecondsText(job.RemovedTime) : QString();
    case KeptColumn:
        return job.KeptTime > 0 ? MillisecondsText(job.KeptTime) : QString();
    case DamageColumn:
        return DamageText(job);
    }
    return QVariant();
}

QString TQueueModel::DamageText(const TQueueJob &job) const
{
    QStringList parts;
    if (job.Incomplete)
        parts << tr("incomplet");
    if (job.DamagedBytes > 0)
        parts << tr("%n octet(s) abîmé(s)", nullptr, int(qMin<int64_t>(job.DamagedBytes, INT32_MAX)));
    return parts.join(QStringLiteral(", "));
}

QString TQueueModel::StatusText(const TQueueJob &job) const
{
    switch (job.Status) {
    case TQueueJob::Waiting:
        return tr("En attente");
    case TQueueJob::Analysing:
        return tr("Analyse");
    case TQueueJob::Analysed:
        return job.Gaps > 0 ? tr("Gaps à réparer") : tr("Sans gap");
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
