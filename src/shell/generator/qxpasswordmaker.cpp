/*
 * Builds random passwords from fixed alphabets and syllable lists, picking each character or
 * syllable with randomIntegerInRange. One shared maker keeps the original sets and working copies
 * with the user's disambiguator characters removed. generatePasswordType refreshes those copies
 * from the defaults, then either joins the character sets a tag names and draws characters from
 * them, or alternates vowel and consonant syllables. A failed draw gives an empty string rather
 * than a partial password. calcStarNumberFromTypeTag rates a tag and length from the alphabet size
 * it assigns to that tag.
 */
#include "shell/generator/qxpasswordmaker.h"

#include "platform/crypto/crypto_primitives.h"
#include "platform/defaults/user_defaults.h"
#include "shell/registered_defaults.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// An index in [0, count - 1]; no value when count is 0 or the generator failed.
std::optional<qsizetype> drawIndex(qsizetype count)
{
    if (count <= 0)
        return std::nullopt;
    // The upper bound is count - 1, taken in 64 bits, so a count of 26 asks for 0 to 25.
    const std::optional<qint64> index = randomIntegerInRange(0, qint64(count) - 1);
    if (!index)
        return std::nullopt;
    return qsizetype(*index);
}

} // namespace

QXPasswordMaker* QXPasswordMaker::sharedPasswordMaker()
{
    // Made on the first call and never deleted, so every caller shares the same working copies.
    static QXPasswordMaker* maker = new QXPasswordMaker;
    return maker;
}

QXPasswordMaker::QXPasswordMaker()
    : lowercaseAlphaString(QStringLiteral("abcdefghijklmnopqrstuvwxyz")),
      // No "H" and no "I".
      uppercaseAlphaString(QStringLiteral("ABCDEFGJKLMNOPQRSTUVWXYZ")),
      numericString(QStringLiteral("0123456789")),
      punctuationString(QStringLiteral("@!$%&()?#;,:._+-*/=")),
      exadecimalString(QStringLiteral("0123456789ABCDEF")),
      readableVowelArray({"A", "AI", "AU", "E", "EA", "EE", "I", "IA", "IO", "O", "OA", "OI", "OO", "OU", "U"}),
      readableConsonantsArray({"B",  "C",  "CH", "CL", "D",  "F",  "FF", "G",  "GH", "GL", "J",  "K",
                               "L",  "LL", "M",  "MN", "N",  "P",  "PH", "PS", "R",  "RH", "S",  "SC",
                               "SH", "SK", "ST", "T",  "TH", "V",  "W",  "X",  "Y",  "Z"})
{
    rebuildWorkingCopies();
}

void QXPasswordMaker::rebuildWorkingCopies()
{
    UserDefaults* defaults = UserDefaults::standard();
    const QString disambiguator = defaults->stringForKey(DefaultsKey::noCharStringDisambiguator);
    // An enabled but empty disambiguator counts as off; an empty drop string leaves every copy
    // equal to its original.
    const bool on = defaults->boolForKey(DefaultsKey::enableDisambiguator) && !disambiguator.isEmpty();
    const QString drop = on ? disambiguator : QString();
    lowercaseAlphaStringDisambiguated = removeCharsFromString(lowercaseAlphaString, drop);
    uppercaseAlphaStringDisambiguated = removeCharsFromString(uppercaseAlphaString, drop);
    numericStringDisambiguated = removeCharsFromString(numericString, drop);
    punctuationStringDisambiguated = removeCharsFromString(punctuationString, drop);
    exadecimalStringDisambiguated = removeCharsFromString(exadecimalString, drop);
    // A syllable is dropped if it holds any dropped character, case-sensitively; the syllables are
    // upper case, so only upper-case characters in the disambiguator remove any.
    readableVowelArrayDisambiguated = removeElementsFromArray(readableVowelArray, drop);
    readableConsonantsArrayDisambiguated = removeElementsFromArray(readableConsonantsArray, drop);
}

QString QXPasswordMaker::alphabetForTag(int tag) const
{
    const QString& lower = lowercaseAlphaStringDisambiguated;
    const QString& upper = uppercaseAlphaStringDisambiguated;
    const QString& digits = numericStringDisambiguated;
    const QString& punctuation = punctuationStringDisambiguated;
    switch (tag) {
    case 10: return lower + upper;
    case 11: return lower;
    case 20: return lower + upper + digits;
    case 21: return lower + digits;
    case 22: return upper + digits;
    case 30: return digits;
    case 40: return lower + upper + digits + punctuation;
    case 41: return lower + punctuation + digits;
    case 42: return upper + punctuation + digits;
    case 52: return exadecimalStringDisambiguated;
    // Every other tag, unknown ones included, uses the upper-case letters alone.
    default: return upper;
    }
}

QString QXPasswordMaker::generatePasswordType(int tag, int length)
{
    // Rebuilt on every call so a disambiguator change in the preferences applies to the next
    // password.
    rebuildWorkingCopies();
    if (tag == 60 || tag == 61) {
        const QString readable = generatePasswordFromArrayOfVowels(
            readableVowelArrayDisambiguated, readableConsonantsArrayDisambiguated, tag, length);
        // The syllables are upper case; tag 60 lowers them, and 61 keeps them upper.
        return tag == 60 ? readable.toLower() : readable.toUpper();
    }
    return generatePasswordFromStringArray(alphabetForTag(tag), tag, length);
}

QString QXPasswordMaker::generatePasswordFromStringArray(const QString& alphabet, int, int length)
{
    if (length <= 0 || alphabet.isEmpty())
        return QString();
    QString password;
    password.reserve(length);
    // Each character is drawn independently and uniformly from the joined alphabet, so a character
    // set's share of the result grows with its size.
    for (int i = 0; i < length; ++i) {
        const std::optional<qsizetype> index = drawIndex(alphabet.size());
        // A failed draw discards the characters so far and returns empty.
        if (!index)
            return QString();
        password.append(alphabet.at(*index));
    }
    return password;
}

QString QXPasswordMaker::generatePasswordFromArrayOfVowels(const QStringList& vowels, const QStringList& consonants,
                                                           int, int length)
{
    // Both lists are needed to alternate; every element is at least one character long,
    // so each turn of the loop adds to the result.
    if (length <= 0 || vowels.isEmpty() || consonants.isEmpty())
        return QString();
    const std::optional<qint64> first = randomIntegerInRange(0, 1);
    if (!first)
        return QString();
    // A coin toss decides whether the password opens with a vowel or a consonant.
    bool vowel = *first == 1;
    QString password;
    // The loop ends once the length is reached or passed: for length 5, B + OU + ST gives 6
    // characters, trimmed to BOUS below.
    while (password.size() < length) {
        const QStringList& list = vowel ? vowels : consonants;
        const std::optional<qsizetype> index = drawIndex(list.size());
        if (!index)
            return QString();
        password.append(list.at(*index));
        vowel = !vowel;
    }
    // A last two-letter syllable may be cut in half.
    password.truncate(length);
    return password;
}

int QXPasswordMaker::calcStarNumberFromTypeTag(int tag, int length)
{
    // Tags not listed keep 26, the size of the lower-case alphabet of tag 11.
    long double base = 26;
    switch (tag) {
    case 10: base = 52; break;
    case 20: base = 62; break;
    case 21:
    case 22: base = 36; break;
    case 30: base = 10; break;
    case 40: base = 71; break;
    case 41:
    case 42: base = 55; break;
    case 60:
    case 61: base = 49; break;
    default: break;
    }
    // A readable password carries less than its length: 49 of 74 parts, in real numbers.
    const long double exponent = (tag == 60 || tag == 61) ? 49.0L * length / 74.0L : (long double)length;
    // ln(base ^ exponent), without the power that would overflow for long passwords.
    const long double stars = exponent * std::log(base) / 10.0L;
    // For tag 20 and length 12: 12 × ln 62 / 10 ≈ 4.95, truncated to 4; for tag 60 and length 10:
    // 6.62 × ln 49 / 10 ≈ 2.58, giving 2.
    return int(std::clamp<long double>(std::trunc(stars), INT_MIN, INT_MAX));
}

QString QXPasswordMaker::removeCharsFromString(const QString& string, const QString& characters)
{
    QString result = string;
    // Removes every occurrence of each character, case-sensitively; characters absent from the
    // string change nothing.
    for (const QChar c : characters)
        result.remove(c, Qt::CaseSensitive);
    return result;
}

QStringList QXPasswordMaker::removeElementsFromArray(const QStringList& array, const QString& characters)
{
    QStringList result;
    for (const QString& element : array) {
        bool keep = true;
        for (const QChar c : characters) {
            if (element.contains(c, Qt::CaseSensitive)) {
                keep = false;
                break;
            }
        }
        if (keep)
            result.append(element);
    }
    return result;
}
