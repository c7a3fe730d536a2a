/*
 * Turns model Values into keys and orders them totally. Keys compare by rank first: null is 0,
 * booleans and every number share rank 1, and dates, strings and other types rank by their
 * Value::Type. Within a rank, numbers compare exactly across signed, unsigned and double, with NaN
 * first. Strings compare either as plain or case-folded text or by collator sort keys. keysFor
 * makes one collator for a whole list, while make reuses a caller's collator or falls back to
 * keysFor for a single value.
 */
#include "platform/controllers/sort_key.h"

#include <QCollator>
#include <QLocale>

#include <cmath>

namespace {

// Collator and QString comparisons may return any negative or positive int; this maps them to -1,
// 0 or 1.
int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

template <typename T>
int threeWay(T x, T y) { return x < y ? -1 : (x > y ? 1 : 0); }

// NaN before every other value, so that doubles are totally ordered.
int compareDoubles(double x, double y)
{
    // NaN equals NaN and comes before every other double, for example compareDoubles(NaN, -inf) is
    // -1.
    const bool xn = std::isnan(x), yn = std::isnan(y);
    if (xn || yn)
        return xn == yn ? 0 : (xn ? -1 : 1);
    return threeWay(x, y);
}

// 2^63 and 2^64 are exact doubles. Testing d against them keeps the later casts from trunc(d)
// inside the integer's range.
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

// Exact order of an integer and a finite-or-infinite (not NaN) double.
int compareSignedReal(std::int64_t i, double d)
{
    // Any d at or above 2^63 exceeds every int64, and any d below -2^63 is under every int64. For
    // i = 5 and d = 5.5, the whole part 5 equals i and the fraction 0.5 is positive, so the result
    // is -1. For d = -5.5 and i = -5, the fraction is -0.5, so the result is 1.
    if (d >= kTwoPow63)
        return -1;
    if (d < -kTwoPow63)
        return 1;
    const double whole = std::trunc(d);
    const auto t = static_cast<std::int64_t>(whole);
    if (i != t)
        return i < t ? -1 : 1;
    const double fraction = d - whole;
    return fraction > 0 ? -1 : (fraction < 0 ? 1 : 0);
}

int compareUnsignedReal(std::uint64_t u, double d)
{
    // A negative d is below every unsigned value, so its fraction here is never negative. For u =
    // 3 and d = 3.25 the result is -1.
    if (d < 0)
        return 1;
    if (d >= kTwoPow64)
        return -1;
    const double whole = std::trunc(d);
    const auto t = static_cast<std::uint64_t>(whole);
    if (u != t)
        return u < t ? -1 : 1;
    return d > whole ? -1 : 0;
}

bool isCLocale(const QCollator* collator)
{
    // With no collator, or one in the C locale, makeWith keeps plain text instead of collation
    // keys.
    return !collator || collator->locale().language() == QLocale::C;
}

} // namespace

SortKey SortKey::makeWith(const Value& value, const QCollator* collator, bool cLocale,
                          Qt::CaseSensitivity caseSensitivity)
{
    SortKey key;
    switch (value.type()) {
    case Value::Type::Null:
        key.m_rank = 0;
        return key;
    case Value::Type::Bool:
    case Value::Type::Int:
        key.m_rank = 1;
        key.m_numberKind = NumberKind::Signed;
        key.m_signed = value.toInt64();
        return key;
    case Value::Type::UInt:
        key.m_rank = 1;
        key.m_numberKind = NumberKind::Unsigned;
        key.m_unsigned = value.toUInt64();
        return key;
    case Value::Type::Real:
        key.m_rank = 1;
        key.m_numberKind = NumberKind::Real;
        key.m_real = value.toDouble();
        return key;
    case Value::Type::Date:
        key.m_rank = int(Value::Type::Date);
        key.m_real = value.toDate().secondsSince2001;
        return key;
    case Value::Type::String:
        key.m_rank = int(Value::Type::String);
        // There are three text forms: with no collator the exact string; in the C locale the
        // string, case-folded when case-insensitive; otherwise the collator's sort key.
        if (!collator)
            key.m_text = *value.stringPtr();
        else if (cLocale)
            key.m_text = caseSensitivity == Qt::CaseInsensitive ? value.stringPtr()->toCaseFolded()
                                                                 : *value.stringPtr();
        else
            key.m_collation = collator->sortKey(*value.stringPtr());
        return key;
    default:
        key.m_rank = int(value.type());
        return key;
    }
}

std::vector<SortKey> SortKey::keysFor(const std::vector<Value>& values, TextComparison comparison)
{
    std::vector<SortKey> keys;
    keys.reserve(values.size());
    // Compare ignores the locale. The localized comparisons share one default-locale collator
    // across all the values.
    if (comparison == TextComparison::Compare) {
        for (const Value& v : values)
            keys.push_back(makeWith(v, nullptr, true, Qt::CaseSensitive));
        return keys;
    }
    QCollator collator{QLocale()};
    const Qt::CaseSensitivity cs = comparison == TextComparison::LocalizedCaseInsensitiveCompare
                                       ? Qt::CaseInsensitive
                                       : Qt::CaseSensitive;
    collator.setCaseSensitivity(cs);
    const bool cLocale = isCLocale(&collator);
    for (const Value& v : values)
        keys.push_back(makeWith(v, &collator, cLocale, cs));
    return keys;
}

SortKey SortKey::make(const Value& value, TextComparison comparison, const QCollator* collator)
{
    if (comparison == TextComparison::Compare)
        return makeWith(value, nullptr, true, Qt::CaseSensitive);
    // A caller's collator keeps its own case sensitivity, whatever the comparison asks.
    if (collator)
        return makeWith(value, collator, isCLocale(collator), collator->caseSensitivity());
    return keysFor({value}, comparison).front();
}

int SortKey::compareNumbers(const SortKey& a, const SortKey& b)
{
    if (a.m_numberKind == NumberKind::Real && b.m_numberKind == NumberKind::Real)
        return compareDoubles(a.m_real, b.m_real);
    if (a.m_numberKind == NumberKind::Real || b.m_numberKind == NumberKind::Real) {
        const bool aReal = a.m_numberKind == NumberKind::Real;
        const SortKey& real = aReal ? a : b;
        const SortKey& integer = aReal ? b : a;
        // c orders the integer against the real and is negated when a is the real. c = 1 puts NaN
        // before the integer.
        int c; // integer against real
        if (std::isnan(real.m_real))
            c = 1; // NaN first
        else if (integer.m_numberKind == NumberKind::Signed)
            c = compareSignedReal(integer.m_signed, real.m_real);
        else
            c = compareUnsignedReal(integer.m_unsigned, real.m_real);
        return aReal ? -c : c;
    }
    // Two integers, exactly across signed and unsigned.
    if (a.m_numberKind == b.m_numberKind)
        return a.m_numberKind == NumberKind::Signed ? threeWay(a.m_signed, b.m_signed)
                                                    : threeWay(a.m_unsigned, b.m_unsigned);
    const bool aSigned = a.m_numberKind == NumberKind::Signed;
    const std::int64_t s = aSigned ? a.m_signed : b.m_signed;
    const std::uint64_t u = aSigned ? b.m_unsigned : a.m_unsigned;
    // A negative signed value is below every unsigned one, and a non-negative one converts without
    // loss. For example, s = -1 and u = 0 gives -1.
    const int c = s < 0 ? -1 : threeWay(static_cast<std::uint64_t>(s), u);
    return aSigned ? c : -c;
}

int SortKey::compare(const SortKey& a, const SortKey& b)
{
    // Different ranks are ordered by rank alone, so a number never meets a string's text.
    if (a.m_rank != b.m_rank)
        return threeWay(a.m_rank, b.m_rank);
    switch (a.m_rank) {
    case 1:
        return compareNumbers(a, b);
    case int(Value::Type::Date):
        return compareDoubles(a.m_real, b.m_real);
    case int(Value::Type::String):
        // Collation keys are used only when both keys carry one; otherwise the stored text is
        // compared code unit by code unit.
        if (a.m_collation && b.m_collation)
            return sign(a.m_collation->compare(*b.m_collation));
        return sign(a.m_text.compare(b.m_text, Qt::CaseSensitive));
    // Within rank 0 (null) and the other ranks, all keys are equal.
    default:
        return 0;
    }
}
