/*
 * Encrypts written plaintext with AES-256-CBC through one OpenSSL cipher context and hands each
 * piece of ciphertext straight to the wrapped sink. The constructor checks the key and IV and sets
 * up the context, write() feeds plaintext through in pieces of at most kPiece bytes, and finish()
 * emits the final padded block. The first failure is recorded by fail(), and from then on write()
 * and finish() return false without touching the cipher.
 */
#include "platform/crypto/cbc_encrypting_sink.h"

#include <openssl/evp.h>

#include <algorithm>
#include <vector>

namespace crypto {

namespace {

// Plaintext is taken this much at a time: its ciphertext stays in the processor's cache on its
// way to the sink.
constexpr std::size_t kPiece = std::size_t(256) << 10;

} // namespace

struct CbcEncryptingSink::Context {
    EVP_CIPHER_CTX* cipher = nullptr;
    std::vector<unsigned char> out; // one piece of ciphertext, and a block more
    ~Context() { EVP_CIPHER_CTX_free(cipher); }
};

CbcEncryptingSink::CbcEncryptingSink(QByteArrayView key, QByteArrayView iv, ByteSink& out)
    : m_context(std::make_unique<Context>()), m_out(out)
{
    // An IV longer than one block is accepted; the cipher reads only its first 16 bytes.
    if (key.size() != kAes256KeyLength || iv.size() < kAesBlockLength) {
        fail(kCCParamError);
        return;
    }
    m_context->cipher = EVP_CIPHER_CTX_new();
    if (!m_context->cipher) {
        fail(kCCMemoryFailure);
        return;
    }
    // EVP_EncryptUpdate may emit a partial block held back from an earlier call along with the new
    // piece, so the buffer needs one block beyond kPiece: at most 262144 + 15 bytes.
    m_context->out.resize(kPiece + kAesBlockLength);
    if (EVP_EncryptInit_ex2(m_context->cipher, EVP_aes_256_cbc(),
                            reinterpret_cast<const unsigned char*>(key.data()),
                            reinterpret_cast<const unsigned char*>(iv.data()), nullptr)
            != 1
        || EVP_CIPHER_CTX_set_padding(m_context->cipher, 1) != 1)
        fail(kCCUnspecifiedError);
}

CbcEncryptingSink::~CbcEncryptingSink() = default;

bool CbcEncryptingSink::fail(qint32 status)
{
    // Only the first failure is kept, so status() names the cause rather than a later consequence.
    if (m_status == kCCSuccess)
        m_status = status;
    return false;
}

bool CbcEncryptingSink::write(const char* bytes, std::size_t n)
{
    if (m_status != kCCSuccess)
        return false;
    while (n > 0) {
        // Bounding the piece also keeps the length within the int that EVP_EncryptUpdate takes.
        const std::size_t piece = std::min(n, kPiece);
        int moved = 0;
        if (EVP_EncryptUpdate(m_context->cipher, m_context->out.data(), &moved,
                              reinterpret_cast<const unsigned char*>(bytes), static_cast<int>(piece))
            != 1)
            return fail(kCCUnspecifiedError);
        // Fewer than a block's worth of input yields no output yet; an empty write to the sink is
        // skipped.
        if (moved > 0 && !m_out.write(reinterpret_cast<const char*>(m_context->out.data()), std::size_t(moved)))
            return fail(kCCUnspecifiedError);
        bytes += piece;
        n -= piece;
    }
    return true;
}

bool CbcEncryptingSink::finish()
{
    if (m_status != kCCSuccess)
        return false;
    int moved = 0;
    // With padding on, this always writes one whole block, matching encryptedSize().
    if (EVP_EncryptFinal_ex(m_context->cipher, m_context->out.data(), &moved) != 1)
        return fail(kCCUnspecifiedError);
    if (!m_out.write(reinterpret_cast<const char*>(m_context->out.data()), std::size_t(moved)))
        return fail(kCCUnspecifiedError);
    return true;
}

} // namespace crypto
