/*
 * Creates files only their owner may read, without ever making them wider first. writeOwnerOnly
 * and createEmptyOwnerOnly both run through writeReplacing, which writes into a new 0600
 * ReplacementFile and commits it only after every step succeeded. createOwnerOnlyIfMissing creates
 * the file in place with O_EXCL and never replaces anything.
 */
#include "platform/files/owner_only_file.h"

#include "platform/files/descriptor_writer.h"
#include "platform/files/replacement_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Writes `bytes` to a new file that takes the place of whatever is at `path`.
bool writeReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    ReplacementFile file(path, ReplacementFile::Replace::AsNewOwnerOnlyFile);
    if (!file.open())
        return fail(error, file.errorString());
    DescriptorWriter writer(file.handle());
    // finish() writes what the writer still holds (all of a small file) and syncs, so a commit
    // without it could put an empty or unsynced file in place.
    if (!writer.write(bytes) || !writer.finish())
        return fail(error, writer.errorString());
    // Each early return before commit() leaves the target as it was; the temporary goes with
    // `file`.
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

} // namespace

bool writeOwnerOnly(const QString& path, const QByteArray& bytes, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("No file was given."));
    return writeReplacing(path, bytes, error);
}

bool createEmptyOwnerOnly(const QString& path, QString* error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("No file was given."));
    return writeReplacing(path, QByteArray(), error);
}

bool createOwnerOnlyIfMissing(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return true;
    // Mask 077 makes every folder mkpath creates 0700. The old mask is put back at once, since the
    // umask is the whole process's.
    const mode_t previous = ::umask(077);
    QDir().mkpath(info.absolutePath());
    ::umask(previous);
    // O_EXCL fails rather than open a file made meanwhile by someone else, so an existing file is
    // never touched.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
    if (fd >= 0)
        ::close(fd);
    // Judged by existence, so a file that appeared between the check and the open also counts.
    return QFileInfo::exists(path);
}
