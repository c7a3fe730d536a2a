#pragma once

// Bytes for the tests of writers and sinks: a pattern in which a byte out of place shows, and
// writing bytes to a sink in pieces of given sizes, so that a test can cut them around its
// blocks.

#include "platform/files/byte_sink.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace byte_pieces {

inline QByteArray patterned(std::size_t size, int seed = 0)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    for (std::size_t i = 0; i < size; ++i)
        bytes[qsizetype(i)] = char((i * 131 + std::size_t(seed) + i / 4093) & 0xFF);
    return bytes;
}

// Writes `bytes` to `sink` in pieces of the sizes given (cycled); false at the first refusal.
inline bool writeInPieces(ByteSink& sink, const QByteArray& bytes, const std::vector<std::size_t>& pieces)
{
    std::size_t at = 0;
    for (std::size_t k = 0; at < std::size_t(bytes.size()); ++k) {
        const std::size_t n = std::min(pieces[k % pieces.size()], std::size_t(bytes.size()) - at);
        if (!sink.write(bytes.constData() + at, n))
            return false;
        at += n;
    }
    return true;
}

} // namespace byte_pieces
