#include "platform/documents/owner_only_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool createOwnerOnlyIfMissing(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return true;
    const mode_t previous = ::umask(077);
    QDir().mkpath(info.absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ::umask(previous);
    if (fd >= 0)
        ::close(fd);
    return QFileInfo::exists(path);
}
