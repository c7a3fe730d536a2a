/*
 * Tests SortKeys, which builds keys for a list of Values under a TextComparison and locale and
 * compares entries by index, together with its static compareValues and the ArrayController
 * sorting that uses the same order. A seeded generator mixes null, booleans, 64-bit integers at
 * their limits, doubles including infinities and NaN, texts, dates and byte arrays. On these
 * values the tests check that the order is a strict weak order, pin the order between kinds and
 * between number types, and check that controller sorting is consistent and stable. Further tests
 * show that filter changes reuse the sorted order until an object is reported changed, and cover
 * literal, localized, case-insensitive and canonically equivalent text comparison.
 */
#include "platform/controllers/sort_keys.h"

#include "platform/controllers/array_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

Value randomValue(std::mt19937& rng)
{
    static const char* const words[] = {"apple", "Apple", "zebra", "Zebra", "", "b", "B",
                                        "\u00e9clair", "eclair", "10", "9"};
    static const double reals[] = {0.0, -0.0, 0.5, -1.5, 1e300, -1e300,
                                   9007199254740992.0, 9223372036854775808.0,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    static const qint64 ints[] = {0, 1, -1, 9007199254740993LL, 9007199254740992LL,
                                  std::numeric_limits<qint64>::max(),
                                  std::numeric_limits<qint64>::min()};
    // Cases 5 and 6 both yield text, so two draws in nine are texts; case 8 falls through to a
    // byte array.
    switch (rng() % 9) {
    case 0: return Value();
    case 1: return Value(bool(rng() % 2));
    case 2: return Value(ints[rng() % std::size(ints)]);
    // Yields the largest unsigned value minus 0, 1 or 2, values no signed 64-bit integer holds.
    case 3: return Value(std::numeric_limits<quint64>::max() - quint64(rng() % 3));
    case 4: return Value(reals[rng() % std::size(reals)]);
    case 5:
    case 6: return Value(QString::fromUtf8(words[rng() % std::size(words)]));
    // One date in five is NaN; the rest fall in -3 to 3.
    case 7: return Value(Date{rng() % 5 == 0 ? std::nan("") : double(rng() % 7) - 3.0});
    default: return Value(QByteArray("x"));
    }
}

const TextComparison kComparisons[] = {TextComparison::Compare, TextComparison::LocalizedCompare,
                                      TextComparison::LocalizedCaseInsensitiveCompare};

// For every comparison, in a collating locale and in "C", the order on random mixed values
// is a strict weak order: irreflexive, antisymmetric, transitive, with transitive ties.
TEST(SortKeys, MixedValuesAreInAStrictWeakOrder)
{
    // A fixed seed makes every run draw the same values.
    std::mt19937 rng(12345);
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c(),
                                  QLocale(QLocale::Turkish, QLocale::Turkey)})
    for (TextComparison comparison : kComparisons) {
        std::vector<Value> values;
        for (int i = 0; i < 60; ++i)
            values.push_back(randomValue(rng));
        // Each pass builds keys for 60 fresh values under one locale and one comparison.
        const SortKeys keys(values, comparison, locale);
        const std::size_t n = keys.size();
        // The full n by n table of compare results is filled once, so the property checks below
        // only read it.
        std::vector<int> c(n * n);
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = 0; b < n; ++b)
                c[a * n + b] = keys.compare(a, b);
        for (std::size_t a = 0; a < n; ++a) {
            // Irreflexive: every value ties with itself.
            ASSERT_EQ(c[a * n + a], 0);
            for (std::size_t b = 0; b < n; ++b) {
                // Antisymmetric: swapping the arguments negates the result.
                ASSERT_EQ(c[a * n + b], -c[b * n + a]) << a << " " << b;
                for (std::size_t d = 0; d < n; ++d) {
                    // Transitive: if a is at most b and b is at most d, then a is at most d.
                    if (c[a * n + b] <= 0 && c[b * n + d] <= 0) {
                        ASSERT_LE(c[a * n + d], 0) << a << " " << b << " " << d;
                    }
                    // Ties are transitive, so equal keys form consistent groups.
                    if (c[a * n + b] == 0 && c[b * n + d] == 0) {
                        ASSERT_EQ(c[a * n + d], 0) << a << " " << b << " " << d;
                    }
                }
            }
        }
    }
}

TEST(SortKeys, KindsAndNumbersInOrder)
{
    struct Case {
        Value lower, higher;
    };
    const qint64 big = 9007199254740993LL; // 2^53 + 1: no double holds it
    // Each pair must compare lower first, both ways: null before false; NaN before -1e308; -1
    // before the largest unsigned value; 2^53 as a double before big, which must not be rounded to
    // a double; a number before text; text before bytes of the same content; bytes before a date;
    // a NaN date before any other date.
    const Case cases[] = {
        {Value(), Value(false)},
        {Value(std::nan("")), Value(-1e308)},
        {Value(qint64(-1)), Value(std::numeric_limits<quint64>::max())},
        {Value(9007199254740992.0), Value(big)},
        {Value(qint64(2)), Value(2.5)},
        {Value(true), Value(qint64(2))},
        {Value(std::numeric_limits<qint64>::max()), Value(9223372036854775808.0)},
        {Value(std::numeric_limits<quint64>::max()), Value(std::numeric_limits<double>::infinity())},
        {Value(1e300), Value("a")},
        {Value("a"), Value(QByteArray("a"))},
        {Value(QByteArray("z")), Value(Date{-1e9})},
        {Value(Date{std::nan("")}), Value(Date{-1e9})},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_LT(SortKeys::compareValues(c.lower, c.higher, TextComparison::Compare), 0);
        EXPECT_GT(SortKeys::compareValues(c.higher, c.lower, TextComparison::Compare), 0);
    }
    // Integer 3 and real 3.0 tie, so numbers compare by value across kinds.
    EXPECT_EQ(SortKeys::compareValues(Value(qint64(3)), Value(3.0), TextComparison::Compare), 0);
}

// Sorting random mixed arrays in the controller gives an order in which every neighbour
// pair is in order, and equal keys keep their content order.
TEST(SortKeys, ControllerSortIsConsistentAndStable)
{
    std::mt19937 rng(777);
    for (int round = 0; round < 20; ++round) {
        const auto content = Array::create();
        for (int i = 0; i < 200; ++i) {
            // position records content order so the stability check can read it back.
            auto d = Dictionary::create({{"position", qint64(i)}});
            // One object in ten gets no value key.
            if (rng() % 10 != 0)
                d->insert("value", randomValue(rng));
            content->append(Value(d));
        }
        ArrayController controller;
        controller.setContent(content);
        // Over 20 rounds, round % 3 and round % 2 go through all six pairings of comparison and
        // direction.
        const auto comparison = TextComparison(round % 3);
        const bool ascending = round % 2 == 0;
        controller.setSortDescriptors({{"value", ascending, comparison}});
        const auto& rows = controller.arrangedObjects();
        ASSERT_EQ(rows.size(), content->size());
        for (std::size_t i = 1; i < rows.size(); ++i) {
            int c = ArrayController::compareValues(rows[i - 1]->value("value"),
                                                   rows[i]->value("value"), comparison, nullptr);
            if (!ascending)
                c = -c;
            ASSERT_LE(c, 0) << "row " << i;
            if (c == 0) {
                // Ties must keep increasing content position in both directions.
                ASSERT_LT(rows[i - 1]->value("position").toInt64(),
                          rows[i]->value("position").toInt64());
            }
        }
    }
}

// A change of the filter alone keeps the sorted order without sorting again; an edit told to
// the controller makes the next arrangement sort afresh.
TEST(SortKeys, FilterChangesReuseTheSortedOrderUntilAnObjectChanges)
{
    const auto content = Array::create();
    for (const char* name : {"delta", "alpha", "charlie", "bravo"})
        content->append(Dictionary::create({{"name", name}}));
    ArrayController controller;
    controller.setContent(content);
    controller.setSortDescriptors({{"name", true, TextComparison::Compare}});
    auto names = [&] {
        QStringList out;
        for (const DictionaryPtr& d : controller.arrangedObjects())
            out << d->value("name").toString();
        return out;
    };
    // With bravo hidden, the sorted rows are alpha, charlie, delta, with delta at arranged index
    // 2.
    controller.setFilterPredicate(
        [](const DictionaryPtr& d) { return d->value("name").toString() != "bravo"; });
    EXPECT_EQ(names(), (QStringList{"alpha", "charlie", "delta"}));

    const DictionaryPtr delta = controller.arrangedObjectAt(2);
    delta->insert("name", Value("aardvark"));
    // Clearing the filter reuses the earlier sorted order, so aardvark stays where delta was and
    // bravo returns in its sorted place.
    controller.setFilterPredicate({});
    // Not told: the edited row stays where it was (a row being edited does not move).
    EXPECT_EQ(names(), (QStringList{"alpha", "bravo", "charlie", "aardvark"}));
    controller.objectDidChange(delta);
    // After objectDidChange, the same call sorts again and aardvark moves to the front.
    controller.setFilterPredicate({});
    EXPECT_EQ(names(), (QStringList{"aardvark", "alpha", "bravo", "charlie"}));
}

TEST(SortKeys, TextByComparison)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* lower;
        const char* higher;
        TextComparison comparison;
    };
    // Literal Compare puts Zebra before apple, while both localized comparisons put apple first;
    // under LocalizedCompare, eclair precedes its accented form, which in turn precedes ezra; a
    // text sorts before a longer text that it begins.
    const Case cases[] = {
        {"Zebra", "apple", TextComparison::Compare},
        {"apple", "Zebra", TextComparison::LocalizedCompare},
        {"apple", "Zebra", TextComparison::LocalizedCaseInsensitiveCompare},
        {"eclair", "\u00e9clair", TextComparison::LocalizedCompare},
        {"\u00e9clair", "ezra", TextComparison::LocalizedCompare},
        {"abcdefgh", "abcdefghi", TextComparison::Compare}, // past the inline prefix
        {"abcdefghij1", "abcdefghij2", TextComparison::LocalizedCompare},
        {"A", "A\u0100", TextComparison::Compare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lower);
        const Value lower(QString::fromUtf8(c.lower)), higher(QString::fromUtf8(c.higher));
        EXPECT_LT(SortKeys::compareValues(lower, higher, c.comparison, us), 0);
        EXPECT_GT(SortKeys::compareValues(higher, lower, c.comparison, us), 0);
    }
    // Case-insensitive comparison ties apple and APPLE under both the US and the C locale, whereas
    // LocalizedCompare keeps them apart.
    EXPECT_EQ(SortKeys::compareValues(Value("apple"), Value("APPLE"),
                                      TextComparison::LocalizedCaseInsensitiveCompare, us),
              0);
    EXPECT_EQ(SortKeys::compareValues(Value("apple"), Value("APPLE"),
                                      TextComparison::LocalizedCaseInsensitiveCompare, QLocale::c()),
              0);
    EXPECT_NE(SortKeys::compareValues(Value("apple"), Value("APPLE"),
                                      TextComparison::LocalizedCompare, us),
              0);
}

// The "C" (POSIX) locale names no collation: the localized comparisons use the root collation.
// Canonically equivalent forms of a text are one text under every comparison.
TEST(SortKeys, RootCollationUnderTheCLocaleAndCanonicalEquivalence)
{
    const QLocale c = QLocale::c();
    // Each pair must compare lower first under both localized comparisons in the C locale.
    const std::pair<const char*, const char*> rootOrder[] = {
        {"apple", "Zebra"},
        {"\u0130stanbul", "\u00dcn\u00efc\u00f6d\u00e9"},
        {"eclair", "\u00e9clair"},
        {"\u00e9clair", "ezra"},
    };
    for (const TextComparison comparison :
         {TextComparison::LocalizedCompare, TextComparison::LocalizedCaseInsensitiveCompare})
        for (const auto& [lower, higher] : rootOrder) {
            SCOPED_TRACE(lower);
            EXPECT_LT(SortKeys::compareValues(Value(QString::fromUtf8(lower)),
                                              Value(QString::fromUtf8(higher)), comparison, c),
                      0);
        }

    const std::pair<const char*, const char*> equivalent[] = {
        {"Caf\u00e9", "Cafe\u0301"},
        {"\u212bngstr\u00f6m", "A\u030angstro\u0308m"}, // the angstrom sign is A with a ring
        {"\u1e69", "s\u0307\u0323"},                    // the same marks in another order
    };
    // Equivalence must hold in both locales and under all three comparisons, literal Compare
    // included.
    for (const QLocale& locale : {c, QLocale(QLocale::English, QLocale::UnitedStates)})
        for (const TextComparison comparison : {TextComparison::Compare, TextComparison::LocalizedCompare,
                                                TextComparison::LocalizedCaseInsensitiveCompare})
            for (const auto& [one, other] : equivalent) {
                SCOPED_TRACE(std::string(one) + " " + locale.name().toStdString() + " "
                             + std::to_string(int(comparison)));
                EXPECT_EQ(SortKeys::compareValues(Value(QString::fromUtf8(one)),
                                                  Value(QString::fromUtf8(other)), comparison, locale),
                          0);
            }
    // Literal order reads the decomposed text: an accented letter sorts beside its base letter.
    EXPECT_LT(SortKeys::compareValues(Value(QString::fromUtf8("Caf\u00e9")), Value("Cafz"),
                                      TextComparison::Compare),
              0);
    // In decomposed form Café is Cafe followed by a combining mark, so it sorts after Cafe, which
    // it begins.
    EXPECT_GT(SortKeys::compareValues(Value(QString::fromUtf8("Caf\u00e9")), Value("Cafe"),
                                      TextComparison::Compare),
              0);
}

} // namespace

namespace {

// A column of printable ASCII alone, keyed case-insensitively, orders every pair as the
// collator does: the same texts keyed beside one non-ASCII text (which makes every key the
// collator's) give the same answer for each pair, under the root order, an untailored locale
// and a tailored one (where "aa" is one letter).
TEST(SortKeys, PrintableAsciiColumnsOrderAsTheCollator)
{
    std::mt19937 rng(7);
    std::vector<Value> texts;
    // The fixed texts cover the empty string, case pairs, a double letter, leading and trailing
    // spaces, punctuation and digit strings.
    for (const char* fixed :
         {"", "a", "A", "aa", "Aa", "ab", "b", "z", "Z", " a", "a ", "a-b", "ab.", "10", "9"})
        texts.push_back(Value(QString::fromLatin1(fixed)));
    // 1200 random texts of length 0 to 5, drawn from 0x20 to 0x7E, the printable ASCII range.
    for (int i = 0; i < 1200; ++i) {
        QString text;
        const int length = int(rng() % 6);
        for (int c = 0; c < length; ++c)
            text.append(QChar(char16_t(0x20 + rng() % 95)));
        texts.push_back(Value(text));
    }
    // withOther is texts plus one non-ASCII text at the end, so indexes below texts.size() refer
    // to the same text in both key sets.
    std::vector<Value> withOther = texts;
    withOther.push_back(Value(QStringLiteral("\u00E9t\u00E9")));
    for (const char* name : {"C", "en_US", "da_DK"}) {
        const QLocale locale(QString::fromLatin1(name));
        for (const TextComparison comparison :
             {TextComparison::LocalizedCaseInsensitiveCompare, TextComparison::LocalizedCompare}) {
            const SortKeys ascii(texts, comparison, locale);
            const SortKeys collated(withOther, comparison, locale);
            for (std::size_t i = 0; i < texts.size(); ++i)
                for (std::size_t j = 0; j < texts.size(); ++j) {
                    const int a = ascii.compare(i, j), b = collated.compare(i, j);
                    // Only the signs are compared, since the two key sets may return different
                    // magnitudes for the same pair.
                    ASSERT_EQ((a > 0) - (a < 0), (b > 0) - (b < 0))
                        << name << " " << int(comparison) << " '" << texts[i].toString().toStdString()
                        << "' '" << texts[j].toString().toStdString() << "'";
                }
        }
    }
}

} // namespace
