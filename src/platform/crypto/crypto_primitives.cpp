#include "platform/crypto/crypto_primitives.h"

#include "platform/crypto/secure_bytes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>
#include <memory>

namespace crypto {

namespace {

constexpr qsizetype kMaxIntLength = std::numeric_limits<int>::max();

// Largest piece handed to one EVP_CipherUpdate call (its length is an int); a whole number
// of blocks, so that no partial block is carried between pieces needlessly.
constexpr qsizetype kCipherChunk = qsizetype(1) << 30;

void setStatus(qint32* status, qint32 value)
{
    if (status)
        *status = value;
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const unsigned char* bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char*>(view.data());
}

} // namespace

std::optional<QByteArray> sha1(QByteArrayView data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(data.data(), static_cast<size_t>(data.size()), digest, &digestLength,
                   EVP_sha1(), nullptr) != 1
        || digestLength != kSha1Length)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(digest), kSha1Length);
}

std::optional<QByteArray> hmacSha256(QByteArrayView key, QByteArrayView data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t macLength = 0;
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), static_cast<size_t>(key.size()),
                   reinterpret_cast<const unsigned char*>(data.data()), static_cast<size_t>(data.size()), mac,
                   sizeof mac, &macLength)
        || macLength != 32)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(mac), 32);
}

std::optional<QByteArray> pbkdf2HmacSha1(QByteArrayView passwordBytes, QByteArrayView salt,
                                         int rounds, int keyLength)
{
    if (rounds < 1 || keyLength < 1 || passwordBytes.size() > kMaxIntLength
        || salt.size() > kMaxIntLength)
        return std::nullopt;

    // An empty view may carry a null pointer; the library wants a real one even for 0 bytes
    // (and would take a null password with length -1 as a C string).
    static const char kEmpty[1] = {0};
    const char* password = passwordBytes.data() ? passwordBytes.data() : kEmpty;
    const unsigned char* saltBytes = salt.data() ? bytesOf(salt)
                                                 : reinterpret_cast<const unsigned char*>(kEmpty);

    QByteArray key(keyLength, '\0');
    if (PKCS5_PBKDF2_HMAC(password, static_cast<int>(passwordBytes.size()), saltBytes,
                          static_cast<int>(salt.size()), rounds, EVP_sha1(), keyLength,
                          reinterpret_cast<unsigned char*>(key.data()))
        != 1) {
        secureWipe(key);
        return std::nullopt;
    }
    return key;
}

namespace {

// Checks the arguments of an AES operation on `size` bytes; false with the status set.
bool checkAes(CipherMode mode, CipherDirection direction, QByteArrayView key, QByteArrayView iv,
              qsizetype size, Padding padding, qint32* status)
{
    if (key.size() != kAes256KeyLength || (mode == CipherMode::Cbc && iv.size() != kAesBlockLength)) {
        setStatus(status, kCCParamError);
        return false;
    }
    // Room for the input, one block of padding and one block of slack for the library.
    if (size > std::numeric_limits<qsizetype>::max() - 2 * kAesBlockLength) {
        setStatus(status, kCCOverflow);
        return false;
    }
    const bool encrypt = direction == CipherDirection::Encrypt;
    const bool pad = padding == Padding::Pkcs7;
    const bool whole = size % kAesBlockLength == 0;
    // Decided up front so that the status does not depend on how the library words it.
    if (!whole && (!pad || !encrypt)) {
        setStatus(status, kCCAlignmentError);
        return false;
    }
    if (pad && !encrypt && size == 0) {
        setStatus(status, kCCDecodeError);
        return false;
    }
    return true;
}

// Runs the checked operation from `in` (`size` bytes) to `out`, which is either `in` itself
// (encryption only: it then has room for `size` and a block of padding) or apart from it with
// room for `size` and two blocks; the bytes made, or none.
std::optional<qsizetype> runAes(CipherMode mode, CipherDirection direction, QByteArrayView key,
                                QByteArrayView iv, const unsigned char* in, qsizetype size,
                                unsigned char* out, Padding padding, qint32* status)
{
    const bool encrypt = direction == CipherDirection::Encrypt;
    const bool pad = padding == Padding::Pkcs7;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        setStatus(status, kCCMemoryFailure);
        return std::nullopt;
    }
    const EVP_CIPHER* cipher = mode == CipherMode::Cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    if (EVP_CipherInit_ex2(context.get(), cipher, bytesOf(key),
                           mode == CipherMode::Cbc ? bytesOf(iv) : nullptr, encrypt ? 1 : 0,
                           nullptr)
            != 1
        || EVP_CIPHER_CTX_set_padding(context.get(), pad ? 1 : 0) != 1) {
        setStatus(status, kCCUnspecifiedError);
        return std::nullopt;
    }
    qsizetype produced = 0;
    for (qsizetype offset = 0; offset < size; offset += kCipherChunk) {
        const int piece = static_cast<int>(qMin(kCipherChunk, size - offset));
        int moved = 0;
        if (EVP_CipherUpdate(context.get(), out + produced, &moved, in + offset, piece) != 1) {
            setStatus(status, kCCUnspecifiedError);
            return std::nullopt;
        }
        produced += moved;
    }
    int finalMoved = 0;
    if (EVP_CipherFinal_ex(context.get(), out + produced, &finalMoved) != 1) {
        // With the lengths checked above, only a bad padding is left to fail here.
        setStatus(status, pad && !encrypt ? kCCDecodeError : kCCUnspecifiedError);
        return std::nullopt;
    }
    setStatus(status, kCCSuccess);
    return produced + finalMoved;
}

// The CBC operation with PKCS#7 padding into a new buffer that then replaces `data`, for a
// buffer that cannot be worked on where it is; a plaintext left behind is wiped.
bool replaceByCopy(CipherDirection direction, QByteArrayView key, QByteArrayView iv,
                   QByteArray& data, qint32* status)
{
    std::optional<QByteArray> result =
        aes256(CipherMode::Cbc, direction, key, iv, data, Padding::Pkcs7, status);
    if (!result)
        return false;
    if (direction == CipherDirection::Encrypt)
        secureWipe(data);
    data = std::move(*result);
    return true;
}

} // namespace

std::optional<QByteArray> aes256(CipherMode mode, CipherDirection direction, QByteArrayView key,
                                 QByteArrayView iv, QByteArrayView input, Padding padding,
                                 qint32* status)
{
    if (!checkAes(mode, direction, key, iv, input.size(), padding, status))
        return std::nullopt;
    // The result is made in place: no copy of a large part is ever made. Its few bytes of
    // slack stay inside the allocation, which wiping the result covers whole.
    QByteArray buffer(input.size() + 2 * kAesBlockLength, Qt::Uninitialized);
    const std::optional<qsizetype> produced =
        runAes(mode, direction, key, iv, bytesOf(input), input.size(),
               reinterpret_cast<unsigned char*>(buffer.data()), padding, status);
    if (!produced) {
        secureWipe(buffer);
        return std::nullopt;
    }
    buffer.resize(*produced); // shrinking keeps the allocation
    return buffer;
}

bool aes256CbcEncryptInPlace(QByteArrayView key, QByteArrayView iv, QByteArray& data,
                             qint32* status)
{
    const qsizetype size = data.size();
    if (!checkAes(CipherMode::Cbc, CipherDirection::Encrypt, key, iv, size, Padding::Pkcs7, status))
        return false;
    // Encrypted where it is when the buffer is this array's alone and has room for the padding
    // block: resizing within the room moves nothing. Otherwise into a new buffer, the plaintext
    // wiped.
    if (!data.isDetached() || data.capacity() - size < kAesBlockLength)
        return replaceByCopy(CipherDirection::Encrypt, key, iv, data, status);
    data.resize(size + kAesBlockLength);
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    const std::optional<qsizetype> produced = runAes(CipherMode::Cbc, CipherDirection::Encrypt,
                                                     key, iv, bytes, size, bytes, Padding::Pkcs7,
                                                     status);
    if (!produced) {
        secureWipe(data);
        return false;
    }
    data.resize(*produced);
    return true;
}

bool aes256CbcDecryptInPlace(QByteArrayView key, QByteArrayView iv, QByteArray& data,
                             qint32* status)
{
    const qsizetype size = data.size();
    if (!checkAes(CipherMode::Cbc, CipherDirection::Decrypt, key, iv, size, Padding::Pkcs7, status))
        return false;
    if (!data.isDetached())
        return replaceByCopy(CipherDirection::Decrypt, key, iv, data, status);
    // Every block in place, the padding checked here: a bad one (a wrong key, a damaged part)
    // is undone by encrypting the blocks again, which gives back the very same bytes.
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    if (!runAes(CipherMode::Cbc, CipherDirection::Decrypt, key, iv, bytes, size, bytes,
                Padding::None, status)) {
        secureWipe(data);
        return false;
    }
    const unsigned pad = bytes[size - 1];
    bool padded = pad >= 1 && pad <= static_cast<unsigned>(kAesBlockLength);
    for (unsigned i = 1; padded && i <= pad; ++i)
        padded = bytes[size - i] == pad;
    if (!padded) {
        qint32 ignored = 0;
        if (!runAes(CipherMode::Cbc, CipherDirection::Encrypt, key, iv, bytes, size, bytes,
                    Padding::None, &ignored))
            secureWipe(data);
        setStatus(status, kCCDecodeError);
        return false;
    }
    data.resize(size - static_cast<qsizetype>(pad));
    setStatus(status, kCCSuccess);
    return true;
}

std::optional<QByteArray> aes256Cbc(CipherDirection direction, QByteArrayView key,
                                    QByteArrayView iv, QByteArrayView input, Padding padding,
                                    qint32* status)
{
    return aes256(CipherMode::Cbc, direction, key, iv, input, padding, status);
}

std::optional<QByteArray> randomBytes(quint64 count)
{
    if (count > static_cast<quint64>(kMaxIntLength))
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(count), '\0');
    if (count == 0)
        return bytes;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        secureWipe(bytes);
        return std::nullopt;
    }
    return bytes;
}

std::optional<qint64> randomIntegerInRange(qint64 lo, qint64 hi)
{
    if (hi < lo)
        return std::nullopt;
    // The span in unsigned arithmetic: hi - lo + 1 does not fit in qint64 for wide ranges.
    const quint64 spanLess1 = static_cast<quint64>(hi) - static_cast<quint64>(lo);
    if (spanLess1 == 0)
        return lo;

    const auto draw = []() -> std::optional<quint64> {
        quint64 value = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
            return std::nullopt;
        return value;
    };

    quint64 offset = 0;
    if (spanLess1 == std::numeric_limits<quint64>::max()) {
        // The full 64-bit range: every draw is a valid result.
        const auto value = draw();
        if (!value)
            return std::nullopt;
        offset = *value;
    } else {
        // Rejection sampling: accept only draws from the top multiple of the span,
        // 2^64 - (2^64 mod span) values, so every residue is equally likely.
        const quint64 span = spanLess1 + 1;
        const quint64 rejectBelow = (0 - span) % span; // 2^64 mod span
        // Each draw is rejected with probability below 1/2; 128 rejections in a row mean the
        // generator is broken rather than unlucky.
        std::optional<quint64> accepted;
        for (int attempt = 0; attempt < 128 && !accepted; ++attempt) {
            const auto value = draw();
            if (!value)
                return std::nullopt;
            if (*value >= rejectBelow)
                accepted = *value % span;
        }
        if (!accepted)
            return std::nullopt;
        offset = *accepted;
    }
    // lo + offset <= hi, computed modulo 2^64 and converted back (well defined in C++20).
    return static_cast<qint64>(static_cast<quint64>(lo) + offset);
}

} // namespace crypto
