// Files that may hold secrets are created 0600 under any umask. A document's save
// (ReplacementFile): its temporary 0600 from the first moment and named only as this program
// names them, the mode of an existing file kept, links followed, nothing left behind by a
// write that fails or is dropped, and the descriptor still showing the file written once
// another program has put its own in its place. A whole-file write (0600 whatever it
// replaces, atomic, nothing left behind on failure), an empty file put in place for a
// printer, and a settings file created when missing.

#include "platform/files/owner_only_file.h"

#include "platform/files/descriptor_writer.h"
#include "platform/files/replacement_file.h"
#include "platform/files/stale_save_temporaries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 07777;
    return st.st_mode & 07777;
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeThrough(ReplacementFile& file, const QByteArray& bytes)
{
    DescriptorWriter writer(file.handle());
    return writer.write(bytes) && writer.finish();
}

// Runs the test body under a umask that would make new files world-readable.
class OwnerOnlyFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = ::umask(022); }
    void TearDown() override { ::umask(m_previous); }

    QString existingFile(const QString& name, mode_t mode, const QByteArray& content = "old")
    {
        const QString path = dir.filePath(name);
        QFile existing(path);
        EXPECT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write(content);
        existing.close();
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;

private:
    mode_t m_previous = 0;
};

TEST_F(OwnerOnlyFileTest, NewFilesAndTheirTemporariesAreTheOwnersAloneAndNamedOnlyAsThisProgramNamesThem)
{
    for (const auto how : {ReplacementFile::Replace::KeepingMode, ReplacementFile::Replace::AsNewOwnerOnlyFile}) {
        const QString name = how == ReplacementFile::Replace::KeepingMode ? "new.kymo" : "new.txt";
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        const QStringList before = entries();
        ReplacementFile file(path, how);
        ASSERT_TRUE(file.open()) << file.errorString().toStdString();
        // While it is written the temporary (named or not) is 0600 already, and a name it has
        // is one of this program's own temporaries.
        struct stat st {};
        ASSERT_EQ(::fstat(file.handle(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
        for (const QString& entry : entries()) {
            if (before.contains(entry))
                continue;
            EXPECT_TRUE(StaleSaveTemporaries::isTemporaryName(entry, name)) << entry.toStdString();
            EXPECT_EQ(modeOf(dir.filePath(entry)), mode_t(0600)) << entry.toStdString();
        }
        ASSERT_TRUE(writeThrough(file, "secret"));
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_EQ(modeOf(path), mode_t(0600));
        EXPECT_EQ(readAll(path), "secret");
        QStringList expected = before;
        expected << name;
        expected.sort();
        EXPECT_EQ(entries(), expected);
    }
    // The umask of the process is as it was.
    const mode_t now = ::umask(022);
    EXPECT_EQ(now, mode_t(022));
}

TEST_F(OwnerOnlyFileTest, ADocumentSavedOverAnExistingFileKeepsItsModeAndAnExportIsOwnerOnly)
{
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0644), mode_t(0664), mode_t(0400)}) {
        SCOPED_TRACE(mode);
        const QString kept = existingFile(QStringLiteral("kept-%1.kymo").arg(mode, 0, 8), mode);
        const QString exported = existingFile(QStringLiteral("exported-%1.txt").arg(mode, 0, 8), mode);
        for (const auto& [path, how, expected] :
             {std::tuple{kept, ReplacementFile::Replace::KeepingMode, mode},
              std::tuple{exported, ReplacementFile::Replace::AsNewOwnerOnlyFile, mode_t(0600)}}) {
            ReplacementFile file(path, how);
            ASSERT_TRUE(file.open());
            ASSERT_TRUE(writeThrough(file, "new"));
            ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
            EXPECT_EQ(modeOf(path), expected) << path.toStdString();
            EXPECT_EQ(readAll(path), "new");
        }
    }
}

// A document reached through a link is the file at the link's end (the link stays); an export
// to a link's path replaces the link itself.
TEST_F(OwnerOnlyFileTest, ADocumentFollowsLinksAndAnExportReplacesThem)
{
    const QString real = existingFile("real.kymo", 0640);
    const QString first = dir.filePath("first-link.kymo");
    const QString second = dir.filePath("second-link.kymo");
    ASSERT_TRUE(QFile::link(real, first));
    ASSERT_TRUE(QFile::link(first, second));

    ReplacementFile document(second, ReplacementFile::Replace::KeepingMode);
    ASSERT_TRUE(document.open());
    EXPECT_EQ(document.targetPath(), QFileInfo(real).absoluteFilePath());
    ASSERT_TRUE(writeThrough(document, "saved"));
    ASSERT_TRUE(document.commit());
    EXPECT_TRUE(QFileInfo(second).isSymLink());
    EXPECT_TRUE(QFileInfo(first).isSymLink());
    EXPECT_EQ(readAll(real), "saved");
    EXPECT_EQ(modeOf(real), mode_t(0640));

    ReplacementFile exported(second, ReplacementFile::Replace::AsNewOwnerOnlyFile);
    ASSERT_TRUE(exported.open());
    ASSERT_TRUE(writeThrough(exported, "exported"));
    ASSERT_TRUE(exported.commit());
    EXPECT_FALSE(QFileInfo(second).isSymLink());
    EXPECT_EQ(readAll(second), "exported");
    EXPECT_EQ(readAll(real), "saved");
}

// A write dropped before its commit, or whose commit cannot replace the target, leaves the
// target as it was and no temporary behind.
TEST_F(OwnerOnlyFileTest, WhatFailsOrIsDroppedLeavesTheTargetAndNoTemporary)
{
    const QString path = existingFile("doc.kymo", 0600, "as it was");
    {
        ReplacementFile dropped(path, ReplacementFile::Replace::KeepingMode);
        ASSERT_TRUE(dropped.open());
        ASSERT_TRUE(writeThrough(dropped, "half"));
    }
    EXPECT_EQ(entries(), QStringList{"doc.kymo"});
    EXPECT_EQ(readAll(path), "as it was");

    // The target became a folder holding a file while the temporary was written: the rename
    // cannot replace it.
    ReplacementFile refused(path, ReplacementFile::Replace::KeepingMode);
    ASSERT_TRUE(refused.open());
    ASSERT_TRUE(writeThrough(refused, "new"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir(dir.path()).mkpath("doc.kymo/inside"));
    EXPECT_FALSE(refused.commit());
    EXPECT_FALSE(refused.errorString().isEmpty());
    EXPECT_EQ(entries(), QStringList{"doc.kymo"});
    EXPECT_TRUE(QFileInfo(path).isDir());

    for (const QString& bad : {QString(), dir.filePath("gone/doc.kymo"), dir.filePath("doc.kymo")}) {
        ReplacementFile file(bad, ReplacementFile::Replace::KeepingMode);
        EXPECT_FALSE(file.open()) << bad.toStdString();
        EXPECT_FALSE(file.errorString().isEmpty());
    }
    EXPECT_EQ(entries(), QStringList{"doc.kymo"});
}

// Once committed, the descriptor is the file written, whatever another program then puts at
// the path: what a save remembers of its file is taken from it.
TEST_F(OwnerOnlyFileTest, AfterTheCommitTheDescriptorIsTheFileWrittenNotWhatTookItsPlace)
{
    const QString path = dir.filePath("doc.kymo");
    ReplacementFile file(path, ReplacementFile::Replace::KeepingMode);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(writeThrough(file, "ours"));
    ASSERT_TRUE(file.commit());
    struct stat ours {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &ours), 0);

    const QString other = existingFile("theirs.tmp", 0600, "theirs, longer");
    ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    struct stat written {};
    ASSERT_EQ(::fstat(file.handle(), &written), 0);
    EXPECT_EQ(written.st_ino, ours.st_ino);
    EXPECT_EQ(written.st_size, 4);
    struct stat atPath {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &atPath), 0);
    EXPECT_NE(atPath.st_ino, written.st_ino);
}

// A whole-file write is a new 0600 file, whatever the umask and whatever it replaces; the
// old file's inode is never written into (a reader holding it open sees the old bytes).
TEST_F(OwnerOnlyFileTest, AWholeFileWriteIsANewOwnerOnlyFileWhateverItReplaces)
{
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        ::umask(mask);
        const QString path = dir.filePath(QStringLiteral("new-%1").arg(mask));
        QString error;
        EXPECT_TRUE(writeOwnerOnly(path, "secret", &error)) << error.toStdString();
        EXPECT_EQ(modeOf(path), mode_t(0600)) << mask;
        EXPECT_EQ(readAll(path), "secret");
    }
    ::umask(022);
    for (const mode_t mode : {mode_t(0644), mode_t(0666), mode_t(0600), mode_t(0400)}) {
        SCOPED_TRACE(mode);
        const QString path = existingFile(QStringLiteral("replaced-%1").arg(mode, 0, 8), mode);
        QFile reader(path);
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        const ino_t before = inodeOf(path);
        QString error;
        EXPECT_TRUE(writeOwnerOnly(path, "every password", &error)) << error.toStdString();
        EXPECT_EQ(modeOf(path), mode_t(0600));
        EXPECT_EQ(readAll(path), "every password");
        EXPECT_NE(inodeOf(path), before);
        EXPECT_EQ(reader.readAll(), "old") << "the descriptor opened before reads only the old bytes";
    }
    EXPECT_EQ(entries().size(), 7) << "no temporary is left: " << entries().join(' ').toStdString();
}

TEST_F(OwnerOnlyFileTest, AFailedWriteLeavesEverythingAsItWas)
{
    QString error;
    EXPECT_FALSE(writeOwnerOnly(dir.filePath("gone/file"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(writeOwnerOnly(QString(), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_FALSE(writeOwnerOnly(dir.filePath("folder"), "x", &error));
    EXPECT_FALSE(createEmptyOwnerOnly(dir.filePath("folder"), &error));
    EXPECT_EQ(entries(), QStringList{"folder"});

    // A folder that may not be written keeps its file as it was.
    const QString kept = existingFile("kept", 0644);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
    if (::access(QFile::encodeName(dir.path()).constData(), W_OK) != 0) { // root writes anyway
        EXPECT_FALSE(writeOwnerOnly(kept, "new", &error));
        EXPECT_FALSE(createEmptyOwnerOnly(kept, &error));
        EXPECT_EQ(readAll(kept), "old");
        EXPECT_EQ(modeOf(kept), mode_t(0644));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
    EXPECT_EQ(entries(), (QStringList{"folder", "kept"}));
}

// The empty file a printer fills: new and 0600 in place of what was there, so that the
// printer's own open (which truncates) writes into the owner's file.
TEST_F(OwnerOnlyFileTest, AnEmptyFileForAPrinterIsNewAndOwnerOnly)
{
    const QString fresh = dir.filePath("print.pdf");
    EXPECT_TRUE(createEmptyOwnerOnly(fresh));
    EXPECT_EQ(modeOf(fresh), mode_t(0600));
    EXPECT_EQ(QFileInfo(fresh).size(), 0);

    const QString shared = existingFile("shared.pdf", 0644, "an older print");
    const ino_t before = inodeOf(shared);
    EXPECT_TRUE(createEmptyOwnerOnly(shared));
    EXPECT_EQ(modeOf(shared), mode_t(0600));
    EXPECT_EQ(QFileInfo(shared).size(), 0);
    EXPECT_NE(inodeOf(shared), before);
    EXPECT_EQ(entries(), (QStringList{"print.pdf", "shared.pdf"}));
}

TEST_F(OwnerOnlyFileTest, ASettingsFileIsCreatedOnlyWhenMissing)
{
    const QString path = dir.filePath("config/sub/settings.conf");
    EXPECT_TRUE(createOwnerOnlyIfMissing(path));
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(modeOf(dir.filePath("config")), mode_t(0700));

    const QString existing = existingFile("existing.conf", 0640, "kept=1");
    EXPECT_TRUE(createOwnerOnlyIfMissing(existing));
    EXPECT_EQ(readAll(existing), "kept=1");
    EXPECT_EQ(modeOf(existing), mode_t(0640));
}

} // namespace
