#include "toolkit/bookmarks/qxbookmark.h"

#include "toolkit/transformers/qxtransformers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

class QXBookmarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(u"Passwords.kymo"_qs);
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
        bool stale = true; // reset by every resolution
        const auto resolved = QXBookmark::urlForBookmark(*data, &stale);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->toLocalFile(), m_path);
        EXPECT_FALSE(stale);
    }
    EXPECT_NE(*QXBookmark::bookmarkForURL_RW(url()), *QXBookmark::bookmarkForURL_RO(url()));
}

TEST_F(QXBookmarkTest, FindsAFileRenamedInItsFolderAndReportsStale)
{
    const auto data = QXBookmark::bookmarkForURL_RW(url());
    ASSERT_TRUE(data);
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

TEST_F(QXBookmarkTest, ADeletedFileGivesNoValue)
{
    const auto data = QXBookmark::bookmarkForURL_RW(url());
    ASSERT_TRUE(data);
    ASSERT_TRUE(QFile::remove(m_path));
    bool stale = true;
    EXPECT_FALSE(QXBookmark::urlForBookmark(*data, &stale));
    EXPECT_FALSE(stale);
}

TEST_F(QXBookmarkTest, DamagedOrTruncatedDataGivesNoValue)
{
    const auto made = QXBookmark::bookmarkForURL_RW(url());
    ASSERT_TRUE(made);
    const QByteArray data = *made;
    bool stale = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        QByteArray damaged = data;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        EXPECT_FALSE(QXBookmark::urlForBookmark(damaged, &stale)) << "byte " << i;
    }
    for (qsizetype n = 0; n < data.size(); ++n)
        EXPECT_FALSE(QXBookmark::urlForBookmark(data.left(n), &stale)) << "length " << n;
    EXPECT_FALSE(QXBookmark::urlForBookmark(data + '\0', &stale));
    EXPECT_FALSE(QXBookmark::urlForBookmark(QByteArray(), &stale));
    EXPECT_FALSE(QXBookmark::urlForBookmark(QByteArray(4096, 'K'), &stale));
}

TEST_F(QXBookmarkTest, OnlyExistingLocalFilesCanBeBookmarked)
{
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
    EXPECT_FALSE(QXBookmark::urlForBookmark(*rw, &stale));
    EXPECT_FALSE(QXBookmark::urlForDocBookmark(*QXBookmark::bookmarkForURL_RW(url()),
                                               QUrl::fromLocalFile(doc), &stale));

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
    EXPECT_EQ(pathOf.transformedValue(QVariant()), QVariant(u""_qs));
    EXPECT_EQ(nameOf.transformedValue(QVariant(42)), QVariant(u""_qs));

    ASSERT_TRUE(QFile::rename(m_path, path(u"New name.kymo"_qs)));
    EXPECT_EQ(nameOf.transformedValue(QVariant(*data)), QVariant(u"New name.kymo"_qs));

    QByteArray damaged = *data;
    damaged[damaged.size() - 1] = static_cast<char>(damaged[damaged.size() - 1] ^ 0x80);
    EXPECT_FALSE(pathOf.transformedValue(QVariant(damaged)).isValid());
    EXPECT_FALSE(nameOf.transformedValue(QVariant(damaged)).isValid());
}

TEST_F(QXBookmarkTest, AccessIsThatTheFileCanBeRead)
{
    EXPECT_TRUE(startAccessingSecurityScopedResource(url()));
    stopAccessingSecurityScopedResource(url());
    EXPECT_FALSE(startAccessingSecurityScopedResource(QUrl::fromLocalFile(path(u"missing"_qs))));
    EXPECT_FALSE(startAccessingSecurityScopedResource(QUrl(u"https://example.com/"_qs)));
}

} // namespace
