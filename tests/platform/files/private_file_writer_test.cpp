// Whole-file writes for files that hold secrets: atomic, 0600 when new, mode kept.

#include "platform/files/private_file_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Returns the permission bits together with the setuid, setgid and sticky bits, masked by 07777,
// or 0 when stat fails, so a missing file never matches 0600 or 0644.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Gives an empty array when the file cannot be opened, so a missing file fails the content check
// instead of reading nothing silently.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PrivateFileWriterTest, NewFileIsOwnerOnlyWhateverTheUmask)
{
    QTemporaryDir dir;
    // Masks from none to every group and other bit: a 0600 result under mask 0 cannot have come
    // from the umask.
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        const mode_t old = ::umask(mask);
        const QString path = dir.filePath(QStringLiteral("new-%1").arg(mask));
        QString error;
        EXPECT_TRUE(PrivateFileWriter::write(path, "secret", &error)) << error.toStdString();
        ::umask(old);
        EXPECT_EQ(modeOf(path), mode_t(0600)) << mask;
        EXPECT_EQ(readAll(path), "secret");
    }
}

TEST(PrivateFileWriterTest, ExistingFileKeepsItsModeAndGetsTheNewBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kept");
    ASSERT_TRUE(PrivateFileWriter::write(path, "first"));
    // The file is opened up to 0644 by hand; the second write must keep that mode, not reset it to
    // 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_TRUE(PrivateFileWriter::write(path, "second"));
    EXPECT_EQ(modeOf(path), mode_t(0644));
    EXPECT_EQ(readAll(path), "second");
}

TEST(PrivateFileWriterTest, FailureLeavesNothingBehind)
{
    QTemporaryDir dir;
    QString error;
    // Three refusals: a missing parent folder, an empty path, and a path that names a folder; the
    // check at the end also counts hidden files.
    EXPECT_FALSE(PrivateFileWriter::write(dir.filePath("gone/file"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(PrivateFileWriter::write(QString(), "x", &error));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_FALSE(PrivateFileWriter::write(dir.filePath("folder"), "x", &error));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}

} // namespace
