/*
 * Reads a regular file, or a fixed number of bytes from its start or end, into memory. The file is
 * opened first and its type and size are taken from the descriptor, so the checks and the reads
 * concern the same file even if the name changes. The size found then fixes how many bytes are
 * read; bytes appended later are ignored.
 */
#include "platform/regular_file.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<RegularFileOpenedHook> g_openedHook{nullptr};

} // namespace

RegularFileOpenedHook setRegularFileOpenedHook(RegularFileOpenedHook hook)
{
    return g_openedHook.exchange(hook);
}

RegularFileBytes readRegularFile(const QString& path, FilePart part, qint64 limit)
{
    using Failure = RegularFileBytes::Failure;
    RegularFileBytes out;
    const auto fail = [&out](Failure failure, const QString& why) {
        out.bytes.clear();
        out.failure = failure;
        out.error = why;
        return out;
    };
    if (path.isEmpty() || limit < 0)
        return fail(Failure::Open, QCoreApplication::translate("RegularFile", "no file"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(Failure::Open, qt_error_string(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(Failure::NotRegular, QCoreApplication::translate("RegularFile", "not a regular file"));
    }
    const qint64 size = st.st_size;
    // `limit` is a maximum for Whole but the exact length for Head and Tail. With a size of 1000
    // and a limit of 100, Whole is refused, Head reads from offset 0 and Tail from 900.
    const bool tooLarge = part == FilePart::Whole && size > limit;
    const bool tooShort = part != FilePart::Whole && size < limit;
    if (tooLarge || tooShort) {
        ::close(fd);
        return fail(Failure::Size, tooLarge ? QCoreApplication::translate("RegularFile", "the file is too large")
                                              : QCoreApplication::translate("RegularFile", "the file is too short"));
    }
    const qint64 length = part == FilePart::Whole ? size : limit;
    const qint64 from = part == FilePart::Tail ? size - limit : 0;
    try {
        out.bytes = QByteArray(static_cast<qsizetype>(length), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return fail(Failure::Size, QCoreApplication::translate("RegularFile", "not enough memory to read the file"));
    }
    if (const RegularFileOpenedHook hook = g_openedHook.load())
        hook(fd);
    qint64 done = 0;
    // pread() may return fewer bytes than asked, so each pass continues at `done`. A return of 0
    // means the file now ends before the size taken above.
    while (done < length) {
        const ssize_t n = ::pread(fd, out.bytes.data() + done, static_cast<std::size_t>(length - done),
                                  static_cast<off_t>(from + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The text is made before close(), which may change errno.
            const QString why = n < 0 ? qt_error_string(errno) : QCoreApplication::translate("RegularFile", "short read");
            ::close(fd);
            return fail(Failure::Read, why);
        }
        done += n;
    }
    ::close(fd);
    return out;
}

} // namespace platform
