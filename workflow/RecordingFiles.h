#pragma once

#include <QString>
#include <QStringList>

// Which files on disk are recordings the analysis reads: Matroska, WebM and transport streams,
// known by their extension.

// *.mkv *.mka *.mk3d *.webm *.ts *.m2ts *.mts, as a file dialog's name filter takes them.
QStringList RecordingPatterns();

// The path names a recording, by its extension, whatever its case.
bool IsRecordingName(const QString &path);

// The path and stem of the recording that a repaired copy NAME_fixed.EXT or NAME_fixed_001.EXT
// beside it was made from: "folder/NAME"; empty for a name no repair gives.
QString RepairedCopySource(const QString &path);

// The recordings the paths name: a file as it is given, whatever its extension (the analysis
// says what it is), a folder as the recordings in it, in its subfolders too when recursive,
// sorted by name, without the repaired copies that lie beside their recordings. Each file comes once, in the order of the paths; a path that is neither a file
// nor a folder is kept, so that opening it reports why it cannot be read. Names may hold raw bytes
// (platform/FileNames.h), given or found.
QStringList RecordingFiles(const QStringList &paths, bool recursive);
