/*
 * Opens a regular file for reading, serves reads at given offsets and reports how far a walk has
 * come. A failed open leaves its reason in FOpenError; a failed read sets FReadFailed, after which
 * ReadAt() refuses further reads.
 */
#include "InputFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

constexpr int64_t ProgressStep = 1 << 20;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString notRegular(const struct stat &status)
{
    return S_ISDIR(status.st_mode) ? QStringLiteral("is a folder, not a file")
                                   : QStringLiteral("is not a regular file (a pipe, a device or a socket)");
}

}

TInputFile::TInputFile(const QString &fileName)
    : FFileName(fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat status;
    // The type is checked before opening, since opening a pipe or a device may block or have
    // effects of its own.
    if (::stat(name.constData(), &status) != 0) {
        FOpenError = systemError();
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        FOpenError = notRegular(status);
        return;
    }
    // Checked again through the handle: the name may lead elsewhere by now.
    FHandle = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FHandle < 0) {
        FOpenError = systemError();
        return;
    }
    if (::fstat(FHandle, &status) != 0 || !S_ISREG(status.st_mode)) {
        FOpenError = notRegular(status);
        ::close(FHandle);
        // Keeps the destructor from closing the handle twice and makes ReadAt() return -1.
        FHandle = -1;
        return;
    }
    FSize = int64_t(status.st_size);
}

TInputFile::~TInputFile()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TInputFile::ReadAt(int64_t offset, void *into, size_t length)
{
    if (FHandle < 0 || FReadFailed)
        return -1;
    ssize_t count;
    // A read interrupted by a signal is retried. The count may be less than length, and is 0 at
    // the end of the file.
    do {
        count = ::pread(FHandle, into, length, off_t(offset));
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        FReadFailed = true;
        return -1;
    }
    FBytesRead += count;
    return count;
}

void TInputFile::ExpectSequential()
{
    if (FHandle >= 0)
        ::posix_fadvise(FHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
}

// With a callback the step is a hundredth of the size, held between 1 byte and 1 MiB: 50000000
// bytes give 500000.
TWalkProgress::TWalkProgress(const TRunControl *control, int64_t size)
    : FControl(control && control->Progress ? control : nullptr), FSize(size),
      FStep(FControl ? std::max<int64_t>(1, std::min(ProgressStep, size / 100)) : std::numeric_limits<int64_t>::max())
{
}

// Needs a non-null FControl; a size of 0 reports 0.
void TWalkProgress::Tell(int64_t position)
{
    FLast = position;
    FControl->Progress(FSize > 0 ? std::min(1.0, double(position) / double(FSize)) : 0.0);
}
