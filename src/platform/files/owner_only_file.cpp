#include "platform/files/owner_only_file.h"

#include "platform/files/descriptor_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kOwnerOnly = 0600;

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool failWithErrno(QString* error, int code)
{
    return fail(error, QString::fromLocal8Bit(std::strerror(code)));
}

// Writes all of `bytes` and syncs them; errno tells why not.
bool writeAll(int fd, const QByteArray& bytes)
{
    int code = 0;
    {
        DescriptorWriter writer(fd);
        if (writer.write(bytes) && writer.finish())
            return true;
        code = writer.errorCode();
    }
    errno = code;
    return false;
}

// A new named 0600 file beside `target` (mkostemp creates it 0600 in one call).
int createNamedBeside(const QByteArray& target, QByteArray* name)
{
    *name = target + ".XXXXXX";
    return ::mkostemp(name->data(), O_CLOEXEC);
}

// A fresh name beside `target` that nothing holds at the moment.
QByteArray freshNameBeside(const QByteArray& target)
{
    return target + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
}

// Gives the unnamed file `fd` the name `target`, replacing what is there: linked under a
// fresh name first (a link cannot replace), then renamed over the target.
bool publishUnnamed(int fd, const QByteArray& target)
{
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray name = freshNameBeside(target);
        if (::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::rename(name.constData(), target.constData()) == 0)
            return true;
        const int code = errno;
        ::unlink(name.constData());
        errno = code;
        return false;
    }
    return false;
}

bool writeUnnamed(const QByteArray& target, const QByteArray& bytes)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kOwnerOnly);
    if (fd < 0)
        return false;
    const bool done = writeAll(fd, bytes) && publishUnnamed(fd, target);
    ::close(fd);
    return done;
}

bool writeNamed(const QByteArray& target, const QByteArray& bytes, QString* error)
{
    QByteArray name;
    const int fd = createNamedBeside(target, &name);
    if (fd < 0)
        return failWithErrno(error, errno);
    bool done = writeAll(fd, bytes);
    int code = errno;
    if (::close(fd) != 0 && done) {
        done = false;
        code = errno;
    }
    if (done && ::rename(name.constData(), target.constData()) != 0) {
        done = false;
        code = errno;
    }
    if (!done) {
        ::unlink(name.constData());
        return failWithErrno(error, code);
    }
    return true;
}

} // namespace

bool openOwnerOnly(QSaveFile& file)
{
    // QSaveFile creates its temporary file under the umask and then gives it an existing
    // file's mode, so an owner-only umask while it opens covers both cases. The umask is the
    // process's: a file another thread creates meanwhile is only made more private.
    const mode_t previous = ::umask(077);
    const bool opened = file.open(QIODevice::WriteOnly);
    ::umask(previous);
    return opened;
}

bool writeOwnerOnly(const QString& path, const QByteArray& bytes, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("No file was given."));
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // Unnamed first; where the file system has no unnamed files (or /proc is missing),
    // under a name of its own.
    if (writeUnnamed(target, bytes))
        return true;
    return writeNamed(target, bytes, error);
}

bool createEmptyOwnerOnly(const QString& path, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("No file was given."));
    return writeNamed(QFile::encodeName(QFileInfo(path).absoluteFilePath()), QByteArray(), error);
}

bool createOwnerOnlyIfMissing(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return true;
    const mode_t previous = ::umask(077);
    QDir().mkpath(info.absolutePath());
    ::umask(previous);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
    if (fd >= 0)
        ::close(fd);
    return QFileInfo::exists(path);
}
