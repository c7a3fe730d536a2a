#pragma once

// The cipher engine of the AES file generations.
//
// It turns a document password into an AES-256 key with PBKDF2-HMAC-SHA1 (10000 rounds),
// encrypts and decrypts byte buffers with AES-256-CBC and PKCS#7 padding, digests with SHA-1,
// draws salts and initialisation vectors, and makes the random check text from which the
// file's password check pair is built. The document owns one engine and decides what gets
// encrypted; the engine only transforms bytes.
//
// Every cipher call uses the key of the current password and salt, kept as AESKey: it is
// derived again only when the password or the salt has been set (or AESKey set by hand)
// since it was last derived, so a caller may change password, salt or IV between calls
// without further steps, and a run of calls with the same ones pays one derivation.
//
// Failures are reported by return value: no data (std::nullopt), with a negative cipher
// status (crypto::CipherStatus) where the call has a status out-parameter. Nothing throws
// and nothing is logged. The engine wipes its password, key, salt and IV when it is
// destroyed or they are replaced (where it is their only holder).

#include "platform/crypto/cbc_encrypting_sink.h"
#include "platform/crypto/crypto_primitives.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QXCommonCrypto {
public:
    // The operation argument of doCipher.
    static constexpr quint32 kCCEncrypt = 0;
    static constexpr quint32 kCCDecrypt = 1;
    // The option bits of doCipher and the three-argument encrypt / decrypt.
    static constexpr quint32 kCCOptionPKCS7Padding = 1;
    static constexpr quint32 kCCOptionECBMode = 2;

    static constexpr int kSaltLength = 8;
    static constexpr int kIVLength = 16;
    static constexpr int kKeyLength = 32;
    static constexpr int kKeyDerivationRounds = 10000;

    // The engine for the empty password (`init`).
    QXCommonCrypto();
    // Stores the password, then draws a fresh IV (16 bytes) and salt (8 bytes) and derives
    // AESKey (`initWithPassword`). A null password counts as the empty one. When a random
    // draw fails the IV or salt stays missing and every cipher call fails; see hasIVAndSalt.
    explicit QXCommonCrypto(const QString& password);
    ~QXCommonCrypto();

    QXCommonCrypto(const QXCommonCrypto&) = delete;
    QXCommonCrypto& operator=(const QXCommonCrypto&) = delete;
    QXCommonCrypto(QXCommonCrypto&& other) noexcept;
    QXCommonCrypto& operator=(QXCommonCrypto&& other) noexcept;

    // Factories with the same effect as the constructors.
    static std::unique_ptr<QXCommonCrypto> initWithPassword(const QString& password);
    static std::unique_ptr<QXCommonCrypto> init();

    // The four properties. Setters wipe the value they replace.
    const QString& password() const { return m_password; }
    void setPassword(const QString& password);
    const QByteArray& salt() const { return m_salt; }
    void setSalt(const QByteArray& salt);
    const QByteArray& AESKey() const { return m_AESKey; }
    void setAESKey(const QByteArray& key);
    const QByteArray& IV() const { return m_IV; }
    void setIV(const QByteArray& iv);

    // True when the engine holds what a cipher call needs: an IV of at least 16 bytes (the
    // first 16 are used) and a salt of exactly 8 bytes.
    bool hasIVAndSalt() const;

    // Draws a new IV, then a new salt, then derives AESKey from the current password. Used
    // before each save. A failed draw leaves that value missing (never the old one); returns
    // false when any step failed.
    bool recalcIV_Salt_AESKey();
    // Stores the password, then does what recalcIV_Salt_AESKey does.
    bool setPasswordToEncrypt(const QString& password);
    // Stores the password, IV and salt as read from a file; no derivation (the cipher call
    // derives). Values of the wrong size are kept but make every cipher call fail.
    void setPasswordToDecrypt(const QString& password, const QByteArray& iv,
                              const QByteArray& salt);

    // AES-256-CBC with PKCS#7 padding under the key derived from password and salt.
    // The status (optional) receives 0 on success, a negative code on failure.
    std::optional<QByteArray> encrypt(const QByteArray& data, qint32* status = nullptr);
    std::optional<QByteArray> decrypt(const QByteArray& data, qint32* status = nullptr);
    // encrypt() and decrypt() of `data` where it is: its bytes become the result, in the same
    // buffer when it is not shared (and, to encrypt, has room for the padding), so that a
    // large part is never copied. False with the status where those would fail; `data` is then
    // as it was (a decryption's bad padding is undone) or, should the library fail midway,
    // wiped.
    bool encryptInPlace(QByteArray& data, qint32* status = nullptr);
    bool decryptInPlace(QByteArray& data, qint32* status = nullptr);
    // encrypt() as a sink in front of `out`: what is written to it goes on to `out` encrypted,
    // the same bytes encrypt() gives, without either being held whole. None, with the status,
    // where encrypt() would fail before any byte.
    std::unique_ptr<crypto::CbcEncryptingSink> encryptingSink(ByteSink& out, qint32* status = nullptr);

    // doCipher with the caller's options and no status. The key argument is ignored.
    std::optional<QByteArray> encrypt(const QByteArray& data, const QByteArray& key,
                                      quint32* options);
    std::optional<QByteArray> decrypt(const QByteArray& data, const QByteArray& key,
                                      quint32* options);

    // The common worker. operation: kCCEncrypt or kCCDecrypt. options (in/out, required):
    // for encryption, unless kCCOptionECBMode is set, the options become
    // kCCOptionPKCS7Padding (CBC with padding) and that is written back; with ECB set they
    // are used as given (ECB, padded only if kCCOptionPKCS7Padding is set too). For
    // decryption they are used as given. Unknown option bits, an unknown operation, a null
    // options pointer, a missing or short IV or a salt that is not 8 bytes give
    // kCCParamError. The key argument is ignored: the key always comes from password and
    // salt (derived again only when they changed), and is stored as AESKey.
    std::optional<QByteArray> doCipher(const QByteArray& data, const QByteArray& key,
                                       quint32 operation, quint32* options, qint32* status);

    // PBKDF2-HMAC-SHA1, 10000 rounds, 32 bytes. The password enters as its UTF-8 bytes
    // cut to its length in UTF-16 code units (QString::size()): a password with non-ASCII
    // characters contributes only its leading bytes. Every AES-generation file depends on
    // this rule. No value only if the library fails.
    static std::optional<QByteArray> AESKeyForPassword(const QString& password,
                                                       const QByteArray& salt);
    // How much of a password the derivation above takes in: `typed` characters (Unicode code
    // points) were typed, of which `counted` lie wholly within the bytes that are used. They
    // differ when some characters take more UTF-8 bytes than UTF-16 units (every character
    // beyond U+007F): "\u5bc6\u7801\u5bc6\u7801\u5bc6\u7801" has 6 units, and its first
    // 6 bytes hold 2 characters. Reads the password in place; makes no copy of it.
    struct CountedPassword {
        qsizetype typed = 0;
        qsizetype counted = 0;
        bool isCountedWhole() const { return counted == typed; }
    };
    static CountedPassword countedPassword(const QString& password);
    // The fewest characters a new password must have in its counted part.
    static constexpr qsizetype kMinimumCountedCharacters = 6;

    // Secure random bytes; no value when the generator fails.
    static std::optional<QByteArray> randomDataOfLength(quint64 length);
    // SHA-1 digest, 20 bytes.
    static std::optional<QByteArray> dataSHA1(const QByteArray& data);
    // 256 characters, each of code 1..255 (Latin-1) drawn with randomIntegerInRange; never
    // the character 0. The document encrypts and digests its UTF-8 form. No value when any
    // draw fails.
    static std::optional<QString> generateRandom256AsciiString();

private:
    // Derives AESKey from the current password and salt unless it already is their
    // derivation; false (and no key) when the library fails.
    bool deriveAESKeyIfStale();
    // Whether a cipher call can run now (a whole IV and salt, the key derived): kCCSuccess, or
    // the status the call fails with.
    qint32 readyToCipher();
    bool cipherInPlace(QByteArray& data, crypto::CipherDirection direction, qint32* status);
    void wipeAll();

    QString m_password;
    QByteArray m_salt;
    QByteArray m_AESKey;
    QByteArray m_IV;
    // AESKey is the derivation of the current password and salt (nothing was set since).
    bool m_keyIsDerived = false;
};
