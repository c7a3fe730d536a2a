/*
 * Checks QXStringUtils: shortening text to a pixel width with a ".." suffix, time-based unique
 * strings, UUID strings, and trimming and character filtering. Width tests use a fake measurer
 * that records every string it measures, plus one pass with a real font. Time tests go through a
 * fixture that swaps in a clock reading its `now` member and resets the serial state before and
 * after each test, so counts never carry between tests. Table tests put a labelled row per case
 * into googletest's parameterised suites.
 */
#include "toolkit/strings/qxstringutils.h"

#include "support/fake_text_measurer.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QRegularExpression>

#include <optional>

namespace {

struct FitCase {
    const char* label;
    QString text;
    qint32 width;
    QString expected;
};

// googletest finds this overload by argument lookup and prints the label for a failing row instead
// of the struct's raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.label; }

class TrimStringToFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(TrimStringToFitTest, FitsOrShortens)
{
    const FitCase& c = GetParam();
    FakeTextMeasurer measurer;
    // Each row gets a new fake measurer, so no row sees another row's measurements.
    EXPECT_EQ(QXStringUtils::trimStringToFit(c.text, c.width, measurer), c.expected);
}

// The 31 and 30 rows fix the boundary: a width equal to the measured text still fits. Widths 0 and
// -1 show the result never drops below one character plus "..", and empty text becomes just "..".
// The last two rows show characters go or stay as whole units: a surrogate pair, or a letter with
// its combining accent.
INSTANTIATE_TEST_SUITE_P(
    QXStringUtils, TrimStringToFitTest,
    ::testing::Values(
        FitCase{"fits with room", "abc", 31, "abc"},
        FitCase{"exactly the text's width fits", "abc", 30, "abc"},
        FitCase{"longest beginning that fits with the dots", "abcdef", 45, "ab.."},
        FitCase{"dots count in the width", "abcdef", 59, "abc.."},
        FitCase{"never shorter than one character", "abcdef", 0, "a.."},
        FitCase{"one character that does not fit", "a", 5, "a.."},
        FitCase{"empty text, negative width", "", -1, ".."},
        FitCase{"surrogate pairs are never split",
                QString::fromUtf8("a\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80"), 45, "a.."},
        FitCase{"a letter keeps its accent", QString::fromUtf8("e\xCC\x81" "e\xCC\x81"), 35,
                QString::fromUtf8("e\xCC\x81..")}));

TEST(QXStringUtils, TrimMeasuresOncePerPass)
{
    FakeTextMeasurer measurer;
    EXPECT_EQ(QXStringUtils::trimStringToFit("abcd", 30, measurer), "a..");
    // The recorded order is the whole text alone, then with ".." appended, then one character
    // shorter per pass down to "a..", so each candidate length is measured exactly once.
    EXPECT_EQ(measurer.measured, (QStringList{"abcd", "abcd..", "abc..", "ab..", "a.."}));
}

TEST(QXStringUtils, TrimWithARealFontFits)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12.0);
    const QString text = QStringLiteral("A rather long category title");
    const QXFontTextMeasurer measurer(font);
    const double full = measurer.widthOf(text);
    // The message blames a missing font when the whole title measures 40 or less, and the
    // assertion stops the test there.
    ASSERT_GT(full, 40.0) << "no font available for measuring";
    // The width is cut to an integer here, so the check below allows up to half a pixel beyond
    // full / 2.
    const QString fitted = QXStringUtils::trimStringToFit(text, qint32(full / 2), font);
    EXPECT_TRUE(fitted.endsWith(".."));
    EXPECT_LE(measurer.widthOf(fitted), full / 2 + 0.5);
    // chopped(2) drops the "..", and what is left must be a beginning of the original text.
    EXPECT_TRUE(text.startsWith(fitted.chopped(2)));
}

// ---------------------------------------------------------------- time strings

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda captures this, so every reading returns the current `now` and a test moves
        // the clock just by assigning it; the old clock is kept for TearDown.
        previous = QXStringUtils::setClock([this] { return now; });
        QXStringUtils::resetSerialState();
    }
    void TearDown() override
    {
        QXStringUtils::setClock(previous);
        // Restoring the clock and clearing the serial state leaves nothing for the next test.
        QXStringUtils::resetSerialState();
    }

    QDateTime now{QDate(2026, 3, 8), QTime(7, 4, 9)};
    QXStringUtils::Clock previous;
};

TEST_F(ClockTest, TimeStringIsFourteenDigits)
{
    // Fields are zero-padded year, month, day, hour, minute and second: 07:04:09 on 2026-03-08
    // gives "20260308070409".
    EXPECT_EQ(QXStringUtils::uniqueTimeString(), "20260308070409");
    now = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59));
    EXPECT_EQ(QXStringUtils::uniqueTimeString(), "19991231235959");
}

TEST_F(ClockTest, SerialCountsWithinOneSecondAndRestarts)
{
    QStringList got;
    // All eleven calls fall in the same second because `now` is not changed inside the loop.
    for (int i = 0; i < 11; ++i)
        got << QXStringUtils::uniqueTimeSerialString();
    // The serial is appended without padding: the first call adds "0", and the eleventh adds "10",
    // making the string 16 characters long.
    EXPECT_EQ(got.first(), "202603080704090");
    EXPECT_EQ(got.at(1), "202603080704091");
    EXPECT_EQ(got.last(), "2026030807040910");
    // In the next second the serial starts again at 0.
    now = now.addSecs(1);
    EXPECT_EQ(QXStringUtils::uniqueTimeSerialString(), "202603080704100");
}

TEST_F(ClockTest, SerialStartsFromTheEmptyString)
{
    // Right after a reset, an empty time string counts as a repeat of the stored one, so it
    // already gets 1.
    EXPECT_EQ(QXStringUtils::getNewSerialForTimeString(""), "1");
    QXStringUtils::resetSerialState();
    EXPECT_EQ(QXStringUtils::getNewSerialForTimeString("20260308070409"), "0");
    EXPECT_EQ(QXStringUtils::getNewSerialForTimeString("20260308070409"), "1");
    // A time string different from the last one starts again at 0.
    EXPECT_EQ(QXStringUtils::getNewSerialForTimeString("x"), "0");
}

TEST_F(ClockTest, RandomStringFollowsTheTimeString)
{
    const std::optional<QString> s = QXStringUtils::uniqueTimeRandString();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->startsWith("20260308070409"));
    // mid(14) skips the fourteen-digit time, and the rest must be at least five characters and
    // read as a number from 1 to 32000000000000.
    const QString number = s->mid(14);
    EXPECT_GE(number.size(), 5);
    bool ok = false;
    const qint64 n = number.toLongLong(&ok);
    EXPECT_TRUE(ok);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 32000000000000LL);
}

TEST(QXStringUtils, UuidStrings)
{
    // Uppercase hex in groups of 8, 4, 4, 4 and 12 digits.
    const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QString a = QXStringUtils::createUUIDString();
    const QString b = QXStringUtils::uniqueUUIDString();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(form.match(b).hasMatch()) << b.toStdString();
    // The two functions, called one after the other, must not give the same string.
    EXPECT_NE(a, b);
}

// ---------------------------------------------------------------- trimming and filtering

TEST(QXStringUtils, RemoveInitialSpaces)
{
    // Text that is empty or only blanks gives nullopt rather than an empty string.
    EXPECT_EQ(QXStringUtils::removeInitialSpaces("\t \t  "), std::nullopt);
    EXPECT_EQ(QXStringUtils::removeInitialSpaces(""), std::nullopt);
    EXPECT_EQ(QXStringUtils::removeInitialSpaces("\t a b "), std::optional<QString>("a b "));
    // Stripping stops at the leading newline, so the text comes back unchanged.
    EXPECT_EQ(QXStringUtils::removeInitialSpaces("\n a"), std::optional<QString>("\n a"));
    // A no-break space is a space separator.
    EXPECT_EQ(QXStringUtils::removeInitialSpaces(QString::fromUtf8("\xC2\xA0x")),
              std::optional<QString>("x"));
}

struct TransformCase {
    const char* label;
    // A plain function pointer, so each row names one QXStringUtils function by its address.
    QString (*operation)(const QString&);
    QString input;
    QString expected;
};

void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.label; }

class StringTransformTest : public ::testing::TestWithParam<TransformCase> {};

TEST_P(StringTransformTest, Transforms)
{
    const TransformCase& c = GetParam();
    EXPECT_EQ(c.operation(c.input), c.expected);
}

// trimLateralSpace removes only space characters and leaves a tab; trimLateralQuote removes runs
// of quotes at both ends but keeps an inner one; stripNewLines drops CR and LF in either order or
// on their own.
INSTANTIATE_TEST_SUITE_P(
    QXStringUtils, StringTransformTest,
    ::testing::Values(
        TransformCase{"lateral spaces go", &QXStringUtils::trimLateralSpace, "  a b  ", "a b"},
        TransformCase{"tabs stay", &QXStringUtils::trimLateralSpace, "\t a ", "\t a"},
        TransformCase{"remove = trim", &QXStringUtils::removeLateralSpace, " x ", "x"},
        TransformCase{"quotes at both ends", &QXStringUtils::trimLateralQuote, "\"\"a\"b\"", "a\"b"},
        TransformCase{"CRLF lines joined", &QXStringUtils::stripNewLines, "one\r\ntwo\r\nthree",
                      "onetwothree"},
        TransformCase{"LFCR pairs and lone breaks", &QXStringUtils::stripNewLines, "a\n\rb\nc\rd",
                      "abcd"}));

TEST(QXStringUtils, SpaceTrimmedNotEmpty)
{
    // Only space characters are trimmed, so " \t " still counts as filled; nullopt counts as
    // empty.
    EXPECT_FALSE(QXStringUtils::spaceTrimmedNotEmpy(std::nullopt));
    EXPECT_FALSE(QXStringUtils::spaceTrimmedNotEmpy(QString("   ")));
    EXPECT_TRUE(QXStringUtils::spaceTrimmedNotEmpy(QString(" \t ")));
    EXPECT_TRUE(QXStringUtils::spaceTrimmedNotEmpy(QString(" a ")));
}

TEST(QXStringUtils, AddLeadingZeros)
{
    // Pads to the given length; a length at or below the current size, or a negative one, leaves
    // the text unchanged.
    EXPECT_EQ(QXStringUtils::addLeading0("42", 5), "00042");
    EXPECT_EQ(QXStringUtils::addLeading0("42", 1), "42");
    EXPECT_EQ(QXStringUtils::addLeading0("42", 2), "42");
    EXPECT_EQ(QXStringUtils::addLeading0("42", -3), "42");
}

TEST(QXStringUtils, CharacterFilters)
{
    // trimString keeps only the characters found in its second argument, so "a1b2c3" with "123"
    // gives "123" and an empty set keeps nothing.
    EXPECT_EQ(QXStringUtils::trimString("a1b2c3", "123"), "123");
    EXPECT_EQ(QXStringUtils::trimString("abc", ""), "");
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Filtering works on whole code points, so the surrogate pair survives in one piece.
    EXPECT_EQ(QXStringUtils::trimString("x" + smile + "y", smile), smile);
    // The predicate gets char32_t code points, so a character outside the BMP is tested and
    // removed as one.
    EXPECT_EQ(QXStringUtils::stringByRemovingCharacters(
                  "a-b_c", [](char32_t c) { return c == U'-' || c == U'_'; }),
              "abc");
    EXPECT_EQ(QXStringUtils::stringByRemovingCharacters(
                  "a" + smile, [](char32_t c) { return c == U'\U0001F600'; }),
              "a");
}

} // namespace
