/*
 * Checks openOwnerOnly on a QSaveFile under a umask of 022, which would otherwise leave new files
 * readable by all. A new file is 0600 from its temporary onward through commit, and the umask is
 * back at 022 afterwards. A file that already exists keeps whatever mode it had.
 */
#include "platform/documents/owner_only_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    // A failed stat gives 07777, which matches no mode the tests expect, so a missing file fails
    // the check.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 07777;
    return st.st_mode & 07777;
}

// Runs the test body under a umask that would make new files world-readable.
class OwnerOnlyFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = ::umask(022); }
    void TearDown() override { ::umask(m_previous); }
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

TEST_F(OwnerOnlyFileTest, AnExistingFileKeepsItsMode)
{
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0644), mode_t(0664)}) {
        SCOPED_TRACE(mode);
        const QString path = dir.filePath(QStringLiteral("kept-%1.kymo").arg(mode, 0, 8));
        {
            QFile existing(path);
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write("old");
        }
        // Set after writing because the umask of 022 would have made the file 0644.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        QSaveFile file(path);
        ASSERT_TRUE(openOwnerOnly(file));
        file.write("new");
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(modeOf(path), mode);
    }
}

} // namespace
