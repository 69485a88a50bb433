#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX

namespace {

RegularFile::Result fromErrno(int e) {
    if (e == ENOENT || e == ENOTDIR)
        return RegularFile::Result::Missing;
    // O_NOFOLLOW answers a link with ELOOP.
    if (e == ELOOP)
        return RegularFile::Result::NotRegular;
    return RegularFile::Result::Unreadable;
}

} // namespace

RegularFile::Result RegularFile::read(const QString& path, qint64 maxBytes, QByteArray* bytes) {
    bytes->clear();
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0'))
        return Result::Missing;
    struct stat before {};
    if (::lstat(name.constData(), &before) != 0)
        return fromErrno(errno);
    if (!S_ISREG(before.st_mode))
        return Result::NotRegular;
    if (before.st_size > maxBytes)
        return Result::TooLarge;
    // Non-blocking, so that a FIFO put in the file's place after the check cannot hold the
    // open; the descriptor is checked before a byte is read.
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fromErrno(errno);
    struct stat opened {};
    Result result = Result::Ok;
    if (::fstat(fd, &opened) != 0)
        result = Result::Unreadable;
    else if (!S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev ||
             opened.st_ino != before.st_ino)
        result = Result::NotRegular;
    else if (opened.st_size > maxBytes)
        result = Result::TooLarge;
    if (result != Result::Ok) {
        ::close(fd);
        return result;
    }
    // The size said when opened; a file that grows meanwhile is read only up to one byte past
    // the cap, which is enough to refuse it.
    QByteArray data;
    data.resize(qsizetype(qMin<qint64>(opened.st_size, maxBytes) + 1));
    qint64 got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return Result::Unreadable;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes)
        return Result::TooLarge;
    data.resize(qsizetype(got));
    *bytes = data;
    return Result::Ok;
}

#else

// Elsewhere without the descriptor checks: the path must name a regular file that is no link.
RegularFile::Result RegularFile::read(const QString& path, qint64 maxBytes, QByteArray* bytes) {
    bytes->clear();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Result::Missing;
    if (info.isSymLink() || !info.isFile())
        return Result::NotRegular;
    if (info.size() > maxBytes)
        return Result::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::Unreadable;
    QByteArray data = file.read(maxBytes + 1);
    if (data.size() > maxBytes)
        return Result::TooLarge;
    *bytes = data;
    return Result::Ok;
}

#endif
