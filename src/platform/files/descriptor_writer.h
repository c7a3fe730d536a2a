#pragma once

// The one way the program writes a file's bytes through an open descriptor: in order, piece by
// piece, then synced to the disk, so that a failure comes back with the system's reason ("No
// space left on device", "Read-only file system") and a file reported written is on the disk.
//
// A large file goes around the system's page cache (O_DIRECT) where the file system allows it:
// the bytes are gathered in an aligned block of its own and written from there a block at a
// time, and only the last partial block goes through the cache. Writing tens of megabytes
// through the cache makes the system find and clear as many fresh pages first, which on some
// machines costs far more than the write itself. A file system or device that refuses such
// writes (tmpfs, some network file systems) gets the same bytes the usual way; the file is
// byte for byte the same either way. The gathering block may hold secrets (an export's plain
// text): it is wiped before it is freed.
//
// Failure rules: write() and finish() return false once a write or the sync failed, and keep
// the first reason (errorString); nothing is written after a failure. The descriptor stays the
// caller's: it is not closed, and is left without O_DIRECT.

#include "platform/files/byte_sink.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

class DescriptorWriter : public ByteSink {
public:
    explicit DescriptorWriter(int fd);
    ~DescriptorWriter() override;
    DescriptorWriter(const DescriptorWriter&) = delete;
    DescriptorWriter& operator=(const DescriptorWriter&) = delete;

    // Appends `n` bytes to the file.
    bool write(const char* bytes, std::size_t n) override;
    bool write(const QByteArray& bytes) { return write(bytes.constData(), std::size_t(bytes.size())); }
    // Writes what is still gathered and syncs the file. Call once, after the last write().
    bool finish();

    QString errorString() const { return m_error; }
    int errorCode() const { return m_errorCode; }

    // From this size on, a file is written around the page cache; the gathering block's size.
    static constexpr std::size_t kDirectBlock = std::size_t(4) << 20;

private:
    int m_fd;
    char* m_block = nullptr;     // kDirectBlock bytes, page-aligned; made when first filled
    std::size_t m_gathered = 0;  // bytes waiting in m_block
    QByteArray m_pending;        // a small file's bytes: never needs the block
    bool m_direct = false;       // O_DIRECT is set on the descriptor
    bool m_failed = false;
    QString m_error;
    int m_errorCode = 0;

    bool fail(int code);
    // Writes `n` bytes from `p` as they are (around the cache while m_direct).
    bool writeOut(const char* p, std::size_t n);
    bool setDirect(bool on);
    bool flushBlock(std::size_t n);
};
