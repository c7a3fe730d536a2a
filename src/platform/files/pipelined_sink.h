#pragma once

// A ByteSink that hands what is written to it on to another sink on a thread of its own, so
// that making the bytes and taking them (encrypting them, writing them to a file) overlap
// rather than take turns. The bytes reach the other sink in the order written, in blocks.
//
// Only the thread that writes to it may call write() and finish(); the other sink is used by
// the pipeline's thread alone from the first write() until finish() returns, and by nobody
// else meanwhile. The blocks may hold secrets (record texts on their way to a cipher): they
// are wiped before they are freed.
//
// Failure rules: once the other sink refuses a block, write() and finish() return false and
// nothing more is passed on. finish() must be called before the sink is destroyed for the
// bytes to count; a sink destroyed without it stops its thread and passes on nothing more.

#include "platform/files/byte_sink.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PipelinedSink : public ByteSink {
public:
    explicit PipelinedSink(ByteSink& out);
    ~PipelinedSink() override;
    PipelinedSink(const PipelinedSink&) = delete;
    PipelinedSink& operator=(const PipelinedSink&) = delete;

    bool write(const char* bytes, std::size_t n) override;
    // Passes on what is left and waits until the other sink has taken everything.
    bool finish();

    static constexpr std::size_t kBlock = std::size_t(1) << 20;
    static constexpr std::size_t kBlocksInFlight = 3;

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t used = 0;
    };
    ByteSink& m_out;
    Block m_filling;               // the writer's
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_full;      // waiting for the other sink
    std::vector<Block> m_free;     // taken, ready to be filled again
    std::size_t m_blocks = 0;      // made so far
    bool m_ending = false;
    bool m_failed = false;         // the other sink refused
    std::thread m_thread;

    void run();
    // m_filling to the queue, starting the thread when it is not running; m_mutex held.
    void queueFilling();
    bool handOn();                 // m_filling to the queue; a free block in its place
    // Lets the thread take what is queued (nothing, when abandoning) and waits for it.
    void stop(bool abandon);
};
