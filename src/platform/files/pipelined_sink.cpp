/*
 * Passes bytes to another sink through at most kBlocksInFlight blocks. The writer fills m_filling
 * and queues it in m_full. run(), on its own thread, writes queued blocks out without the lock and
 * returns them to m_free for refilling. m_mutex guards the queues and flags, m_changed wakes
 * either side, and m_failed stops both.
 */
#include "platform/files/pipelined_sink.h"

#include "platform/crypto/secure_bytes.h"

#include <algorithm>
#include <cstring>

PipelinedSink::PipelinedSink(ByteSink& out) : m_out(out)
{
}

PipelinedSink::~PipelinedSink()
{
    // Abandoning marks the sink failed, so the thread drops queued blocks instead of passing them
    // on; it is joined before any block is wiped.
    stop(true);
    const auto wipe = [](Block& block) {
        if (block.bytes)
            crypto::wipeMemory(block.bytes.get(), kBlock);
    };
    wipe(m_filling);
    for (Block& block : m_free)
        wipe(block);
    for (Block& block : m_full)
        wipe(block);
}

void PipelinedSink::stop(bool abandon)
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
        if (abandon)
            m_failed = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PipelinedSink::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_full.empty() || m_ending; });
        // When ending, queued blocks are still taken first, which is how finish() drains them.
        if (m_full.empty())
            return; // ending, and everything was taken
        Block block = std::move(m_full.front());
        m_full.pop_front();
        const bool failed = m_failed;
        // Unlocked while the other sink works, so the writer can fill the next block meanwhile.
        lock.unlock();
        bool taken = false;
        try {
            taken = !failed && m_out.write(block.bytes.get(), block.used);
        } catch (...) {
            taken = false; // a sink that runs out of memory refuses, as any other failure
        }
        lock.lock();
        if (!taken)
            m_failed = true;
        block.used = 0;
        m_free.push_back(std::move(block));
        m_changed.notify_all();
    }
}

void PipelinedSink::queueFilling()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_full.push_back(std::move(m_filling));
    m_filling = Block{};
    m_changed.notify_all();
}

bool PipelinedSink::handOn()
{
    std::unique_lock lock(m_mutex);
    queueFilling();
    // A block to fill next: a free one, a new one while few are made, else wait for one.
    m_changed.wait(lock, [this] { return !m_free.empty() || m_blocks < kBlocksInFlight || m_failed; });
    if (m_failed)
        return false;
    if (!m_free.empty()) {
        m_filling = std::move(m_free.back());
        m_free.pop_back();
    } else {
        m_filling = Block{std::make_unique<char[]>(kBlock), 0};
        ++m_blocks;
    }
    return true;
}

bool PipelinedSink::write(const char* bytes, std::size_t n)
{
    if (!m_filling.bytes) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_failed)
                return false;
        }
        m_filling = Block{std::make_unique<char[]>(kBlock), 0};
        ++m_blocks;
    }
    while (n > 0) {
        const std::size_t take = std::min(n, kBlock - m_filling.used);
        std::memcpy(m_filling.bytes.get() + m_filling.used, bytes, take);
        m_filling.used += take;
        bytes += take;
        n -= take;
        if (m_filling.used == kBlock && !handOn())
            return false;
    }
    return true;
}

bool PipelinedSink::finish()
{
    // A full block was already queued by handOn(), leaving an empty one here, so only a partly
    // filled block is queued; a sink never written to starts no thread.
    if (m_filling.bytes && m_filling.used > 0) {
        const std::lock_guard lock(m_mutex);
        queueFilling();
    }
    stop(false);
    const std::lock_guard lock(m_mutex);
    // Read after the join, so every block's outcome is counted.
    return !m_failed;
}
