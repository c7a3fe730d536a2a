#include "platform/files/descriptor_writer.h"

#include "platform/crypto/secure_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes around the cache must start, end and sit in memory on this boundary; it covers every
// device block size in use.
constexpr std::size_t kAlignment = 4096;

} // namespace

DescriptorWriter::DescriptorWriter(int fd) : m_fd(fd)
{
}

DescriptorWriter::~DescriptorWriter()
{
    if (m_direct)
        setDirect(false);
    if (m_block) {
        crypto::wipeMemory(m_block, kDirectBlock);
        std::free(m_block);
    }
    crypto::secureWipe(m_pending);
}

bool DescriptorWriter::fail(int code)
{
    if (!m_failed) {
        m_failed = true;
        m_errorCode = code;
        m_error = QString::fromLocal8Bit(std::strerror(code));
    }
    return false;
}

bool DescriptorWriter::setDirect(bool on)
{
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) != 0)
        return false;
    m_direct = on;
    return true;
}

bool DescriptorWriter::writeOut(const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t written = ::write(m_fd, p, std::min<std::size_t>(n, std::size_t(1) << 30));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // Refused around the cache (the file system accepted the flag but not the write,
            // or a short write left the file off the boundary): the rest goes the usual way.
            if (errno == EINVAL && m_direct && setDirect(false))
                continue;
            return fail(errno);
        }
        p += written;
        n -= std::size_t(written);
    }
    return true;
}

bool DescriptorWriter::flushBlock(std::size_t n)
{
    const std::size_t aligned = n - n % kAlignment;
    if (!writeOut(m_block, aligned))
        return false;
    // What is left of a partial block stays at its start, for the next round or the end.
    std::memmove(m_block, m_block + aligned, n - aligned);
    m_gathered = n - aligned;
    return true;
}

bool DescriptorWriter::write(const char* bytes, std::size_t n)
{
    if (m_failed)
        return false;
    if (!m_block) {
        // Small files stay in an ordinary buffer and are written the usual way at the end.
        if (m_pending.size() + qsizetype(n) < qsizetype(kDirectBlock)) {
            // Reserved whole, so that growing leaves no copies of the bytes behind.
            if (m_pending.capacity() == 0)
                m_pending.reserve(qsizetype(kDirectBlock));
            m_pending.append(bytes, qsizetype(n));
            return true;
        }
        void* block = nullptr;
        if (::posix_memalign(&block, kAlignment, kDirectBlock) != 0)
            return fail(ENOMEM);
        m_block = static_cast<char*>(block);
        std::memcpy(m_block, m_pending.constData(), std::size_t(m_pending.size()));
        m_gathered = std::size_t(m_pending.size());
        crypto::secureWipe(m_pending);
        m_pending = QByteArray();
        // Only a file written from its start can be written around the cache block by block.
        if (::lseek(m_fd, 0, SEEK_CUR) == 0)
            setDirect(true);
    }
    while (n > 0) {
        const std::size_t take = std::min(n, kDirectBlock - m_gathered);
        std::memcpy(m_block + m_gathered, bytes, take);
        m_gathered += take;
        bytes += take;
        n -= take;
        if (m_gathered == kDirectBlock && !flushBlock(m_gathered))
            return false;
    }
    return true;
}

bool DescriptorWriter::finish()
{
    if (m_failed)
        return false;
    if (m_block) {
        if (!flushBlock(m_gathered))
            return false;
        if (m_direct)
            setDirect(false);
        if (!writeOut(m_block, m_gathered))
            return false;
        m_gathered = 0;
    } else if (!writeOut(m_pending.constData(), std::size_t(m_pending.size()))) {
        return false;
    }
    // A file system may refuse the data only when it reaches the disk.
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        return fail(errno);
    return true;
}
