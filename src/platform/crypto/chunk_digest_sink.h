#pragma once

// A ByteSink in front of another that keeps a SHA-256 digest of every chunk (kChunk bytes, the
// last one shorter) of what passes through it, so that a large plaintext on its way to a
// cipher can be checked against the ciphertext afterwards without being held.
//
// decryptionMatches() is that check: it decrypts AES-256-CBC (PKCS#7) ciphertext chunk by
// chunk, the chunks at once on the machine's threads (each needs only the ciphertext block
// before it), and tells whether it gives back exactly the bytes the digests were taken of.
// Each decrypted chunk is wiped as soon as it is digested; no whole plaintext is ever held.
//
// Failure rules: a library failure makes write() and finish() return false from then on;
// a sink that refuses is reported the same way. decryptionMatches() is false for anything
// that does not match (a wrong size, a wrong key, a bad padding, a changed byte). Nothing
// throws but running out of memory, and nothing is logged. The digests are wiped when the sink
// goes (they are taken of secrets).

#include "platform/files/byte_sink.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace crypto {

class ChunkDigestSink : public ByteSink {
public:
    static constexpr std::size_t kChunk = std::size_t(1) << 20; // a multiple of the AES block
    using Digest = std::array<unsigned char, 32>;

    explicit ChunkDigestSink(ByteSink& out);
    ~ChunkDigestSink() override;
    ChunkDigestSink(const ChunkDigestSink&) = delete;
    ChunkDigestSink& operator=(const ChunkDigestSink&) = delete;

    bool write(const char* bytes, std::size_t n) override;
    // Takes the digest of the last, shorter chunk. Call once, after the last write().
    bool finish();

    std::uint64_t size() const { return m_size; }
    const std::vector<Digest>& digests() const { return m_digests; }

    // Whether `ciphertext`, decrypted with `key` and `iv`, is exactly the `size` bytes whose
    // chunks' digests are `digests`.
    static bool decryptionMatches(const std::vector<Digest>& digests, std::uint64_t size, QByteArrayView key,
                                  QByteArrayView iv, const QByteArray& ciphertext);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    ByteSink& m_out;
    std::uint64_t m_size = 0;
    std::size_t m_inChunk = 0; // bytes of the current chunk digested so far
    std::vector<Digest> m_digests;
    bool m_failed = false;
};

} // namespace crypto
