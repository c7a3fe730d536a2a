#include "toolkit/bookmarks/qxbookmark.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <sys/stat.h>

#include <cstdint>

namespace {

// Layout, all integers big-endian:
//   0  magic "KMBK"
//   4  version (1 byte), flags (1 byte), two zero bytes
//   8  device (8 bytes)
//  16  inode (8 bytes)
//  24  absolute path: length (4 bytes) + UTF-8
//      document-relative only: relative path: length (4 bytes) + UTF-8
// end  the first 8 bytes of the SHA-256 of everything before
constexpr char kMagic[4] = {'K', 'M', 'B', 'K'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kFlagReadOnly = 0x01;
constexpr std::uint8_t kFlagDocumentRelative = 0x02;
constexpr std::uint8_t kKnownFlags = kFlagReadOnly | kFlagDocumentRelative;
constexpr qsizetype kHeaderSize = 24;
constexpr qsizetype kChecksumSize = 8;
constexpr std::uint32_t kMaxPathBytes = 64 * 1024;

struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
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
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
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
    out.append(static_cast<char>(b.flags));
    out.append(2, '\0');
    appendU64(out, b.id.device);
    appendU64(out, b.id.inode);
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
    if (data.size() < kHeaderSize + 4 + 1 + kChecksumSize)
        return std::nullopt;
    const qsizetype end = data.size() - kChecksumSize;
    if (checksumOf(QByteArrayView(data).first(end)) != data.mid(end))
        return std::nullopt;
    if (QByteArrayView(data).first(4) != QByteArrayView(kMagic, 4))
        return std::nullopt;
    Bookmark b;
    if (static_cast<std::uint8_t>(data.at(4)) != kVersion)
        return std::nullopt;
    b.flags = static_cast<std::uint8_t>(data.at(5));
    if ((b.flags & ~kKnownFlags) != 0 || data.at(6) != 0 || data.at(7) != 0)
        return std::nullopt;
    b.id.device = qFromBigEndian<std::uint64_t>(data.constData() + 8);
    b.id.inode = qFromBigEndian<std::uint64_t>(data.constData() + 16);
    qsizetype pos = kHeaderSize;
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

// The entry of `folder` whose device and inode are `id`, or empty.
QString findInFolder(const QString& folder, const FileId& id)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString candidate = it.next();
        if (fileIdOf(candidate) == id)
            return candidate;
    }
    return {};
}

std::optional<QUrl> resolve(const Bookmark& b, const QString& primary, bool* isStale)
{
    QStringList candidates{primary};
    if (primary != b.absolutePath)
        candidates.append(b.absolutePath);

    for (const QString& path : candidates) {
        if (fileIdOf(path) == b.id) {
            if (isStale)
                *isStale = path != primary;
            return QUrl::fromLocalFile(path);
        }
    }
    for (const QString& path : candidates) {
        const QString found = findInFolder(QFileInfo(path).absolutePath(), b.id);
        if (!found.isEmpty()) {
            if (isStale)
                *isStale = true;
            return QUrl::fromLocalFile(QDir::cleanPath(found));
        }
    }
    for (const QString& path : candidates) {
        if (fileIdOf(path)) {
            if (isStale)
                *isStale = true;
            return QUrl::fromLocalFile(path);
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
