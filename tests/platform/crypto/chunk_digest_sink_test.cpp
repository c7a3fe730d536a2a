// The digesting sink passes every byte on as it came and takes a digest of each chunk; the
// check of a ciphertext against those digests holds for exactly the bytes that passed, and
// fails for any change: a byte of any chunk, the key, the IV, the length, the padding.

#include "platform/crypto/cbc_encrypting_sink.h"
#include "platform/crypto/chunk_digest_sink.h"
#include "platform/files/byte_array_sink.h"
#include "support/byte_pieces.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>
#include <vector>

namespace {

using crypto::ChunkDigestSink;

const QByteArray kKey = byte_pieces::patterned(32, 1);
const QByteArray kIV = byte_pieces::patterned(16, 2);
// Taken from the class, so the sizes below straddle its chunk boundaries whatever that length is.
constexpr std::size_t kChunk = ChunkDigestSink::kChunk;

// A target that refuses every write, to drive the digesting sink's failure path.
class FullSink : public ByteSink {
public:
    bool write(const char*, std::size_t) override { return false; }
};

} // namespace

TEST(ChunkDigestSinkTest, ChecksExactlyTheBytesThatPassedOnTheirWayToTheCipher)
{
    const std::size_t sizes[] = {0, 1, 16, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 21};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        const QByteArray plain = byte_pieces::patterned(size, 3);
        QByteArray ciphertext;
        ByteArraySink toPart(ciphertext);
        crypto::CbcEncryptingSink cipher(kKey, kIV, toPart);
        // Plaintext goes into digests, digests into the cipher, the cipher into ciphertext: the
        // digests are taken of plaintext, the check is made against ciphertext.
        ChunkDigestSink digests(cipher);
        ASSERT_TRUE(byte_pieces::writeInPieces(digests, plain, {1, 15, kChunk + 3, 4097}));
        ASSERT_TRUE(digests.finish());
        // The digesting sink writes into the cipher, so the cipher is finished last, after every
        // byte upstream has reached it.
        ASSERT_TRUE(cipher.finish());
        EXPECT_EQ(digests.size(), size);
        // One digest for each chunk begun: size 0 gives 0, kChunk gives 1, kChunk + 1 gives 2, 3 *
        // kChunk + 21 gives 4.
        EXPECT_EQ(digests.digests().size(), (size + kChunk - 1) / kChunk);
        EXPECT_TRUE(ChunkDigestSink::decryptionMatches(digests.digests(), size, kKey, kIV, ciphertext));

        // Whatever differs fails the check.
        struct Change {
            const char* what;
            std::function<bool()> check;
        };
        // Flips the lowest bit of one byte in a copy, so the real ciphertext stays intact for the
        // other changes.
        const auto flipped = [&](std::size_t at) {
            QByteArray changed = ciphertext;
            changed[qsizetype(at)] = char(changed[qsizetype(at)] ^ 0x01);
            return ChunkDigestSink::decryptionMatches(digests.digests(), size, kKey, kIV, changed);
        };
        QByteArray otherKey = kKey;
        otherKey[0] = char(otherKey[0] ^ 0x80);
        QByteArray otherIV = kIV;
        otherIV[15] = char(otherIV[15] ^ 0x01);
        // Even at size 0 the ciphertext is one 16-byte padding block, so offsets 0, 8 and 15 exist
        // and chopping 16 bytes leaves an empty input.
        const Change changes[] = {
            {"a byte of the first chunk", [&] { return flipped(0); }},
            {"a byte of the last block", [&] { return flipped(std::size_t(ciphertext.size()) - 1); }},
            {"a byte of the middle", [&] { return flipped(std::size_t(ciphertext.size()) / 2); }},
            {"the key", [&] { return ChunkDigestSink::decryptionMatches(digests.digests(), size, otherKey, kIV,
                                                                        ciphertext); }},
            {"the IV", [&] { return ChunkDigestSink::decryptionMatches(digests.digests(), size, kKey, otherIV,
                                                                       ciphertext); }},
            {"a block cut off", [&] { return ChunkDigestSink::decryptionMatches(digests.digests(), size, kKey, kIV,
                                                                                ciphertext.chopped(16)); }},
            {"a block more", [&] { return ChunkDigestSink::decryptionMatches(digests.digests(), size, kKey, kIV,
                                                                             ciphertext + ciphertext.right(16)); }},
            {"the size said", [&] { return ChunkDigestSink::decryptionMatches(digests.digests(), size + 1, kKey,
                                                                              kIV, ciphertext); }},
        };
        for (const Change& change : changes)
            EXPECT_FALSE(change.check()) << change.what;
    }
}

TEST(ChunkDigestSinkTest, TheDigestsOfOtherBytesDoNotMatch)
{
    const std::size_t size = 2 * kChunk + 5;
    QByteArray ciphertext;
    ByteArraySink toPart(ciphertext);
    crypto::CbcEncryptingSink cipher(kKey, kIV, toPart);
    // Encrypted straight, with no digesting sink in between, so this ciphertext belongs to the
    // unchanged plaintext.
    ASSERT_TRUE(cipher.write(byte_pieces::patterned(size, 3).constData(), size));
    ASSERT_TRUE(cipher.finish());

    // The same length, one byte of the second chunk different.
    QByteArray other = byte_pieces::patterned(size, 3);
    other[qsizetype(kChunk + 7)] = char(other[qsizetype(kChunk + 7)] ^ 0x40);
    QByteArray passed;
    ByteArraySink toPassed(passed);
    ChunkDigestSink digests(toPassed);
    ASSERT_TRUE(digests.write(other.constData(), size));
    ASSERT_TRUE(digests.finish());
    // The digesting sink hands the changed bytes on unaltered; only its digests differ from those
    // of the plaintext that was encrypted.
    EXPECT_EQ(passed, other);
    EXPECT_FALSE(ChunkDigestSink::decryptionMatches(digests.digests(), size, kKey, kIV, ciphertext));
}

TEST(ChunkDigestSinkTest, ARefusingSinkFails)
{
    FullSink full;
    ChunkDigestSink digests(full);
    // With a refusing target, both write and finish report failure.
    EXPECT_FALSE(digests.write("abc", 3));
    EXPECT_FALSE(digests.finish());
}
