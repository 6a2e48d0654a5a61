#include "matroska/uMatroska.h"

#include "workflow/CvSnippets.h"
#include "workflow/uDos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <new>

std::atomic<bool> RepairAborted{false};
std::function<bool(const QByteArray &chunk)> OnMkvmergeOutput;

namespace {

// The start and the end of the file are the empty text in the part list.
bool isEmptyPart(const QString &start, const QString &end)
{
    if (start.isEmpty())
        return end == QLatin1String("00:00:00.000");
    return start == end;
}

int majorVersion(const QByteArray &versionText)
{
    const int dot = versionText.indexOf('.');
    if (dot < 0)
        return 0;
    bool ok = false;
    const int major = versionText.left(dot).toInt(&ok);
    return ok ? major : 0;
}

// Translated messages would hide the word "Error" that tells a failed run.
QMap<QString, QString> englishMessages()
{
    return {
        {QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")},
        {QStringLiteral("LANG"), QStringLiteral("C.UTF-8")},
        {QStringLiteral("LANGUAGE"), QString()},
    };
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The muxer runs in the temporary folder, so a relative name would point there; resolved from
// ours, every name it gets starts with a separator and cannot read as an option ("-x.mkv") or
// an option file ("@x.mkv").
QString fromCurrentFolder(const QString &path)
{
    return QDir::isRelativePath(path) ? QDir::current().absoluteFilePath(path) : path;
}

// A bare program name is looked up on the PATH; any other is a path like the files.
QString programFromCurrentFolder(const QString &program)
{
    return QDir::fromNativeSeparators(program).contains(QLatin1Char('/')) ? fromCurrentFolder(program) : program;
}

}

QString TimestampOption(const QByteArray &versionText)
{
    return majorVersion(versionText) >= 17 ? QStringLiteral("--timestamps ") : QStringLiteral("--timecodes ");
}

QString RepairPartsText(const std::vector<TGap> &gaps)
{
    QString text;
    if (gaps.empty())
        return text;
    bool first = true;
    const auto addPart = [&](const QString &start, const QString &end) {
        if (isEmptyPart(start, end))
            return;
        if (!first)
            text += QStringLiteral(",+");
        text += start + QLatin1Char('-') + end;
        first = false;
    };
    QString start;
    for (const TGap &gap : gaps) {
        addPart(start, gap.StartText);
        start = gap.EndText;
    }
    addPart(start, QString());
    return text;
}

TRepairCommand TAnalyseFichierMKV::RepairCommand(const QString &OutputFile, const QString &MkvmergeFile,
                                                 const QString &Option) const
{
    TRepairCommand command;
    command.Program = programFromCurrentFolder(MkvmergeFile);
    command.Text = quoted(MkvmergeFile) + QLatin1Char(' ');
    for (size_t i = 0; i < Tracks.size(); ++i) {
        const QString &file = Tracks[i]->FileName;
        if (file.isEmpty() || !QFileInfo::exists(file))
            continue;
        const QString number = QString::number(i) + QLatin1Char(':');
        command.Text += Option + number + quoted(file) + QLatin1Char(' ');
        command.Arguments << Option.trimmed() << number + fromCurrentFolder(file);
    }
    command.Text += QStringLiteral(" --output ") + quoted(OutputFile) + QLatin1Char(' ');
    command.Arguments << QStringLiteral("--output") << fromCurrentFolder(OutputFile);
    const QString parts = QStringLiteral("parts:") + RepairPartsText(Gaps);
    command.Text += QStringLiteral("--split ") + parts;
    command.Arguments << QStringLiteral("--split") << parts;
    command.Text += QLatin1Char(' ') + quoted(FileName);
    command.Arguments << fromCurrentFolder(FileName);
    return command;
}

bool TAnalyseFichierMKV::Repair(const QString &OutputFile, const QString &MkvmergeFile)
{
    RepairAborted = false;
    RepairFailureReason.clear();
    const auto fail = [this](const QString &reason) {
        RepairFailureReason = reason;
        return false;
    };
    if (Gaps.empty())
        return fail(QStringLiteral("no gap to cut"));
    if (Tracks.empty())
        return fail(QStringLiteral("no track"));

    try {
        const QString option = TimestampOption(GetFileVersionText(QFile::encodeName(MkvmergeFile)));
        const TRepairCommand repair = RepairCommand(OutputFile, MkvmergeFile, option);
        TConsoleCommand command;
        command.program = repair.Program;
        command.arguments = repair.Arguments;
        command.workingFolder = TempFolder;
        command.environment = englishMessages();
        const auto onOutput = [](const QByteArray &chunk) { return !OnMkvmergeOutput || OnMkvmergeOutput(chunk); };
        TConsoleRunStatus status;
        const bool clean = RunConsoleProgram(command, onOutput, &status);
        if (!status.started)
            return fail(QStringLiteral("mkvmerge could not be started"));
        if (!clean)
            return fail(QStringLiteral("mkvmerge reported an error"));
        // Status 1 only means warnings; a muxer that died on its own wrote no usable file.
        if (!status.terminated && status.crashed)
            return fail(QStringLiteral("mkvmerge ended abnormally"));
        if (!status.terminated && status.exitCode >= 2)
            return fail(QStringLiteral("mkvmerge ended with status %1").arg(status.exitCode));

        for (const auto &track : Tracks) {
            if (!track->FileName.isEmpty() && QFileInfo::exists(track->FileName))
                DeleteToRecycleBin(track->FileName);
        }
        return true;
    } catch (const std::bad_alloc &) {
        return fail(QStringLiteral("out of memory"));
    }
}
