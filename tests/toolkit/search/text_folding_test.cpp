/*
 * Checks TextFolding::foldForSearch, which turns a string into a form where a plain substring test
 * ignores letter case and composed versus decomposed spelling but still tells accented letters
 * apart. The cases cover the German sharp s, the fi ligature, the Greek final sigma, Turkish
 * dotted and dotless i, emoji and CJK text. Further tests require composed and decomposed input to
 * fold to the same string, a second fold to change nothing, and ASCII-only input to fold the same
 * as when the general path handles it.
 */
#include "toolkit/search/text_folding.h"

#include <gtest/gtest.h>

namespace {

struct FoldCase {
    const char* label;
    QString haystack;
    QString needle;
    bool found;
};

// Both texts are folded before the containment test, as a search would fold the query and each
// field.
bool folds(const QString& haystack, const QString& needle)
{
    return TextFolding::foldForSearch(haystack).contains(TextFolding::foldForSearch(needle));
}

// Two spellings of one text must fold alike, and containment must follow from folding.
TEST(TextFolding, ContainmentIgnoresCaseAndForm)
{
    const QString eAcuteComposed = QStringLiteral("caf\u00e9");
    const QString eAcuteDecomposed = QStringLiteral("cafe\u0301");
    // The cases expect sharp s and capital sharp s to match "ss", the fi ligature to match "fi",
    // and a dotted capital I, composed or not, to match plain i. Dotless i stays apart from both i
    // and I, and a dot above other letters is kept, so "ż" never matches "z".
    const FoldCase cases[] = {
        {"ascii case", "Gmail account", "GMAIL", true},
        {"ascii miss", "Gmail account", "yahoo", false},
        {"sharp s by double s", QStringLiteral("Stra\u00dfe 5"), "STRASSE", true},
        {"double s by sharp s", "strasse", QStringLiteral("STRA\u00dfE"), true},
        {"capital sharp s", QStringLiteral("STRA\u1e9eE"), "strasse", true},
        {"ligature fi", QStringLiteral("\ufb01le"), "FILE", true},
        {"nfd needle, nfc text", eAcuteComposed, eAcuteDecomposed, true},
        {"nfc needle, nfd text", eAcuteDecomposed, eAcuteComposed, true},
        {"capital accented, decomposed", QStringLiteral("CAFE\u0301"), eAcuteComposed, true},
        {"accent is not removed", eAcuteComposed, "cafe", false},
        {"greek final sigma", QStringLiteral("\u039f\u0394\u039f\u03a3"),
         QStringLiteral("\u03bf\u03b4\u03bf\u03c2"), true},
        {"turkish dotted capital, plain needle", QStringLiteral("\u0130stanbul"), "istanbul", true},
        {"turkish dotted capital, capital needle", QStringLiteral("\u0130STANBUL"), "ISTANBUL", true},
        {"turkish dotted capital decomposed", QStringLiteral("I\u0307stanbul"),
         QStringLiteral("\u0130stanbul"), true},
        {"dotless i stays its own letter", "Istanbul", QStringLiteral("\u0131stanbul"), false},
        {"capital I is not dotless", QStringLiteral("\u0131s\u0131k"), QStringLiteral("I\u015eIK"),
         false},
        {"dotless i exact", QStringLiteral("\u0131s\u0131k"), QStringLiteral("\u0131s\u0131k"), true},
        {"dot above kept on other letters", QStringLiteral("\u017c"), "z", false},
        {"emoji", QStringLiteral("Bank \U0001F3E6 card"), QStringLiteral("\U0001F3E6"), true},
        {"emoji with case around", QStringLiteral("\U0001F511 KEY"), QStringLiteral("\U0001F511 key"),
         true},
        {"other emoji", QStringLiteral("\U0001F3E6"), QStringLiteral("\U0001F511"), false},
        {"cjk", QStringLiteral("\u9280\u884c"), QStringLiteral("\u884c"), true},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(folds(c.haystack, c.needle), c.found);
    }
}

TEST(TextFolding, ComposedAndDecomposedFoldToTheSameString)
{
    const QString samples[] = {
        QStringLiteral("Caf\u00e9 \u00c5ngstr\u00f6m \u0130zmir \u1e9e \u00df \U0001F600"),
        QStringLiteral("\u1e69\u0323 q\u0307\u0323 \u01c4 \u0149 \u1f80"),
    };
    for (const QString& s : samples) {
        // Each sample, normalized both ways, must fold to one identical string.
        const QString nfc = s.normalized(QString::NormalizationForm_C);
        const QString nfd = s.normalized(QString::NormalizationForm_D);
        EXPECT_EQ(TextFolding::foldForSearch(nfc), TextFolding::foldForSearch(nfd));
        // Folding twice changes nothing more.
        EXPECT_EQ(TextFolding::foldForSearch(TextFolding::foldForSearch(nfc)),
                  TextFolding::foldForSearch(nfc));
    }
}

TEST(TextFolding, AsciiFastPathAgreesWithTheFullPath)
{
    // The same letters with one non-ASCII character appended take the full path.
    const QString ascii = QStringLiteral("Hello WORLD 123 _-@.");
    const QString marker = QStringLiteral("\u00e9");
    // Appending é sends the text down the general path. Since é stays at the end, the ASCII part
    // must fold the same either way.
    EXPECT_EQ(TextFolding::foldForSearch(ascii) + marker,
              TextFolding::foldForSearch(ascii + marker));
    EXPECT_EQ(TextFolding::foldForSearch(ascii), QStringLiteral("hello world 123 _-@."));
    // An empty string folds to an empty string.
    EXPECT_EQ(TextFolding::foldForSearch(QString()), QString());
}

} // namespace
