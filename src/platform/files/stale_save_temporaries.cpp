#include "platform/files/stale_save_temporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The letters that stand for the Xs, and how many.
constexpr int kPlaceholderLength = 6;

// When this process started (as it was loaded): a temporary written before then belongs to a
// save that no longer runs.
const std::chrono::system_clock::time_point processStart = std::chrono::system_clock::now();

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

bool StaleSaveTemporaries::isTemporaryName(const QString& name, const QString& fileName)
{
    if (fileName.isEmpty() || name.size() != fileName.size() + 1 + kPlaceholderLength
        || !name.startsWith(fileName) || name.at(fileName.size()) != u'.')
        return false;
    for (qsizetype i = fileName.size() + 1; i < name.size(); ++i)
        if (!isAsciiLetter(name.at(i)))
            return false;
    return true;
}

int StaleSaveTemporaries::removeFor(const QString& path)
{
    // The folder the save writes in: a link's target's, as the save resolves it.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    const QFileInfo targetInfo(target);
    const QString fileName = targetInfo.fileName();
    const QDir folder = targetInfo.absoluteDir();
    const auto started =
        std::chrono::duration_cast<std::chrono::nanoseconds>(processStart.time_since_epoch()).count();
    int removed = 0;
    const QStringList candidates =
        folder.entryList({fileName + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : candidates) {
        if (!isTemporaryName(name, fileName))
            continue;
        const QString candidate = folder.filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(candidate).constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::getuid())
            continue;
        const auto written = std::chrono::nanoseconds(std::chrono::seconds(st.st_mtim.tv_sec)).count()
                             + static_cast<long long>(st.st_mtim.tv_nsec);
        if (written >= started)
            continue;
        if (::unlink(QFile::encodeName(candidate).constData()) == 0)
            ++removed;
    }
    return removed;
}
