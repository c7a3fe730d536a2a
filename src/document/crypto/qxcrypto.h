#pragma once

// The field cipher of the older document files: Blowfish in CBC mode with PKCS#5 padding,
// every field a message of its own from one fixed 8-byte initialisation vector, under a key
// made from the document password.
//
// Key bytes: the password's Mac OS Roman bytes, cut to 16 bytes or filled up to 16 with zero
// bytes (Blowfish keyed at its default length of 16 bytes, which is what the files were
// written with for passwords of 16 bytes or more). A password with a character Mac OS Roman
// cannot hold forms no key.
//
// Blowfish lives in OpenSSL 3's "legacy" provider. The providers "legacy" and "default" are
// loaded once, on first use; when that fails every operation fails (decryption with code 1)
// and blowfishUnavailableReason() says why.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace blowfish {

constexpr int kBlockLength = 8;
constexpr int kIVLength = 8;
constexpr int kKeyLength = 16;

// Error codes of the decrypt operations.
enum DecryptCode : qint32 {
    kDecryptSuccess = 0,
    kDecryptUpdateFailed = 1,
    // The final block failed: bad padding (a wrong password or damaged data), or plain bytes
    // that are no value of the kind asked for.
    kDecryptFinalFailed = 2,
};

// Whether the Blowfish-CBC cipher could be fetched; the reason when it could not.
bool isAvailable();
QString blowfishUnavailableReason();

// Key bytes as the field cipher uses them: cut or zero-filled to 16 bytes.
QByteArray normalizedKey(const QByteArray& keyBytes);

// One Blowfish-CBC context keyed once; each message only resets the IV, so that a key
// schedule is made once per key rather than once per message.
class Cipher {
public:
    enum class Direction { Encrypt, Decrypt };
    // The key is normalized as above. isValid() is false when the cipher is not available or
    // the context could not be made.
    Cipher(Direction direction, const QByteArray& keyBytes);
    ~Cipher();
    Cipher(const Cipher&) = delete;
    Cipher& operator=(const Cipher&) = delete;

    bool isValid() const { return m_ctx != nullptr; }

    // Decrypts one message from `iv` (8 bytes). Empty input gives empty output with code 0.
    // The output of a failed message is wiped and no value is returned.
    std::optional<QByteArray> decrypt(const QByteArray& input, const QByteArray& iv, qint32* code);
    // Encrypts one message from `iv`. Empty input gives empty output.
    std::optional<QByteArray> encrypt(const QByteArray& input, const QByteArray& iv);

private:
    struct Context;
    Context* m_ctx = nullptr;
    Direction m_direction;
};

} // namespace blowfish

// Buffer routines: one message with a context of its own. `iv` must be 8 bytes.
// Decrypt: empty input -> empty output, code 0; code 1 when the update fails, 2 when the
// final block (the padding check) fails; no value unless the code is 0.
std::optional<QByteArray> blowfishDecryptBuffer(const QByteArray& input, const QByteArray& key,
                                                const QByteArray& iv, qint32* errorCode);
// Encrypt: empty input -> empty output; no value when the cipher fails.
std::optional<QByteArray> blowfishEncryptBuffer(const QByteArray& input, const QByteArray& key,
                                                const QByteArray& iv);

// The legacy field engine: an IV and a password. The decrypt operations are what reading an
// older document needs; the encrypt operations are their exact inverses.
class QXCrypto {
public:
    // The IV of every field in the older document files: 5c91e3a07b2d48f6.
    static QByteArray documentFieldIV();

    // No IV, empty password.
    QXCrypto();
    // `iv` is copied when it holds 8 bytes; otherwise the engine has none.
    QXCrypto(const QByteArray& iv, const QString& password);
    ~QXCrypto();
    QXCrypto(const QXCrypto&) = delete;
    QXCrypto& operator=(const QXCrypto&) = delete;

    static std::unique_ptr<QXCrypto> initWithVector(const QByteArray& iv, const QString& password);

    void setInitVector(const QByteArray& iv);
    const std::optional<QByteArray>& initVector() const { return m_myIV; }
    // The previous password is wiped; a password that differs drops the keyed contexts.
    void setPassword(const QString& password);
    const QString& password() const { return m_myPassword; }

    // A password that is not empty and an IV.
    bool isReady() const;
    // Whether the password has a key (every character in Mac OS Roman).
    bool hasKey() const;

    // When ready: the ciphertext of the string's Mac OS Roman bytes (no value for a
    // character the encoding lacks), of the bytes, of the integer's 8 little-endian bytes,
    // of its low 32 bits as 4 little-endian bytes. Empty input gives empty data.
    std::optional<QByteArray> cryptString(const QString& text);
    std::optional<QByteArray> cryptData(const QByteArray& data);
    std::optional<QByteArray> cryptLong(qint64 value);
    std::optional<QByteArray> cryptLongToInt32(qint64 value);

    // The decrypt operations use the IV and password as they are (ready or not). Codes as
    // blowfish::DecryptCode; without an IV or a key (a password Mac OS Roman cannot hold)
    // they fail with code 2, as a wrong password does.
    // Text: the plain bytes in Mac OS Roman.
    std::optional<QString> decryptToString(const QByteArray& data, qint32* errorCode);
    std::optional<QByteArray> decryptToData(const QByteArray& data, qint32* errorCode);
    // 4 plain bytes: that signed 32-bit value, widened; 8: the signed 64-bit value; none
    // (empty data): 0. Any other length is no integer: code 2.
    qint64 decryptToLong(const QByteArray& data, qint32* errorCode);

private:
    std::optional<QByteArray> encryptBytes(const QByteArray& plain);
    blowfish::Cipher* cipher(blowfish::Cipher::Direction direction);
    void dropCiphers();

    std::optional<QByteArray> m_myIV;
    QString m_myPassword;
    std::unique_ptr<blowfish::Cipher> m_decryptor;
    std::unique_ptr<blowfish::Cipher> m_encryptor;
};
