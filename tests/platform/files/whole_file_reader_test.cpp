#include "platform/files/whole_file_reader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A file's first bytes are shown to the head check before any more is read: a file it refuses
// is read no further (the descriptor's offset, shared with a copy taken when it opened, stops
// at the head) and gives the caller's sentence; a file it accepts is read whole. Files shorter
// than the head, as long as it, one byte longer and much longer; every byte of each.
TEST(WholeFileReader, AFileWhoseHeadIsRefusedIsReadNoFurther)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qsizetype kHead = WholeFileReader::kHeadBytes;
    for (const qsizetype size : {qsizetype(10), kHead, kHead + 1, qsizetype(3 << 20)}) {
        QByteArray content(size, '\0');
        for (qsizetype i = 0; i < size; ++i)
            content[i] = char((i * 131 + 7) % 251);
        const QString path = dir.filePath(QStringLiteral("file-%1").arg(size));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(content), size);
        }
        for (const bool accept : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (accept ? " accepted" : " refused"));
            int copy = -1;
            QByteArray shown;
            QString why;
            const std::optional<QByteArray> read = WholeFileReader::read(
                path, size + 1, QStringLiteral("too large"), &why, [&copy](int fd) { copy = ::dup(fd); },
                [&](QByteArrayView head) {
                    shown = head.toByteArray();
                    return accept;
                },
                QStringLiteral("not this kind of file"));
            ASSERT_GE(copy, 0);
            const off_t offset = ::lseek(copy, 0, SEEK_CUR);
            ::close(copy);
            EXPECT_EQ(shown, content.first(std::min(size, kHead)));
            if (accept) {
                ASSERT_TRUE(read.has_value()) << why.toStdString();
                EXPECT_EQ(*read, content);
                EXPECT_EQ(offset, off_t(size));
            } else {
                EXPECT_FALSE(read.has_value());
                EXPECT_EQ(why, QStringLiteral("not this kind of file"));
                EXPECT_EQ(offset, off_t(std::min(size, kHead)));
            }
        }
    }
}

} // namespace
