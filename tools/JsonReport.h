#pragma once

#include "matroska/uMatroska.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The command line's --json report: one document for the whole run, an object per file. The
// names are a stable interface (docs/timeweld-cli.1 lists them with their types): a name may be
// added, none is renamed or given another type. Times are milliseconds, as numbers.

// One file's run as the report tells it.
struct TFileRun
{
    QString Path;
    // The file's exit status, as the command line's (0 done, 1 open error, 2 analysis error,
    // 3 repair error, 130 interrupted).
    int Status = 0;
    // The line that tells why it failed; empty when it did not.
    QString Reason;
    // Set once the analysis has ended well; the analysis fields are given only then.
    const TAnalyseFichierMKV *Analysis = nullptr;
    // The analysis kept its timestamp files: the tracks name them.
    bool TimestampFiles = false;
    // A repair ran to its end: the "repair" object is given.
    bool Repaired = false;
};

// "done", "open_error", "analysis_error", "repair_error" or "interrupted".
QString StatusName(int status);
// "video", "audio", "subtitles" or "other", as the text and JSON reports name a track's type.
QString TrackTypeName(uint8_t type);

QJsonObject FileReport(const TFileRun &run);

// {"command": ..., "status": worst, "files": [...]}, indented, ending with a line feed.
QByteArray RunReport(const QString &command, int status, const QList<QJsonObject> &files);
