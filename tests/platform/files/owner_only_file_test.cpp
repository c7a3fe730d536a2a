// Files that may hold secrets are created 0600: a document save's temporary and new file, a
// whole-file write (0600 whatever it replaces, atomic, nothing left behind on failure), an
// empty file put in place for a printer, and a settings file created when missing. Every
// case runs under a umask that would leave new files world-readable.

#include "platform/files/owner_only_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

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

TEST_F(OwnerOnlyFileTest, NewFilesAndTheirTemporariesAreTheOwnersAlone)
{
    const QString path = dir.filePath("new.kymo");
    QSaveFile file(path);
    ASSERT_TRUE(openOwnerOnly(file));
    // While it is written, the temporary file (named or not) is 0600 already.
    struct stat st {};
    ASSERT_EQ(::fstat(file.handle(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    for (const QString& entry : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_EQ(modeOf(dir.filePath(entry)), mode_t(0600)) << entry.toStdString();
    file.write("secret");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(modeOf(path), mode_t(0600));
    // The umask of the process is as it was.
    const mode_t now = ::umask(022);
    EXPECT_EQ(now, mode_t(022));
}

TEST_F(OwnerOnlyFileTest, ADocumentSavedOverAnExistingFileKeepsItsMode)
{
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0644), mode_t(0664)}) {
        SCOPED_TRACE(mode);
        const QString path = existingFile(QStringLiteral("kept-%1.kymo").arg(mode, 0, 8), mode);
        QSaveFile file(path);
        ASSERT_TRUE(openOwnerOnly(file));
        file.write("new");
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(modeOf(path), mode);
    }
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
