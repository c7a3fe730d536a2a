#pragma once

// FastCompression: while a FastCompression::Scope lives on a thread, each zlib stream that
// thread starts through deflateInit (the PDF writer's page streams, for one) at zlib's default
// level or a slower one compresses at zlib's fastest level instead. The output is as valid and
// reads back to the same bytes, somewhat larger: a printed table's pages take about a fifth
// more room and less than half the time. Streams started at a faster level, through
// deflateInit2, or on threads without a scope are left as asked. Scopes nest.
//
// It stands in for zlib's deflateInit_ in the process, doing what zlib's own does (zlib's
// deflateInit2_ with zlib's defaults) at the level chosen: a stream starts, or fails, exactly
// as it would through zlib's own, and nothing is looked up at run time. Never throws.

class FastCompression {
public:
    FastCompression() = delete;

    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Whether streams this thread starts now compress at the fastest level.
    static bool onThisThread();
};
