#pragma once

// The order of values under a sort rule, as keys made once per sort.
//
// - A total order over every kind of value, so that no sort can be inconsistent: missing
//   (null) first, then numbers (booleans, integers and reals compared by exact value across
//   kinds; NaN before every other number), then strings, then data, then dates (NaN first),
//   then the remaining kinds by kind. Values of one of the remaining kinds tie.
// - Strings by the comparison: literal (UTF-16 code units of the canonically decomposed
//   text, case-sensitive: "é" and "e" + U+0301 are equal), or the user's locale (QLocale's
//   default) through a collation key made once per value, case-sensitive or not. The "C"
//   (POSIX) locale names no collation: it collates by the root collation.
// - Equal keys tie: a stable sort keeps their earlier order.
// - A large column is keyed in parts on the machine's threads (ParallelParts); the values
//   are only read meanwhile. Case ignored under a collation without tailoring, a column of
//   printable ASCII alone is keyed by the ranks the collator gives its characters (the same
//   order, at a byte a character).
// - The keys of one column sit in one buffer with a short prefix inline, so that most
//   comparisons during a sort read no more than the two items.
//
// Failure rules: none; every value has a key. Should the collation library refuse the
// locale, text is compared literally (on case-folded text when case is ignored).

#include "platform/value/value.h"

#include <QByteArray>
#include <QLocale>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct UCollator;

enum class TextComparison {
    Compare,                         // literal, case-sensitive
    LocalizedCompare,                // the user's locale
    LocalizedCaseInsensitiveCompare, // the user's locale, ignoring case
};

class SortKeys {
public:
    // The keys of values under a comparison, collated in `locale`.
    SortKeys(const std::vector<Value>& values, TextComparison comparison, const QLocale& locale = QLocale());
    ~SortKeys();
    SortKeys(const SortKeys&) = delete;
    SortKeys& operator=(const SortKeys&) = delete;
    SortKeys(SortKeys&&) noexcept;
    SortKeys& operator=(SortKeys&&) noexcept;

    std::size_t size() const { return m_items.size(); }
    // Negative, 0 or positive: a strict weak order over the values given.
    int compare(std::size_t i, std::size_t j) const;

    // The order of two values alone (keys made for this one call).
    static int compareValues(const Value& a, const Value& b, TextComparison comparison,
                             const QLocale& locale = QLocale());

private:
    enum class NumberKind : std::uint8_t { Signed, Unsigned, Real };
    struct Item {
        std::uint8_t rank = 0; // 0 missing, 1 number, then the value's type
        NumberKind numberKind = NumberKind::Signed;
        std::uint32_t length = 0; // text key bytes
        std::uint64_t prefix = 0; // the first 8 key bytes, big-endian, zero-padded
        union {
            std::int64_t s;
            std::uint64_t u;
            double r; // also a date's seconds
        } number{0};
        std::size_t offset = 0; // text key bytes in m_bytes
    };

    static int compareNumbers(const Item& a, const Item& b);
    int compareText(const Item& a, const Item& b) const;
    // The rank of each printable ASCII character when the collator orders printable ASCII
    // text as the sequence of its characters' ranks (case ignored, no tailoring); 0 for others.
    using AsciiRanks = std::array<std::uint8_t, 128>;
    static std::optional<AsciiRanks> asciiRanks(TextComparison comparison, const QByteArray& collation);
    // The key of one value, its text key bytes appended to `bytes` (offset within them); false,
    // with nothing appended worth keeping, for a text that the ranks cannot key.
    static bool makeKey(const Value& value, Item& item, std::string& bytes, UCollator* collator,
                        bool foldLiteral, const AsciiRanks* ranks);
    // Makes room for size bytes; a buffer left behind is wiped.
    static void reserveWiping(std::string& bytes, std::size_t size);

    std::vector<Item> m_items;
    std::string m_bytes; // text keys: collation keys, or UTF-16 big-endian for literal order
};
