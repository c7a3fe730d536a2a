// What is written to a PipelinedSink reaches the other sink whole and in order, whatever the
// pieces; a sink that refuses stops the pipeline, and the writer hears of it.

#include "platform/files/byte_array_sink.h"
#include "platform/files/pipelined_sink.h"
#include "support/byte_pieces.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Takes a few blocks, then refuses; counts what it was offered, and notes the thread.
class RefusingSink : public ByteSink {
public:
    explicit RefusingSink(std::size_t accept) : m_accept(accept) {}
    bool write(const char*, std::size_t n) override
    {
        m_thread = std::this_thread::get_id();
        ++m_calls;
        if (m_taken + n > m_accept)
            return false;
        m_taken += n;
        return true;
    }
    std::size_t m_accept;
    std::size_t m_taken = 0;
    std::atomic<int> m_calls{0};
    std::thread::id m_thread;
};

} // namespace

TEST(PipelinedSinkTest, BytesArriveWholeAndInOrder)
{
    constexpr std::size_t block = PipelinedSink::kBlock;
    const std::size_t sizes[] = {0, 1, block - 1, block, block + 1, 7 * block + 333};
    const std::vector<std::vector<std::size_t>> cuts = {{std::size_t(1) << 30}, {1, 999, 65536}, {block + 5}};
    for (const std::size_t size : sizes)
        for (std::size_t c = 0; c < cuts.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "size " << size << " cut " << c);
            const QByteArray bytes = byte_pieces::patterned(size);
            QByteArray out;
            ByteArraySink target(out);
            PipelinedSink sink(target);
            ASSERT_TRUE(byte_pieces::writeInPieces(sink, bytes, cuts[c]));
            ASSERT_TRUE(sink.finish());
            EXPECT_TRUE(out == bytes);
        }
}

TEST(PipelinedSinkTest, ARefusalStopsThePipelineAndReachesTheWriter)
{
    const QByteArray bytes = byte_pieces::patterned(20 * PipelinedSink::kBlock);
    RefusingSink target(2 * PipelinedSink::kBlock);
    {
        PipelinedSink sink(target);
        bool written = true;
        for (qsizetype at = 0; written && at < bytes.size(); at += 4096)
            written = sink.write(bytes.constData() + at, 4096);
        written = written && sink.finish();
        EXPECT_FALSE(written);
        EXPECT_FALSE(sink.write("x", 1));
        EXPECT_FALSE(sink.finish());
    }
    // Nothing more was offered once it refused: two blocks taken, the third refused.
    EXPECT_EQ(target.m_taken, 2 * PipelinedSink::kBlock);
    EXPECT_EQ(target.m_calls.load(), 3);
    EXPECT_NE(target.m_thread, std::this_thread::get_id());
}

TEST(PipelinedSinkTest, ASinkLeftWithoutFinishPassesNothingMoreOn)
{
    const QByteArray bytes = byte_pieces::patterned(PipelinedSink::kBlock / 2);
    RefusingSink target(SIZE_MAX / 2);
    {
        PipelinedSink sink(target);
        ASSERT_TRUE(sink.write(bytes.constData(), std::size_t(bytes.size())));
    }
    EXPECT_EQ(target.m_taken, 0u);
}
