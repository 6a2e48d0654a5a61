#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace platform {

struct TCopyOutcome
{
    bool Copied = false;
    // The copy shares the source's blocks (a reflink): it cost no copying, and writing to it
    // never reaches the source.
    bool Cloned = false;
    bool Cancelled = false;
    // What went wrong, from the system; empty after a copy.
    QString Error;
};

// Copies every byte of from into to, an empty file of the caller's: a clone where the file system
// can make one (btrfs, XFS, bcachefs), else a copy by the kernel (which a network file system may
// make on the server), else by reading and writing. keepGoing hears the share copied, from 0 to 1,
// at least once a second on a slow disk, and stops the copy when it answers false. With
// cloneOnly, where no clone can be made nothing is copied (a full copy would not fit).
TCopyOutcome CopyFileContents(const QString &from, const QString &to, const std::function<bool(double)> &keepGoing,
                              bool cloneOnly = false);

}
