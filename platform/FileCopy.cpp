/*
 * Copies a file's contents through three methods, from the cheapest to the most general: a clone
 * by ioctl, copy_file_range, then read and write. Each step falls to the next only while nothing
 * has been written, so the methods never mix in one target. The progress callback runs between
 * chunks and can end the copy, in which case the target keeps what was written so far.
 */
#include "platform/FileCopy.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Small enough that a USB disk copies it well within a second, so that a stop is heard soon.
constexpr size_t CopyChunk = 16 << 20;
// The buffer of the read and write loop; progress is still reported by CopyChunk.
constexpr size_t ReadChunk = 1 << 20;

// Owns one descriptor and closes it on every return path. It cannot be copied, since two owners
// would close the same number twice.
class TDescriptor
{
public:
    explicit TDescriptor(int fd) : FFd(fd) {}
    ~TDescriptor()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

// Reads errno, so it must be called before anything else can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether copy_file_range cannot serve between these two files at all, as opposed to failing.
bool kernelCopyUnsupported(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == EBADF;
}

// A write may take only part of the data, so this goes on from where it stopped until all is
// written.
bool writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= size_t(written);
    }
    return true;
}

}

TCopyOutcome CopyFileContents(const QString &from, const QString &to, const std::function<bool(double)> &keepGoing,
                              bool cloneOnly)
{
    TCopyOutcome outcome;
    const TDescriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) {
        outcome.Error = systemError();
        return outcome;
    }
    // Without O_CREAT the target must already exist, and O_NOFOLLOW makes the open fail if its
    // last part is a symbolic link.
    const TDescriptor out(::open(QFile::encodeName(to).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (out.Get() < 0) {
        outcome.Error = systemError();
        return outcome;
    }
    struct stat status;
    if (::fstat(in.Get(), &status) != 0) {
        outcome.Error = systemError();
        return outcome;
    }
    const int64_t size = int64_t(status.st_size);
    const auto progress = [&](int64_t done) {
        // An empty file reports 1.0, which avoids dividing by zero. Without a callback the copy is
        // never cancelled.
        if (keepGoing && !keepGoing(size > 0 ? double(done) / double(size) : 1.0)) {
            outcome.Cancelled = true;
            return false;
        }
        return true;
    };
    if (!progress(0))
        return outcome;
    // Clones the whole file in one call, so there is no progress in between.
    if (::ioctl(out.Get(), FICLONE, in.Get()) == 0) {
        outcome.Copied = outcome.Cloned = true;
        progress(size);
        return outcome;
    }
    if (cloneOnly) {
        // The text is the one for a full disk whatever error the clone gave, because a full copy
        // is not tried.
        outcome.Error = QString::fromLocal8Bit(std::strerror(ENOSPC));
        return outcome;
    }

    loff_t inOffset = 0;
    loff_t outOffset = 0;
    bool kernel = true;
    while (kernel && inOffset < size) {
        // The kernel advances both offsets itself. A file of 40 MiB goes in steps of 16, 16 and 8.
        const ssize_t copied = ::copy_file_range(in.Get(), &inOffset, out.Get(), &outOffset,
                                                 size_t(std::min<int64_t>(int64_t(CopyChunk), size - inOffset)), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        // Falls back only before the first byte. The call leaves the descriptors' own positions
        // alone when given offsets, so the loop below starts at 0 in both files.
        if (copied < 0 && inOffset == 0 && kernelCopyUnsupported(errno)) {
            kernel = false;
            break;
        }
        if (copied < 0) {
            outcome.Error = systemError();
            return outcome;
        }
        // The source ended early: it was cut short while being copied.
        if (copied == 0)
            break;
        if (!progress(inOffset))
            return outcome;
    }
    if (!kernel) {
        std::unique_ptr<char[]> buffer(new char[ReadChunk]);
        int64_t done = 0;
        int64_t sinceProgress = 0;
        // Reads until the end of the file rather than up to size.
        for (;;) {
            const ssize_t count = ::read(in.Get(), buffer.get(), ReadChunk);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 || (count > 0 && !writeAll(out.Get(), buffer.get(), size_t(count)))) {
                outcome.Error = systemError();
                return outcome;
            }
            if (count == 0)
                break;
            done += count;
            sinceProgress += count;
            // Reads of 1 MiB add up to 16 MiB before the callback is asked again.
            if (sinceProgress >= int64_t(CopyChunk)) {
                sinceProgress = 0;
                if (!progress(done))
                    return outcome;
            }
        }
    }
    outcome.Copied = true;
    progress(size);
    return outcome;
}

}
