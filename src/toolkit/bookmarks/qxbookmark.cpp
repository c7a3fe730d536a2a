#include "toolkit/bookmarks/qxbookmark.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>

namespace {

// Layout, all integers big-endian:
//   0  magic "KMBK"
//   4  version (1 byte), flags (1 byte), two zero bytes
//   8  device (8 bytes)
//  16  inode (8 bytes)
//      version 2 only: birth time, seconds (8 bytes, signed) and nanoseconds (4 bytes), then
//      four zero bytes; meaningful when the flag kFlagBirthKnown is set
//  24 (40 in version 2)  absolute path: length (4 bytes) + UTF-8
//      document-relative only: relative path: length (4 bytes) + UTF-8
// end  the first 8 bytes of the SHA-256 of everything before
// Version 1 data (no birth time) is still read; new data is always version 2.
constexpr char kMagic[4] = {'K', 'M', 'B', 'K'};
constexpr std::uint8_t kVersionWithoutBirth = 1;
constexpr std::uint8_t kVersion = 2;
constexpr std::uint8_t kFlagReadOnly = 0x01;
constexpr std::uint8_t kFlagDocumentRelative = 0x02;
constexpr std::uint8_t kFlagBirthKnown = 0x04;
constexpr qsizetype kIdSize = 24;
constexpr qsizetype kBirthSize = 16;
constexpr qsizetype kChecksumSize = 8;
constexpr std::uint32_t kMaxPathBytes = 64 * 1024;

// What names one file: its device and inode, and its birth time where the file system keeps
// one. An inode number is handed to the next file created once its file is gone (an atomic
// save frees one at every save), so without the birth time it does not tell two files apart.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool birthKnown = false;
    std::int64_t birthSeconds = 0;
    std::uint32_t birthNanoseconds = 0;
    bool isDirectory = false;

    bool sameInode(const FileId& o) const { return device == o.device && inode == o.inode; }
    // The same inode, and the same birth time where both are known.
    bool sameFile(const FileId& o) const
    {
        return sameInode(o)
               && (!birthKnown || !o.birthKnown
                   || (birthSeconds == o.birthSeconds && birthNanoseconds == o.birthNanoseconds));
    }
    // Proven to be the same file: the same inode and the same, known, birth time.
    bool provenSameFile(const FileId& o) const { return birthKnown && o.birthKnown && sameFile(o); }
};

struct Bookmark {
    std::uint8_t flags = 0;
    FileId id;
    QString absolutePath;
    QString relativePath; // document-relative only
};

std::optional<FileId> fileIdOf(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    struct statx st {};
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0)
        return std::nullopt;
    FileId id;
    id.device = static_cast<std::uint64_t>(makedev(st.stx_dev_major, st.stx_dev_minor)); // as st_dev
    id.inode = st.stx_ino;
    id.birthKnown = (st.stx_mask & STATX_BTIME) != 0;
    if (id.birthKnown) {
        id.birthSeconds = st.stx_btime.tv_sec;
        id.birthNanoseconds = st.stx_btime.tv_nsec;
    }
    id.isDirectory = S_ISDIR(st.stx_mode);
    return id;
}

// The absolute, cleaned path of a local-file URL, or empty.
QString localPathOf(const QUrl& url)
{
    if (!url.isValid() || !url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QByteArray checksumOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(kChecksumSize);
}

void appendU32(QByteArray& out, std::uint32_t v)
{
    char buf[4];
    qToBigEndian(v, buf);
    out.append(buf, 4);
}

void appendU64(QByteArray& out, std::uint64_t v)
{
    char buf[8];
    qToBigEndian(v, buf);
    out.append(buf, 8);
}

QByteArray encode(const Bookmark& b)
{
    QByteArray out;
    out.append(kMagic, 4);
    out.append(static_cast<char>(kVersion));
    out.append(static_cast<char>(b.flags | (b.id.birthKnown ? kFlagBirthKnown : 0)));
    out.append(2, '\0');
    appendU64(out, b.id.device);
    appendU64(out, b.id.inode);
    appendU64(out, static_cast<std::uint64_t>(b.id.birthSeconds));
    appendU32(out, b.id.birthNanoseconds);
    appendU32(out, 0);
    const QByteArray path = b.absolutePath.toUtf8();
    appendU32(out, static_cast<std::uint32_t>(path.size()));
    out.append(path);
    if (b.flags & kFlagDocumentRelative) {
        const QByteArray relative = b.relativePath.toUtf8();
        appendU32(out, static_cast<std::uint32_t>(relative.size()));
        out.append(relative);
    }
    out.append(checksumOf(out));
    return out;
}

// Reads a length-prefixed UTF-8 path at *pos; false on any inconsistency.
bool readPath(const QByteArray& data, qsizetype end, qsizetype* pos, QString* path)
{
    if (end - *pos < 4)
        return false;
    const auto length = qFromBigEndian<std::uint32_t>(data.constData() + *pos);
    *pos += 4;
    if (length == 0 || length > kMaxPathBytes || static_cast<qsizetype>(length) > end - *pos)
        return false;
    const QByteArray bytes = data.mid(*pos, static_cast<qsizetype>(length));
    *pos += static_cast<qsizetype>(length);
    if (bytes.contains('\0'))
        return false;
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) // invalid UTF-8 does not survive the round trip
        return false;
    *path = text;
    return true;
}

std::optional<Bookmark> decode(const QByteArray& data)
{
    if (data.size() < kIdSize + 4 + 1 + kChecksumSize)
        return std::nullopt;
    const qsizetype end = data.size() - kChecksumSize;
    if (checksumOf(QByteArrayView(data).first(end)) != data.mid(end))
        return std::nullopt;
    if (QByteArrayView(data).first(4) != QByteArrayView(kMagic, 4))
        return std::nullopt;
    Bookmark b;
    const auto version = static_cast<std::uint8_t>(data.at(4));
    if (version != kVersion && version != kVersionWithoutBirth)
        return std::nullopt;
    const std::uint8_t knownFlags = kFlagReadOnly | kFlagDocumentRelative
                                    | (version == kVersion ? kFlagBirthKnown : 0);
    b.flags = static_cast<std::uint8_t>(data.at(5));
    if ((b.flags & ~knownFlags) != 0 || data.at(6) != 0 || data.at(7) != 0)
        return std::nullopt;
    b.id.device = qFromBigEndian<std::uint64_t>(data.constData() + 8);
    b.id.inode = qFromBigEndian<std::uint64_t>(data.constData() + 16);
    qsizetype pos = kIdSize;
    if (version == kVersion) {
        if (end - pos < kBirthSize + 4)
            return std::nullopt;
        b.id.birthKnown = (b.flags & kFlagBirthKnown) != 0;
        b.id.birthSeconds = static_cast<std::int64_t>(qFromBigEndian<std::uint64_t>(data.constData() + pos));
        b.id.birthNanoseconds = qFromBigEndian<std::uint32_t>(data.constData() + pos + 8);
        if (qFromBigEndian<std::uint32_t>(data.constData() + pos + 12) != 0 || b.id.birthNanoseconds >= 1000000000u
            || (!b.id.birthKnown && (b.id.birthSeconds != 0 || b.id.birthNanoseconds != 0)))
            return std::nullopt;
        b.flags &= ~kFlagBirthKnown;
        pos += kBirthSize;
    }
    if (!readPath(data, end, &pos, &b.absolutePath) || !b.absolutePath.startsWith(u'/'))
        return std::nullopt;
    if (b.flags & kFlagDocumentRelative) {
        if (!readPath(data, end, &pos, &b.relativePath) || b.relativePath.startsWith(u'/'))
            return std::nullopt;
    }
    if (pos != end)
        return std::nullopt;
    return b;
}

std::optional<QByteArray> make(const QUrl& url, std::uint8_t flags, const QUrl* docUrl)
{
    Bookmark b;
    b.flags = flags;
    b.absolutePath = localPathOf(url);
    const auto id = fileIdOf(b.absolutePath);
    if (!id)
        return std::nullopt;
    b.id = *id;
    if (docUrl) {
        const QString docPath = localPathOf(*docUrl);
        if (!fileIdOf(docPath))
            return std::nullopt;
        b.flags |= kFlagDocumentRelative;
        b.relativePath = QDir(QFileInfo(docPath).absolutePath()).relativeFilePath(b.absolutePath);
        if (b.relativePath.isEmpty() || b.relativePath.startsWith(u'/'))
            return std::nullopt;
    }
    if (b.absolutePath.toUtf8().size() > static_cast<qsizetype>(kMaxPathBytes) ||
        b.relativePath.toUtf8().size() > static_cast<qsizetype>(kMaxPathBytes))
        return std::nullopt;
    return encode(b);
}

// The entry of `folder` that is the recorded file renamed: the same device, inode and birth
// time, the same kind (file or folder) and the same type (name suffix) as `recordedPath`; or
// empty. Without a recorded birth time nothing is proven to be the same file: empty.
QString findRenamedInFolder(const QString& folder, const FileId& id, const QString& recordedPath)
{
    if (!id.birthKnown)
        return {};
    const QString suffix = QFileInfo(recordedPath).suffix();
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString candidate = it.next();
        if (QFileInfo(candidate).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
            continue;
        const auto found = fileIdOf(candidate);
        if (found && found->isDirectory == id.isDirectory && found->provenSameFile(id))
            return candidate;
    }
    return {};
}

std::optional<QUrl> resolve(const Bookmark& b, const QString& primary, bool* isStale)
{
    QStringList candidates{primary};
    if (primary != b.absolutePath)
        candidates.append(b.absolutePath);

    // The file at a recorded path wins: first one that is still the recorded file, then any
    // (a file replaced by an atomic save has a new inode).
    for (const QString& path : candidates) {
        const auto found = fileIdOf(path);
        if (found && found->sameFile(b.id)) {
            if (isStale)
                *isStale = path != primary;
            return QUrl::fromLocalFile(path);
        }
    }
    for (const QString& path : candidates) {
        if (fileIdOf(path)) {
            if (isStale)
                *isStale = true;
            return QUrl::fromLocalFile(path);
        }
    }
    // Only when no file is at a recorded path is it looked for under another name.
    for (const QString& path : candidates) {
        const QString found = findRenamedInFolder(QFileInfo(path).absolutePath(), b.id, path);
        if (!found.isEmpty()) {
            if (isStale)
                *isStale = true;
            return QUrl::fromLocalFile(QDir::cleanPath(found));
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> QXBookmark::bookmarkForURL_RW(const QUrl& url)
{
    return make(url, 0, nullptr);
}

std::optional<QByteArray> QXBookmark::bookmarkForURL_RO(const QUrl& url)
{
    return make(url, kFlagReadOnly, nullptr);
}

std::optional<QByteArray> QXBookmark::docBookmarkForURL_RW(const QUrl& url, const QUrl& docUrl)
{
    return make(url, 0, &docUrl);
}

std::optional<QByteArray> QXBookmark::docBookmarkForURL_RO(const QUrl& url, const QUrl& docUrl)
{
    return make(url, kFlagReadOnly, &docUrl);
}

std::optional<QUrl> QXBookmark::urlForBookmark(const QByteArray& data, bool* isStale)
{
    if (isStale)
        *isStale = false;
    const auto b = decode(data);
    if (!b || (b->flags & kFlagDocumentRelative))
        return std::nullopt;
    return resolve(*b, b->absolutePath, isStale);
}

std::optional<QString> QXBookmark::recordedPathForBookmark(const QByteArray& data)
{
    const auto b = decode(data);
    if (!b)
        return std::nullopt;
    return b->absolutePath;
}

std::optional<QUrl> QXBookmark::urlForDocBookmark(const QByteArray& data, const QUrl& docUrl,
                                                  bool* isStale)
{
    if (isStale)
        *isStale = false;
    const auto b = decode(data);
    if (!b || !(b->flags & kFlagDocumentRelative))
        return std::nullopt;
    const QString docPath = localPathOf(docUrl);
    if (docPath.isEmpty())
        return std::nullopt;
    const QString primary =
        QDir::cleanPath(QFileInfo(docPath).absolutePath() + u'/' + b->relativePath);
    return resolve(*b, primary, isStale);
}

bool startAccessingSecurityScopedResource(const QUrl& url)
{
    const QString path = localPathOf(url);
    return !path.isEmpty() && QFileInfo(path).isReadable();
}

void stopAccessingSecurityScopedResource(const QUrl&)
{
}
