#include "platform/services/fast_compression.h"

#include <dlfcn.h>

namespace {

// zlib's levels (zlib.h): the library's default (6), and the fastest that still compresses.
constexpr int kDefaultLevel = -1;
constexpr int kFastestLevel = 1;
// What deflateInit_ answers when the library cannot start a stream of this build (zlib.h).
constexpr int kVersionError = -6;

thread_local int scopes = 0;

using DeflateInit = int (*)(void* stream, int level, const char* version, int streamSize);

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
// the executable defines before zlib does.
extern "C" int deflateInit_(void* stream, int level, const char* version, int streamSize)
{
    static const auto zlibs = reinterpret_cast<DeflateInit>(dlsym(RTLD_NEXT, "deflateInit_"));
    if (!zlibs)
        return kVersionError;
    if (scopes > 0 && (level == kDefaultLevel || level > kFastestLevel))
        level = kFastestLevel;
    return zlibs(stream, level, version, streamSize);
}
