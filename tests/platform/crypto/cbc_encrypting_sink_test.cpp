// The encrypting sink gives the bytes the one-shot cipher gives, for every size around its
// pieces and blocks and however the plaintext is cut; a bad key or a refusing sink fails.

#include "platform/crypto/cbc_encrypting_sink.h"
#include "platform/files/byte_array_sink.h"
#include "support/byte_pieces.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <vector>

namespace {

// Stands for a destination with no room: every write is refused, so the sink writing into it has
// to notice and fail.
class FullSink : public ByteSink {
public:
    bool write(const char*, std::size_t) override { return false; }
};

} // namespace

TEST(CbcEncryptingSinkTest, GivesTheOneShotCiphertextForEverySizeAndCut)
{
    const QByteArray key = byte_pieces::patterned(32, 1);
    const QByteArray iv = byte_pieces::patterned(16, 2);
    // One piece is 256 << 10 = 262144 bytes; the sizes sit at zero, around one 16-byte block,
    // around one piece, and past four pieces with a 21-byte tail.
    const std::size_t piece = std::size_t(256) << 10;
    const std::size_t sizes[] = {0, 1, 15, 16, 17, piece - 1, piece, piece + 1, 4 * piece + 21};
    // 1 << 30 is more than the largest size, 4 * piece + 21 = 1048597; the other two lists give
    // small uneven writes and writes just over a piece.
    const std::vector<std::vector<std::size_t>> cuts = {{std::size_t(1) << 30}, {1, 15, 4097}, {piece + 3}};
    for (const std::size_t size : sizes)
        for (std::size_t c = 0; c < cuts.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "size " << size << " cut " << c);
            const QByteArray plain = byte_pieces::patterned(size, 3);
            const std::optional<QByteArray> expected =
                crypto::aes256(crypto::CipherMode::Cbc, crypto::CipherDirection::Encrypt, key, iv, plain,
                               crypto::Padding::Pkcs7);
            ASSERT_TRUE(expected);
            QByteArray out;
            ByteArraySink target(out);
            crypto::CbcEncryptingSink sink(key, iv, target);
            ASSERT_TRUE(byte_pieces::writeInPieces(sink, plain, cuts[c]));
            ASSERT_TRUE(sink.finish());
            EXPECT_EQ(out, *expected);
            // PKCS#7 always pads, so encryptedSize must give 16 for size 0, 32 for 16 and 32 for
            // 17, the same length as the one-shot output.
            EXPECT_EQ(std::uint64_t(out.size()), crypto::CbcEncryptingSink::encryptedSize(size));
        }
}

TEST(CbcEncryptingSinkTest, ABadKeyOrARefusingSinkFails)
{
    QByteArray out;
    ByteArraySink target(out);
    crypto::CbcEncryptingSink shortKey(QByteArray(31, 'k'), QByteArray(16, 'i'), target);
    // The 31-byte key is refused when the sink is built; the status stays, and later writes and
    // finish fail without reaching the target.
    EXPECT_EQ(shortKey.status(), crypto::kCCParamError);
    EXPECT_FALSE(shortKey.write("abc", 3));
    EXPECT_FALSE(shortKey.finish());
    EXPECT_TRUE(out.isEmpty());

    FullSink full;
    crypto::CbcEncryptingSink refused(QByteArray(32, 'k'), QByteArray(16, 'i'), full);
    const QByteArray plain = byte_pieces::patterned(1 << 20, 4);
    // The && skips finish once write has failed; either call failing passes, as long as the status
    // then records the failure.
    EXPECT_FALSE(refused.write(plain.constData(), std::size_t(plain.size())) && refused.finish());
    EXPECT_NE(refused.status(), crypto::kCCSuccess);
}
