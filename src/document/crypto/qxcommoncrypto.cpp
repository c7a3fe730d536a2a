/*
 * Holds one password with its salt, IV and derived AES-256 key, and ciphers data with them.
 * Setting the password or salt marks the key stale; the first cipher call after that runs the
 * PBKDF2 derivation again, while later calls reuse the key. To encrypt, setPasswordToEncrypt draws
 * a fresh IV and salt and derives at once. To decrypt, setPasswordToDecrypt stores the given IV
 * and salt and leaves the derivation to the first cipher call. Each secret field is wiped before
 * it is replaced and when the object is destroyed or moved into.
 */
#include "document/crypto/qxcommoncrypto.h"

#include "platform/crypto/secure_bytes.h"

#include <utility>

namespace {

// The old secret is overwritten before the new one is assigned, rather than just released.
template <typename T>
void replaceSecret(T& field, T value)
{
    crypto::secureWipe(field);
    field = std::move(value);
}

} // namespace

QXCommonCrypto::QXCommonCrypto() : QXCommonCrypto(QString()) {}

QXCommonCrypto::QXCommonCrypto(const QString& password) : m_password(password)
{
    recalcIV_Salt_AESKey();
}

QXCommonCrypto::~QXCommonCrypto()
{
    wipeAll();
}

// The source's derived flag is cleared so it never treats its moved-from key as ready.
QXCommonCrypto::QXCommonCrypto(QXCommonCrypto&& other) noexcept
    : m_password(std::move(other.m_password)),
      m_salt(std::move(other.m_salt)),
      m_AESKey(std::move(other.m_AESKey)),
      m_IV(std::move(other.m_IV)),
      m_keyIsDerived(std::exchange(other.m_keyIsDerived, false))
{
}

QXCommonCrypto& QXCommonCrypto::operator=(QXCommonCrypto&& other) noexcept
{
    if (this != &other) {
        // The current secrets are wiped before taking the other's; the other is left with empty
        // fields and no derived key.
        wipeAll();
        m_password = std::exchange(other.m_password, QString());
        m_salt = std::exchange(other.m_salt, QByteArray());
        m_AESKey = std::exchange(other.m_AESKey, QByteArray());
        m_IV = std::exchange(other.m_IV, QByteArray());
        m_keyIsDerived = std::exchange(other.m_keyIsDerived, false);
    }
    return *this;
}

std::unique_ptr<QXCommonCrypto> QXCommonCrypto::initWithPassword(const QString& password)
{
    return std::make_unique<QXCommonCrypto>(password);
}

std::unique_ptr<QXCommonCrypto> QXCommonCrypto::init()
{
    return std::make_unique<QXCommonCrypto>();
}

void QXCommonCrypto::wipeAll()
{
    crypto::secureWipe(m_password);
    crypto::secureWipe(m_salt);
    crypto::secureWipe(m_AESKey);
    crypto::secureWipe(m_IV);
    m_keyIsDerived = false;
}

void QXCommonCrypto::setPassword(const QString& password)
{
    replaceSecret(m_password, password);
    m_keyIsDerived = false;
}

void QXCommonCrypto::setSalt(const QByteArray& salt)
{
    replaceSecret(m_salt, salt);
    m_keyIsDerived = false;
}

void QXCommonCrypto::setAESKey(const QByteArray& key)
{
    replaceSecret(m_AESKey, key);
    m_keyIsDerived = false;
}

bool QXCommonCrypto::deriveAESKeyIfStale()
{
    // PBKDF2 is the costly step of every cipher call; its result depends on nothing but the
    // password and the salt, so it is made again only when one of them was replaced.
    if (m_keyIsDerived && !m_AESKey.isEmpty())
        return true;
    auto key = AESKeyForPassword(m_password, m_salt);
    setAESKey(key ? std::move(*key) : QByteArray());
    // An empty result from the derivation counts as failure, so the next call tries again.
    m_keyIsDerived = !m_AESKey.isEmpty();
    return m_keyIsDerived;
}

void QXCommonCrypto::setIV(const QByteArray& iv)
{
    // The key does not depend on the IV, so changing the IV leaves the derived key valid.
    replaceSecret(m_IV, iv);
}

bool QXCommonCrypto::hasIVAndSalt() const
{
    // The IV may be longer than kIVLength, since only its first kIVLength bytes are used, but the
    // salt must be exactly kSaltLength.
    return m_IV.size() >= kIVLength && m_salt.size() == kSaltLength;
}

bool QXCommonCrypto::recalcIV_Salt_AESKey()
{
    // A failed draw leaves the value empty rather than reusing the previous one.
    setIV(randomDataOfLength(kIVLength).value_or(QByteArray()));
    setSalt(randomDataOfLength(kSaltLength).value_or(QByteArray()));
    // Without a whole IV and salt the key is emptied too, so nothing is ciphered with a key made
    // from an earlier salt.
    if (!hasIVAndSalt()) {
        setAESKey(QByteArray());
        return false;
    }
    return deriveAESKeyIfStale();
}

bool QXCommonCrypto::setPasswordToEncrypt(const QString& password)
{
    setPassword(password);
    return recalcIV_Salt_AESKey();
}

// No derivation here: it waits for the first cipher call, and a missing or short IV or salt then
// fails that call with kCCParamError.
void QXCommonCrypto::setPasswordToDecrypt(const QString& password, const QByteArray& iv,
                                          const QByteArray& salt)
{
    setPassword(password);
    setIV(iv);
    setSalt(salt);
}

std::optional<QByteArray> QXCommonCrypto::encrypt(const QByteArray& data, qint32* status)
{
    quint32 options = kCCOptionPKCS7Padding;
    return doCipher(data, QByteArray(), kCCEncrypt, &options, status);
}

bool QXCommonCrypto::encryptInPlace(QByteArray& data, qint32* status)
{
    return cipherInPlace(data, crypto::CipherDirection::Encrypt, status);
}

bool QXCommonCrypto::decryptInPlace(QByteArray& data, qint32* status)
{
    return cipherInPlace(data, crypto::CipherDirection::Decrypt, status);
}

qint32 QXCommonCrypto::readyToCipher()
{
    if (!hasIVAndSalt())
        return crypto::kCCParamError;
    return deriveAESKeyIfStale() ? crypto::kCCSuccess : crypto::kCCUnspecifiedError;
}

bool QXCommonCrypto::cipherInPlace(QByteArray& data, crypto::CipherDirection direction,
                                   qint32* status)
{
    // A failed check returns before the data is touched, with kCCParamError for a missing IV or
    // salt and kCCUnspecifiedError for a failed derivation.
    if (const qint32 ready = readyToCipher(); ready != crypto::kCCSuccess) {
        if (status)
            *status = ready;
        return false;
    }
    const QByteArrayView iv = QByteArrayView(m_IV).first(kIVLength);
    return direction == crypto::CipherDirection::Encrypt
               ? crypto::aes256CbcEncryptInPlace(m_AESKey, iv, data, status)
               : crypto::aes256CbcDecryptInPlace(m_AESKey, iv, data, status);
}

std::unique_ptr<crypto::CbcEncryptingSink> QXCommonCrypto::encryptingSink(ByteSink& out, qint32* status)
{
    qint32 ready = readyToCipher();
    std::unique_ptr<crypto::CbcEncryptingSink> sink;
    if (ready == crypto::kCCSuccess) {
        sink = std::make_unique<crypto::CbcEncryptingSink>(m_AESKey, QByteArrayView(m_IV).first(kIVLength), out);
        ready = sink->status();
    }
    if (status)
        *status = ready;
    // The caller gets a sink only when both the preparation and the sink's own setup succeeded;
    // otherwise it gets null, and the status tells why.
    return ready == crypto::kCCSuccess ? std::move(sink) : nullptr;
}

std::optional<QByteArray> QXCommonCrypto::decrypt(const QByteArray& data, qint32* status)
{
    quint32 options = kCCOptionPKCS7Padding;
    return doCipher(data, QByteArray(), kCCDecrypt, &options, status);
}

std::optional<QByteArray> QXCommonCrypto::encrypt(const QByteArray& data, const QByteArray& key,
                                                  quint32* options)
{
    return doCipher(data, key, kCCEncrypt, options, nullptr);
}

std::optional<QByteArray> QXCommonCrypto::decrypt(const QByteArray& data, const QByteArray& key,
                                                  quint32* options)
{
    return doCipher(data, key, kCCDecrypt, options, nullptr);
}

std::optional<QByteArray> QXCommonCrypto::doCipher(const QByteArray& data, const QByteArray& key,
                                                   quint32 operation, quint32* options,
                                                   qint32* status)
{
    Q_UNUSED(key); // the key always comes from password and salt
    const auto fail = [status](qint32 code) -> std::optional<QByteArray> {
        if (status)
            *status = code;
        return std::nullopt;
    };
    constexpr quint32 knownOptions = kCCOptionPKCS7Padding | kCCOptionECBMode;
    // Only encrypt and decrypt, and only the PKCS7 and ECB option bits, are accepted; options must
    // not be null because it may be rewritten.
    if ((operation != kCCEncrypt && operation != kCCDecrypt) || !options
        || (*options & ~knownOptions) != 0)
        return fail(crypto::kCCParamError);
    // Without a whole IV and salt (a failed draw, a damaged file) nothing is ciphered.
    if (!hasIVAndSalt())
        return fail(crypto::kCCParamError);

    // Encrypting in CBC always uses PKCS7 padding: the caller's options become exactly
    // kCCOptionPKCS7Padding, so a caller passing 0 sees it changed afterwards.
    if (operation == kCCEncrypt && (*options & kCCOptionECBMode) == 0)
        *options = kCCOptionPKCS7Padding;
    const quint32 effective = *options;

    if (!deriveAESKeyIfStale())
        return fail(crypto::kCCUnspecifiedError);

    // Decryption keeps the caller's options as given, so decrypting with 0 uses CBC without
    // padding.
    const auto mode = (effective & kCCOptionECBMode) ? crypto::CipherMode::Ecb
                                                     : crypto::CipherMode::Cbc;
    const auto padding = (effective & kCCOptionPKCS7Padding) ? crypto::Padding::Pkcs7
                                                             : crypto::Padding::None;
    const auto direction = operation == kCCEncrypt ? crypto::CipherDirection::Encrypt
                                                   : crypto::CipherDirection::Decrypt;
    return crypto::aes256(mode, direction, m_AESKey, QByteArrayView(m_IV).first(kIVLength), data,
                          padding, status);
}

std::optional<QByteArray> QXCommonCrypto::AESKeyForPassword(const QString& password,
                                                            const QByteArray& salt)
{
    // For "é" the size is one UTF-16 unit while UTF-8 has two bytes, so only the first byte enters
    // the derivation; the UTF-8 copy is wiped on return.
    QByteArray utf8 = password.toUtf8();
    crypto::WipeOnExit<QByteArray> wipeUtf8(utf8);
    // The derivation takes as many bytes as the password has UTF-16 code units. The UTF-8
    // form is never shorter, but the bound keeps the read inside the buffer regardless.
    const qsizetype length = qMin(password.size(), utf8.size());
    return crypto::pbkdf2HmacSha1(QByteArrayView(utf8.constData(), length), salt,
                                  kKeyDerivationRounds, kKeyLength);
}

// Tells how many characters lie wholly within the bytes the derivation uses. For "aé" two bytes
// are used: a takes byte 1 and é bytes 2 and 3, so typed is 2 and counted is 1.
QXCommonCrypto::CountedPassword QXCommonCrypto::countedPassword(const QString& password)
{
    // The bytes used are as many as the UTF-16 units; walk the characters adding up their
    // UTF-8 lengths (a lone surrogate becomes the 3-byte replacement character in UTF-8).
    const qsizetype usedBytes = password.size();
    CountedPassword result;
    qsizetype bytes = 0;
    const QChar* p = password.constData();
    const QChar* end = p + password.size();
    while (p < end) {
        char32_t code = p->unicode();
        // A surrogate pair is one character of four UTF-8 bytes but uses up only two units of the
        // byte budget.
        if (p->isHighSurrogate() && p + 1 < end && p[1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(p[0], p[1]);
            p += 2;
        } else {
            ++p;
        }
        bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        ++result.typed;
        // Counted only while the running total still fits; once it overflows, no later character
        // counts either, since the total only grows.
        if (bytes <= usedBytes)
            ++result.counted;
    }
    return result;
}

std::optional<QByteArray> QXCommonCrypto::randomDataOfLength(quint64 length)
{
    return crypto::randomBytes(length);
}

std::optional<QByteArray> QXCommonCrypto::dataSHA1(const QByteArray& data)
{
    return crypto::sha1(data);
}

std::optional<QString> QXCommonCrypto::generateRandom256AsciiString()
{
    constexpr int kLength = 256;
    QString text;
    text.reserve(kLength);
    // Codes start at 1, so the string holds no NUL character; on any failed draw the partial
    // string is wiped and no value is returned, never a shorter string.
    for (int i = 0; i < kLength; ++i) {
        const auto code = randomIntegerInRange(1, 255);
        if (!code) {
            crypto::secureWipe(text);
            return std::nullopt;
        }
        // Codes 1..255 map to the Latin-1 characters of the same value.
        text.append(QChar(static_cast<char16_t>(*code)));
    }
    return text;
}
