/*
 * Feeds a Qt table view with the queue's recordings. FJobs holds the rows in display order, while
 * FRows (job to row) and FByName (file name to job) answer lookups without a scan, so whatever
 * changes FJobs must bring them back in step before Qt hears that the change is over. Cells are
 * built on demand: data picks the role, Display the column and StatusText the wording. The jobs
 * are shared and altered elsewhere, so a row is redrawn only once Changed is called for it.
 */
#include "workflow/QueueModel.h"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>

bool TQueueJob::Repairable() const
{
    // A row repaired, or left alone for a copy there, may be repaired again in another mode.
    const bool settled = Status == Analysed || Status == Stopped || Status == RepairFailed || Status == Repaired
        || Status == AlreadyRepaired || Status == Skipped;
    // Job is asked last, on a settled row only, since a worker may be using it while the row runs.
    return settled && HasAnalysis() && Job->CanRepair();
}

int TQueueModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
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
    // The name and the status exist from the start; the other columns stay blank until an analysis
    // has ended well.
    if (!job.HasAnalysis())
        return QVariant();
    const TJobSummary &summary = job.Summary;
    switch (column) {
    case DurationColumn:
        return WindowTimeText(summary.Duration);
    case GapsColumn:
        return summary.Gaps;
    case RemovedColumn:
        // No time removed shows as a blank cell, though SortKey still sorts it as the number 0.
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
    case TQueueJob::AlreadyRepaired:
        return tr("Déjà réparé : %1 (aucune nouvelle copie)").arg(QFileInfo(job.OutputFile).fileName());
    case TQueueJob::Skipped:
        return tr("Passé : %1 existe déjà").arg(QFileInfo(job.OutputFile).fileName());
    }
    return QString();
}

void TQueueModel::Append(const std::vector<std::shared_ptr<TQueueJob>> &jobs)
{
    // Qt needs a last row no smaller than the first, which an empty list could not give.
    if (jobs.empty())
        return;
    const int first = int(FJobs.size());
    // Both ends are inclusive: two jobs added to three rows announce rows 3 to 4.
    beginInsertRows(QModelIndex(), first, first + int(jobs.size()) - 1);
    for (const auto &job : jobs) {
        // The size before push_back is the row the job is about to take.
        FRows.insert(job.get(), int(FJobs.size()));
        FByName.insert(job->FileName, job);
        FJobs.push_back(job);
    }
    endInsertRows();
}

void TQueueModel::Remove(const TQueueJob *job)
{
    const int row = RowOf(job);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // Done while FJobs still holds the job: after the erase the pointer may dangle, and its name
    // could not be read.
    FByName.remove(job->FileName);
    FJobs.erase(FJobs.begin() + row);
    Reindex();
    endRemoveRows();
}

void TQueueModel::Clear()
{
    beginResetModel();
    FJobs.clear();
    FRows.clear();
    FByName.clear();
    endResetModel();
}

// Renumbers every row after a removal or a sort. Clearing first also drops the key of a removed
// job, whose address a later job could reuse.
void TQueueModel::Reindex()
{
    FRows.clear();
    for (size_t i = 0; i < FJobs.size(); ++i)
        FRows.insert(FJobs[i].get(), int(i));
}

std::shared_ptr<TQueueJob> TQueueModel::Job(int row) const
{
    return row >= 0 && size_t(row) < FJobs.size() ? FJobs[size_t(row)] : nullptr;
}

std::shared_ptr<TQueueJob> TQueueModel::Listed(const QString &fileName) const
{
    return FByName.value(fileName);
}

int TQueueModel::RowOf(const TQueueJob *job) const
{
    return FRows.value(job, -1);
}

// A job no longer listed is ignored. The whole row is announced, as a new status may fill the
// summary columns too; the row keeps its place, for nothing is sorted again here.
void TQueueModel::Changed(const TQueueJob *job)
{
    const int row = RowOf(job);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Times and counts come back as numbers, so that they do not compare as text. Rows without an
// analysis give -1, or an empty text for the damage, and so come before a row with 0 in ascending
// order. A column must give one kind of value for all its rows, because sort chooses the
// comparison from the left one alone.
QVariant TQueueModel::SortKey(const TQueueJob &job, int column) const
{
    const TJobSummary &summary = job.Summary;
    switch (column) {
    case FileColumn:
        return QFileInfo(job.FileName).fileName();
    case StatusColumn:
        return StatusText(job);
    case DurationColumn:
        return qlonglong(job.HasAnalysis() ? summary.Duration : -1);
    case GapsColumn:
        return job.HasAnalysis() ? summary.Gaps : -1;
    case RemovedColumn:
        return qlonglong(job.HasAnalysis() ? summary.Removed : -1);
    case KeptColumn:
        return qlonglong(job.HasAnalysis() ? summary.Kept : -1);
    case DamageColumn:
        return job.HasAnalysis() ? DamageText(summary) : QString();
    }
    return QVariant();
}

void TQueueModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    QCollator collator;
    // Digits compare by value: "film2" comes before "film10".
    collator.setNumericMode(true);
    const auto less = [&](const std::shared_ptr<TQueueJob> &a, const std::shared_ptr<TQueueJob> &b) {
        const QVariant left = SortKey(*a, column);
        const QVariant right = SortKey(*b, column);
        if (left.typeId() == QMetaType::QString)
            return collator.compare(left.toString(), right.toString()) < 0;
        return left.toLongLong() < right.toLongLong();
    };
    // Sent before the list is taken, since a view may create persistent indexes in answer to it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Row numbers are about to change, so each persistent index is tied to its job: if the job at
    // row 4 moves to row 1, the index (4, 2) becomes (1, 2).
    std::vector<const TQueueJob *> held;
    for (const QModelIndex &index : before)
        held.push_back(Job(index.row()).get());
    // Descending order swaps the arguments; negating the result would put equal rows each before
    // the other, which the algorithm forbids. Equal rows keep their order: sorting by name, then
    // by gaps, leaves the names in order within a count.
    std::stable_sort(FJobs.begin(), FJobs.end(), [&](const auto &a, const auto &b) {
        return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
    // RowOf must give the new rows to the loop below.
    Reindex();
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(RowOf(held[size_t(i)]), before.at(i).column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
