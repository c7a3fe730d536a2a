/*
 * Writes a file atomically by filling a 0600 temporary beside the target and renaming it over the
 * target. open() resolves the target and keeps an existing regular file's mode. It then tries an
 * unnamed O_TMPFILE file and else a named one. commit() applies the kept mode and links an unnamed
 * temporary under a fresh name through /proc before the rename.
 */
#include "platform/files/replacement_file.h"

#include "platform/files/stale_save_temporaries.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kOwnerOnly = 0600;
// Fresh names tried before giving up: a taken one is a rare collision, not a pattern.
constexpr int kNameAttempts = 16;
// Links followed to the file a document's path stands for.
constexpr int kMostLinksFollowed = 128;

QByteArray folderOf(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    // The target is absolute: "/a" has its slash at 0 and gives "/", while "/home/u/a" gives
    // "/home/u".
    return slash <= 0 ? QByteArray("/") : target.left(slash);
}

} // namespace

ReplacementFile::ReplacementFile(const QString& path, Replace how) : m_how(how), m_path(path)
{
}

ReplacementFile::~ReplacementFile()
{
    if (!m_committed && !m_temporaryName.isEmpty())
        ::unlink(m_temporaryName.constData());
    if (m_fd >= 0)
        ::close(m_fd);
}

QString ReplacementFile::targetPath() const
{
    return QFile::decodeName(m_target);
}

bool ReplacementFile::fail(int code)
{
    m_error = QString::fromLocal8Bit(std::strerror(code));
    return false;
}

bool ReplacementFile::open()
{
    if (m_fd >= 0 || m_committed)
        return fail(EBUSY);
    if (m_path.isEmpty())
        return fail(ENOENT);
    QFileInfo target(m_path);
    if (m_how == Replace::KeepingMode) {
        for (int hops = 0; hops < kMostLinksFollowed && target.isSymLink(); ++hops)
            target.setFile(target.symLinkTarget());
        if (target.isSymLink())
            target.setFile(m_path); // a loop of links: the path itself, as for a link that leads nowhere
    }
    m_target = QFile::encodeName(target.absoluteFilePath());

    struct stat st {};
    // stat follows a final link for KeepingMode; lstat looks at the path itself, so a link there
    // is replaced rather than the file it leads to.
    const bool exists = m_how == Replace::KeepingMode ? ::stat(m_target.constData(), &st) == 0
                                                      : ::lstat(m_target.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return fail(EISDIR);
    // Only an existing regular file's mode is kept; otherwise m_keptMode stays empty and the
    // result keeps 0600.
    if (exists && S_ISREG(st.st_mode) && m_how == Replace::KeepingMode)
        m_keptMode = st.st_mode & 0777;
    return openUnnamed() || openNamed();
}

bool ReplacementFile::openUnnamed()
{
    // An unnamed file is given its name through /proc; without it, it could never be.
    if (::access("/proc/self/fd", X_OK) != 0)
        return false;
    // Where the file system lacks O_TMPFILE this fails, and open() falls back to openNamed().
    m_fd = ::open(folderOf(m_target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kOwnerOnly);
    return m_fd >= 0;
}

bool ReplacementFile::openNamed()
{
    return placeUnderFreshName([this](const QByteArray& name) {
        // With O_EXCL and O_NOFOLLOW, any existing name, link or not, fails with EEXIST, and the
        // next fresh name is tried.
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly);
        return m_fd >= 0;
    });
}

bool ReplacementFile::linkUnnamed()
{
    const QByteArray source = "/proc/self/fd/" + QByteArray::number(m_fd);
    return placeUnderFreshName([&source](const QByteArray& name) {
        return ::linkat(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
    });
}

bool ReplacementFile::placeUnderFreshName(const std::function<bool(const QByteArray& name)>& place)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QByteArray name = StaleSaveTemporaries::freshPathBeside(m_target);
        if (place(name)) {
            m_temporaryName = name;
            return true;
        }
        // Only a taken name is retried; any other reason ends the search with that reason.
        if (errno != EEXIST)
            return fail(errno);
    }
    return fail(EEXIST);
}

bool ReplacementFile::commit()
{
    if (m_fd < 0 || m_committed)
        return fail(EBADF);
    // The mode is set before the rename, so the file never stands at the target with 0600 in place
    // of the kept mode.
    if (m_keptMode && ::fchmod(m_fd, *m_keptMode) != 0)
        return fail(errno);
    if (m_temporaryName.isEmpty() && !linkUnnamed())
        return false;
    if (::rename(m_temporaryName.constData(), m_target.constData()) != 0) {
        // Saved before unlink() can overwrite errno.
        const int code = errno;
        ::unlink(m_temporaryName.constData());
        m_temporaryName.clear();
        return fail(code);
    }
    m_temporaryName.clear();
    m_committed = true;
    return true;
}
