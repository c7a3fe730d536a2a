/*
 * Blowfish-CBC field encryption for the older document files, built on OpenSSL's EVP interface. A
 * process-wide source() loads the providers and fetches the cipher once; each blowfish::Cipher
 * keeps one context keyed once and resets only the IV for each message. QXCrypto turns its
 * password into key bytes through Mac OS Roman, makes one cached Cipher per direction on first
 * use, and encodes strings and integers around that. Changing the password drops both cached
 * Ciphers, so the next call keys new ones.
 */
#include "document/crypto/qxcrypto.h"

#include "document/crypto/mac_roman.h"
#include "platform/crypto/secure_bytes.h"

#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

namespace blowfish {

namespace {

struct CipherSource {
    EVP_CIPHER* cipher = nullptr;
    QString reason;
};

// Loads the providers and fetches the cipher once for the whole program. Loading any provider
// by name turns off the implicit default provider, so "default" is loaded as well: the rest of
// the program needs it.
const CipherSource& source()
{
    // Neither the providers nor the fetched cipher are ever released; they last for the whole
    // process.
    static CipherSource s;
    static std::once_flag once;
    // std::call_once makes concurrent first callers wait for a single load, so every caller sees
    // the same finished CipherSource.
    std::call_once(once, [] {
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
        if (!legacy) {
            s.reason = QStringLiteral("OpenSSL's \"legacy\" provider could not be loaded; it holds "
                                      "the Blowfish cipher that older documents need");
        } else if (!standard) {
            s.reason = QStringLiteral("OpenSSL's \"default\" provider could not be loaded");
        } else {
            s.cipher = EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr);
            if (!s.cipher)
                s.reason = QStringLiteral("OpenSSL offers no BF-CBC cipher");
        }
        // Clears the thread's OpenSSL error queue so a failed load or fetch leaves nothing behind
        // for later, unrelated OpenSSL calls to pick up.
        ERR_clear_error();
    });
    return s;
}

} // namespace

bool isAvailable()
{
    return source().cipher != nullptr;
}

QString blowfishUnavailableReason()
{
    return source().reason;
}

QByteArray normalizedKey(const QByteArray& keyBytes)
{
    QByteArray key(kKeyLength, '\0');
    // Copies at most 16 bytes and leaves the rest zero: a 5-byte key becomes those 5 bytes plus 11
    // zero bytes, and a 20-byte key keeps its first 16.
    std::memcpy(key.data(), keyBytes.constData(), std::min<std::size_t>(keyBytes.size(), kKeyLength));
    return key;
}

struct Cipher::Context {
    EVP_CIPHER_CTX* ctx = nullptr;
};

Cipher::Cipher(Direction direction, const QByteArray& keyBytes) : m_direction(direction)
{
    const EVP_CIPHER* cipher = source().cipher;
    if (!cipher)
        return;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return;
    QByteArray key = normalizedKey(keyBytes);
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    // The IV is left unset here and supplied with each message, so the key schedule is built only
    // once for this context.
    const int ok = direction == Direction::Decrypt
                       ? EVP_DecryptInit_ex(ctx, cipher, nullptr, k, nullptr)
                       : EVP_EncryptInit_ex(ctx, cipher, nullptr, k, nullptr);
    // The normalized key copy is wiped as soon as the context holds the key.
    crypto::secureWipe(key);
    // When init fails, m_ctx stays null, so isValid() reports false and every message call fails.
    if (ok != 1 || EVP_CIPHER_CTX_set_padding(ctx, 1) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        ERR_clear_error();
        return;
    }
    m_ctx = new Context{ctx};
}

Cipher::~Cipher()
{
    if (m_ctx) {
        EVP_CIPHER_CTX_free(m_ctx->ctx); // clears the key schedule
        delete m_ctx;
    }
}

std::optional<QByteArray> Cipher::decrypt(const QByteArray& input, const QByteArray& iv, qint32* code)
{
    const auto fail = [&](qint32 c) -> std::optional<QByteArray> {
        if (code)
            *code = c;
        ERR_clear_error();
        return std::nullopt;
    };
    if (input.isEmpty()) {
        if (code)
            *code = kDecryptSuccess;
        return QByteArray();
    }
    // EVP takes int lengths and the output buffer adds one block, so larger inputs are refused
    // before any size can overflow.
    if (!m_ctx || m_direction != Direction::Decrypt || iv.size() != kIVLength
        || input.size() > INT_MAX - kBlockLength)
        return fail(kDecryptUpdateFailed);
    EVP_CIPHER_CTX* ctx = m_ctx->ctx;
    // Passing only the IV resets the CBC chain for a new message and keeps the key schedule made
    // in the constructor.
    if (EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1)
        return fail(kDecryptUpdateFailed);

    // Update can write up to one block beyond the input length, and Final then writes into what is
    // left, so a spare block is reserved.
    QByteArray out(input.size() + kBlockLength, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int updated = 0;
    if (EVP_DecryptUpdate(ctx, o, &updated, reinterpret_cast<const unsigned char*>(input.constData()),
                          static_cast<int>(input.size())) != 1) {
        crypto::secureWipe(out);
        return fail(kDecryptUpdateFailed);
    }
    int finished = 0;
    // A final-block failure, usually bad padding from a wrong password or damaged data, is
    // reported separately from an update failure as kDecryptFinalFailed.
    if (EVP_DecryptFinal_ex(ctx, o + updated, &finished) != 1) {
        crypto::secureWipe(out);
        return fail(kDecryptFinalFailed);
    }
    const qsizetype length = updated + finished;
    // Wipe the tail (the padding and the spare block) before giving the buffer back.
    OPENSSL_cleanse(out.data() + length, static_cast<std::size_t>(out.size() - length));
    out.truncate(length);
    if (code)
        *code = kDecryptSuccess;
    return out;
}

std::optional<QByteArray> Cipher::encrypt(const QByteArray& input, const QByteArray& iv)
{
    if (input.isEmpty())
        return QByteArray();
    if (!m_ctx || m_direction != Direction::Encrypt || iv.size() != kIVLength
        || input.size() > INT_MAX - kBlockLength)
        return std::nullopt;
    EVP_CIPHER_CTX* ctx = m_ctx->ctx;
    if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    // Padding always adds 1 to 8 bytes.
    QByteArray out((input.size() / kBlockLength + 1) * kBlockLength, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int updated = 0;
    int finished = 0;
    if (EVP_EncryptUpdate(ctx, o, &updated, reinterpret_cast<const unsigned char*>(input.constData()),
                          static_cast<int>(input.size())) != 1
        || EVP_EncryptFinal_ex(ctx, o + updated, &finished) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    out.truncate(updated + finished);
    return out;
}

} // namespace blowfish

std::optional<QByteArray> blowfishDecryptBuffer(const QByteArray& input, const QByteArray& key,
                                                const QByteArray& iv, qint32* errorCode)
{
    // Checking for empty input before building a Cipher means empty input succeeds even when
    // Blowfish is unavailable.
    if (input.isEmpty()) {
        if (errorCode)
            *errorCode = blowfish::kDecryptSuccess;
        return QByteArray();
    }
    // Each call keys a fresh context, so a run of messages under one key pays for a key schedule
    // each time; QXCrypto keeps cached Ciphers instead.
    blowfish::Cipher cipher(blowfish::Cipher::Direction::Decrypt, key);
    return cipher.decrypt(input, iv, errorCode);
}

std::optional<QByteArray> blowfishEncryptBuffer(const QByteArray& input, const QByteArray& key,
                                                const QByteArray& iv)
{
    if (input.isEmpty())
        return QByteArray();
    blowfish::Cipher cipher(blowfish::Cipher::Direction::Encrypt, key);
    return cipher.encrypt(input, iv);
}

// ---------------------------------------------------------------- QXCrypto

QByteArray QXCrypto::documentFieldIV()
{
    return QByteArray::fromHex("5c91e3a07b2d48f6");
}

QXCrypto::QXCrypto() = default;

QXCrypto::QXCrypto(const QByteArray& iv, const QString& password) : m_myPassword(password)
{
    setInitVector(iv);
}

QXCrypto::~QXCrypto()
{
    crypto::secureWipe(m_myPassword);
}

std::unique_ptr<QXCrypto> QXCrypto::initWithVector(const QByteArray& iv, const QString& password)
{
    return std::make_unique<QXCrypto>(iv, password);
}

void QXCrypto::setInitVector(const QByteArray& iv)
{
    if (iv.size() == blowfish::kIVLength)
        m_myIV = iv;
    else
        m_myIV.reset();
}

void QXCrypto::setPassword(const QString& password)
{
    // An equal password returns early and keeps the cached Ciphers and their key schedules.
    if (password == m_myPassword)
        return;
    crypto::secureWipe(m_myPassword);
    m_myPassword = password;
    dropCiphers();
}

void QXCrypto::dropCiphers()
{
    m_decryptor.reset();
    m_encryptor.reset();
}

bool QXCrypto::isReady() const
{
    return !m_myPassword.isEmpty() && m_myIV.has_value();
}

bool QXCrypto::hasKey() const
{
    // The encoded bytes serve only as a test and are wiped right away.
    std::optional<QByteArray> bytes = mac_roman::encode(m_myPassword);
    if (!bytes)
        return false;
    crypto::secureWipe(*bytes);
    return true;
}

blowfish::Cipher* QXCrypto::cipher(blowfish::Cipher::Direction direction)
{
    std::unique_ptr<blowfish::Cipher>& slot =
        direction == blowfish::Cipher::Direction::Decrypt ? m_decryptor : m_encryptor;
    // A slot is filled only when the password encodes; an invalid Cipher stays in its slot and
    // keeps giving null until setPassword drops it.
    if (!slot) {
        std::optional<QByteArray> key = mac_roman::encode(m_myPassword);
        if (!key)
            return nullptr;
        slot = std::make_unique<blowfish::Cipher>(direction, *key);
        crypto::secureWipe(*key);
    }
    return slot->isValid() ? slot.get() : nullptr;
}

std::optional<QByteArray> QXCrypto::encryptBytes(const QByteArray& plain)
{
    if (!isReady())
        return std::nullopt;
    blowfish::Cipher* c = cipher(blowfish::Cipher::Direction::Encrypt);
    if (!c)
        return std::nullopt;
    // isReady() has already checked that the IV is present, so dereferencing it here is sound.
    return c->encrypt(plain, *m_myIV);
}

std::optional<QByteArray> QXCrypto::cryptString(const QString& text)
{
    std::optional<QByteArray> plain = mac_roman::encode(text);
    if (!plain)
        return std::nullopt;
    std::optional<QByteArray> out = encryptBytes(*plain);
    // The plaintext encoding is wiped whether or not encryption succeeded.
    crypto::secureWipe(*plain);
    return out;
}

std::optional<QByteArray> QXCrypto::cryptData(const QByteArray& data)
{
    return encryptBytes(data);
}

std::optional<QByteArray> QXCrypto::cryptLong(qint64 value)
{
    QByteArray plain(8, '\0');
    qToLittleEndian(value, plain.data());
    return encryptBytes(plain);
}

std::optional<QByteArray> QXCrypto::cryptLongToInt32(qint64 value)
{
    QByteArray plain(4, '\0');
    // Only the low 32 bits are kept. For example, 0x100000005 is written as 05 00 00 00, and -1 as
    // FF FF FF FF, which reads back as -1.
    qToLittleEndian(static_cast<qint32>(static_cast<quint32>(value & 0xFFFFFFFF)), plain.data());
    return encryptBytes(plain);
}

std::optional<QByteArray> QXCrypto::decryptToData(const QByteArray& data, qint32* errorCode)
{
    if (data.isEmpty()) {
        if (errorCode)
            *errorCode = blowfish::kDecryptSuccess;
        return QByteArray();
    }
    // Without an IV no Cipher is made or cached.
    blowfish::Cipher* c = m_myIV ? cipher(blowfish::Cipher::Direction::Decrypt) : nullptr;
    if (!c) {
        if (errorCode) {
            // A cipher that is missing altogether is a failure of the library, not of the key.
            *errorCode = blowfish::isAvailable() || !m_myIV ? blowfish::kDecryptFinalFailed
                                                            : blowfish::kDecryptUpdateFailed;
        }
        return std::nullopt;
    }
    return c->decrypt(data, *m_myIV, errorCode);
}

std::optional<QString> QXCrypto::decryptToString(const QByteArray& data, qint32* errorCode)
{
    std::optional<QByteArray> plain = decryptToData(data, errorCode);
    if (!plain)
        return std::nullopt;
    QString text = mac_roman::decode(*plain);
    crypto::secureWipe(*plain);
    return text;
}

qint64 QXCrypto::decryptToLong(const QByteArray& data, qint32* errorCode)
{
    // A local code is always collected so the plaintext length can be checked even when the caller
    // passes no errorCode.
    qint32 code = blowfish::kDecryptSuccess;
    std::optional<QByteArray> plain = decryptToData(data, &code);
    qint64 value = 0;
    // An empty plaintext, from empty input or a single padding block, leaves value 0 with success.
    if (plain) {
        if (plain->size() == 4)
            value = qFromLittleEndian<qint32>(plain->constData());
        else if (plain->size() == 8)
            value = qFromLittleEndian<qint64>(plain->constData());
        else if (!plain->isEmpty())
            code = blowfish::kDecryptFinalFailed;
        crypto::secureWipe(*plain);
    }
    if (errorCode)
        *errorCode = code;
    // On any failure the result is 0, so a caller must read the code to tell a real 0 from a
    // failure.
    return code == blowfish::kDecryptSuccess ? value : 0;
}
