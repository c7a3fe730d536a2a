/*
 * Tests file bookmarks: data made for a local file or folder that later resolves back to a URL,
 * marking the result stale when the file had to be found by identity or had been replaced. Most
 * tests make a bookmark of a file in a temporary folder, change the file system (rename, atomic
 * save, delete, moving the folder) and check what urlForBookmark or urlForDocBookmark returns.
 * handMadeBookmark writes the data layout byte by byte with an identity taken from statx, so the
 * tests can build bookmarks the library would not make itself: older version 1 data, or a chosen
 * birth time. Document-relative data resolves only against its document, and the two bookmark
 * transformers and security-scoped access are checked last.
 */
#include "toolkit/bookmarks/qxbookmark.h"

#include "toolkit/transformers/qxtransformers.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The file's identity as the bookmark records it: device, inode, birth time.
struct RecordedId {
    // All fields stay zero, and birthKnown false, when statx fails.
    quint64 device = 0;
    quint64 inode = 0;
    bool birthKnown = false;
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;
};

RecordedId recordedIdOf(const QString& path)
{
    struct statx st {};
    RecordedId id;
    // Asks for the inode and birth time; the kernel reports in stx_mask whether the file system
    // actually supplied the birth time.
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &st) != 0)
        return id;
    // Combines the major and minor numbers into the single device number the bookmark stores.
    id.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    id.inode = st.stx_ino;
    id.birthKnown = (st.stx_mask & STATX_BTIME) != 0;
    id.birthSeconds = st.stx_btime.tv_sec;
    id.birthNanoseconds = st.stx_btime.tv_nsec;
    return id;
}

// Bookmark data spelt out by hand: version 1 (no birth time) as older releases wrote it, or
// version 2 with a chosen identity.
QByteArray handMadeBookmark(int version, const RecordedId& id, const QString& path)
{
    QByteArray out("KMBK");
    out.append(char(version));
    // Byte 5 is a flag: 0x04 marks a birth time present, and only version 2 data can have it;
    // bytes 6 and 7 are zero.
    out.append(char(version >= 2 && id.birthKnown ? 0x04 : 0x00));
    out.append(2, '\0');
    // Writes v big-endian with as many bytes as its type has, so the quint64 and quint32 arguments
    // below fix each field's width.
    auto append = [&out](auto v) {
        char buf[sizeof v];
        qToBigEndian(v, buf);
        out.append(buf, sizeof v);
    };
    append(id.device);
    append(id.inode);
    // Version 2 adds 16 bytes after device and inode: birth seconds (8), nanoseconds (4) and four
    // zero bytes, all zero when no birth time is known.
    if (version >= 2) {
        append(id.birthKnown ? quint64(id.birthSeconds) : quint64(0));
        append(id.birthKnown ? id.birthNanoseconds : quint32(0));
        append(quint32(0));
    }
    const QByteArray utf8 = path.toUtf8();
    append(quint32(utf8.size()));
    out.append(utf8);
    // The trailer is the first 8 bytes of SHA-256 over everything before it; for a version 2
    // bookmark of a 10-byte path the data is 8 + 16 + 16 + 4 + 10 + 8 = 62 bytes.
    out.append(QCryptographicHash::hash(out, QCryptographicHash::Sha256).left(8));
    return out;
}

class QXBookmarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(u"Passwords.kymo"_qs);
        // Every test starts from one file holding "first", with the bookmarked path in m_path.
        write(m_path, "first");
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QUrl url() const { return QUrl::fromLocalFile(m_path); }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(QXBookmarkTest, ResolvesAnUnmovedFileAsNotStale)
{
    for (const auto& data : {QXBookmark::bookmarkForURL_RW(url()), QXBookmark::bookmarkForURL_RO(url())}) {
        ASSERT_TRUE(data);
        // Starts true so the test sees that resolution itself sets it to false for an unmoved
        // file.
        bool stale = true; // reset by every resolution
        const auto resolved = QXBookmark::urlForBookmark(*data, &stale);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->toLocalFile(), m_path);
        EXPECT_FALSE(stale);
    }
    // Read-write and read-only data for the same file differ, so the access mode is part of what
    // is stored.
    EXPECT_NE(*QXBookmark::bookmarkForURL_RW(url()), *QXBookmark::bookmarkForURL_RO(url()));
}

TEST_F(QXBookmarkTest, FindsAFileRenamedInItsFolderAndReportsStale)
{
    const auto data = QXBookmark::bookmarkForURL_RW(url());
    ASSERT_TRUE(data);
    // A second file in the folder means the search must tell the renamed file apart from others
    // rather than take any file it finds.
    write(path(u"other.txt"_qs), "another file");
    const QString renamed = path(u"Renamed.kymo"_qs);
    ASSERT_TRUE(QFile::rename(m_path, renamed));

    bool stale = false;
    const auto resolved = QXBookmark::urlForBookmark(*data, &stale);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->toLocalFile(), renamed);
    EXPECT_TRUE(stale);

    // Made again, it resolves without staleness.
    const auto renewed = QXBookmark::bookmarkForURL_RW(*resolved);
    ASSERT_TRUE(renewed);
    EXPECT_TRUE(QXBookmark::urlForBookmark(*renewed, &stale));
    EXPECT_FALSE(stale);
}

TEST_F(QXBookmarkTest, FollowsAFileReplacedByAnAtomicSaveAsStale)
{
    const auto data = QXBookmark::bookmarkForURL_RW(url());
    ASSERT_TRUE(data);
    // QSaveFile writes a new file and renames it over the old one, so the path stays but the file
    // is no longer the recorded one, which counts as stale.
    QSaveFile save(m_path);
    ASSERT_TRUE(save.open(QIODevice::WriteOnly));
    save.write("second");
    ASSERT_TRUE(save.commit());

    bool stale = false;
    const auto resolved = QXBookmark::urlForBookmark(*data, &stale);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->toLocalFile(), m_path);
    EXPECT_TRUE(stale);
}

// The start-up document must not become another file: an atomic save frees the document's
// inode, and the file system gives it to the next file made in the folder. The file at the
// recorded path wins over any inode search.
TEST_F(QXBookmarkTest, AnAtomicSaveAndANewFileBesideItKeepTheBookmarkOnItsFile)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const auto data = QXBookmark::bookmarkForURL_RW(url());
        ASSERT_TRUE(data);
        // After each save the inode freed by the document may be given to this new file; the
        // bookmark must still resolve to m_path because the file at the recorded path is preferred
        // over an inode match.
        const QString bank = path(QStringLiteral("Bank-%1.kymo").arg(round));
        for (const QString& target : {m_path, bank}) {
            QSaveFile save(target);
            ASSERT_TRUE(save.open(QIODevice::WriteOnly));
            save.write("saved");
            ASSERT_TRUE(save.commit());
        }
        bool stale = false;
        const auto resolved = QXBookmark::urlForBookmark(*data, &stale);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->toLocalFile(), m_path);
        EXPECT_TRUE(stale);
    }
}

// With nothing at the recorded path, a renamed file is found only when it is proven to be the
// recorded one (device, inode and birth time) and is of the same type.
TEST_F(QXBookmarkTest, ARenamedFileMustMatchBirthTimeAndType)
{
    const RecordedId id = recordedIdOf(m_path);
    if (!id.birthKnown)
        GTEST_SKIP() << "this file system keeps no birth times";
    const QString gone = path(u"Gone.kymo"_qs);
    RecordedId otherBirth = id;
    // Moves the birth time by one nanosecond, wrapping 999999999 to 0 so the value stays a valid
    // nanosecond count.
    otherBirth.birthNanoseconds = (id.birthNanoseconds + 1) % 1000000000u;
    RecordedId noBirth = id;
    noBirth.birthKnown = false;
    struct Case {
        const char* what;
        QByteArray data;
        bool found;
    };
    // Each bookmark records the missing Gone path, so only an identity search can find the real
    // file at m_path, and that search must refuse any doubtful match.
    const Case cases[] = {
        {"the same inode and birth time", handMadeBookmark(2, id, gone), true},
        {"the same inode born at another time (a reused inode)", handMadeBookmark(2, otherBirth, gone), false},
        {"no birth time recorded", handMadeBookmark(2, noBirth, gone), false},
        {"an older bookmark without birth time", handMadeBookmark(1, id, gone), false},
        {"another type of file", handMadeBookmark(2, id, path(u"Gone.txt"_qs)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool stale = false;
        const auto resolved = QXBookmark::urlForBookmark(c.data, &stale);
        EXPECT_EQ(resolved.has_value(), c.found);
        if (resolved) {
            EXPECT_EQ(resolved->toLocalFile(), m_path);
            EXPECT_TRUE(stale);
        }
    }
}

// Data written before birth times were recorded still leads to the file at its path.
TEST_F(QXBookmarkTest, OlderBookmarksStillResolveAtTheirPath)
{
    // Version 1 data pointing at the file's current path resolves there and is not stale, even
    // though it has no birth time.
    const QByteArray older = handMadeBookmark(1, recordedIdOf(m_path), m_path);
    bool stale = true;
    const auto resolved = QXBookmark::urlForBookmark(older, &stale);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->toLocalFile(), m_path);
    EXPECT_FALSE(stale);
    // Made again, the bookmark is of the current kind and resolves the same.
    const auto renewed = QXBookmark::bookmarkForURL_RW(*resolved);
    ASSERT_TRUE(renewed);
    // Made again, the data differs from the hand-made version 1 bytes yet still resolves to the
    // same URL.
    EXPECT_NE(*renewed, older);
    EXPECT_EQ(QXBookmark::urlForBookmark(*renewed, &stale), resolved);
    EXPECT_FALSE(stale);
}

TEST_F(QXBookmarkTest, ADeletedFileGivesNoValue)
{
    const auto data = QXBookmark::bookmarkForURL_RW(url());
    ASSERT_TRUE(data);
    ASSERT_TRUE(QFile::remove(m_path));
    bool stale = true;
    // When nothing can be found, no URL is returned and stale is set to false, not left as it was.
    EXPECT_FALSE(QXBookmark::urlForBookmark(*data, &stale));
    EXPECT_FALSE(stale);
    // The path it was made for can still be named.
    EXPECT_EQ(QXBookmark::recordedPathForBookmark(*data), m_path);
}

TEST_F(QXBookmarkTest, DamagedOrTruncatedDataGivesNoValue)
{
    const auto made = QXBookmark::bookmarkForURL_RW(url());
    ASSERT_TRUE(made);
    const QByteArray data = *made;
    bool stale = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        QByteArray damaged = data;
        // Flipping one bit of any byte, checksum included, must make both resolution and path
        // reading fail.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        EXPECT_FALSE(QXBookmark::urlForBookmark(damaged, &stale)) << "byte " << i;
        EXPECT_FALSE(QXBookmark::recordedPathForBookmark(damaged)) << "byte " << i;
    }
    // Every truncation, one extra byte, empty data and a long run of one letter are all rejected.
    for (qsizetype n = 0; n < data.size(); ++n)
        EXPECT_FALSE(QXBookmark::urlForBookmark(data.left(n), &stale)) << "length " << n;
    EXPECT_FALSE(QXBookmark::urlForBookmark(data + '\0', &stale));
    EXPECT_FALSE(QXBookmark::urlForBookmark(QByteArray(), &stale));
    EXPECT_FALSE(QXBookmark::urlForBookmark(QByteArray(4096, 'K'), &stale));
}

TEST_F(QXBookmarkTest, OnlyExistingLocalFilesCanBeBookmarked)
{
    // Only existing local files and folders can be bookmarked: a missing file, a web address, an
    // empty URL and a missing document are each refused.
    EXPECT_FALSE(QXBookmark::bookmarkForURL_RW(QUrl::fromLocalFile(path(u"missing"_qs))));
    EXPECT_FALSE(QXBookmark::bookmarkForURL_RO(QUrl(u"https://example.com/a"_qs)));
    EXPECT_FALSE(QXBookmark::bookmarkForURL_RW(QUrl()));
    EXPECT_FALSE(QXBookmark::docBookmarkForURL_RW(url(), QUrl::fromLocalFile(path(u"no doc"_qs))));
    // A folder is a location too.
    EXPECT_TRUE(QXBookmark::bookmarkForURL_RW(QUrl::fromLocalFile(m_dir.path())));
}

TEST_F(QXBookmarkTest, DocumentRelativeDataFollowsAMovedFolder)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"set"_qs));
    const QString doc = path(u"set/Main.kymo"_qs);
    const QString file = path(u"set/Attached.txt"_qs);
    write(doc, "doc");
    write(file, "file");
    const auto rw = QXBookmark::docBookmarkForURL_RW(QUrl::fromLocalFile(file), QUrl::fromLocalFile(doc));
    const auto ro = QXBookmark::docBookmarkForURL_RO(QUrl::fromLocalFile(file), QUrl::fromLocalFile(doc));
    ASSERT_TRUE(rw);
    ASSERT_TRUE(ro);

    // Document data needs its document; plain data is refused by the document variant.
    bool stale = false;
    // Document data cannot be resolved on its own, and plain data cannot be resolved against a
    // document.
    EXPECT_FALSE(QXBookmark::urlForBookmark(*rw, &stale));
    EXPECT_FALSE(QXBookmark::urlForDocBookmark(*QXBookmark::bookmarkForURL_RW(url()),
                                               QUrl::fromLocalFile(doc), &stale));

    // Renaming the folder moves the document and the file together, so their relative position
    // still leads to the file and the result is not stale.
    ASSERT_TRUE(QDir(m_dir.path()).rename(u"set"_qs, u"moved"_qs));
    const QUrl movedDoc = QUrl::fromLocalFile(path(u"moved/Main.kymo"_qs));
    for (const auto& data : {*rw, *ro}) {
        stale = true;
        const auto resolved = QXBookmark::urlForDocBookmark(data, movedDoc, &stale);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->toLocalFile(), path(u"moved/Attached.txt"_qs));
        EXPECT_FALSE(stale);
    }
}

TEST_F(QXBookmarkTest, BookmarkTransformersShowPathAndName)
{
    const auto data = QXBookmark::bookmarkForURL_RW(url());
    ASSERT_TRUE(data);
    const QXPathFromBookmark pathOf;
    const QXNameFromBookmark nameOf;
    EXPECT_EQ(pathOf.transformedValue(QVariant(*data)), QVariant(m_path));
    EXPECT_EQ(nameOf.transformedValue(QVariant(*data)), QVariant(u"Passwords.kymo"_qs));
    // Input that is not bookmark data, such as nothing or a number, gives an empty string, while
    // damaged bookmark data below gives an invalid value.
    EXPECT_EQ(pathOf.transformedValue(QVariant()), QVariant(u""_qs));
    EXPECT_EQ(nameOf.transformedValue(QVariant(42)), QVariant(u""_qs));

    ASSERT_TRUE(QFile::rename(m_path, path(u"New name.kymo"_qs)));
    // The name comes from resolving the bookmark, so it follows the rename rather than repeating
    // the recorded name.
    EXPECT_EQ(nameOf.transformedValue(QVariant(*data)), QVariant(u"New name.kymo"_qs));

    QByteArray damaged = *data;
    // Changes a byte of the trailing checksum, so the data no longer passes the check.
    damaged[damaged.size() - 1] = static_cast<char>(damaged[damaged.size() - 1] ^ 0x80);
    EXPECT_FALSE(pathOf.transformedValue(QVariant(damaged)).isValid());
    EXPECT_FALSE(nameOf.transformedValue(QVariant(damaged)).isValid());
}

TEST_F(QXBookmarkTest, AccessIsThatTheFileCanBeRead)
{
    // Access starts only for a local file that exists and can be read; a missing file and a web
    // address both fail.
    EXPECT_TRUE(startAccessingSecurityScopedResource(url()));
    stopAccessingSecurityScopedResource(url());
    EXPECT_FALSE(startAccessingSecurityScopedResource(QUrl::fromLocalFile(path(u"missing"_qs))));
    EXPECT_FALSE(startAccessingSecurityScopedResource(QUrl(u"https://example.com/"_qs)));
}

} // namespace
