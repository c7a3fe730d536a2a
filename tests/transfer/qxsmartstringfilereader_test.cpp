// The text reader: the encoding codes and the guess, strict decoding, the byte-order mark,
// the files it refuses, and the line-end normalisation.

#include "transfer/qxsmartstringfilereader.h"

#include "document/crypto/mac_roman.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using R = QXSmartStringFileReader;

// Builds the bytes from ints, each cut to a char. Zero bytes and high values can then stand
// anywhere, where a C string literal would end at the first zero.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // EXPECT rather than ASSERT, since this helper returns a value; a failed open is reported and
    // the path is still returned. The QFile closes on return, so the content is on disk before it
    // is read.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

TEST(QXSmartStringFileReaderTest, LineEndsBecomeSingleLineFeeds)
{
    struct Case {
        QString in;
        QString out;
    };
    // A CRLF pair becomes one line feed and a lone CR becomes one. "\r\r\n" is a lone CR then a
    // pair, giving two, and "\n\r" also gives two. An empty string stays empty.
    const Case cases[] = {
        {QStringLiteral("a\r\nb\rc\n"), QStringLiteral("a\nb\nc\n")},
        {QStringLiteral("\r\r\n"), QStringLiteral("\n\n")},
        {QStringLiteral("\n\r"), QStringLiteral("\n\n")},
        {QStringLiteral("no line end"), QStringLiteral("no line end")},
        {QString(), QString()},
        {QStringLiteral("x\u2028y\r"), QStringLiteral("x\u2028y\n")}, // other separators stay
    };
    for (const Case& c : cases) {
        QString text = c.in;
        EXPECT_EQ(R::replaceStringWithNewline(text), c.out) << c.in.toStdString();
    }
}

TEST(QXSmartStringFileReaderTest, GuessFollowsTheOrderOfAttempts)
{
    struct Case {
        const char* what;
        QByteArray in;
        std::optional<QString> out;
    };
    // Every case expects a value, never nullopt, so guessing always yields some text. For empty
    // input that text is an empty string.
    const Case cases[] = {
        {"empty text is a success", QByteArray(), QString()},
        {"plain ASCII reads as UTF-8", QByteArray("abc,def"), QStringLiteral("abc,def")},
        {"UTF-8", QByteArray("caf\xc3\xa9"), QStringLiteral("caf\u00e9")},
        // Latin-1 0xE9 is not UTF-8: taken as Mac OS Roman, where it is E with grave accent.
        {"Latin-1 is taken as Mac OS Roman", QByteArray("caf\xe9"), QStringLiteral("caf\u00c8")},
        {"UTF-8 byte-order mark removed", QByteArray("\xef\xbb\xbf" "a"), QStringLiteral("a")},
        {"only one mark removed", QByteArray("\xef\xbb\xbf\xef\xbb\xbf" "a"), QStringLiteral("\ufeff" "a")},
        {"UTF-16 LE mark", bytes({0xFF, 0xFE, 'h', 0, 0xE9, 0}), QStringLiteral("h\u00e9")},
        {"UTF-16 BE mark", bytes({0xFE, 0xFF, 0, 'h', 0xD8, 0x3D, 0xDD, 0x11}), QStringLiteral("h\U0001F511")},
        {"UTF-32 LE mark", bytes({0xFF, 0xFE, 0, 0, 'x', 0, 0, 0}), QStringLiteral("x")},
        {"UTF-32 BE mark", bytes({0, 0, 0xFE, 0xFF, 0, 1, 0xF5, 0x11}), QStringLiteral("\U0001F511")},
        // Without a mark, zero bytes on one side of every other unit tell UTF-16 and its
        // byte order; units without a zero byte (the euro sign) may stand between them.
        {"UTF-16 LE without a mark", bytes({'a', 0, ',', 0, 0xE9, 0, 0xAC, 0x20, '\n', 0}),
         QStringLiteral("a,\u00e9\u20ac\n")},
        {"UTF-16 BE without a mark", bytes({0, 'a', 0, '\t', 0x20, 0xAC}), QStringLiteral("a\t\u20ac")},
        {"a stray zero byte stays UTF-8", QByteArray("abc,\0def", 8), QString::fromUtf8(QByteArray("abc,\0def", 8))},
        {"zero bytes on both sides are no UTF-16", bytes({'a', 0, 0, 'b'}),
         QString::fromUtf8(bytes({'a', 0, 0, 'b'}))},
        {"an odd count is no UTF-16", bytes({'a', 0, 'b', 0, 'c'}), QString::fromUtf8(bytes({'a', 0, 'b', 0, 'c'}))},
        // A UTF-16 mark with an unpaired surrogate fails the detecting read; as Mac OS Roman
        // every byte still decodes.
        {"broken UTF-16 falls through to Mac OS Roman", bytes({0xFE, 0xFF, 0xD8, 0x00}),
         mac_roman::decode(bytes({0xFE, 0xFF, 0xD8, 0x00}))},
    };
    for (const Case& c : cases) {
        // The same expected text is checked under each of these codes and under -1. For these
        // inputs, which of them is passed does not change the result.
        for (qint32 code : {0, 2, 9, 13, 19, 23, 29, 31, 49, 51, -1}) {
            const auto text = R::autoReadFromData(c.in, code);
            EXPECT_EQ(text, c.out) << c.what << " (code " << code << ")";
        }
    }
}

TEST(QXSmartStringFileReaderTest, ChosenEncodingsDecodeStrictly)
{
    struct Case {
        const char* what;
        qint32 code;
        QByteArray in;
        std::optional<QString> out;
    };
    // With a chosen encoding, any byte sequence that encoding cannot take gives nullopt instead of
    // a partial or repaired string.
    const Case cases[] = {
        {"UTF-8", R::UTF8, QByteArray("\xe2\x82\xac"), QStringLiteral("\u20ac")},
        {"UTF-8 invalid byte", R::UTF8, QByteArray("a\xff"), std::nullopt},
        {"UTF-8 cut sequence", R::UTF8, QByteArray("a\xe2\x82"), std::nullopt},
        {"UTF-8 encoded surrogate", R::UTF8, QByteArray("\xed\xa0\x80"), std::nullopt},
        {"UTF-8 over-long form", R::UTF8, QByteArray("\xc0\xaf"), std::nullopt},
        {"UTF-16 mark read as UTF-8", R::UTF8, bytes({0xFF, 0xFE, 'a', 0}), std::nullopt},
        {"UTF-8 mark removed", R::UTF8, QByteArray("\xef\xbb\xbfx"), QStringLiteral("x")},
        {"UTF-16 with mark", R::UTF16, bytes({0xFE, 0xFF, 0, 'a'}), QStringLiteral("a")},
        {"UTF-16 BE", R::UTF16BigEndian, bytes({0, 'a', 0, 'b'}), QStringLiteral("ab")},
        {"UTF-16 LE", R::UTF16LittleEndian, bytes({'a', 0, 'b', 0}), QStringLiteral("ab")},
        {"UTF-16 LE odd length", R::UTF16LittleEndian, bytes({'a', 0, 'b'}), std::nullopt},
        {"UTF-16 LE lone high surrogate", R::UTF16LittleEndian, bytes({0x00, 0xD8, 'a', 0}), std::nullopt},
        {"UTF-16 LE lone low surrogate", R::UTF16LittleEndian, bytes({'a', 0, 0x00, 0xDC}), std::nullopt},
        {"UTF-16 LE surrogate at the end", R::UTF16LittleEndian, bytes({0x3D, 0xD8}), std::nullopt},
        {"UTF-32 BE", R::UTF32BigEndian, bytes({0, 0, 0, 'a'}), QStringLiteral("a")},
        {"UTF-32 LE beyond Unicode", R::UTF32LittleEndian, bytes({0, 0, 0x11, 0}), std::nullopt},
        {"UTF-32 LE surrogate value", R::UTF32LittleEndian, bytes({0x00, 0xD8, 0, 0}), std::nullopt},
        {"UTF-32 cut", R::UTF32LittleEndian, bytes({'a', 0, 0}), std::nullopt},
        {"Mac OS Roman", R::MacOSRoman, bytes({0x80, 0xDB, 0xC6, 0xF0, 0xA5}),
         QStringLiteral("\u00c4\u20ac\u2206\uf8ff\u2022")},
        // Every byte decodes in the two Western encodings; code page 1252's unassigned bytes
        // as the control characters of the same value.
        {"Windows Latin 1", R::WindowsLatin1, QByteArray("caf\xe9 \x80 \x96 \x93q\x94 \x81\xff"),
         QStringLiteral("caf\u00e9 \u20ac \u2013 \u201cq\u201d \u0081\u00ff")},
        {"ISO Latin 1", R::ISOLatin1, QByteArray("caf\xe9 \x80\xff"), QStringLiteral("caf\u00e9 \u0080\u00ff")},
        {"ASCII", R::ASCII, QByteArray("plain"), QStringLiteral("plain")},
        {"UTF-8 read as ASCII", R::ASCII, QByteArray("caf\xc3\xa9"), std::nullopt},
    };
    for (const Case& c : cases) {
        QString why;
        // A failure must come with a reason in `why`. A success must hold no U+FFFD, so bad input
        // fails outright instead of being replaced.
        const auto text = R::autoReadFromData(c.in, c.code, &why);
        EXPECT_EQ(text, c.out) << c.what;
        if (!c.out)
            EXPECT_FALSE(why.isEmpty()) << c.what;
        if (text)
            EXPECT_FALSE(text->contains(QChar(0xFFFD))) << c.what;
    }
}

// The menu offers every table code once, the guess first; the Western encodings stand after
// Mac OS Roman and are never guessed.
TEST(QXSmartStringFileReaderTest, EncodingChoicesOfferTheWesternEncodings)
{
    QStringList titles;
    QList<qint32> codes;
    for (const auto& choice : R::encodingChoices()) {
        titles << choice.title;
        codes << choice.code;
    }
    EXPECT_EQ(titles, (QStringList{"Automatic", "UTF-8", "UTF-16", "UTF-16 Big Endian", "UTF-16 Little Endian",
                                   "UTF-32", "UTF-32 Big Endian", "UTF-32 Little Endian", "Mac OS Roman",
                                   "Western (Windows Latin 1)", "Western (ISO Latin 1)", "ASCII"}));
    // Index 0 is the Automatic choice. Every later code decodes empty input to a value, which
    // marks each of them as a table code.
    for (qsizetype i = 1; i < codes.size(); ++i)
        EXPECT_TRUE(R::decode(QByteArray(), codes[i])) << titles[i].toStdString() << " is a table code";
    EXPECT_EQ(codes.count(R::Guess), 1);
    EXPECT_EQ(R::autoReadFromData(QByteArray("\x80"), R::Guess), QStringLiteral("\u00c4")) << "Mac OS Roman";
}

TEST(QXSmartStringFileReaderTest, ReadsRegularFilesAndSaysWhyOthersAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString why;
    // A file read keeps its CRLF as it is. Line-end normalisation is a separate step.
    EXPECT_EQ(R::autoReadFromFile(writeFile(dir, "a.csv", "x,y\r\n"), 0, &why), QStringLiteral("x,y\r\n"));

    EXPECT_FALSE(R::autoReadFromFile(dir.filePath("missing.csv"), 0, &why));
    EXPECT_EQ(why, QStringLiteral("The file could not be found."));

    EXPECT_FALSE(R::autoReadFromFile(dir.path(), 0, &why));
    EXPECT_EQ(why, QStringLiteral("It is a folder, not a file."));

    // /dev/null exists but is a character device, so it is refused as not regular.
    EXPECT_FALSE(R::autoReadFromFile(QStringLiteral("/dev/null"), 0, &why));
    EXPECT_EQ(why, QStringLiteral("It is not a regular file."));

    // A FIFO without a writer: refused at once, not waited on.
    const QString fifo = dir.filePath("pipe");
    // Opening a FIFO for reading blocks until a writer appears, so this case would hang the test
    // if the file's type were not checked first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(R::autoReadFromFile(fifo, 0, &why));
    EXPECT_EQ(why, QStringLiteral("It is not a regular file."));

    const QString unreadable = writeFile(dir, "secret.csv", "a");
    // The file becomes writable by its owner only. A read is refused for anyone but root.
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    if (::geteuid() != 0) { // root reads anything
        EXPECT_FALSE(R::autoReadFromFile(unreadable, 0, &why));
        EXPECT_EQ(why, QStringLiteral("You do not have permission to read the file."));
    }

    const QString invalid = writeFile(dir, "bad.csv", "a\xff");
    // A chosen encoding that fails gives a reason naming that encoding.
    EXPECT_FALSE(R::autoReadFromFile(invalid, R::UTF8, &why));
    EXPECT_EQ(why, QStringLiteral("The text is not valid UTF-8."));
}

TEST(QXSmartStringFileReaderTest, RefusesFilesAboveTheSizeCap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("huge.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the cap is enough to be refused. readRegularFile is called directly, so the
    // size check is tested without decoding.
    ASSERT_TRUE(f.resize(R::kMaxFileSize + 1)); // sparse: takes no disk space
    f.close();
    QString why;
    EXPECT_FALSE(R::readRegularFile(path, &why));
    EXPECT_EQ(why, QStringLiteral("The file is larger than 256 MB, the largest file that can be imported."));
}

} // namespace
