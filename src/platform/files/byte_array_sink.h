#pragma once

// A ByteSink that appends to a QByteArray (the caller's), for a writer whose output is wanted
// whole. It fails only when the array cannot grow that far.

#include "platform/files/byte_sink.h"

#include <QByteArray>

#include <limits>

class ByteArraySink : public ByteSink {
public:
    explicit ByteArraySink(QByteArray& out) : m_out(out) {}

    bool write(const char* bytes, std::size_t n) override
    {
        if (n > std::size_t(std::numeric_limits<qsizetype>::max() / 2) - std::size_t(m_out.size()))
            return false;
        m_out.append(bytes, qsizetype(n));
        return true;
    }

private:
    QByteArray& m_out;
};
