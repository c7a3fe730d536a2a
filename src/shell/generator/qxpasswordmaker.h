#pragma once

// The password generator: one process-wide object holding the character sets and the
// syllables of the readable types. It makes a password of a type (a tag) and a length,
// leaving out look-alike characters when the user asks for it, and rates a type and
// length with a number of stars.
//
// Failure rules: every character is drawn with randomIntegerInRange; a failed draw gives
// an empty password (never a weaker one). A length of 0 or less, or a set that leaving
// out look-alike characters has emptied, also gives an empty password. Unknown tags use
// the uppercase set. Main thread only.

#include <QString>
#include <QStringList>

class QXPasswordMaker {
public:
    // The single instance, made on first use and never released.
    static QXPasswordMaker* sharedPasswordMaker();

    QXPasswordMaker();

    // A new password of the type `tag` and `length` characters. Reads the user defaults
    // enableDisambiguator and noCharStringDisambiguator.
    QString generatePasswordType(int tag, int length);
    // The strength of a type and length, in stars (computed from the type's fixed base
    // and the length alone).
    static int calcStarNumberFromTypeTag(int tag, int length);

    // `length` characters drawn independently from `alphabet`. The tag is not used.
    static QString generatePasswordFromStringArray(const QString& alphabet, int tag, int length);
    // Syllables drawn alternately from the vowel and the consonant lists (the first list
    // drawn at random), cut to `length` characters. The tag is not used.
    static QString generatePasswordFromArrayOfVowels(const QStringList& vowels, const QStringList& consonants,
                                                     int tag, int length);
    // `string` without any of the characters of `characters` (case-sensitive).
    static QString removeCharsFromString(const QString& string, const QString& characters);
    // The elements of `array` that contain none of the characters, in their order.
    static QStringList removeElementsFromArray(const QStringList& array, const QString& characters);

    // The fixed content.
    const QString lowercaseAlphaString;
    const QString uppercaseAlphaString;
    const QString numericString;
    const QString punctuationString;
    const QString exadecimalString;
    const QStringList readableVowelArray;
    const QStringList readableConsonantsArray;

    // The working copies, rebuilt by every generatePasswordType.
    QString lowercaseAlphaStringDisambiguated;
    QString uppercaseAlphaStringDisambiguated;
    QString numericStringDisambiguated;
    QString punctuationStringDisambiguated;
    QString exadecimalStringDisambiguated;
    QStringList readableVowelArrayDisambiguated;
    QStringList readableConsonantsArrayDisambiguated;

    // The alphabet of a tag, joined from the working copies.
    QString alphabetForTag(int tag) const;

private:
    void rebuildWorkingCopies();
};
