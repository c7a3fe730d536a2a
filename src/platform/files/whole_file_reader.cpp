#include "platform/files/whole_file_reader.h"

#include "platform/crypto/secure_bytes.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setReason(QString* whyNot, const QString& reason)
{
    if (whyNot)
        *whyNot = reason;
}

} // namespace

QString WholeFileReader::notAFileReason(bool folder)
{
    return folder ? QStringLiteral("It is a folder, not a file.") : QStringLiteral("It is not a regular file.");
}

QString WholeFileReader::reasonForError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return QStringLiteral("The file could not be found.");
    case EACCES:
    case EPERM: return QStringLiteral("You do not have permission to read the file.");
    case ENOMEM: return outOfMemoryReason();
    default:
        return QStringLiteral("The file could not be read (%1).")
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString WholeFileReader::outOfMemoryReason()
{
    return QStringLiteral("There is not enough memory to read the file.");
}

std::optional<QByteArray> WholeFileReader::read(const QString& path, qint64 maxBytes, const QString& tooLarge,
                                                QString* whyNot, const std::function<void(int descriptor)>& opened,
                                                const std::function<bool(QByteArrayView head)>& headAccepted,
                                                const QString& headRefused)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that opening a FIFO never waits for a writer; it is refused below.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        setReason(whyNot, reasonForError(errno));
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        setReason(whyNot, reasonForError(errno));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        setReason(whyNot, notAFileReason(S_ISDIR(info.st_mode)));
        return std::nullopt;
    }
    if (info.st_size > maxBytes) {
        setReason(whyNot, tooLarge);
        return std::nullopt;
    }
    if (opened)
        opened(fd);

    // The room for the bytes, taken at once; false when the memory cannot be had. What an
    // earlier buffer held is wiped before it goes.
    QByteArray bytes;
    qsizetype filled = 0;
    const auto makeRoom = [&](qsizetype size) {
        QByteArray bigger;
        try {
            bigger.resize(size);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (filled > 0)
            std::memcpy(bigger.data(), bytes.constData(), std::size_t(filled));
        crypto::secureWipe(bytes);
        bytes = std::move(bigger);
        return true;
    };
    // One byte more than the size, so that a file that grew is seen at once.
    if (!makeRoom(qsizetype(info.st_size) + 1)) {
        setReason(whyNot, outOfMemoryReason());
        return std::nullopt;
    }
    // On a failure, what was read is wiped (only those bytes: the rest of the room was never
    // written, and writing it would make the system back every page of it).
    const auto dropWhatWasRead = [&] {
        crypto::wipeMemory(bytes.data(), std::size_t(filled));
        bytes = QByteArray();
    };
    // The bytes are read up to the end of the head first, when it is to be looked at.
    qsizetype headEnd = headAccepted ? std::min<qsizetype>(kHeadBytes, bytes.size() - 1) : 0;
    for (;;) {
        if (headEnd > 0 && filled >= headEnd) {
            headEnd = 0;
            if (!headAccepted(QByteArrayView(bytes.constData(), filled))) {
                dropWhatWasRead();
                setReason(whyNot, headRefused);
                return std::nullopt;
            }
        }
        if (filled == bytes.size()) {
            // The file grew while it was read: on, up to the bound.
            if (filled > maxBytes) {
                dropWhatWasRead();
                setReason(whyNot, tooLarge);
                return std::nullopt;
            }
            if (!makeRoom(std::min<qint64>(maxBytes + 1, qint64(filled) * 2))) {
                dropWhatWasRead();
                setReason(whyNot, outOfMemoryReason());
                return std::nullopt;
            }
        }
        const qsizetype wanted = (headEnd > 0 ? headEnd : bytes.size()) - filled;
        const ssize_t n = ::read(fd, bytes.data() + filled, std::size_t(wanted));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            dropWhatWasRead();
            setReason(whyNot, reasonForError(errno));
            return std::nullopt;
        }
        if (n == 0) {
            if (headEnd > 0) {
                // It shrank while it was read: what there is is its head.
                headEnd = filled;
                continue;
            }
            break;
        }
        filled += n;
    }
    bytes.truncate(filled);
    return bytes;
}
