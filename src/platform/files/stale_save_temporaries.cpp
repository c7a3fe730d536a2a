#include "platform/files/stale_save_temporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What follows the file's name: the mark, then the random part in hexadecimal digits.
constexpr char kMark[] = ".keymora-save-";
constexpr qsizetype kMarkLength = sizeof(kMark) - 1;
constexpr qsizetype kRandomDigits = 16;
// The longest name a folder entry may have, in bytes, as the system takes it.
constexpr qsizetype kLongestName = 255;

// When this process started (as it was loaded): a temporary written before then belongs to a
// write that no longer runs.
const std::chrono::system_clock::time_point processStart = std::chrono::system_clock::now();

// ".<file's name>" as the system takes it, cut at a character so that the whole name fits.
QByteArray prefixFor(const QByteArray& fileName)
{
    qsizetype keep = std::min(fileName.size(), kLongestName - 1 - kMarkLength - kRandomDigits);
    // Never inside a character: UTF-8 continuation bytes are 10xxxxxx.
    while (keep > 0 && keep < fileName.size() && (static_cast<unsigned char>(fileName.at(keep)) & 0xC0) == 0x80)
        --keep;
    return '.' + fileName.left(keep) + kMark;
}

bool isLowerHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

QByteArray StaleSaveTemporaries::freshPathBeside(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray random =
        QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(kRandomDigits, '0');
    return folder + prefixFor(target.mid(slash + 1)) + random;
}

bool StaleSaveTemporaries::isTemporaryName(const QString& name, const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    const QByteArray entry = QFile::encodeName(name);
    const QByteArray prefix = prefixFor(QFile::encodeName(fileName));
    if (entry.size() != prefix.size() + kRandomDigits || !entry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < entry.size(); ++i)
        if (!isLowerHexDigit(entry.at(i)))
            return false;
    return true;
}

int StaleSaveTemporaries::removeFor(const QString& path)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    const QDir folder = info.absoluteDir();
    const auto started =
        std::chrono::duration_cast<std::chrono::nanoseconds>(processStart.time_since_epoch()).count();
    int removed = 0;
    // Every entry is looked at by name: the file's name may hold characters a filter would
    // take for patterns.
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
        if (!isTemporaryName(name, fileName))
            continue;
        const QByteArray candidate = QFile::encodeName(folder.filePath(name));
        struct stat st {};
        if (::lstat(candidate.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
            continue;
        const auto written = std::chrono::nanoseconds(std::chrono::seconds(st.st_mtim.tv_sec)).count()
                             + static_cast<long long>(st.st_mtim.tv_nsec);
        if (written >= started)
            continue;
        if (::unlink(candidate.constData()) == 0)
            ++removed;
    }
    return removed;
}
