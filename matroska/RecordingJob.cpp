/*
 * Carries one recording from opening through analysis to a repaired copy, and keeps the reason
 * whenever a step fails. Analyse must succeed before Repair does anything; both clear the previous
 * error first and end through Fail, whose stored error ExitStatus later turns into a process
 * status. RepairOutlook judges what a repair would do from the analysis result alone, so it can be
 * asked before any file is written. The analyser made by Analyse is shared by the later steps: it
 * holds the gaps, the container that decides the copy's extension, and the outcome of the last
 * repair.
 */
#include "matroska/RecordingJob.h"

#include "matroska/RepairFiles.h"
#include "platform/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// The verdict comes from the weld plan first and the gaps second. Removed time gives Remove, or
// PartlyKeep when some gap has a KeptBy; without removed time, a back jump gives Mend, even if
// gaps are kept; gaps alone give Keep, and nothing at all gives Clean.
TRepairOutlook RepairOutlook(const TAnalysisResult &result, TRepairMode mode)
{
    TRepairOutlook outlook;
    const TWeldPlan &plan = result.Plan;
    const bool removes = plan.RemovedTime() > 0;
    const bool keeps = std::any_of(result.Gaps.begin(), result.Gaps.end(), [](const TGap &gap) { return gap.KeptBy != 0; });
    if (removes)
        outlook.Verdict = keeps ? TRepairVerdict::PartlyKeep : TRepairVerdict::Remove;
    else if (plan.HasBackJumps())
        outlook.Verdict = TRepairVerdict::Mend;
    else if (!result.Gaps.empty())
        outlook.Verdict = TRepairVerdict::Keep;
    else
        outlook.Verdict = TRepairVerdict::Clean;

    // Comes after the verdict is set and before Repairable can be: a refused cut still tells what
    // was found, for example Remove with Refused set, while Repairable stays false.
    if (mode == TRepairMode::Cut && plan.HasBackJumps()) {
        outlook.Refused = true;
        outlook.Reason = QStringLiteral("the cut cannot follow time that goes back; the weld can");
        outlook.Message = QCoreApplication::translate("TRecordingJob", "La coupe ne peut pas suivre un temps qui recule : décochez l'option Couper pour recoller.");
        return outlook;
    }
    switch (outlook.Verdict) {
    case TRepairVerdict::Remove:
    case TRepairVerdict::PartlyKeep:
    case TRepairVerdict::Mend:
        outlook.Repairable = true;
        break;
    case TRepairVerdict::Keep:
        outlook.Reason = QStringLiteral("every gap is kept: another track goes on during it");
        outlook.Message = QCoreApplication::translate("TRecordingJob", "Il n'y a rien à retirer : une autre piste continue pendant chaque gap (le son sur une "
                             "image figée, un écran immobile). Aucun fichier n'a été écrit.");
        break;
    case TRepairVerdict::Clean:
        outlook.Reason = QStringLiteral("the analysis found no gap over the tolerance");
        outlook.Message = QCoreApplication::translate("TRecordingJob", "Il n'y a rien à réparer : l'analyse de ce fichier n'a trouvé aucun gap.");
        break;
    }
    return outlook;
}

// Clean leaves the switch and shares the last return, so a value outside the enumeration also
// gives "clean" and the function always returns a name.
QString VerdictName(TRepairVerdict verdict)
{
    switch (verdict) {
    case TRepairVerdict::Remove:
        return QStringLiteral("remove");
    case TRepairVerdict::PartlyKeep:
        return QStringLiteral("partly_keep");
    case TRepairVerdict::Keep:
        return QStringLiteral("keep");
    case TRepairVerdict::Mend:
        return QStringLiteral("mend");
    case TRepairVerdict::Clean:
        break;
    }
    return QStringLiteral("clean");
}

// The tests go from the plainest cause to the least certain, and the first that fits wins. A
// folder is told before the test for an ordinary file, which it would fail too with a less helpful
// message. The last message is what remains when the file looks readable and yet did not open.
QString OpenFailureMessage(const QString &fileName)
{
    // Qt's tests follow the stand-in of a name with raw bytes to the file.
    const platform::TStandIn standIn(fileName);
    const QFileInfo file(standIn.path());
    if (!file.exists())
        return QCoreApplication::translate("TRecordingJob", "Il n'existe pas (il a peut-être été déplacé, renommé ou effacé).");
    if (file.isDir())
        return QCoreApplication::translate("TRecordingJob", "C'est un dossier : choisissez une vidéo qu'il contient.");
    if (!file.isFile())
        return QCoreApplication::translate("TRecordingJob", "Ce n'est pas un fichier ordinaire (tube, périphérique...).");
    if (!file.isReadable())
        return QCoreApplication::translate("TRecordingJob", "Vous n'avez pas le droit de le lire.");
    return QCoreApplication::translate("TRecordingJob", "Il n'a pas pu être lu ; il est peut-être bloqué par une autre application.");
}

TRecordingJob::TRecordingJob(const QString &fileName, const TJobSettings &settings)
    : Settings(settings)
    , FFileName(fileName)
{
}

TRecordingJob::~TRecordingJob() = default;

// Always returns false, so a failing step can store its error and leave in one statement.
bool TRecordingJob::Fail(TJobError error, const QString &detail, const QString &message)
{
    FError = error;
    FErrorDetail = detail;
    FErrorMessage = message;
    return false;
}

// Starts from nothing: the flags, the error and the earlier analyser are dropped first, so a
// failure part way cannot leave old results looking current. Control.Cancel is not cleared here,
// so a job cancelled before it starts ends at once as Interrupted.
bool TRecordingJob::Analyse()
{
    FAnalysed = false;
    FRepaired = false;
    FError = TJobError::None;
    FErrorDetail.clear();
    FErrorMessage.clear();
    FAnalysis.reset();
    if (Control.Cancel)
        return Fail(TJobError::Interrupted, QStringLiteral("interrupted"), QCoreApplication::translate("TRecordingJob", "L'analyse a été interrompue par l'utilisateur."));
    // The muxer runs in the temporary folder: the name it is given must not depend on ours.
    FAnalysis = OpenRecording(platform::absoluteFileName(FFileName));
    // The analyser keeps a pointer to this job's own control, which is one reason the job cannot
    // be copied: the control has to stay where it is while the analyser uses it.
    FAnalysis->Control = &Control;
    if (!FAnalysis->Opened())
        return Fail(TJobError::Open, FAnalysis->OpenError, OpenFailureMessage(FFileName));
    const QString folder = FAnalysis->MakeOwnFolder(Settings.TempFolder);
    if (folder.isEmpty())
        return Fail(TJobError::Analysis, FAnalysis->FailureReason,
                    QCoreApplication::translate("TRecordingJob", "Le dossier temporaire %1 n'est pas utilisable : il doit être un dossier privé de l'utilisateur.")
                        .arg(Settings.TempFolder));
    FAnalysis->KeepOwnFolder = Settings.KeepTimestampFiles;
    const bool analysed = FAnalysis->Analyse(folder, Settings.Tolerance);
    // A failed analysis leaves nothing to keep.
    if (!analysed)
        FAnalysis->KeepOwnFolder = false;
    // Tested before the result of the analysis, because a stopped analysis must be told as
    // Interrupted and not as a damaged file. An analysis that ended just as the stop came is also
    // treated as stopped, and FAnalysed stays false.
    if (Control.Cancel)
        return Fail(TJobError::Interrupted, QStringLiteral("interrupted"), QCoreApplication::translate("TRecordingJob", "L'analyse a été interrompue par l'utilisateur."));
    // What the walk found wrong is told in English only: the window says it in its own words.
    if (!analysed)
        return Fail(TJobError::Analysis, FAnalysis->FailureReason, QString());
    FAnalysed = true;
    return true;
}

TRepairOutlook TRecordingJob::Outlook() const
{
    // Without this test a job that failed or never ran would read results that are not there; the
    // default outlook is not repairable.
    if (!FAnalysed)
        return TRepairOutlook();
    return RepairOutlook(FAnalysis->Result(), Settings.Mode);
}

// The gaps already found depend on the tolerance they were searched with, so that value is put
// back after the copy. If the analysis used 500 and the new settings say 800, 500 stays and the
// rest changes.
void TRecordingJob::TakeRepairSettings(const TJobSettings &settings)
{
    const int32_t tolerance = Settings.Tolerance;
    Settings = settings;
    Settings.Tolerance = tolerance;
}

QString TRecordingJob::OutputFile() const
{
    // The free name is searched for at each call, so two calls can differ when a file appears in
    // between.
    return platform::UniqueFileName(CopyFile());
}

// Before Analyse there is no analyser and the container is taken as Matroska, so the extension
// given then can change once the file has been opened.
QString TRecordingJob::CopyFile() const
{
    // The muxer runs in the temporary folder: the names it is given must not depend on ours.
    return RepairCopyName(platform::absoluteFileName(FFileName), Settings.SameFolder,
                          Settings.SaveFolder.isEmpty() ? QString() : platform::absoluteFileName(Settings.SaveFolder),
                          FAnalysis ? FAnalysis->Container : TContainer::Matroska);
}

// Checks what can be checked before any work: an analysis, a muxer, and a folder to write in. The
// folder is made only when the settings choose the target; a caller that gives output answers for
// its folder.
bool TRecordingJob::Repair(const QString &output)
{
    FRepaired = false;
    FError = TJobError::None;
    FErrorDetail.clear();
    FErrorMessage.clear();
    if (!FAnalysed)
        return Fail(TJobError::Repair, QStringLiteral("the file has not been analysed"),
                    QCoreApplication::translate("TRecordingJob", "Il n'y a rien à réparer : ouvrez d'abord un fichier."));
    if (Settings.Mkvmerge.isEmpty())
        return Fail(TJobError::Repair, QStringLiteral("mkvmerge not found"),
                    QCoreApplication::translate("TRecordingJob", "Le fichier mkvmerge n'a pas été trouvé : indiquez sa localisation dans les réglages (F10)."));
    if (output.isEmpty() && !Settings.SameFolder && !QDir().mkpath(Settings.SaveFolder))
        return Fail(TJobError::Repair, QStringLiteral("the output folder %1 cannot be made").arg(Settings.SaveFolder),
                    QCoreApplication::translate("TRecordingJob", "Le dossier %1 ne peut pas être créé.").arg(Settings.SaveFolder));
    // A given output comes first. Otherwise ReplaceCopy aims at the plain copy name even if a file
    // has it, and without it the next free name is taken.
    const QString target = !output.isEmpty() ? output : Settings.ReplaceCopy ? CopyFile() : OutputFile();
    // Set for the length of the repair only, so the analyser does not hold on to the caller's
    // callback afterwards.
    FAnalysis->OnMkvmergeOutput = OnMuxerOutput;
    const bool repaired = RepairRecording(*FAnalysis, target, Settings.Mkvmerge, Settings.Mode);
    FAnalysis->OnMkvmergeOutput = nullptr;
    // As in Analyse, the stop is looked at before the result, so a repair ended by the user is not
    // told as a failed one.
    if (Control.Cancel)
        return Fail(TJobError::Interrupted, QStringLiteral("interrupted"), QCoreApplication::translate("TRecordingJob", "La réparation a été interrompue par l'utilisateur."));
    if (!repaired)
        return Fail(TJobError::Repair, FAnalysis->RepairFailureReason, FAnalysis->RepairFailureMessage);
    // The old copy goes only now, and in one step: a failed or stopped repair leaves it whole.
    QString &written = FAnalysis->LastRepair.OutputFile;
    // written is empty when there was nothing to remove. It differs from target when the repair
    // found that name taken and wrote under another one; if they are equal, the file already has
    // its name and no rename is needed.
    if (Settings.ReplaceCopy && !written.isEmpty() && written != target) {
        // rename() puts the new file over the old one in a single step, where QFile::rename would
        // refuse an existing target. If it fails, the old copy stays and the repaired file keeps
        // the name in written, which the message gives to the user.
        if (::rename(platform::fileNameBytes(written).constData(), platform::fileNameBytes(target).constData()) != 0)
            return Fail(TJobError::Repair, QStringLiteral("cannot replace %1: %2").arg(target, QString::fromLocal8Bit(strerror(errno))),
                        QCoreApplication::translate("TRecordingJob", "Le fichier %1 n'a pas pu être remplacé ; la réparation est dans %2.").arg(target, written));
        // written refers to LastRepair.OutputFile, so this also corrects the name that Outcome()
        // reports.
        written = target;
    }
    FRepaired = true;
    return true;
}

// Gives a reference in both cases: the shared empty result when there is no analyser, else the
// analyser's own, which is valid only until Release or the next Analyse.
const TRepairResult &TRecordingJob::Outcome() const
{
    static const TRepairResult none;
    return FAnalysis ? FAnalysis->LastRepair : none;
}

// Follows the last error alone, so a repair that found nothing to remove ends as Done, like one
// that wrote a file.
TRecordingJob::TExitStatus TRecordingJob::ExitStatus() const
{
    switch (FError) {
    case TJobError::Open:
        return OpenFailed;
    case TJobError::Analysis:
        return AnalysisFailed;
    case TJobError::Repair:
        return RepairFailed;
    case TJobError::Interrupted:
        return Interrupted;
    case TJobError::None:
        break;
    }
    return Done;
}
