#include "platform/services/fast_compression.h"

#include <zlib.h>

namespace {

thread_local int scopes = 0;

} // namespace

FastCompression::Scope::Scope()
{
    ++scopes;
}

FastCompression::Scope::~Scope()
{
    --scopes;
}

bool FastCompression::onThisThread()
{
    return scopes > 0;
}

// Every library of the process that starts a stream through deflateInit calls this one, which
// the executable defines before zlib does. It does what zlib's own deflateInit_ does (start
// the stream through deflateInit2_ with zlib's defaults for the rest), at the level chosen.
// deflateInit2_ is linked like any other function: there is no lookup that could fail.
extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize)
{
    if (scopes > 0 && (level == Z_DEFAULT_COMPRESSION || level > Z_BEST_SPEED))
        level = Z_BEST_SPEED;
    // zlib's own defaults (deflate.c): the largest window and memory level 8.
    constexpr int kDefaultMemoryLevel = 8;
    return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, kDefaultMemoryLevel, Z_DEFAULT_STRATEGY, version,
                         streamSize);
}
