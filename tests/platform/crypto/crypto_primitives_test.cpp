/*
 * Checks the crypto primitives against published vectors and their own rules: SHA-1 and
 * PBKDF2-HMAC-SHA1 known answers, AES-256 in CBC and ECB with and without PKCS#7 padding,
 * encryption and decryption in place, ranged random integers and wiping of secrets. Results come
 * back as optionals, so EXPECT_FALSE on a call means it was refused. Where a status pointer is
 * passed, the tests preset it to 12345 or 0 so an unwritten status would show. In-place tests
 * record the buffer address and keep a second holder of the array, to tell whether bytes were
 * worked on where they lay or moved.
 */
#include "platform/crypto/crypto_primitives.h"
#include "platform/crypto/secure_bytes.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSet>
#include <QString>

#include <limits>

using namespace crypto;

namespace {

// Turns hex text into bytes, so the vectors can be written as published.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// NIST SP 800-38A, F.1.5 / F.2.5 / F.2.6 (AES-256).
const QByteArray kNistKey = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
// The key is 32 bytes and the IV 16; plaintext and both ciphertexts are four 16-byte blocks, 64
// bytes each, so they need no padding.
const QByteArray kNistIv = hex("000102030405060708090a0b0c0d0e0f");
const QByteArray kNistPlain = hex("6bc1bee22e409f96e93d7e117393172a"
                                  "ae2d8a571e03ac9c9eb76fac45af8e51"
                                  "30c81c46a35ce411e5fbc1191a0a52ef"
                                  "f69f2445df4f9b17ad2b417be66c3710");
const QByteArray kNistCbcCipher = hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"
                                      "9cfc4e967edb808d679f777bc6702c7d"
                                      "39f23369a9d9bacfa530e26304231461"
                                      "b2eb05e2c39be9fcda6c19078c6a9d1b");
const QByteArray kNistEcbCipher = hex("f3eed1bdb5d2a03c064b5a7e3db181f8"
                                      "591ccb10d410ed26dc5ba74a31362870"
                                      "b6ed21b99ca6f4f9f153e7b1beafed1d"
                                      "23304b7a39f9f3ff067d8d8f9e24ecc7");

} // namespace

TEST(CryptoPrimitivesSha1, KnownAnswers)
{
    // value_or turns a refused hash into an empty array whose hex cannot match, so a failure shows
    // as a wrong value instead of dereferencing an empty optional.
    EXPECT_EQ(sha1("abc").value_or(QByteArray()).toHex(),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1(QByteArray()).value_or(QByteArray()).toHex(),
              "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq").value_or(QByteArray()).toHex(),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

// RFC 6070 (the 16777216-round vector is left out for time).
TEST(CryptoPrimitivesPbkdf2, Rfc6070Vectors)
{
    struct Case {
        QByteArray password;
        QByteArray salt;
        int rounds;
        int length;
        const char* expected;
    };
    // Output lengths 20, 25 and 16 cover one whole SHA-1 block, a second block cut short, and less
    // than one block; the last case gives explicit lengths 9 and 5 so the embedded zero bytes are
    // kept instead of ending the string.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case& c : cases) {
        const auto key = pbkdf2HmacSha1(c.password, c.salt, c.rounds, c.length);
        ASSERT_TRUE(key.has_value()) << c.password.toHex().constData();
        EXPECT_EQ(*key, hex(c.expected))
            << c.password.toHex().constData() << " rounds " << c.rounds;
    }
}

// A null array and an empty one must give the same 32-byte key.
TEST(CryptoPrimitivesPbkdf2, EmptyPasswordAndSaltAreAccepted)
{
    const auto a = pbkdf2HmacSha1(QByteArray(), QByteArray(), 1, 32);
    const auto b = pbkdf2HmacSha1(QByteArray(""), QByteArray(""), 1, 32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32);
    EXPECT_EQ(*a, *b);
}

// Zero or negative rounds and a zero output length come back as an empty optional.
TEST(CryptoPrimitivesPbkdf2, RejectsNonsenseParameters)
{
    EXPECT_FALSE(pbkdf2HmacSha1("password", "salt", 0, 20));
    EXPECT_FALSE(pbkdf2HmacSha1("password", "salt", -1, 20));
    EXPECT_FALSE(pbkdf2HmacSha1("password", "salt", 1, 0));
}

TEST(CryptoPrimitivesAes, NistCbcAndEcbVectorsWithoutPadding)
{
    // Preset to a value no call sets, so the check proves success is written too.
    qint32 status = 12345;
    EXPECT_EQ(aes256Cbc(CipherDirection::Encrypt, kNistKey, kNistIv, kNistPlain, Padding::None, &status),
              kNistCbcCipher);
    EXPECT_EQ(status, kCCSuccess);
    status = 12345;
    EXPECT_EQ(aes256Cbc(CipherDirection::Decrypt, kNistKey, kNistIv, kNistCbcCipher, Padding::None, &status),
              kNistPlain);
    EXPECT_EQ(status, kCCSuccess);

    // ECB takes an empty IV, and whole-block input passes with Padding::None.
    EXPECT_EQ(aes256(CipherMode::Ecb, CipherDirection::Encrypt, kNistKey, QByteArray(), kNistPlain,
                     Padding::None),
              kNistEcbCipher);
    EXPECT_EQ(aes256(CipherMode::Ecb, CipherDirection::Decrypt, kNistKey, QByteArray(), kNistEcbCipher,
                     Padding::None),
              kNistPlain);
}

// PKCS#7: whole blocks, always at least one byte of padding, each padding byte holding the
// padding length. Checked by decrypting without padding removal, as another reader would see it.
TEST(CryptoPrimitivesAes, Pkcs7PaddingRoundTripsAndIsStandard)
{
    for (int n : {0, 1, 15, 16, 17, 31, 32, 33, 100, 4096}) {
        QByteArray plain(n, '\0');
        for (int i = 0; i < n; ++i)
            plain[i] = static_cast<char>(i * 7 + 3);
        const auto cipher = aes256Cbc(CipherDirection::Encrypt, kNistKey, kNistIv, plain, Padding::Pkcs7);
        ASSERT_TRUE(cipher) << n;
        // Always a whole block more than the full blocks: n 0 and 15 give 16, 16 and 17 give 32,
        // 100 gives 112.
        EXPECT_EQ(cipher->size(), 16 * (n / 16 + 1)) << n;

        const auto raw = aes256Cbc(CipherDirection::Decrypt, kNistKey, kNistIv, *cipher, Padding::None);
        ASSERT_TRUE(raw) << n;
        // pad runs from 1 to 16: n 15 leaves one byte 0x01, n 16 a whole block of sixteen 0x10
        // bytes, n 17 fifteen 0x0f bytes.
        const int pad = 16 - n % 16;
        EXPECT_EQ(raw->left(n), plain) << n;
        EXPECT_EQ(raw->mid(n), QByteArray(pad, static_cast<char>(pad))) << n;

        qint32 status = 12345;
        EXPECT_EQ(aes256Cbc(CipherDirection::Decrypt, kNistKey, kNistIv, *cipher, Padding::Pkcs7, &status),
                  plain)
            << n;
        EXPECT_EQ(status, kCCSuccess);
    }
}

TEST(CryptoPrimitivesAes, PaddedEncryptionOfWholeBlocksStartsWithTheUnpaddedCiphertext)
{
    // CBC chains forward, so the padding block after the 64 whole-block bytes cannot change the
    // blocks before it; it only adds a fifth block, 80 bytes.
    const auto padded = aes256Cbc(CipherDirection::Encrypt, kNistKey, kNistIv, kNistPlain, Padding::Pkcs7);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->left(64), kNistCbcCipher);
    EXPECT_EQ(padded->size(), 80);
}

// Encrypting where the bytes are gives what aes256Cbc gives, in the same buffer when it is the
// array's own and has room for the padding, else in a new one that leaves other holders of
// the plaintext alone.
TEST(CryptoPrimitivesAes, EncryptionInPlaceMatchesAndMovesNothingWhenThereIsRoom)
{
    struct Case {
        const char* name;
        int size;
        bool room;
        bool shared;
    };
    // Room means capacity for the output: 100 bytes grow to 112 within a reserve of 116, 64 to 80
    // within exactly 80, and 0 to 16 within 16.
    for (const Case& c : {Case{"room", 100, true, false}, Case{"room, whole blocks", 64, true, false},
                          Case{"room, empty", 0, true, false}, Case{"no room", 100, false, false},
                          Case{"shared", 100, true, true}}) {
        SCOPED_TRACE(c.name);
        QByteArray plain(c.size, Qt::Uninitialized);
        for (int i = 0; i < c.size; ++i)
            plain[i] = static_cast<char>(i * 11 + 5);
        const auto expected = aes256Cbc(CipherDirection::Encrypt, kNistKey, kNistIv, plain, Padding::Pkcs7);
        ASSERT_TRUE(expected);

        // The reserve comes before the append so the capacity is fixed before the bytes go in;
        // squeeze drops spare room in the no-room case.
        QByteArray data;
        if (c.room)
            data.reserve(c.size + 16);
        data.append(plain);
        if (!c.room)
            data.squeeze();
        // The copy shares data's buffer under implicit sharing, so encryption must move to a new
        // buffer and leave other holding plaintext.
        const QByteArray other = c.shared ? data : QByteArray();
        const char* const buffer = data.constData();
        qint32 status = 12345;
        ASSERT_TRUE(aes256CbcEncryptInPlace(kNistKey, kNistIv, data, &status));
        EXPECT_EQ(status, kCCSuccess);
        EXPECT_EQ(data, *expected);
        EXPECT_EQ(data.constData() == buffer, c.room && !c.shared);
        if (c.shared)
            EXPECT_EQ(other, plain);
    }
    // Bad arguments leave the bytes as they were.
    QByteArray data("secret");
    qint32 status = 0;
    // A 16-byte key is refused, since only 32-byte keys pass, and the failure must leave the bytes
    // untouched.
    EXPECT_FALSE(aes256CbcEncryptInPlace(kNistKey.left(16), kNistIv, data, &status));
    EXPECT_EQ(status, kCCParamError);
    EXPECT_EQ(data, QByteArray("secret"));
}

// Decrypting where the bytes are gives what aes256Cbc gives, in the same buffer unless it is
// shared; a bad padding leaves the bytes exactly as they were.
TEST(CryptoPrimitivesAes, DecryptionInPlaceMatchesAndUndoesABadPadding)
{
    for (const int n : {0, 1, 15, 16, 17, 100}) {
        SCOPED_TRACE(n);
        QByteArray plain(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            plain[i] = static_cast<char>(i * 13 + 1);
        const auto cipher = aes256Cbc(CipherDirection::Encrypt, kNistKey, kNistIv, plain, Padding::Pkcs7);
        ASSERT_TRUE(cipher);
        for (const bool shared : {false, true}) {
            QByteArray data = *cipher;
            // detach gives data a buffer apart from the optional's value, so the unshared case
            // really owns it alone.
            data.detach();
            const QByteArray other = shared ? data : QByteArray();
            const char* const buffer = data.constData();
            qint32 status = 12345;
            ASSERT_TRUE(aes256CbcDecryptInPlace(kNistKey, kNistIv, data, &status));
            EXPECT_EQ(status, kCCSuccess);
            EXPECT_EQ(data, plain);
            EXPECT_EQ(data.constData() == buffer, !shared);
            if (shared)
                EXPECT_EQ(other, *cipher);
        }
    }
    // Last bytes that are no padding: zero, larger than a block, not all the same.
    for (const QByteArray& tail : {hex("00"), hex("11"), hex("0302")}) {
        SCOPED_TRACE(tail.toHex().toStdString());
        // Thirty-two bytes of 0x07 with the tail written over the end, so only the tail decides
        // the check; in 0302 the last byte claims two bytes of padding, but the byte before holds
        // 3.
        QByteArray plain(32, '\x07');
        plain.replace(32 - tail.size(), tail.size(), tail);
        // Encrypted without padding, so the chosen tail comes back as the last decrypted bytes.
        const auto cipher = aes256Cbc(CipherDirection::Encrypt, kNistKey, kNistIv, plain, Padding::None);
        ASSERT_TRUE(cipher);
        QByteArray data = *cipher;
        data.detach();
        qint32 status = 0;
        EXPECT_FALSE(aes256CbcDecryptInPlace(kNistKey, kNistIv, data, &status));
        EXPECT_EQ(status, kCCDecodeError);
        // On a failed padding check, decryption in place must restore the ciphertext instead of
        // leaving decrypted bytes behind.
        EXPECT_EQ(data, *cipher);
    }
    // Not whole blocks: refused before anything is touched.
    QByteArray data = hex("0011223344");
    qint32 status = 0;
    EXPECT_FALSE(aes256CbcDecryptInPlace(kNistKey, kNistIv, data, &status));
    EXPECT_EQ(status, kCCAlignmentError);
    EXPECT_EQ(data, hex("0011223344"));
}

TEST(CryptoPrimitivesAes, MalformedInputFailsWithNegativeStatus)
{
    // A block whose plaintext ends in a byte that is no valid padding length.
    const auto badPadding = [](char last) {
        QByteArray block(16, 'A');
        block[15] = last;
        return *aes256Cbc(CipherDirection::Encrypt, kNistKey, kNistIv, block, Padding::None);
    };
    QByteArray inconsistentPadding(16, 'A');
    // Byte 15 claims two bytes of padding, but byte 14 holds 3 instead of 2.
    inconsistentPadding[14] = 3;
    inconsistentPadding[15] = 2;
    const QByteArray inconsistent =
        *aes256Cbc(CipherDirection::Encrypt, kNistKey, kNistIv, inconsistentPadding, Padding::None);

    struct Case {
        const char* what;
        CipherDirection direction;
        QByteArray key;
        QByteArray iv;
        QByteArray input;
        Padding padding;
        qint32 expected;
    };
    // Empty input is a multiple of 16 yet holds no padding block, so it is a decode error; 15, 17
    // and 63 bytes fail on alignment, as does unpadded encryption of 17 bytes with nothing to fill
    // the last block; 31- or 33-byte keys and a 15-byte or empty IV are parameter errors.
    const Case cases[] = {
        {"empty, padded decrypt", CipherDirection::Decrypt, kNistKey, kNistIv, QByteArray(), Padding::Pkcs7, kCCDecodeError},
        {"15 bytes, padded decrypt", CipherDirection::Decrypt, kNistKey, kNistIv, kNistCbcCipher.left(15), Padding::Pkcs7, kCCAlignmentError},
        {"17 bytes, padded decrypt", CipherDirection::Decrypt, kNistKey, kNistIv, kNistCbcCipher.left(17), Padding::Pkcs7, kCCAlignmentError},
        {"63 bytes, padded decrypt", CipherDirection::Decrypt, kNistKey, kNistIv, kNistCbcCipher.left(63), Padding::Pkcs7, kCCAlignmentError},
        {"17 bytes, unpadded decrypt", CipherDirection::Decrypt, kNistKey, kNistIv, kNistCbcCipher.left(17), Padding::None, kCCAlignmentError},
        {"17 bytes, unpadded encrypt", CipherDirection::Encrypt, kNistKey, kNistIv, kNistPlain.left(17), Padding::None, kCCAlignmentError},
        {"last byte 0", CipherDirection::Decrypt, kNistKey, kNistIv, badPadding(0), Padding::Pkcs7, kCCDecodeError},
        {"last byte 17", CipherDirection::Decrypt, kNistKey, kNistIv, badPadding(17), Padding::Pkcs7, kCCDecodeError},
        {"padding bytes disagree", CipherDirection::Decrypt, kNistKey, kNistIv, inconsistent, Padding::Pkcs7, kCCDecodeError},
        {"short key", CipherDirection::Encrypt, kNistKey.left(31), kNistIv, kNistPlain, Padding::Pkcs7, kCCParamError},
        {"long key", CipherDirection::Decrypt, kNistKey + "x", kNistIv, kNistCbcCipher, Padding::Pkcs7, kCCParamError},
        {"short IV", CipherDirection::Encrypt, kNistKey, kNistIv.left(15), kNistPlain, Padding::Pkcs7, kCCParamError},
        {"no IV", CipherDirection::Decrypt, kNistKey, QByteArray(), kNistCbcCipher, Padding::Pkcs7, kCCParamError},
    };
    for (const Case& c : cases) {
        qint32 status = 0;
        EXPECT_FALSE(aes256Cbc(c.direction, c.key, c.iv, c.input, c.padding, &status)) << c.what;
        EXPECT_EQ(status, c.expected) << c.what;
    }
}

TEST(CryptoPrimitivesAes, EcbIgnoresTheIvAndPadsWhenAsked)
{
    // Twenty bytes pad to 32; ECB encrypts each block alone, so the first block matches the ECB
    // vector's first block, and decrypting with a non-empty IV still returns the plaintext.
    const auto padded = aes256(CipherMode::Ecb, CipherDirection::Encrypt, kNistKey, QByteArray(),
                               kNistPlain.left(20), Padding::Pkcs7);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->size(), 32);
    EXPECT_EQ(padded->left(16), kNistEcbCipher.left(16));
    EXPECT_EQ(aes256(CipherMode::Ecb, CipherDirection::Decrypt, kNistKey, kNistIv, *padded, Padding::Pkcs7),
              kNistPlain.left(20));
}

TEST(CryptoPrimitivesRandom, BytesHaveTheAskedLengthAndVary)
{
    for (quint64 n : {0ull, 1ull, 8ull, 16ull, 1000ull}) {
        const auto bytes = randomBytes(n);
        ASSERT_TRUE(bytes) << n;
        EXPECT_EQ(static_cast<quint64>(bytes->size()), n);
    }
    // Two 16-byte draws agree only with chance 2^-128.
    EXPECT_NE(randomBytes(16), randomBytes(16));
    // One byte more than the largest int is refused as an empty optional.
    EXPECT_FALSE(randomBytes(quint64(std::numeric_limits<int>::max()) + 1));
}

TEST(CryptoPrimitivesRandom, DegenerateAndEmptyRanges)
{
    // lo equal to hi leaves one possible value, including at both ends of qint64.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(randomIntegerInRange(5, 5), 5);
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    EXPECT_EQ(randomIntegerInRange(kMin, kMin), kMin);
    EXPECT_EQ(randomIntegerInRange(kMax, kMax), kMax);
    // lo above hi is an empty range and is refused.
    EXPECT_FALSE(randomIntegerInRange(6, 5));
    EXPECT_FALSE(randomIntegerInRange(kMax, kMin));
}

TEST(CryptoPrimitivesRandom, StaysInsideTheClosedRangeAndReachesBothEnds)
{
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    struct Case {
        qint64 lo;
        qint64 hi;
        int draws;
    };
    // The draw counts make a miss negligible: 1..255 with 20000 draws averages about 78 hits per
    // value, and a two-value range misses a value in 200 draws only with chance 2^-199.
    const Case cases[] = {
        {1, 255, 20000}, {0, 1, 200},       {-1, 0, 200},
        {kMin, kMin + 1, 200}, {kMax - 1, kMax, 200}, {-3, 3, 2000},
    };
    for (const Case& c : cases) {
        QSet<qint64> seen;
        for (int i = 0; i < c.draws; ++i) {
            const auto value = randomIntegerInRange(c.lo, c.hi);
            ASSERT_TRUE(value);
            ASSERT_GE(*value, c.lo);
            ASSERT_LE(*value, c.hi);
            seen.insert(*value);
        }
        EXPECT_TRUE(seen.contains(c.lo)) << c.lo << ".." << c.hi;
        EXPECT_TRUE(seen.contains(c.hi)) << c.lo << ".." << c.hi;
        // For spans under 300 every value must appear: 1..255 gives 255 values, -3..3 gives 7.
        if (c.hi - c.lo < 300) {
            EXPECT_EQ(seen.size(), c.hi - c.lo + 1) << c.lo << ".." << c.hi;
        }
    }
}

TEST(CryptoPrimitivesRandom, FullAndNearlyFullRangesWork)
{
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // kMin..kMax holds 2^64 values, more than a qint64 can count, and the other two ranges hold
    // 2^64 - 1.
    for (const auto& [lo, hi] : {std::pair{kMin, kMax}, std::pair{kMin, kMax - 1}, std::pair{kMin + 1, kMax}}) {
        int negative = 0;
        for (int i = 0; i < 256; ++i) {
            const auto value = randomIntegerInRange(lo, hi);
            ASSERT_TRUE(value);
            ASSERT_GE(*value, lo);
            ASSERT_LE(*value, hi);
            negative += *value < 0;
        }
        // Both halves of the range are drawn (each one all the time by chance: 2^-255).
        EXPECT_GT(negative, 0);
        EXPECT_LT(negative, 256);
    }
}

// Reducing a 64-bit draw modulo a span of 3 * 2^62 without rejection makes the lowest third
// of the range twice as likely as the others (1/2 instead of 1/3).
TEST(CryptoPrimitivesRandom, NoModuloBiasOnAWideSpan)
{
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 lo = kMin;
    // From -2^63 to 2^62 - 1 is 2^63 + 2^62 = 3 * 2^62 values; since 2^64 = 3 * 2^62 + 2^62, a
    // plain modulo folds the leftover 2^62 draws onto the third below -2^62.
    constexpr qint64 hi = (qint64(1) << 62) - 1; // span 3 * 2^62
    constexpr qint64 firstThirdEnd = -(qint64(1) << 62);
    constexpr int kDraws = 3000;
    int inFirstThird = 0;
    for (int i = 0; i < kDraws; ++i) {
        const auto value = randomIntegerInRange(lo, hi);
        ASSERT_TRUE(value);
        inFirstThird += *value < firstThirdEnd;
    }
    // Unbiased: 1000 expected, standard deviation about 26; biased: about 1500.
    EXPECT_GT(inFirstThird, 800);
    // 800 and 1200 lie about 7.7 standard deviations from 1000, and a biased count near 1500 falls
    // far outside.
    EXPECT_LT(inFirstThird, 1200);
}

TEST(CryptoPrimitivesRandom, ReachableUnderTheProgramWideName)
{
    // The leading :: picks the global name instead of the crypto one brought in by the using
    // directive.
    const auto value = ::randomIntegerInRange(10, 20);
    ASSERT_TRUE(value);
    EXPECT_GE(*value, 10);
    EXPECT_LE(*value, 20);
}

TEST(CryptoPrimitivesWipe, SoleOwnerIsWipedAndEmptied)
{
    QByteArray secret("a secret key that must go");
    // detach makes secret the only owner of its buffer, the case where the wipe can overwrite it
    // and return true.
    secret.detach();
    EXPECT_TRUE(secureWipe(secret));
    EXPECT_TRUE(secret.isEmpty());

    QString password = QStringLiteral("hunter2");
    // QStringLiteral data is static and read-only; detach copies it into a buffer the string owns,
    // so the wipe can overwrite it.
    password.detach();
    EXPECT_TRUE(secureWipe(password));
    EXPECT_TRUE(password.isEmpty());

    QByteArray nothing;
    // A null array has nothing to overwrite and still counts as wiped.
    EXPECT_TRUE(secureWipe(nothing));
}

// A shared buffer must not be overwritten behind the other holder's back, nor must the wipe
// only hit a private copy and claim success.
TEST(CryptoPrimitivesWipe, SharedAndRawBuffersAreReleasedNotOverwritten)
{
    QByteArray original("shared secret");
    original.detach();
    QByteArray copy = original;
    // copy shares original's buffer, so the wipe does not overwrite it and returns false, yet
    // still empties copy.
    EXPECT_FALSE(secureWipe(copy));
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(original, QByteArray("shared secret"));
    EXPECT_TRUE(secureWipe(original)); // now the sole owner

    static const char kRaw[] = "raw bytes";
    // fromRawData points at the static array without owning it; the wipe must not write there and
    // reports failure.
    QByteArray raw = QByteArray::fromRawData(kRaw, sizeof kRaw - 1);
    EXPECT_FALSE(secureWipe(raw));
    EXPECT_STREQ(kRaw, "raw bytes");

    QString text = QString::fromLatin1("shared text");
    // text and textCopy share one buffer, so wiping the copy is refused.
    QString textCopy = text;
    EXPECT_FALSE(secureWipe(textCopy));
    EXPECT_EQ(text, QStringLiteral("shared text"));
}

TEST(CryptoPrimitivesWipe, WipeOnExitClearsAtScopeEnd)
{
    QByteArray buffer("plaintext");
    buffer.detach();
    {
        // The guard wipes buffer as it leaves scope at the closing brace.
        WipeOnExit<QByteArray> guard(buffer);
    }
    EXPECT_TRUE(buffer.isEmpty());
}
