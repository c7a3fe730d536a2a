#include "shell/generator/qxpasswordmaker.h"
#include "shell/myappdelegate.h"
#include "shell/registered_defaults.h"

#include "support/temporary_user_defaults.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <cmath>
#include <functional>

namespace {

class PasswordMakerTest : public ::testing::Test {
protected:
    void SetUp() override { defaults->registerDefaults(registeredDefaultValues()); }
    void disambiguate(const QString& characters)
    {
        defaults->setBool(DefaultsKey::enableDisambiguator, true);
        defaults->setString(DefaultsKey::noCharStringDisambiguator, characters);
    }

    TemporaryUserDefaults defaults;
    QXPasswordMaker maker;
};

struct StrengthCase {
    int tag;
    int length;
    int stars;
    int quality;
};

TEST_F(PasswordMakerTest, StrengthAndQualityOfTypeAndLength)
{
    const StrengthCase cases[] = {
        {40, 12, 5, 4},   // the initial choice
        {30, 5, 1, 1},
        {40, 42, 17, 10},
        {60, 42, 10, 9},  // readable: 49 * 42 / 74 in real numbers
        {61, 42, 10, 9},
        {10, 12, 4, 3},
        {52, 12, 3, 2},   // base 26 although its alphabet has 16 characters
        {99, 12, 3, 2},   // unknown tags as uppercase
        {60, 12, 3, 2},   // exponent 7.95; an integer exponent (7) would give 2 stars
        {60, 39, 10, 9},  // exponent 25.82; 25 would give 9
        {60, 8, 2, 1},    // exponent 5.30; 5 would give 1
        {40, 0, 0, 1},
        {40, -3, -1, 1},
    };
    for (const StrengthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << " length " << c.length);
        EXPECT_EQ(QXPasswordMaker::calcStarNumberFromTypeTag(c.tag, c.length), c.stars);
        EXPECT_EQ(MyAppDelegate::CalcQualityValue(c.stars), c.quality);
    }
}

TEST_F(PasswordMakerTest, ReadableExponentIsRealNotTruncated)
{
    for (int length = 1; length <= 200; ++length) {
        const long double real = 49.0L * length / 74.0L * std::log(49.0L) / 10.0L;
        EXPECT_EQ(QXPasswordMaker::calcStarNumberFromTypeTag(60, length), int(real)) << length;
    }
}

TEST_F(PasswordMakerTest, QualityIsClampedToOneToTen)
{
    EXPECT_EQ(MyAppDelegate::CalcQualityValue(-5), 1);
    EXPECT_EQ(MyAppDelegate::CalcQualityValue(2), 1);
    EXPECT_EQ(MyAppDelegate::CalcQualityValue(3), 2);
    EXPECT_EQ(MyAppDelegate::CalcQualityValue(11), 10);
    EXPECT_EQ(MyAppDelegate::CalcQualityValue(1000), 10);
}

TEST_F(PasswordMakerTest, EachTypeDrawsFromItsAlphabet)
{
    const struct {
        int tag;
        QString alphabet;
    } cases[] = {
        {10, "abcdefghijklmnopqrstuvwxyzABCDEFGJKLMNOPQRSTUVWXYZ"},
        {11, "abcdefghijklmnopqrstuvwxyz"},
        {20, "abcdefghijklmnopqrstuvwxyzABCDEFGJKLMNOPQRSTUVWXYZ0123456789"},
        {21, "abcdefghijklmnopqrstuvwxyz0123456789"},
        {22, "ABCDEFGJKLMNOPQRSTUVWXYZ0123456789"},
        {30, "0123456789"},
        {40, "abcdefghijklmnopqrstuvwxyzABCDEFGJKLMNOPQRSTUVWXYZ0123456789@!$%&()?#;,:._+-*/="},
        {41, "abcdefghijklmnopqrstuvwxyz@!$%&()?#;,:._+-*/=0123456789"},
        {42, "ABCDEFGJKLMNOPQRSTUVWXYZ@!$%&()?#;,:._+-*/=0123456789"},
        {52, "0123456789ABCDEF"},
        {7, "ABCDEFGJKLMNOPQRSTUVWXYZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const QString password = maker.generatePasswordType(c.tag, 200);
        EXPECT_EQ(maker.alphabetForTag(c.tag), c.alphabet);
        ASSERT_EQ(password.size(), 200);
        for (const QChar ch : password)
            EXPECT_TRUE(c.alphabet.contains(ch)) << int(ch.unicode());
    }
}

TEST_F(PasswordMakerTest, LengthZeroOrLessGivesAnEmptyPassword)
{
    for (int tag : {11, 40, 60, 61})
        for (int length : {0, -1, -100}) {
            EXPECT_EQ(maker.generatePasswordType(tag, length), QString()) << tag << " " << length;
        }
}

TEST_F(PasswordMakerTest, DisambiguationLeavesOutLookAlikes)
{
    disambiguate("0O1lI");
    maker.generatePasswordType(40, 12);
    EXPECT_EQ(maker.numericStringDisambiguated, "23456789");
    EXPECT_EQ(maker.uppercaseAlphaStringDisambiguated, "ABCDEFGJKLMNPQRSTUVWXYZ");
    EXPECT_EQ(maker.lowercaseAlphaStringDisambiguated, "abcdefghijkmnopqrstuvwxyz");
    EXPECT_EQ(maker.punctuationStringDisambiguated, maker.punctuationString);
    EXPECT_EQ(maker.exadecimalStringDisambiguated, "23456789ABCDEF");
    EXPECT_EQ(maker.readableVowelArrayDisambiguated, QStringList({"A", "AU", "E", "EA", "EE", "U"}));
    EXPECT_EQ(maker.readableConsonantsArrayDisambiguated, maker.readableConsonantsArray); // "L" stays

    const QString password = maker.generatePasswordType(40, 2000);
    for (const QChar ch : QStringLiteral("0O1lI"))
        EXPECT_FALSE(password.contains(ch)) << ch.toLatin1();

    // Off, or on with an empty string: every character is used.
    defaults->setBool(DefaultsKey::enableDisambiguator, false);
    maker.generatePasswordType(40, 12);
    EXPECT_EQ(maker.numericStringDisambiguated, "0123456789");
    disambiguate(QString());
    maker.generatePasswordType(40, 12);
    EXPECT_EQ(maker.numericStringDisambiguated, "0123456789");
}

TEST_F(PasswordMakerTest, AnAlphabetEmptiedByDisambiguationGivesAnEmptyPassword)
{
    disambiguate("0123456789");
    EXPECT_EQ(maker.generatePasswordType(30, 12), QString());
    EXPECT_EQ(maker.generatePasswordType(21, 12).size(), 12); // letters are left
    disambiguate("AEIOU");
    EXPECT_EQ(maker.generatePasswordType(60, 12), QString()); // no vowel syllable left
    disambiguate("BCDFGJKLMNPRSTVWXYZ");
    EXPECT_EQ(maker.generatePasswordType(61, 12), QString()); // no consonant left
}

TEST_F(PasswordMakerTest, ReadablePasswordsAlternateSyllables)
{
    const QSet<QString> vowels(maker.readableVowelArray.cbegin(), maker.readableVowelArray.cend());
    const QSet<QString> consonants(maker.readableConsonantsArray.cbegin(), maker.readableConsonantsArray.cend());
    // Whether `rest` splits into alternating syllables starting with a vowel or not; the
    // last syllable may be cut to its first letter.
    std::function<bool(const QString&, bool)> splits = [&](const QString& rest, bool vowel) {
        if (rest.isEmpty())
            return true;
        const QSet<QString>& set = vowel ? vowels : consonants;
        for (int n = 1; n <= 2 && n <= rest.size(); ++n)
            if (set.contains(rest.left(n)) && splits(rest.mid(n), !vowel))
                return true;
        // A two-letter syllable cut in half at the end.
        if (rest.size() == 1)
            for (const QString& s : set)
                if (s.size() == 2 && s.startsWith(rest))
                    return true;
        return false;
    };
    for (int i = 0; i < 200; ++i) {
        const QString upper = maker.generatePasswordType(61, 7);
        ASSERT_EQ(upper.size(), 7);
        EXPECT_EQ(upper, upper.toUpper());
        EXPECT_TRUE(splits(upper, true) || splits(upper, false)) << upper.toStdString();
        const QString lower = maker.generatePasswordType(60, 7);
        EXPECT_EQ(lower, lower.toLower());
        EXPECT_EQ(lower.size(), 7);
    }
}

TEST_F(PasswordMakerTest, RemovalHelpersAreCaseSensitive)
{
    EXPECT_EQ(QXPasswordMaker::removeCharsFromString("aAbBaA", "a"), "AbBA");
    EXPECT_EQ(QXPasswordMaker::removeCharsFromString("abc", ""), "abc");
    EXPECT_EQ(QXPasswordMaker::removeElementsFromArray({"LL", "l", "OL", "x"}, "lO"), QStringList({"LL", "x"}));
}

// Pearson's chi-square over the characters of one long password: every character of the
// alphabet must come up as often as the others. The bound is the chi-square quantile for a
// failure probability of about 1e-9 (Wilson-Hilferty, z = 6.1), so a sound generator fails
// it practically never, while a generator that favours some characters by a modulo
// reduction or a wrong range fails it at once.
double chiSquare(const QString& drawn, const QString& alphabet)
{
    QHash<QChar, qint64> counts;
    for (const QChar ch : drawn)
        ++counts[ch];
    const double expected = double(drawn.size()) / alphabet.size();
    double sum = 0;
    for (const QChar ch : alphabet) {
        const double d = double(counts.value(ch)) - expected;
        sum += d * d / expected;
    }
    return sum;
}

double chiSquareBound(int degreesOfFreedom)
{
    const double k = degreesOfFreedom;
    const double z = 6.1;
    const double t = 1.0 - 2.0 / (9.0 * k) + z * std::sqrt(2.0 / (9.0 * k));
    return k * t * t * t;
}

TEST_F(PasswordMakerTest, CharactersAreDrawnWithoutBias)
{
    constexpr int kDraws = 100000;
    for (int tag : {40, 41, 30, 52, 22}) {
        SCOPED_TRACE(tag);
        const QString alphabet = maker.alphabetForTag(tag);
        const QString drawn = maker.generatePasswordType(tag, kDraws);
        ASSERT_EQ(drawn.size(), kDraws);
        EXPECT_LT(chiSquare(drawn, alphabet), chiSquareBound(int(alphabet.size()) - 1));
    }
    // The bound rejects a visibly biased draw: every tenth character replaced by "a".
    QString biased = maker.generatePasswordType(40, kDraws);
    for (int i = 0; i < kDraws; i += 10)
        biased[i] = QLatin1Char('a');
    EXPECT_GT(chiSquare(biased, maker.alphabetForTag(40)), chiSquareBound(78));
}

} // namespace
