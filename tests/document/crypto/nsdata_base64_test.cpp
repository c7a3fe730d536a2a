/*
 * Checks the Base64 helpers on standard vectors in both directions. It also runs a binary round
 * trip through the byte-level pair and checks that a line break inside the text is skipped.
 * Finally it confirms that a character outside the alphabet, or a non-Latin-1 character, makes
 * base64dec return nothing.
 */
#include "document/crypto/nsdata_base64.h"

#include <gtest/gtest.h>

TEST(NSDataBase64, EncodesAndDecodes)
{
    struct Case {
        QByteArray data;
        const char* text;
    };
    // RFC 4648 test vectors.
    const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NSDataBase64::base64EncodedString(c.data), QString::fromLatin1(c.text));
        EXPECT_EQ(NSDataBase64::dataFromBase64String(QString::fromLatin1(c.text)), c.data);
    }
    // Holds a zero byte and bytes with the high bit set, which a text-based path could lose or
    // stop at.
    const QByteArray binary("\x00\xff\x10\x80", 4);
    EXPECT_EQ(NSDataBase64::dataBase64enc(NSDataBase64::base64enc(binary)), binary);
    EXPECT_EQ(NSDataBase64::dataWithBase64EncodedString("Zm9v\nYmFy"), QByteArray("foobar"));
    EXPECT_FALSE(NSDataBase64::base64dec("Zm9v*"));
    EXPECT_FALSE(NSDataBase64::base64dec(QString::fromUtf8("Zm9v\u00e9")));
}
