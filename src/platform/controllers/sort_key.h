#pragma once

// The order of values under a sort rule, as keys made once per sort.
//
// - A total order over every kind of value, so that no sort can be inconsistent: missing
//   (null) first, then numbers (booleans, integers and reals compared by exact value across
//   kinds; NaN before every other number), then strings, then data, then dates (NaN first),
//   then the remaining kinds by kind. Values of one of the remaining kinds tie.
// - Strings by the comparison: literal (UTF-16 code units, case-sensitive), or the user's
//   locale through a collation key computed once per value, case-sensitive or not. In the
//   "C" locale, which has no collation, the localized comparisons are literal, on case-folded
//   text when case is ignored.
// - Equal keys tie: a stable sort keeps their earlier order.
//
// Failure rules: none; every value has a key.

#include "platform/value/value.h"

#include <QCollatorSortKey>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QCollator;

enum class TextComparison {
    Compare,                         // literal, case-sensitive
    LocalizedCompare,                // the user's locale
    LocalizedCaseInsensitiveCompare, // the user's locale, ignoring case
};

class SortKey {
public:
    // The keys of values under a comparison, with one collator for all of them.
    static std::vector<SortKey> keysFor(const std::vector<Value>& values, TextComparison comparison);
    // One key. `collator` is used for the localized comparisons; without one, a collator of
    // the user's locale is made for this key.
    static SortKey make(const Value& value, TextComparison comparison, const QCollator* collator);

    // Negative, 0 or positive: a strict weak order over all keys.
    static int compare(const SortKey& a, const SortKey& b);

private:
    enum class NumberKind : std::uint8_t { Signed, Unsigned, Real };

    SortKey() = default;
    static SortKey makeWith(const Value& value, const QCollator* collator, bool cLocale,
                            Qt::CaseSensitivity caseSensitivity);
    static int compareNumbers(const SortKey& a, const SortKey& b);

    int m_rank = 0; // by kind: 0 missing, 1 number, then the value's type
    NumberKind m_numberKind = NumberKind::Signed;
    std::int64_t m_signed = 0;
    std::uint64_t m_unsigned = 0;
    double m_real = 0.0; // also a date's seconds
    QString m_text;      // literal comparison
    std::optional<QCollatorSortKey> m_collation;
};
