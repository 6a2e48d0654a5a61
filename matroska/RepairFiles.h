#pragma once

#include "matroska/uMatroska.h"

#include <QString>

#include <memory>

// Where a repair writes and which muxer it runs; shared by the window and the command line.
// Names may hold bytes that are not UTF-8, as platform::fileNameFromBytes keeps them.

// The file that repairing analysedFile creates: beside it as NAME_fixed.EXT, or in saveFolder as
// NAME.EXT. EXT is .webm for WebM, .mkv for Matroska made from a transport stream, and for a
// Matroska file the extension it has when that is one of Matroska's own (.mkv, .mka, .mk3d, in
// its case), else .mkv. An empty saveFolder counts as beside it. A name already taken gets the
// first free "_001", "_002"... before its extension. A name too long for the file system is
// shortened before its suffix, by whole characters.
QString RepairOutputFile(const QString &analysedFile, bool sameFolder, const QString &saveFolder, TContainer container);
// The same name before any "_001": the copy that an earlier repair may have left there.
QString RepairCopyName(const QString &analysedFile, bool sameFolder, const QString &saveFolder, TContainer container);
// The same for a file analysed as Matroska, or as WebM.
QString RepairOutputFile(const QString &analysedFile, bool sameFolder, const QString &saveFolder, bool webm = false);

// An analyser of the file, whatever bytes its name holds. Qt's file functions and mkvmerge's
// arguments take only text: a name with raw bytes is opened, analysed and given to mkvmerge through
// a stand-in link that lives as long as the analyser, and its FileName is the link's.
std::unique_ptr<TAnalyseFichierMKV> OpenRecording(const QString &fileName);

// The file that the analyser reads, as it was named: FileName, or for an analyser from
// OpenRecording with a stand-in the name given to it rather than the link's.
QString RecordingName(const TAnalyseFichierMKV &analyser);

// analyser.Repair into output, whatever bytes the output's name holds and whether the analyser
// came from OpenRecording: a name with raw bytes is written under a hidden name of valid UTF-8 in
// the output's folder, checked there as every repair is, then given its own name. LastRepair and
// the failure reasons name the files as given, not their stand-ins.
bool RepairRecording(TAnalyseFichierMKV &analyser, const QString &output, const QString &mkvmerge, TRepairMode mode);

// The muxer of a standard installation: /usr/bin, then /usr/local/bin, then the first on the
// PATH. Empty when there is none.
QString FindMkvmerge();
