#pragma once

// Looks through the process's own writable memory (/proc/self/maps and /proc/self/mem) for a
// text, so that a test can tell whether a secret was left behind in freed buffers.
//
// The text is never held in plain form by the test: it is given XOR-ed with a key, and the
// scan compares memory XOR-ed with that key, so that the needle cannot find itself.

#include <QByteArray>
#include <QFile>
#include <QList>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace memory_scan {

inline QByteArray xored(const QByteArray& bytes, char key)
{
    QByteArray out = bytes;
    for (char& c : out)
        c = static_cast<char>(c ^ key);
    return out;
}

// How many times the text whose XOR-ed bytes are `hidden` occurs in writable memory.
inline int occurrences(const QByteArray& hidden, char key)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly) || hidden.isEmpty())
        return -1;
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    if (mem < 0)
        return -1;
    const auto first = static_cast<unsigned char>(hidden.at(0) ^ key);
    const std::size_t n = static_cast<std::size_t>(hidden.size());
    int found = 0;
    // The buffer is a mapping of its own, skipped by the scan: otherwise reading it would give
    // back what an earlier piece put there and count it again.
    constexpr std::size_t kChunk = 1 << 20;
    void* const buffer = ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED) {
        ::close(mem);
        return -1;
    }
    const auto bufferBegin = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(buffer));
    const std::uint64_t bufferEnd = bufferBegin + kChunk;
    const auto* p = static_cast<const unsigned char*>(buffer);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || !fields.at(1).startsWith("rw"))
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        bool ok1 = false, ok2 = false;
        const std::uint64_t begin = range.value(0).toULongLong(&ok1, 16);
        const std::uint64_t end = range.value(1).toULongLong(&ok2, 16);
        // Sanitizer shadow and reserved spaces are huge and hold nothing of ours.
        if (!ok1 || !ok2 || end <= begin || end - begin > (std::uint64_t(1) << 30))
            continue;
        for (std::uint64_t at = begin; at < end;) {
            std::uint64_t limit = std::min<std::uint64_t>(end, at + kChunk);
            if (at < bufferEnd && limit > bufferBegin) {
                if (at >= bufferBegin) {
                    at = bufferEnd;
                    continue;
                }
                limit = bufferBegin;
            }
            const ssize_t got = ::pread(mem, buffer, static_cast<std::size_t>(limit - at), static_cast<off_t>(at));
            if (got <= 0)
                break;
            const std::size_t size = static_cast<std::size_t>(got);
            for (std::size_t i = 0; i + n <= size; ++i) {
                const void* hit = std::memchr(p + i, first, size - n + 1 - i);
                if (!hit)
                    break;
                i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - p);
                std::size_t k = 1;
                while (k < n && (p[i + k] ^ static_cast<unsigned char>(key)) == static_cast<unsigned char>(hidden.at(k)))
                    ++k;
                if (k == n)
                    ++found;
            }
            // Texts that straddle two pieces are missed; pieces end at region ends mostly.
            at += size;
        }
    }
    ::munmap(buffer, kChunk);
    ::close(mem);
    return found;
}

} // namespace memory_scan
