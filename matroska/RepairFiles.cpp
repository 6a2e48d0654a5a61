#include "matroska/RepairFiles.h"

#include "platform/FileNames.h"
#include "platform/PlatformPaths.h"
#include "platform/RunLeftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Gives -1 when the path has no separator. Callers add 1, so the folder becomes empty and the
// whole path is the name.
int lastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QDir::separator()));
}

// A Matroska file keeps its own extension as it was typed, so ".MKV" stays ".MKV". Any other
// extension, and any transport stream, gives ".mkv".
QString outputExtension(const QString &extension, TContainer container)
{
    if (container == TContainer::WebM)
        return QStringLiteral(".webm");
    if (container == TContainer::Matroska) {
        for (const char *own : {".mkv", ".mka", ".mk3d"}) {
            if (extension.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
                return extension;
        }
    }
    return QStringLiteral(".mkv");
}

// An analysis of a file whose name holds raw bytes, through a stand-in that lives as long as it.
class TStandInAnalysis : public TAnalyseFichierMKV
{
public:
    // The base class is initialised first, so the path is read from standIn before the pointer is
    // moved into the member.
    TStandInAnalysis(std::unique_ptr<platform::TStandIn> standIn, const QString &name)
        : TAnalyseFichierMKV(standIn->path())
        , Name(name)
        , FStandIn(std::move(standIn))
    {
    }

    // The file as it was named.
    const QString Name;

private:
    std::unique_ptr<platform::TStandIn> FStandIn;
};

// The failure reasons with the stand-ins' paths given back their own.
void NameFailure(TAnalyseFichierMKV &analyser, const QString &standIn, const QString &name)
{
    analyser.RepairFailureReason.replace(standIn, name);
    analyser.RepairFailureMessage.replace(standIn, name);
}

// Renames the checked file to output, or to the next free name when that one was taken meanwhile,
// as the repair itself does; empty, with the reason given, when neither can be had.
QString GiveName(TAnalyseFichierMKV &analyser, const QString &written, const QString &output)
{
    QString target = output;
    // The first try is output itself, followed by up to 20 free names, since another program can
    // take a name between the search and the rename. When the written file is gone, no other name
    // would help and the loop ends at once.
    for (int attempt = 0; !platform::renameWithoutReplacing(written, target); ++attempt) {
        if (attempt == 20 || !QFileInfo::exists(written)) {
            analyser.RepairFailureReason = QStringLiteral("cannot give the repaired file its name %1").arg(target);
            analyser.RepairFailureMessage = QCoreApplication::translate("TAnalyseFichierMKV", "Le fichier réparé n'a pas pu être renommé en %1.").arg(target);
            return QString();
        }
        target = platform::UniqueFileName(output);
    }
    return target;
}

}

QString RepairOutputFile(const QString &analysedFile, bool sameFolder, const QString &saveFolder, TContainer container)
{
    return platform::UniqueFileName(RepairCopyName(analysedFile, sameFolder, saveFolder, container));
}

// Builds the name without looking at the disk for a free one. "/v/show.ts" gives
// "/v/show_fixed.mkv" in the same folder and "/out/show.mkv" with "/out" as the save folder. The
// "_fixed" keeps a copy beside its recording from having the recording's own name.
QString RepairCopyName(const QString &analysedFile, bool sameFolder, const QString &saveFolder, TContainer container)
{
    const int separator = lastSeparator(analysedFile);
    const QString name = analysedFile.mid(separator + 1);
    // A dot at position 0 starts a hidden file's name and not an extension, so ".mkv" is all stem.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    QString suffix = outputExtension(dot > 0 ? name.mid(dot) : QString(), container);
    QString folder = analysedFile.left(separator + 1);
    // Without a save folder the name alone would land at the file system's root.
    if (sameFolder || saveFolder.trimmed().isEmpty())
        suffix.prepend(QStringLiteral("_fixed"));
    else
        folder = platform::WithTrailingSeparator(saveFolder);
    return folder + platform::fittedFileName(stem, suffix);
}

QString RepairOutputFile(const QString &analysedFile, bool sameFolder, const QString &saveFolder, bool webm)
{
    return RepairOutputFile(analysedFile, sameFolder, saveFolder, webm ? TContainer::WebM : TContainer::Matroska);
}

std::unique_ptr<TAnalyseFichierMKV> OpenRecording(const QString &fileName)
{
    if (!platform::hasRawBytes(fileName))
        return std::make_unique<TAnalyseFichierMKV>(fileName);
    return std::make_unique<TStandInAnalysis>(std::make_unique<platform::TStandIn>(fileName), fileName);
}

QString RecordingName(const TAnalyseFichierMKV &analyser)
{
    const auto *named = dynamic_cast<const TStandInAnalysis *>(&analyser);
    return named ? named->Name : analyser.FileName;
}

bool RepairRecording(TAnalyseFichierMKV &analyser, const QString &output, const QString &mkvmerge, TRepairMode mode)
{
    const auto *named = dynamic_cast<const TStandInAnalysis *>(&analyser);
    if (!named && !platform::hasRawBytes(output))
        return analyser.Repair(output, mkvmerge, mode);
    const int separator = lastSeparator(output);
    const QString folder = output.left(separator + 1);
    const QString name = output.mid(separator + 1);
    const platform::TStandIn folderStandIn(folder);
    const QString reachedFolder = folderStandIn.linked() ? folderStandIn.path() + QLatin1Char('/') : folder;
    const bool hidden = platform::hasRawBytes(name);
    // The number is padded to 8 hexadecimal digits: 42 gives ".timeweld-0000002a" and then the
    // extension. The temporary file lies in the output's own folder, so giving it its name later
    // is a rename within that folder.
    const QString asked = reachedFolder
        + (hidden ? QStringLiteral(".timeweld-%1%2").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                        .arg(platform::FileExtension(name))
                  : name);
    // Checked and named by the repair, the file waits there for its own name: a run killed
    // meanwhile leaves nothing.
    if (hidden)
        platform::NoteLeftover(asked);
    bool repaired = analyser.Repair(asked, mkvmerge, mode);
    TRepairResult &result = analyser.LastRepair;
    if (repaired && !result.NothingToRemove && !hidden) {
        // Swaps only the folder part back and keeps the name the repair ended with, which may not
        // be the one asked for if that was taken.
        result.OutputFile = folder + result.OutputFile.mid(reachedFolder.size());
    } else if (repaired && !result.NothingToRemove) {
        const QString written = result.OutputFile;
        // The repair may have written under another name than the one asked for, and that file
        // needs a note of its own until it is renamed.
        if (written != asked)
            platform::NoteLeftover(written);
        const QString target = GiveName(analyser, written, output);
        if (target.isEmpty()) {
            // A file that cannot have its name is deleted and the result emptied, so the caller
            // does not find an OutputFile that no longer exists beside the failure.
            QFile::remove(written);
            result = TRepairResult();
            repaired = false;
        } else {
            result.OutputFile = target;
        }
        if (written != asked)
            platform::ForgetLeftover(written);
    }
    if (hidden)
        platform::ForgetLeftover(asked);
    if (named)
        NameFailure(analyser, analyser.FileName, named->Name);
    if (folderStandIn.linked())
        NameFailure(analyser, folderStandIn.path(), folder.chopped(folder.endsWith(QLatin1Char('/')) ? 1 : 0));
    return repaired;
}

// The two usual folders are tried before the PATH, so a program there wins over one of the same
// name elsewhere. Empty when mkvmerge is found in neither.
QString FindMkvmerge()
{
    for (const char *folder : {"/usr/bin", "/usr/local/bin"}) {
        const QFileInfo candidate(QDir(QString::fromLatin1(folder)), QStringLiteral("mkvmerge"));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("mkvmerge"));
}
