#pragma once

#include <QString>

// Where a repair writes and which muxer it runs; shared by the window and the command line.

// The file that repairing analysedFile creates: beside it, its extension replaced by
// "_fixed.mkv" ("_fixed.webm" for WebM), or in saveFolder under its own name. An empty saveFolder
// counts as beside it. A name already taken gets the first free "_001", "_002"... before its
// extension. A name too long for the file system is shortened before its suffix.
QString RepairOutputFile(const QString &analysedFile, bool sameFolder, const QString &saveFolder, bool webm = false);

// The muxer of a standard installation: /usr/bin, then /usr/local/bin, then the first on the
// PATH. Empty when there is none.
QString FindMkvmerge();
