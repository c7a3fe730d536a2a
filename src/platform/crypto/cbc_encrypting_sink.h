#pragma once

// AES-256-CBC with PKCS#7 padding as a ByteSink: plaintext written to it goes on, encrypted,
// to another sink, so that a large part is encrypted on its way to a file and neither its
// plaintext nor its ciphertext is ever held whole. The ciphertext is the bytes that
// crypto::aes256 (CBC, PKCS#7) gives for the same plaintext, key and IV.
//
// Failure rules: a bad key or IV (32 and 16 bytes), a library failure or a sink that refuses
// makes write() and finish() return false from then on, with the CipherStatus in status();
// nothing is thrown or logged. Nothing of the plaintext stays in the sink's own memory: the
// library's context is cleansed when it is freed.

#include "platform/crypto/crypto_primitives.h"
#include "platform/files/byte_sink.h"

#include <QByteArrayView>

#include <cstdint>
#include <memory>

namespace crypto {

class CbcEncryptingSink : public ByteSink {
public:
    CbcEncryptingSink(QByteArrayView key, QByteArrayView iv, ByteSink& out);
    ~CbcEncryptingSink() override;
    CbcEncryptingSink(const CbcEncryptingSink&) = delete;
    CbcEncryptingSink& operator=(const CbcEncryptingSink&) = delete;

    bool write(const char* bytes, std::size_t n) override;
    // Writes the last block, with its padding. Call once, after the last write().
    bool finish();
    qint32 status() const { return m_status; }

    // The size of the ciphertext of `plainSize` bytes: the next whole block after them.
    static std::uint64_t encryptedSize(std::uint64_t plainSize)
    {
        return (plainSize / kAesBlockLength + 1) * kAesBlockLength;
    }

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    ByteSink& m_out;
    qint32 m_status = kCCSuccess;

    bool fail(qint32 status);
};

} // namespace crypto
