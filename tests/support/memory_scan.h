#pragma once

// Looks through the process's own readable memory (/proc/self/maps and /proc/self/mem) for a
// text, so that a test can tell whether a secret was left behind in freed buffers.
//
// The text is never held in plain form by the test: it is given XOR-ed with a key, and the
// scan compares memory XOR-ed with that key, so that the needle cannot find itself.

#include <QByteArray>
#include <QFile>
#include <QHash>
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

// What a scan for many texts found: how often each occurred (in the order given).
struct Findings {
    QList<int> counts;
    bool readable = false; // false when /proc/self/mem could not be read

    // How many of the texts occurred at least once.
    int textsFound() const
    {
        return static_cast<int>(std::count_if(counts.begin(), counts.end(), [](int n) { return n > 0; }));
    }
};

// How often each text whose XOR-ed bytes are given occurs in every readable mapping of the
// process (live or freed memory, heap, stacks, file mappings). The texts must all begin with
// the same `prefix` (plain: it is no secret by itself), which the scan looks for first; a
// text that straddles two pieces of a mapping is found too.
inline Findings occurrencesOfEach(const QList<QByteArray>& hidden, char key, const QByteArray& prefix)
{
    Findings findings;
    findings.counts = QList<int>(hidden.size(), 0);
    QHash<QByteArray, QList<qsizetype>> byText; // masked text -> its indexes
    QList<qsizetype> lengths;
    for (qsizetype i = 0; i < hidden.size(); ++i) {
        if (hidden.at(i).size() < prefix.size() || prefix.isEmpty()
            || xored(hidden.at(i).left(prefix.size()), key) != prefix)
            return findings;
        byText[hidden.at(i)].append(i);
        if (!lengths.contains(hidden.at(i).size()))
            lengths.append(hidden.at(i).size());
    }
    if (hidden.isEmpty())
        return findings;
    const std::size_t longest = static_cast<std::size_t>(*std::max_element(lengths.begin(), lengths.end()));

    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return findings;
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    if (mem < 0)
        return findings;
    // The buffer is a mapping of its own, skipped by the scan: otherwise reading it would give
    // back what an earlier piece put there and count it again.
    constexpr std::size_t kChunk = 1 << 20;
    void* const buffer = ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED) {
        ::close(mem);
        return findings;
    }
    findings.readable = true;
    const auto bufferBegin = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(buffer));
    const std::uint64_t bufferEnd = bufferBegin + kChunk;
    const auto* p = static_cast<const unsigned char*>(buffer);
    QByteArray masked;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || !fields.at(1).startsWith('r'))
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
            const bool last = at + size >= end;
            // A text that begins in the last `longest - 1` bytes is counted with the next
            // piece, which starts there.
            const std::size_t starts = last || size < longest ? size : size - (longest - 1);
            const unsigned char* from = p;
            while (const void* hit = ::memmem(from, static_cast<std::size_t>(p + size - from),
                                              prefix.constData(), static_cast<std::size_t>(prefix.size()))) {
                const auto* h = static_cast<const unsigned char*>(hit);
                const std::size_t i = static_cast<std::size_t>(h - p);
                if (i >= starts)
                    break;
                for (qsizetype length : lengths) {
                    if (i + static_cast<std::size_t>(length) > size)
                        continue;
                    masked = xored(QByteArray::fromRawData(reinterpret_cast<const char*>(h), length), key);
                    const auto found = byText.constFind(masked);
                    if (found != byText.constEnd())
                        for (qsizetype index : *found)
                            ++findings.counts[index];
                }
                from = h + 1;
            }
            at += starts;
        }
    }
    ::munmap(buffer, kChunk);
    ::close(mem);
    return findings;
}

// How many times the text whose XOR-ed bytes are `hidden` occurs in readable memory; -1 when
// memory could not be read.
inline int occurrences(const QByteArray& hidden, char key)
{
    if (hidden.isEmpty())
        return -1;
    // The first byte alone is no secret.
    const Findings findings = occurrencesOfEach({hidden}, key, xored(hidden.left(1), key));
    return findings.readable ? findings.counts.value(0) : -1;
}

// The UTF-16LE form of masked ASCII bytes, masked the same way (each high byte is a masked 0).
inline QByteArray utf16OfAscii(const QByteArray& masked, char key)
{
    QByteArray out;
    out.reserve(masked.size() * 2);
    for (char c : masked) {
        out += c;
        out += key;
    }
    return out;
}

} // namespace memory_scan
