#pragma once

// Folding of text for searching: two texts that a reader takes for the same letters fold to
// the same string, so that "contains, ignoring case" is plain containment of folded strings.
//
// - Composed and decomposed forms fold alike ("é" as one code point or as "e" plus a
//   combining acute): the text is decomposed first, folded, then composed again (NFC).
// - Full case folding, not the one-to-one kind: "ß" folds to "ss", "ﬁ" to "fi", so
//   "STRASSE" finds "Straße".
// - Dotted and dotless i, chosen to be independent of the user's language: "I", "i", "İ"
//   (capital I with dot) and "i" followed by a combining dot above all fold to "i"; the
//   dotless "ı" stays a letter of its own. So "istanbul" finds "İstanbul" and "ISTANBUL",
//   while "ı" finds only "ı". A dot above is dropped only where it sits on an i.
// - Accents are not removed: a search for "e" does not find "é" (a different letter).
// - Anything without case (digits, emoji, symbols) is kept as it is.
//
// Failure rules: folding never fails; should the Unicode library refuse a step, that step
// is skipped and the text goes on as it was. Text made only of ASCII takes a fast path
// with the same result.

#include <QString>

class TextFolding {
public:
    TextFolding() = delete;

    // The folded form of text, for comparisons by containment or equality.
    static QString foldForSearch(const QString& text);
};
