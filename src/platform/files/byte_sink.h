#pragma once

// Where bytes go, in order, piece by piece: a file being written, a buffer, a cipher in front
// of either. A writer that can hand its output on in pieces need not hold all of it at once.
//
// Failure rules: write() returns false once the sink failed; the sink keeps why and takes
// nothing more.

#include <cstddef>

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Appends `n` bytes.
    virtual bool write(const char* bytes, std::size_t n) = 0;
};
