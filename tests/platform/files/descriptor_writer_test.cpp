// A file written through DescriptorWriter holds exactly the bytes given, whatever their size and
// however they are cut into pieces: small files the usual way, large ones around the page cache
// where the file system allows it (a disk folder) and the usual way where it does not (tmpfs).
// A refused write or sync comes back with the system's reason.

#include "platform/files/descriptor_writer.h"
#include "support/byte_pieces.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Writes `bytes` to `path` in pieces of the given sizes (cycled), through a new descriptor.
bool writeInPieces(const QString& path, const QByteArray& bytes, const std::vector<std::size_t>& pieces,
                   QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    {
        DescriptorWriter writer(fd);
        ok = byte_pieces::writeInPieces(writer, bytes, pieces) && writer.finish();
        if (!ok && error)
            *error = writer.errorString();
        // The descriptor is left as it was given: no O_DIRECT.
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_DIRECT, 0);
    }
    ::close(fd);
    return ok;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DescriptorWriterTest, FileHoldsTheBytesForEverySizeAndCut)
{
    constexpr std::size_t block = DescriptorWriter::kDirectBlock;
    const std::size_t sizes[] = {0, 1, 4095, 4096, block - 1, block, block + 1, 2 * block + 4096,
                                 2 * block + 12345};
    const std::vector<std::vector<std::size_t>> cuts = {
        {std::size_t(1) << 30}, // the whole at once
        {1, 4095, 7, 65536},     // small, unaligned pieces
        {block - 3, 5},          // pieces that straddle the block
    };
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    QStringList folders{disk.path()};
    QTemporaryDir memory(QStringLiteral("/dev/shm/keymora-test-XXXXXX"));
    if (memory.isValid())
        folders << memory.path();
    for (const QString& folder : folders)
        for (const std::size_t size : sizes)
            for (std::size_t c = 0; c < cuts.size(); ++c) {
                SCOPED_TRACE(testing::Message() << folder.toStdString() << " size " << size << " cut " << c);
                const QByteArray bytes = byte_pieces::patterned(size);
                const QString path = QDir(folder).filePath(QStringLiteral("out.bin"));
                QString error;
                ASSERT_TRUE(writeInPieces(path, bytes, cuts[c], &error)) << error.toStdString();
                EXPECT_TRUE(readAll(path) == bytes);
            }
}

TEST(DescriptorWriterTest, RefusedWritesGiveTheSystemsReason)
{
    const QByteArray bytes = byte_pieces::patterned(DescriptorWriter::kDirectBlock * 2 + 100);
    for (const qsizetype size : {qsizetype(100), bytes.size()}) {
        SCOPED_TRACE(size);
        // A device that is always full.
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        {
            DescriptorWriter writer(full);
            const bool written = writer.write(bytes.constData(), std::size_t(size)) && writer.finish();
            EXPECT_FALSE(written);
            EXPECT_EQ(writer.errorString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
            // Nothing more is written after a failure.
            EXPECT_FALSE(writer.write("x", 1));
        }
        ::close(full);
        // A descriptor open for reading only.
        const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(readOnly, 0);
        {
            DescriptorWriter writer(readOnly);
            EXPECT_FALSE(writer.write(bytes.constData(), std::size_t(size)) && writer.finish());
            EXPECT_EQ(writer.errorString(), QString::fromLocal8Bit(std::strerror(EBADF)));
        }
        ::close(readOnly);
    }
}
