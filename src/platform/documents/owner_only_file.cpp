#include "platform/documents/owner_only_file.h"

#include <QSaveFile>

#include <sys/stat.h>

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
