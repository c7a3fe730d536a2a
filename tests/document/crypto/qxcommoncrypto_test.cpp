/*
 * Tests QXCommonCrypto, an AES-256 engine keyed by PBKDF2-HMAC-SHA1 over a password and an 8-byte
 * salt, with a 16-byte IV. Ciphertexts made outside the program pin the derivation, including its
 * rule that only as many leading UTF-8 bytes as the password has UTF-16 units are used. Further
 * tests cover ciphertext lengths, equal output for equal parameters, redrawing of IV and salt, and
 * that the key follows the current password and salt on every cipher call. They also cover
 * rejection of missing parameters, bad arguments and damaged input, options for CBC and ECB,
 * random data, SHA-1, and moves.
 */
#include "document/crypto/qxcommoncrypto.h"

#include "platform/crypto/crypto_primitives.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSet>
#include <QString>

#include <utility>

namespace {

// Salt of 8 bytes, the length the engine accepts; a later test shows 7 or 9 bytes make every
// cipher call fail.
const QByteArray kSalt = QByteArray::fromHex("0102030405060708");
// IV of 16 bytes, one AES block; a longer IV is used by its first 16 bytes only.
const QByteArray kIV = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

// An engine with fixed password, IV and salt, as when a file is opened.
QXCommonCrypto engineFor(const QString& password, const QByteArray& iv = kIV,
                         const QByteArray& salt = kSalt)
{
    // The constructor draws a random IV and salt; setPasswordToDecrypt then replaces them with the
    // given ones, so results repeat across engines and runs.
    QXCommonCrypto engine(password);
    engine.setPasswordToDecrypt(password, iv, salt);
    return engine;
}

// Returns n bytes cycling through A to Z, so contents are known at any length; for example
// pattern(28) ends in "AB", and byte 16 is always 'P'.
QByteArray pattern(int n)
{
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<char>('A' + i % 26);
    return bytes;
}

} // namespace

// Ciphertexts made independently with the OpenSSL command line:
//   openssl kdf -keylen 32 -kdfopt pass:secret -kdfopt hexsalt:0102030405060708
//               -kdfopt iter:10000 -kdfopt digest:SHA1 PBKDF2
//   printf 'Keymora check text' | openssl enc -aes-256-cbc -K <key> -iv 000102...0f
// The second password is "pässwörd": 8 UTF-16 code units, 10 UTF-8 bytes, of which only the
// first 8 (hexpass 70c3a4737377c3b6) enter the derivation.
TEST(QXCommonCryptoTest, MatchesIndependentlyMadeCiphertexts)
{
    struct Case {
        QString password;
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {QStringLiteral("secret"),
         "b4cf3e40fba300f7d79b403162f3f21a995a62518b985b968d62fd426f638c04",
         "fbf7e38a1a527119c43a7c26136335701db080fd84f8833e631bb6fa5375b40b"},
        {QString::fromUtf16(u"p\u00E4ssw\u00F6rd"),
         "e8e65ca275644ce5e3cde2860c59a34ad6316106474740fbac46289f97d78176",
         "2af30fa601d60f477d6a8139d8e14bac92091aaedabf5efac4d85533d619a87b"},
    };
    const QByteArray plain("Keymora check text");
    for (const Case& c : cases) {
        QXCommonCrypto engine = engineFor(c.password);
        // Starts nonzero so the check below proves encrypt writes 0 on success instead of leaving
        // the value alone.
        qint32 status = 12345;
        const auto cipher = engine.encrypt(plain, &status);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(status, 0);
        // Compared as hex against the ciphertext made outside the program, so any change in key
        // derivation, mode or padding shows here.
        EXPECT_EQ(cipher->toHex(), QByteArray(c.cipher));
        EXPECT_EQ(engine.AESKey().toHex(), QByteArray(c.key));
        // value_or gives an empty array on failure, whose hex cannot match a 32-byte key.
        EXPECT_EQ(QXCommonCrypto::AESKeyForPassword(c.password, kSalt).value_or(QByteArray()).toHex(),
                  QByteArray(c.key));

        // Reset to the nonzero value so decrypt must also write 0.
        status = 12345;
        EXPECT_EQ(engine.decrypt(*cipher, &status), plain);
        EXPECT_EQ(status, 0);
    }
}

// The key takes as many leading UTF-8 bytes as the password has UTF-16 code units.
TEST(QXCommonCryptoTest, KeyDerivationUsesUtf16LengthOfUtf8Bytes)
{
    // usedBytes are the exact bytes expected to enter the derivation after the cut to the UTF-16
    // length.
    struct Case {
        const char* what;
        QString password;
        QByteArray usedBytes;
    };
    const Case cases[] = {
        {"six ASCII characters", QStringLiteral("abcdef"), QByteArray("abcdef")},
        {"last replaced by a 2-byte character", QString::fromUtf16(u"abcde\u00E9"),
         QByteArray("abcde\xc3", 6)},
        {"first replaced by a 2-byte character", QString::fromUtf16(u"\u00E9bcdef"),
         QByteArray("\xc3\xa9" "bcde", 6)},
        {"three 3-byte characters", QString::fromUtf16(u"\u20AC\u20AC\u20AC"),
         QByteArray("\xe2\x82\xac", 3)},
        {"a surrogate pair", QString::fromUtf16(u"abcd\U0001F600"), QByteArray("abcd\xf0\x9f", 6)},
        {"empty", QString(), QByteArray()},
    };
    for (const Case& c : cases) {
        // The expected key comes straight from the primitive with 10000 iterations and 32 bytes,
        // independent of the engine.
        const auto expected = crypto::pbkdf2HmacSha1(c.usedBytes, kSalt, 10000, 32);
        ASSERT_TRUE(expected) << c.what;
        EXPECT_EQ(QXCommonCrypto::AESKeyForPassword(c.password, kSalt), expected) << c.what;
        // Where the cut drops bytes, also check that the whole UTF-8 string would give another
        // key, so the test fails if the engine stopped cutting.
        if (c.password.toUtf8() != c.usedBytes) {
            EXPECT_NE(QXCommonCrypto::AESKeyForPassword(c.password, kSalt),
                      crypto::pbkdf2HmacSha1(c.password.toUtf8(), kSalt, 10000, 32))
                << c.what;
        }
    }
    // So two passwords that differ only beyond the used bytes share a key.
    EXPECT_EQ(QXCommonCrypto::AESKeyForPassword(QString::fromUtf16(u"abcde\u00E9"), kSalt),
              QXCommonCrypto::AESKeyForPassword(QString::fromUtf16(u"abcde\u00E8"), kSalt));
}

// The counted part is what the derivation takes in: a password whose characters differ only
// past it derives the same key, so the count must agree with the derivation itself.
TEST(QXCommonCryptoTest, CountedPasswordIsThePartTheKeyIsMadeFrom)
{
    struct Case {
        const char16_t* password;
        // Counts characters, not UTF-16 units: three emoji take 6 units yet give 3.
        qsizetype typed;
        // The number of whole characters inside the used bytes; a character split by the cut is
        // not counted.
        qsizetype counted;
        bool lastCharWhollyOutside; // then changing it keeps the key
    };
    // For the two 3-byte characters then "abcdefgh": 10 units keep 10 bytes, which is 6 bytes for
    // the two characters plus "abcd", so 6 are counted.
    const Case cases[] = {
        {u"", 0, 0, false},
        {u"secret1", 7, 7, false},
        {u"\u5bc6\u7801\u5bc6\u7801\u5bc6\u7801", 6, 2, true}, // 6 units -> 6 bytes -> 2 of 3-byte chars
        {u"\u5bc6\u7801abcdefgh", 10, 6, true},                  // 6 bytes + abcd
        {u"p\u00e4ssw\u00f6rd", 8, 6, true},                      // two 2-byte chars push out "rd"
        {u"\U0001F511\U0001F512\U0001F513", 3, 1, true},         // 6 units -> 6 bytes -> one 4-byte char
        {u"abcde\u00e9", 6, 5, false},                            // the last character cut in half
    };
    const QByteArray salt = QByteArray::fromHex("0102030405060708");
    for (const Case& c : cases) {
        const QString password = QString::fromUtf16(c.password);
        SCOPED_TRACE(password.toStdString());
        const QXCommonCrypto::CountedPassword counted = QXCommonCrypto::countedPassword(password);
        EXPECT_EQ(counted.typed, c.typed);
        EXPECT_EQ(counted.counted, c.counted);
        // isCountedWhole must be true exactly when no character falls outside the used bytes.
        EXPECT_EQ(counted.isCountedWhole(), c.typed == c.counted);
        if (!c.lastCharWhollyOutside)
            continue;
        // Changing a character past the counted part keeps the key.
        QList<uint> codes = password.toUcs4();
        // Swaps the last character for 'x', or 'y' if it already is 'x', so the password always
        // changes.
        codes.last() = codes.last() == 'x' ? 'y' : 'x';
        const QString changed = QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size());
        // Only compared when the UTF-16 length stays the same, since another unit count changes
        // how many bytes are used; replacing an emoji (2 units) with 'x' (1 unit) skips the check.
        if (changed.size() == password.size())
            EXPECT_EQ(QXCommonCrypto::AESKeyForPassword(password, salt), QXCommonCrypto::AESKeyForPassword(changed, salt));
    }
}

// PKCS#7 padding always adds 1 to 16 bytes, so n bytes give 16 * (n / 16 + 1): 0 and 15 give 16,
// 16 gives 32, 1000 gives 1008.
TEST(QXCommonCryptoTest, CiphertextLengthIsOneBlockMoreThanWholeBlocks)
{
    QXCommonCrypto engine = engineFor(QStringLiteral("password"));
    for (int n : {0, 1, 15, 16, 17, 31, 32, 33, 255, 256, 1000}) {
        const QByteArray plain = pattern(n);
        const auto cipher = engine.encrypt(plain);
        ASSERT_TRUE(cipher) << n;
        EXPECT_EQ(cipher->size(), 16 * (n / 16 + 1)) << n;
        EXPECT_EQ(engine.decrypt(*cipher), plain) << n;
    }
}

// Equal password, IV and salt give equal ciphertext across calls and engines. recalcIV_Salt_AESKey
// draws a new IV and salt and derives the key from them, and the old parameters still decrypt what
// was made before.
TEST(QXCommonCryptoTest, SameParametersSameCiphertextAndRecalcChangesIt)
{
    const QByteArray plain = pattern(40);
    QXCommonCrypto first = engineFor(QStringLiteral("password"));
    QXCommonCrypto second = engineFor(QStringLiteral("password"));
    const auto a = first.encrypt(plain);
    ASSERT_TRUE(a);
    EXPECT_EQ(first.encrypt(plain), a);
    EXPECT_EQ(second.encrypt(plain), a);

    const QByteArray oldIV = first.IV();
    const QByteArray oldSalt = first.salt();
    const QByteArray oldKey = first.AESKey();
    // After this call all three of IV, salt and key must differ, with the key matching the new
    // salt.
    ASSERT_TRUE(first.recalcIV_Salt_AESKey());
    EXPECT_EQ(first.IV().size(), 16);
    EXPECT_EQ(first.salt().size(), 8);
    EXPECT_NE(first.IV(), oldIV);
    EXPECT_NE(first.salt(), oldSalt);
    EXPECT_NE(first.AESKey(), oldKey);
    EXPECT_EQ(first.AESKey(), QXCommonCrypto::AESKeyForPassword(QStringLiteral("password"), first.salt()));

    const auto b = first.encrypt(plain);
    ASSERT_TRUE(b);
    // New IV and key make the ciphertext of the same plaintext differ.
    EXPECT_NE(*b, *a);
    EXPECT_EQ(first.decrypt(*b), plain);
    // The old parameters still open the old ciphertext, as a reader of an older save would.
    second.setPasswordToDecrypt(QStringLiteral("password"), oldIV, oldSalt);
    EXPECT_EQ(second.decrypt(*a), plain);
}

// Construction draws a 16-byte IV and an 8-byte salt and derives the key. initWithPassword draws
// other values each time, and init uses the empty password.
TEST(QXCommonCryptoTest, ConstructionDrawsFreshParametersAndDerivesTheKey)
{
    QXCommonCrypto engine(QStringLiteral("my password"));
    EXPECT_EQ(engine.password(), QStringLiteral("my password"));
    EXPECT_EQ(engine.IV().size(), 16);
    EXPECT_EQ(engine.salt().size(), 8);
    EXPECT_TRUE(engine.hasIVAndSalt());
    EXPECT_EQ(engine.AESKey(), QXCommonCrypto::AESKeyForPassword(engine.password(), engine.salt()));

    const auto other = QXCommonCrypto::initWithPassword(QStringLiteral("my password"));
    ASSERT_TRUE(other);
    // Separate random draws, so equal values here would point at a broken source.
    EXPECT_NE(other->IV(), engine.IV());
    EXPECT_NE(other->salt(), engine.salt());

    // No password is the empty password.
    const auto blank = QXCommonCrypto::init();
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->password().isEmpty());
    // The key of a blank engine equals the one derived from the empty string.
    EXPECT_EQ(blank->AESKey(), QXCommonCrypto::AESKeyForPassword(QStringLiteral(""), blank->salt()));
    const auto cipher = blank->encrypt("data");
    ASSERT_TRUE(cipher);
    EXPECT_EQ(blank->decrypt(*cipher), QByteArray("data"));
}

// Unlike setPasswordToDecrypt, which takes IV and salt as given, setPasswordToEncrypt draws new
// ones and derives the key from the new password.
TEST(QXCommonCryptoTest, SetPasswordToEncryptStoresPasswordAndDrawsNewParameters)
{
    QXCommonCrypto engine = engineFor(QStringLiteral("old password"));
    ASSERT_TRUE(engine.setPasswordToEncrypt(QStringLiteral("new password")));
    EXPECT_EQ(engine.password(), QStringLiteral("new password"));
    EXPECT_NE(engine.IV(), kIV);
    EXPECT_NE(engine.salt(), kSalt);
    EXPECT_EQ(engine.AESKey(), QXCommonCrypto::AESKeyForPassword(QStringLiteral("new password"), engine.salt()));
}

// Every cipher call uses the key of the current password and salt.
TEST(QXCommonCryptoTest, EachCallDerivesTheKeyFromCurrentPasswordAndSalt)
{
    const QByteArray plain = pattern(20);
    QXCommonCrypto engine = engineFor(QStringLiteral("first"));
    const auto withFirst = engine.encrypt(plain);
    ASSERT_TRUE(withFirst);

    // setPassword changes only the password; the salt stays kSalt, as the key check below shows.
    engine.setPassword(QStringLiteral("second"));
    const auto withSecond = engine.encrypt(plain);
    ASSERT_TRUE(withSecond);
    EXPECT_NE(*withSecond, *withFirst);
    EXPECT_EQ(engine.AESKey(), QXCommonCrypto::AESKeyForPassword(QStringLiteral("second"), kSalt));

    // A stale AESKey set by hand plays no part.
    engine.setPassword(QStringLiteral("first"));
    engine.setAESKey(QByteArray(32, 'k'));
    // The key is derived again from "first" and kSalt, so the output equals the first ciphertext.
    EXPECT_EQ(engine.encrypt(plain), withFirst);

    // Nor does the ignored key argument.
    quint32 options = QXCommonCrypto::kCCOptionPKCS7Padding;
    EXPECT_EQ(engine.encrypt(plain, QByteArray(32, 'z'), &options), withFirst);

    // The key is kept between calls, but a key set by hand after a call, a new salt or the
    // same password set again each count as a change.
    engine.setAESKey(QByteArray(32, 'k'));
    // A key set after a call is still replaced on the next call, so the output is unchanged.
    EXPECT_EQ(engine.encrypt(plain), withFirst);
    const QByteArray otherSalt(8, '\x42');
    // A new salt gives a new key, and AESKey() reports that derived key afterwards.
    engine.setSalt(otherSalt);
    const auto withOtherSalt = engine.encrypt(plain);
    ASSERT_TRUE(withOtherSalt);
    EXPECT_NE(*withOtherSalt, *withFirst);
    EXPECT_EQ(engine.AESKey(), QXCommonCrypto::AESKeyForPassword(QStringLiteral("first"), otherSalt));
    engine.setSalt(kSalt);
    // Restoring the salt and setting the same password again brings back the first key and
    // ciphertext.
    engine.setPassword(QStringLiteral("first"));
    EXPECT_EQ(engine.encrypt(plain), withFirst);
    EXPECT_EQ(engine.decrypt(*withFirst), plain);
}

// Each wrong salt or password must either fail with a negative status or decrypt to bytes whose
// SHA-1 differs from the original's. A wrong key can by chance leave valid-looking padding, so
// both outcomes are allowed.
TEST(QXCommonCryptoTest, WrongSaltOrPasswordNeverGivesTheStoredPlaintext)
{
    const QByteArray plain = pattern(100);
    // The digest stands in for the plaintext in the comparison below.
    const QByteArray digest = *QXCommonCrypto::dataSHA1(plain);
    QXCommonCrypto writer = engineFor(QStringLiteral("password"));
    const auto cipher = writer.encrypt(plain);
    ASSERT_TRUE(cipher);

    // Near misses of each parameter: a salt differing in its last byte, another salt, a
    // capitalised password and one with a trailing space.
    const std::pair<QString, QByteArray> wrong[] = {
        {QStringLiteral("password"), QByteArray::fromHex("0102030405060709")},
        {QStringLiteral("password"), QByteArray(8, '\0')},
        {QStringLiteral("Password"), kSalt},
        {QStringLiteral("password "), kSalt},
    };
    for (const auto& [password, salt] : wrong) {
        QXCommonCrypto reader = engineFor(password, kIV, salt);
        qint32 status = 0;
        const auto result = reader.decrypt(*cipher, &status);
        if (result) {
            EXPECT_EQ(status, 0);
            EXPECT_NE(QXCommonCrypto::dataSHA1(*result), digest);
        } else {
            EXPECT_LT(status, 0);
        }
    }
}

// An IV or salt that is missing or of the wrong length makes hasIVAndSalt false. It also makes
// encrypt and decrypt return nothing with a negative status.
TEST(QXCommonCryptoTest, MissingOrMalformedIVOrSaltStopsEveryCipherCall)
{
    struct Case {
        const char* what;
        QByteArray iv;
        QByteArray salt;
    };
    const Case cases[] = {
        {"no IV", QByteArray(), kSalt},
        {"IV of 15 bytes", kIV.left(15), kSalt},
        {"no salt", kIV, QByteArray()},
        {"salt of 7 bytes", kIV, kSalt.left(7)},
        {"salt of 9 bytes", kIV, kSalt + "x"},
        {"neither", QByteArray(), QByteArray()},
    };
    QXCommonCrypto good = engineFor(QStringLiteral("password"));
    // Made with good parameters, so each failure below comes from the engine's parameters, not
    // from the input.
    const QByteArray cipher = *good.encrypt(pattern(32));
    for (const Case& c : cases) {
        QXCommonCrypto engine = engineFor(QStringLiteral("password"), c.iv, c.salt);
        EXPECT_FALSE(engine.hasIVAndSalt()) << c.what;
        qint32 status = 0;
        EXPECT_FALSE(engine.encrypt(pattern(32), &status)) << c.what;
        EXPECT_LT(status, 0) << c.what;
        status = 0;
        EXPECT_FALSE(engine.decrypt(cipher, &status)) << c.what;
        EXPECT_LT(status, 0) << c.what;
        quint32 options = QXCommonCrypto::kCCOptionECBMode;
        // ECB needs no IV, yet the call still fails, so the parameter check holds for every mode.
        EXPECT_FALSE(engine.encrypt(pattern(32), QByteArray(), &options)) << c.what;
    }
}

// An IV longer than 16 bytes still counts as present; only its first 16 bytes are used, so output
// matches the exact IV.
TEST(QXCommonCryptoTest, LongerIVUsesItsFirstSixteenBytes)
{
    QXCommonCrypto exact = engineFor(QStringLiteral("password"));
    QXCommonCrypto longer = engineFor(QStringLiteral("password"), kIV + "extra", kSalt);
    EXPECT_TRUE(longer.hasIVAndSalt());
    EXPECT_EQ(longer.encrypt(pattern(20)), exact.encrypt(pattern(20)));
}

TEST(QXCommonCryptoTest, GarbageOrTruncatedCiphertextFailsCleanly)
{
    QXCommonCrypto engine = engineFor(QStringLiteral("password"));
    // The 16th plaintext byte ('P') is no valid padding length, so dropping the last block
    // leaves a ciphertext whose padding check must fail.
    const QByteArray plain = pattern(20);
    const QByteArray cipher = *engine.encrypt(plain);
    // 20 bytes pad to two blocks of 16.
    ASSERT_EQ(cipher.size(), 32);

    // Empty input, lengths that are not multiples of 16, and a lone first block must all fail with
    // a negative status rather than return bytes.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"one byte", QByteArray(1, 'x')},
        {"15 bytes", cipher.left(15)},
        {"17 bytes", cipher.left(17)},
        {"last byte dropped", cipher.left(31)},
        {"byte appended", cipher + "x"},
        {"last block dropped", cipher.left(16)},
    };
    for (const auto& [what, input] : cases) {
        qint32 status = 0;
        EXPECT_FALSE(engine.decrypt(input, &status)) << what;
        EXPECT_LT(status, 0) << what;
    }
}

// When ECB is not asked, encrypt adds PKCS7 padding to the options and writes them back. Decrypt
// uses the options exactly as given.
TEST(QXCommonCryptoTest, EncryptOptionsBecomePaddedCbcUnlessEcbIsAsked)
{
    QXCommonCrypto engine = engineFor(QStringLiteral("password"));
    const QByteArray plain = pattern(20);
    const auto padded = engine.encrypt(plain);
    ASSERT_TRUE(padded);

    quint32 options = 0;
    EXPECT_EQ(engine.encrypt(plain, QByteArray(), &options), padded);
    // The written-back options now hold the padding flag, and the ciphertext equals the default
    // encrypt.
    EXPECT_EQ(options, QXCommonCrypto::kCCOptionPKCS7Padding);

    // Decryption takes the options as given: without padding removal the padding shows.
    options = 0;
    const auto raw = engine.decrypt(*padded, QByteArray(), &options);
    EXPECT_EQ(options, 0u);
    ASSERT_TRUE(raw);
    // 20 bytes pad to 32, adding 12 bytes each of value 12 (0x0c).
    EXPECT_EQ(*raw, plain + QByteArray(12, '\x0c'));
    options = QXCommonCrypto::kCCOptionPKCS7Padding;
    EXPECT_EQ(engine.decrypt(*padded, QByteArray(), &options), plain);
}

// ECB is used as asked without adding padding. Identical blocks encrypt identically, the output
// matches the primitive with no IV, and the engine's IV plays no part.
TEST(QXCommonCryptoTest, EcbModeIsHonoured)
{
    QXCommonCrypto engine = engineFor(QStringLiteral("password"));
    const QByteArray block = pattern(16);
    const QByteArray twoSameBlocks = block + block;

    // ECB alone: no padding, identical blocks encrypt identically, the IV plays no part.
    quint32 options = QXCommonCrypto::kCCOptionECBMode;
    const auto ecb = engine.encrypt(twoSameBlocks, QByteArray(), &options);
    EXPECT_EQ(options, QXCommonCrypto::kCCOptionECBMode);
    ASSERT_TRUE(ecb);
    ASSERT_EQ(ecb->size(), 32);
    EXPECT_EQ(ecb->left(16), ecb->mid(16));
    // Built with crypto::aes256 directly in ECB with no padding and an empty IV, using the
    // engine's key.
    EXPECT_EQ(ecb, crypto::aes256(crypto::CipherMode::Ecb, crypto::CipherDirection::Encrypt,
                                  engine.AESKey(), QByteArray(), twoSameBlocks, crypto::Padding::None));
    // An engine with another IV must give the same ECB output.
    QXCommonCrypto otherIV = engineFor(QStringLiteral("password"), QByteArray(16, '\x55'), kSalt);
    EXPECT_EQ(otherIV.encrypt(twoSameBlocks, QByteArray(), &options), ecb);
    EXPECT_EQ(engine.decrypt(*ecb, QByteArray(), &options), twoSameBlocks);

    // ECB without padding needs whole blocks.
    qint32 status = 0;
    options = QXCommonCrypto::kCCOptionECBMode;
    // 20 bytes are not a whole block and nothing pads them, so doCipher fails.
    EXPECT_FALSE(engine.doCipher(pattern(20), QByteArray(), QXCommonCrypto::kCCEncrypt, &options, &status));
    EXPECT_LT(status, 0);

    // ECB with padding.
    options = QXCommonCrypto::kCCOptionECBMode | QXCommonCrypto::kCCOptionPKCS7Padding;
    const auto paddedEcb = engine.encrypt(pattern(20), QByteArray(), &options);
    EXPECT_EQ(options, QXCommonCrypto::kCCOptionECBMode | QXCommonCrypto::kCCOptionPKCS7Padding);
    ASSERT_TRUE(paddedEcb);
    // With padding, 20 bytes become 32.
    EXPECT_EQ(paddedEcb->size(), 32);
    EXPECT_EQ(engine.decrypt(*paddedEcb, QByteArray(), &options), pattern(20));
}

// doCipher reports kCCParamError for an operation value of 2, a null options pointer, and an
// options value of 4.
TEST(QXCommonCryptoTest, DoCipherRejectsBadArguments)
{
    QXCommonCrypto engine = engineFor(QStringLiteral("password"));
    quint32 options = QXCommonCrypto::kCCOptionPKCS7Padding;
    qint32 status = 0;
    EXPECT_FALSE(engine.doCipher("data", QByteArray(), 2, &options, &status));
    EXPECT_EQ(status, crypto::kCCParamError);

    status = 0;
    EXPECT_FALSE(engine.doCipher("data", QByteArray(), QXCommonCrypto::kCCEncrypt, nullptr, &status));
    EXPECT_EQ(status, crypto::kCCParamError);

    status = 0;
    options = 4;
    EXPECT_FALSE(engine.doCipher("data", QByteArray(), QXCommonCrypto::kCCEncrypt, &options, &status));
    EXPECT_EQ(status, crypto::kCCParamError);

    // Nonzero start so success must write 0.
    status = 12345;
    options = QXCommonCrypto::kCCOptionPKCS7Padding;
    const auto cipher = engine.doCipher("data", QByteArray(), QXCommonCrypto::kCCEncrypt, &options, &status);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(status, 0);
    // A null status pointer is accepted, and the result still decrypts.
    EXPECT_EQ(engine.doCipher(*cipher, QByteArray(), QXCommonCrypto::kCCDecrypt, &options, nullptr),
              QByteArray("data"));
}

// The password check pair of a file: the check text's UTF-8 bytes, encrypted, and their digest.
TEST(QXCommonCryptoTest, CheckTextIs256CharactersOfCodes1To255)
{
    // Check text of 256 characters with codes 1 to 255; with no zero code, its UTF-8 has no zero
    // byte and converts back unchanged.
    const auto text = QXCommonCrypto::generateRandom256AsciiString();
    ASSERT_TRUE(text);
    ASSERT_EQ(text->size(), 256);
    QSet<ushort> codes;
    for (QChar c : *text) {
        EXPECT_GE(c.unicode(), 1);
        EXPECT_LE(c.unicode(), 255);
        codes.insert(c.unicode());
    }
    EXPECT_GT(codes.size(), 64); // drawn, not one repeated character
    // A second draw gives another text.
    EXPECT_NE(QXCommonCrypto::generateRandom256AsciiString(), text);

    const QByteArray utf8 = text->toUtf8();
    // Codes 128 to 255 take two UTF-8 bytes, so utf8 may be longer than 256 bytes, but none is
    // zero.
    EXPECT_FALSE(utf8.contains('\0'));
    EXPECT_EQ(QString::fromUtf8(utf8), *text);
    QXCommonCrypto engine(QStringLiteral("password"));
    const auto cipher = engine.encrypt(utf8);
    ASSERT_TRUE(cipher);
    const auto back = engine.decrypt(*cipher);
    ASSERT_TRUE(back);
    // Compared by digest, the form the check pair keeps.
    EXPECT_EQ(QXCommonCrypto::dataSHA1(*back), QXCommonCrypto::dataSHA1(utf8));
}

TEST(QXCommonCryptoTest, RandomDataAndDigest)
{
    // Exactly n bytes, zero included; value_or gives "x" of size 1 on failure, so even the
    // zero-length request shows a failure.
    for (quint64 n : {0ull, 8ull, 16ull, 100ull})
        EXPECT_EQ(QXCommonCrypto::randomDataOfLength(n).value_or(QByteArray("x")).size(), qsizetype(n));
    // Two random draws of 16 bytes differ.
    EXPECT_NE(QXCommonCrypto::randomDataOfLength(16), QXCommonCrypto::randomDataOfLength(16));
    // SHA-1 of "abc" against its known digest.
    EXPECT_EQ(QXCommonCrypto::dataSHA1("abc").value_or(QByteArray()).toHex(),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// Move construction and move assignment carry password, IV and salt, so the moved-to engine still
// decrypts.
TEST(QXCommonCryptoTest, MovedEngineKeepsItsParameters)
{
    QXCommonCrypto source = engineFor(QStringLiteral("password"));
    const auto cipher = source.encrypt("payload");
    ASSERT_TRUE(cipher);
    QXCommonCrypto moved(std::move(source));
    EXPECT_EQ(moved.decrypt(*cipher), QByteArray("payload"));

    QXCommonCrypto assigned(QStringLiteral("other"));
    // The assigned-to engine's own password "other" is replaced by the source's.
    assigned = std::move(moved);
    EXPECT_EQ(assigned.password(), QStringLiteral("password"));
    EXPECT_EQ(assigned.decrypt(*cipher), QByteArray("payload"));
}
