/*
 * Digests plaintext chunk by chunk with SHA-256 while forwarding it unchanged, and later checks a
 * ciphertext against those digests. write() splits input at chunk boundaries so each digest covers
 * exactly kChunk bytes, finishing and restarting the single EVP context whenever a chunk fills;
 * finish() closes the last, shorter chunk. decryptionMatches() takes each chunk's CBC IV from the
 * ciphertext block before it, so chunks decrypt independently in parallel, and the remaining ones
 * are skipped once any mismatch is seen.
 */
#include "platform/crypto/chunk_digest_sink.h"

#include "platform/crypto/cbc_encrypting_sink.h"
#include "platform/crypto/crypto_primitives.h"
#include "platform/crypto/secure_bytes.h"
#include "platform/services/parallel_parts.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>

namespace crypto {

struct ChunkDigestSink::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(digest); }
};

ChunkDigestSink::ChunkDigestSink(ByteSink& out) : m_context(std::make_unique<Context>()), m_out(out)
{
    // A null context or failed init leaves m_failed set, so write() forwards nothing and finish()
    // returns false.
    m_failed = !m_context->digest || EVP_DigestInit_ex(m_context->digest, EVP_sha256(), nullptr) != 1;
}

ChunkDigestSink::~ChunkDigestSink()
{
    if (!m_digests.empty())
        wipeMemory(m_digests.data(), m_digests.size() * sizeof(Digest));
}

bool ChunkDigestSink::write(const char* bytes, std::size_t n)
{
    while (n > 0 && !m_failed) {
        // The piece stops at the chunk's end: with 1,048,000 bytes already in the chunk and 1000
        // more written, 576 close it and the other 424 start the next.
        const std::size_t piece = std::min(n, kChunk - m_inChunk);
        if (EVP_DigestUpdate(m_context->digest, bytes, piece) != 1 || !m_out.write(bytes, piece)) {
            m_failed = true;
            break;
        }
        m_inChunk += piece;
        m_size += piece;
        bytes += piece;
        n -= piece;
        if (m_inChunk == kChunk) {
            Digest d{};
            m_failed = EVP_DigestFinal_ex(m_context->digest, d.data(), nullptr) != 1
                       || EVP_DigestInit_ex(m_context->digest, EVP_sha256(), nullptr) != 1;
            m_digests.push_back(d);
            m_inChunk = 0;
        }
    }
    return !m_failed;
}

bool ChunkDigestSink::finish()
{
    if (m_failed)
        return false;
    // Empty input, or a size that is a whole number of chunks, adds no digest here, so digests
    // hold ceil(size / kChunk) entries.
    if (m_inChunk > 0) {
        Digest d{};
        m_failed = EVP_DigestFinal_ex(m_context->digest, d.data(), nullptr) != 1;
        m_digests.push_back(d);
        m_inChunk = 0;
    }
    return !m_failed;
}

bool ChunkDigestSink::decryptionMatches(const std::vector<Digest>& digests, std::uint64_t size, QByteArrayView key,
                                        QByteArrayView iv, const QByteArray& ciphertext)
{
    const std::uint64_t expected = CbcEncryptingSink::encryptedSize(size);
    // A size of 2,500,000 gives 3 chunks, and expected is 2,500,016: one whole padding block,
    // since the size is a multiple of 16.
    const std::size_t chunks = std::size_t((size + kChunk - 1) / kChunk);
    if (std::uint64_t(ciphertext.size()) != expected || digests.size() != chunks || iv.size() < kAesBlockLength)
        return false;
    // Zero bytes encrypt to one padding block alone, which must decrypt to nothing.
    if (chunks == 0) {
        qint32 status = kCCSuccess;
        const std::optional<QByteArray> plain =
            aes256Cbc(CipherDirection::Decrypt, key, iv.first(kAesBlockLength), ciphertext, Padding::Pkcs7, &status);
        return plain && plain->isEmpty();
    }
    std::atomic<bool> matches{true};
    const auto check = [&](std::size_t chunk) {
        // Once a chunk has mismatched, later chunks are not decrypted.
        if (!matches.load(std::memory_order_relaxed))
            return;
        const bool last = chunk + 1 == chunks;
        const std::size_t begin = chunk * kChunk;
        // The last chunk runs to the ciphertext's end: its padding, maybe a whole block of it.
        const std::size_t length = last ? std::size_t(ciphertext.size()) - begin : kChunk;
        // In CBC each block is chained to the previous ciphertext block, so a chunk after the
        // first starts from the last block of the chunk before it.
        const QByteArrayView chunkIV =
            chunk == 0 ? iv.first(kAesBlockLength)
                       : QByteArrayView(ciphertext.constData() + begin - kAesBlockLength, kAesBlockLength);
        qint32 status = kCCSuccess;
        std::optional<QByteArray> plain =
            aes256Cbc(CipherDirection::Decrypt, key, chunkIV, QByteArrayView(ciphertext.constData() + begin, length),
                      last ? Padding::Pkcs7 : Padding::None, &status);
        bool same = false;
        if (plain) {
            // For size 2,500,000 the last chunk begins at 2,097,152 and must give 402,848 bytes
            // from its 402,864 ciphertext bytes.
            const std::size_t plainLength = last ? std::size_t(size - begin) : kChunk;
            Digest d{};
            same = std::size_t(plain->size()) == plainLength
                   && EVP_Digest(plain->constData(), std::size_t(plain->size()), d.data(), nullptr, EVP_sha256(),
                                 nullptr)
                          == 1
                   && d == digests[chunk];
            secureWipe(*plain);
        }
        if (!same)
            matches.store(false, std::memory_order_relaxed);
    };
    ParallelParts::forEachItem(chunks, ParallelParts::countFor(chunks, 1), check);
    return matches.load();
}

} // namespace crypto
