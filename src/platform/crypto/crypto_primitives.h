#pragma once

// Thin wrappers over OpenSSL 3 libcrypto: SHA-1, PBKDF2-HMAC-SHA1, AES-256 (CBC and ECB),
// secure random bytes and the program's one random integer.
//
// Every function reports failure by its return value (no value, or a negative status);
// nothing throws and nothing is logged. Scratch buffers that held key material or
// plaintext are cleared with OPENSSL_cleanse before they are released.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace crypto {

// Cipher status codes. They keep the values of the cryptor interface the files were first
// written with, so that a status can be compared with the ones callers already know:
// 0 for success, a negative code for each kind of failure.
enum CipherStatus : qint32 {
    kCCSuccess = 0,
    kCCParamError = -4300,       // bad argument: key or IV size, unknown option, missing IV or salt
    kCCBufferTooSmall = -4301,
    kCCMemoryFailure = -4302,    // the cipher context could not be allocated
    kCCAlignmentError = -4303,   // input length is not a whole number of blocks where it must be
    kCCDecodeError = -4304,      // bad padding on decryption (typically a wrong key), or no block
    kCCUnimplemented = -4305,
    kCCOverflow = -4306,         // input too large
    kCCRNGFailure = -4307,       // the random generator failed
    kCCUnspecifiedError = -4308, // any other failure inside the library
};

constexpr int kAes256KeyLength = 32;
constexpr int kAesBlockLength = 16;
constexpr int kSha1Length = 20;

enum class CipherDirection { Encrypt, Decrypt };
enum class CipherMode { Cbc, Ecb };
enum class Padding { None, Pkcs7 };

// SHA-1 digest (20 bytes) of `data`; no value if the library fails.
std::optional<QByteArray> sha1(QByteArrayView data);

// HMAC-SHA256 (32 bytes) of `data` under `key`; no value if the library fails. The library's
// working state is cleansed when it is freed.
std::optional<QByteArray> hmacSha256(QByteArrayView key, QByteArrayView data);

// PBKDF2 with HMAC-SHA1 over exactly the given password bytes and salt.
// No value when rounds < 1, keyLength < 1, a length exceeds INT_MAX or the library fails.
std::optional<QByteArray> pbkdf2HmacSha1(QByteArrayView passwordBytes, QByteArrayView salt,
                                         int rounds, int keyLength);

// AES-256 in the given mode. `key` must be 32 bytes; `iv` must be 16 bytes for CBC and is
// ignored for ECB. With Padding::None the input must be a multiple of 16 bytes; with
// Padding::Pkcs7 decryption needs a non-empty multiple of 16 bytes and a valid padding.
// On failure: no value and a negative CipherStatus in *status (when status is given);
// on success *status is kCCSuccess. A partially decrypted buffer is wiped before return.
std::optional<QByteArray> aes256(CipherMode mode, CipherDirection direction, QByteArrayView key,
                                 QByteArrayView iv, QByteArrayView input, Padding padding,
                                 qint32* status = nullptr);

// AES-256-CBC encryption with PKCS#7 padding of `data` where it is: the same buffer when it is
// not shared and has room for a block of padding (no second copy of a large plaintext is
// made), else a new one, the plaintext wiped. Statuses as aes256; on failure `data` is either
// unchanged (bad arguments) or wiped.
bool aes256CbcEncryptInPlace(QByteArrayView key, QByteArrayView iv, QByteArray& data,
                             qint32* status = nullptr);

// AES-256-CBC decryption with PKCS#7 padding of `data` where it is (in the same buffer unless
// it is shared). Statuses as aes256; on failure `data` is as it was (a bad padding is undone),
// or wiped should the library fail midway.
bool aes256CbcDecryptInPlace(QByteArrayView key, QByteArrayView iv, QByteArray& data,
                             qint32* status = nullptr);

// AES-256-CBC; same contract as aes256.
std::optional<QByteArray> aes256Cbc(CipherDirection direction, QByteArrayView key,
                                    QByteArrayView iv, QByteArrayView input, Padding padding,
                                    qint32* status = nullptr);

// `count` bytes from the library's cryptographically secure generator (RAND_bytes).
// No value when the generator fails or count exceeds INT_MAX.
std::optional<QByteArray> randomBytes(quint64 count);

// A uniformly distributed integer in the closed range [lo, hi], drawn from RAND_bytes by
// rejection sampling (no modulo bias, no seeding). Any range of qint64 works, the full one
// included. No value when hi < lo or the generator fails. Thread-safe.
// This is the only random integer of the program: the password generator, the string
// utilities and the document's check text all draw from it.
std::optional<qint64> randomIntegerInRange(qint64 lo, qint64 hi);

} // namespace crypto

// The program-wide name of the random integer.
using crypto::randomIntegerInRange;
