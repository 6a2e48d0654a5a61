#pragma once

#include "Recording.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>

// The file of a recording, opened for reading whatever its container. Only a regular file is
// opened at all: a named pipe would wait for a writer and a device may act on being opened. The
// size is the one the file had when opened: a recording still being written ends there.
class TInputFile
{
public:
    explicit TInputFile(const QString &fileName);
    ~TInputFile();

    TInputFile(const TInputFile &) = delete;
    TInputFile &operator=(const TInputFile &) = delete;

    bool Opened() const { return FHandle >= 0; }
    // Why the file could not be opened, the same words for every container; empty when it was.
    const QString &OpenError() const { return FOpenError; }
    const QString &FileName() const { return FFileName; }
    int Handle() const { return FHandle; }
    int64_t Size() const { return FSize; }
    // Bytes read from the file so far, by every reader of it.
    int64_t BytesRead() const { return FBytesRead; }
    // A read failed (not the end of the file): nothing read after it can be trusted.
    bool ReadFailed() const { return FReadFailed; }

    // Up to length bytes from offset: the count read, 0 at the end of the file, -1 when the read
    // failed.
    int64_t ReadAt(int64_t offset, void *into, size_t length);
    // The file will be read from start to end.
    void ExpectSequential();

private:
    QString FFileName;
    QString FOpenError;
    int FHandle = -1;
    int64_t FSize = 0;
    int64_t FBytesRead = 0;
    bool FReadFailed = false;
};

// How far a walk has come, told to its run control as the share of the file's bytes walked
// over, which never goes back: a hundred steps over a small file, one a megabyte over a large one.
class TWalkProgress
{
public:
    TWalkProgress() = default;
    TWalkProgress(const TRunControl *control, int64_t size);

    void Reached(int64_t position)
    {
        if (position - FLast >= FStep)
            Tell(position);
    }

private:
    void Tell(int64_t position);

    const TRunControl *FControl = nullptr;
    int64_t FSize = 0;
    int64_t FStep = std::numeric_limits<int64_t>::max();
    int64_t FLast = 0;
};
