/*
 * Reads dynamically typed QVariant values as fixed-width numbers, flags, counts, strings or data,
 * and compares two of them, without relying on QVariant's own conversions. Every public reading
 * first unwraps a model Value with plain(), then classifies the result through numberOf() into a
 * Number that holds the widest signed, unsigned or real form. The integer readings cut that
 * Number's 64-bit pattern down. intValue, floatValue and boolValue fall back to the string parsers
 * below when the unwrapped value is a QString. listOf() brings each kind of array to a common
 * QVariantList so that isEqualObject can recurse element by element.
 */
#include "toolkit/transformers/value_readings.h"

#include "platform/ui/value_transformer.h"

#include <QLocale>
#include <QStringList>
#include <QVariantList>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace ValueReadings {

namespace {

// A number as read from a QVariant, in the widest form of its kind.
struct Number {
    // Only the member named by kind is meaningful and the other two stay 0; a default Number is
    // Signed 0, which is exactly what bool false produces.
    enum class Kind { Signed, Unsigned, Real } kind = Kind::Signed;
    std::int64_t s = 0;
    std::uint64_t u = 0;
    double d = 0.0;

    // The integer a number stands for, in 64 bits: reals truncate toward zero and saturate.
    std::uint64_t bits() const
    {
        // Signed values keep their two's-complement bits: s = -1 gives 0xFFFFFFFFFFFFFFFF, so a
        // later mask of 0xFFFF yields 65535, which then reads as int16 -1.
        switch (kind) {
        case Kind::Signed: return static_cast<std::uint64_t>(s);
        case Kind::Unsigned: return u;
        case Kind::Real: return static_cast<std::uint64_t>(truncatedReal());
        }
        return 0;
    }

    // Clamps the real into int64 before casting, because casting a double outside the target range
    // is undefined behaviour; 3.9 gives 3, -3.9 gives -3, and 1e19 gives INT64_MAX.
    std::int64_t truncatedReal() const
    {
        if (std::isnan(d))
            return 0;
        // 2^63 is exactly representable; anything at or beyond it saturates.
        constexpr double kLimit = 9223372036854775808.0;
        if (d >= kLimit)
            return std::numeric_limits<std::int64_t>::max();
        // The lower bound is strict: -2^63 itself is INT64_MIN and converts exactly in the final
        // cast.
        if (d < -kLimit)
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
};

// Classifies by the exact meta type id after unwrapping; strings, lists, byte arrays and every
// other type give nullopt, so a numeric-looking string is never a Number here.
std::optional<Number> numberOf(const QVariant& raw)
{
    const QVariant v = plain(raw);
    if (!v.isValid())
        return std::nullopt;
    Number n;
    switch (v.metaType().id()) {
    // bool counts as signed 0 or 1, so true reads as 1 in the integer and float readings and
    // equals 1 in isEqualObject.
    case QMetaType::Bool:
        n.s = v.toBool() ? 1 : 0;
        return n;
    // Char is grouped with the signed types; toLongLong widens each of these to 64 bits.
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        n.s = v.toLongLong();
        return n;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        n.kind = Number::Kind::Unsigned;
        n.u = v.toULongLong();
        return n;
    case QMetaType::Float:
        n.kind = Number::Kind::Real;
        // Widening float to double is exact, so nothing is lost before the later truncation or
        // comparison.
        n.d = static_cast<double>(v.value<float>());
        return n;
    case QMetaType::Double:
        n.kind = Number::Kind::Real;
        n.d = v.toDouble();
        return n;
    default: return std::nullopt;
    }
}

// Only QString counts as a string; a QByteArray holding text does not.
bool isStringVariant(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString;
}

// Skips white space (as QChar::isSpace: blanks, tabs, line breaks) from `i`.
qsizetype skipSpace(const QString& s, qsizetype i)
{
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

// Accepts only '0' to '9', so other Unicode decimal digits, which QChar::isDigit would accept,
// stop the parsers.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The list form of an array value, or nothing for anything else.
std::optional<QVariantList> listOf(const QVariant& raw)
{
    // A QStringList becomes a QVariantList of QString items, so its elements compare like any
    // other strings.
    const QVariant v = plain(raw);
    switch (v.metaType().id()) {
    case QMetaType::QVariantList: return v.toList();
    case QMetaType::QStringList: {
        QVariantList items;
        for (const QString& s : v.toStringList())
            items.append(s);
        return items;
    }
    default: break;
    }
    if (v.metaType() == QMetaType::fromType<Value>()) {
        // A Value that is not an array gives a null ArrayPtr and therefore nullopt; each element
        // goes through variantFromValue, the same conversion plain() uses.
        const ArrayPtr array = v.value<Value>().toArray();
        if (!array)
            return std::nullopt;
        QVariantList items;
        items.reserve(static_cast<qsizetype>(array->size()));
        for (const Value& item : *array)
            items.append(variantFromValue(item));
        return items;
    }
    return std::nullopt;
}

} // namespace

// Unwraps one level only; any other type passes through unchanged, an invalid QVariant included.
QVariant plain(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Value>())
        return variantFromValue(value.value<Value>());
    return value;
}

// True only for bool, integer and floating types; a string such as "42" is not a number.
bool isNumber(const QVariant& value)
{
    return numberOf(value).has_value();
}

std::optional<std::int16_t> shortValue(const QVariant& value)
{
    const auto n = numberOf(value);
    if (!n)
        return std::nullopt;
    // Example: a double 70000.7 truncates to 70000 = 0x11170, whose low 16 bits 0x1170 read 4464;
    // 40000 reads -25536. The unsigned intermediate holds the masked bits before they are taken as
    // signed.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n->bits() & 0xFFFFu));
}

std::optional<std::int32_t> intValue(const QVariant& value)
{
    // Numbers win over strings: the value is checked for a QString only when numberOf fails.
    // Example: 4294967297.0 truncates to 2^32 + 1, whose low 32 bits read 1.
    if (const auto n = numberOf(value))
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(n->bits() & 0xFFFFFFFFu));
    const QVariant v = plain(value);
    if (isStringVariant(v))
        return intValueOfString(v.toString());
    return std::nullopt;
}

std::optional<std::int64_t> longValue(const QVariant& value)
{
    const auto n = numberOf(value);
    if (!n)
        return std::nullopt;
    // An unsigned 2^64 - 1 keeps its bits and reads -1; a real beyond the range has already been
    // saturated by truncatedReal.
    return static_cast<std::int64_t>(n->bits());
}

namespace {

// Example: 1e39 gives +inf, -1e39 gives -inf, and 1e38 converts normally; NaN fails both
// comparisons and stays NaN through the cast.
float toFloat(double d)
{
    // Beyond the single-precision range the conversion is not defined in C++: give infinity.
    constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
    if (d > kMax)
        return std::numeric_limits<float>::infinity();
    if (d < -kMax)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

} // namespace

std::optional<float> floatValue(const QVariant& value)
{
    if (const auto n = numberOf(value)) {
        switch (n->kind) {
        // Integers convert to a nearby float, so large ones lose their low digits: 16777217 reads
        // 16777216.
        case Number::Kind::Signed: return static_cast<float>(n->s);
        case Number::Kind::Unsigned: return static_cast<float>(n->u);
        case Number::Kind::Real: return toFloat(n->d);
        }
    }
    const QVariant v = plain(value);
    if (isStringVariant(v))
        return floatValueOfString(v.toString());
    return std::nullopt;
}

std::optional<bool> boolValue(const QVariant& value)
{
    // A real is true for any non-zero value, 0.1 and NaN included, since NaN != 0.0 holds.
    if (const auto n = numberOf(value)) {
        switch (n->kind) {
        case Number::Kind::Signed: return n->s != 0;
        case Number::Kind::Unsigned: return n->u != 0;
        case Number::Kind::Real: return n->d != 0.0;
        }
    }
    const QVariant v = plain(value);
    if (isStringVariant(v))
        return boolValueOfString(v.toString());
    return std::nullopt;
}

// A QVariant still holding a Value after plain() is counted only when it is an array; strings and
// numbers have no count.
std::optional<std::int64_t> count(const QVariant& value)
{
    const QVariant v = plain(value);
    if (v.metaType() == QMetaType::fromType<Value>()) {
        if (const ArrayPtr array = v.value<Value>().toArray())
            return static_cast<std::int64_t>(array->size());
        return std::nullopt;
    }
    switch (v.metaType().id()) {
    case QMetaType::QVariantList: return static_cast<std::int64_t>(v.toList().size());
    case QMetaType::QStringList: return static_cast<std::int64_t>(v.toStringList().size());
    default: return std::nullopt;
    }
}

// There is no conversion: a number does not read as its decimal text, and only a QString passes.
std::optional<QString> stringValue(const QVariant& value)
{
    const QVariant v = plain(value);
    if (isStringVariant(v))
        return v.toString();
    return std::nullopt;
}

// Only a QByteArray passes; a QString is not encoded into bytes.
std::optional<QByteArray> dataValue(const QVariant& value)
{
    const QVariant v = plain(value);
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

// ---------------------------------------------------------------- strings

std::int32_t intValueOfString(const QString& s)
{
    // Parsing stops at the first non-digit and ignores the rest: "  -12abc" gives -12, "abc" and
    // "+" give 0, and "99999999999" gives INT32_MAX.
    qsizetype i = skipSpace(s, 0);
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    // Accumulate as a negative magnitude so that INT32_MIN itself fits.
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t acc = 0;
    bool overflow = false;
    // After an overflow the loop still consumes digits but no longer accumulates, so acc cannot
    // grow past one step beyond kMin.
    for (; i < s.size() && isAsciiDigit(s.at(i)); ++i) {
        if (overflow)
            continue;
        // Example: for "-2147483648", acc reaches exactly kMin, so there is no overflow and the
        // negative branch returns it. "2147483648" builds the same acc, but -acc exceeds
        // INT32_MAX, so it saturates.
        acc = acc * 10 - (s.at(i).unicode() - u'0');
        if (acc < kMin)
            overflow = true;
    }
    if (negative)
        return overflow ? std::numeric_limits<std::int32_t>::min() : static_cast<std::int32_t>(acc);
    if (overflow || -acc > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(-acc);
}

double doubleValueOfString(const QString& s)
{
    // Take the longest prefix of the form [sign] digits [. digits] [e [sign] digits] with at
    // least one mantissa digit, then convert it in the C locale (the process locale may use
    // a decimal comma).
    qsizetype i = skipSpace(s, 0);
    std::string text;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) {
        if (s.at(i) == u'-')
            text.push_back('-');
        ++i;
    }
    // Counts digits on both sides of the point, so ".5" and "5." qualify, while a lone "." or "-"
    // gives 0.
    qsizetype mantissaDigits = 0;
    for (; i < s.size() && isAsciiDigit(s.at(i)); ++i, ++mantissaDigits)
        text.push_back(static_cast<char>(s.at(i).unicode()));
    if (i < s.size() && s.at(i) == u'.') {
        text.push_back('.');
        ++i;
        for (; i < s.size() && isAsciiDigit(s.at(i)); ++i, ++mantissaDigits)
            text.push_back(static_cast<char>(s.at(i).unicode()));
    }
    if (mantissaDigits == 0)
        return 0.0;
    // The exponent is appended only when at least one digit follows the e and its sign; in "2e" or
    // "2e+" the e is dropped and 2 is converted.
    if (i < s.size() && (s.at(i) == u'e' || s.at(i) == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s.at(j) == u'+' || s.at(j) == u'-')) {
            exponent.push_back(static_cast<char>(s.at(j).unicode()));
            ++j;
        }
        if (j < s.size() && isAsciiDigit(s.at(j))) {
            for (; j < s.size() && isAsciiDigit(s.at(j)); ++j)
                exponent.push_back(static_cast<char>(s.at(j).unicode()));
            text += exponent;
        }
    }
    // Created once and reused; strtod_l with this locale reads '.' as the decimal point whatever
    // setlocale has chosen.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!cLocale) // cannot happen for "C" short of memory exhaustion
        return QLocale::c().toDouble(QString::fromLatin1(text.c_str()));
    // strtod gives +-HUGE_VAL on overflow and 0 (or a subnormal) on underflow.
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// Parses in double first, then narrows with the same infinity rule as numbers: "1e39" gives +inf.
float floatValueOfString(const QString& s)
{
    return toFloat(doubleValueOfString(s));
}

// Example: " -007" skips the sign and the zeros and sees '7', so it is true. "0", "-0" and "" run
// out of text and are false. "0.5", "no" and "false" stop on a character outside the set and are
// false.
bool boolValueOfString(const QString& s)
{
    qsizetype i = skipSpace(s, 0);
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        ++i;
    while (i < s.size() && s.at(i) == u'0')
        ++i;
    if (i >= s.size())
        return false;
    const char16_t c = s.at(i).unicode();
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// ---------------------------------------------------------------- equality

bool isEqualObject(const QVariant& a, const QVariant& b)
{
    // Two invalid values are equal; an invalid value and a valid one never are.
    const QVariant pa = plain(a);
    const QVariant pb = plain(b);
    if (!pa.isValid() || !pb.isValid())
        return !pa.isValid() && !pb.isValid();

    const auto na = numberOf(pa);
    const auto nb = numberOf(pb);
    // Once either side is a number, the result is decided here: a number never equals a
    // non-number, so 1 and "1" differ.
    if (na || nb) {
        if (!na || !nb)
            return false;
        // long double holds every 64-bit integer exactly, so mixed kinds compare by value.
        const auto wide = [](const Number& n) -> long double {
            switch (n.kind) {
            case Number::Kind::Signed: return static_cast<long double>(n.s);
            case Number::Kind::Unsigned: return static_cast<long double>(n.u);
            case Number::Kind::Real: return static_cast<long double>(n.d);
            }
            return 0.0L;
        };
        // Two integers compare without floating point: the same kind compares by bits, and mixed
        // kinds match only when the signed one is non-negative, so -1 and UINT64_MAX differ though
        // their bits match.
        if (na->kind != Number::Kind::Real && nb->kind != Number::Kind::Real) {
            if (na->kind == nb->kind)
                return na->bits() == nb->bits();
            const Number& sn = na->kind == Number::Kind::Signed ? *na : *nb;
            const Number& un = na->kind == Number::Kind::Signed ? *nb : *na;
            return sn.s >= 0 && static_cast<std::uint64_t>(sn.s) == un.u;
        }
        // With a real on either side, both go through long double: 1 equals 1.0, true equals 1.0,
        // and NaN equals nothing, itself included.
        return wide(*na) == wide(*nb);
    }

    const auto la = listOf(pa);
    const auto lb = listOf(pb);
    // Lists compare in order and recursively; a list never equals a non-list, and [1, 2] equals
    // [true, 2.0].
    if (la || lb) {
        if (!la || !lb || la->size() != lb->size())
            return false;
        for (qsizetype i = 0; i < la->size(); ++i)
            if (!isEqualObject(la->at(i), lb->at(i)))
                return false;
        return true;
    }

    // Non-array model Values compare with Value's own operator==; a Value never equals a plain
    // QVariant here.
    const bool va = pa.metaType() == QMetaType::fromType<Value>();
    const bool vb = pb.metaType() == QMetaType::fromType<Value>();
    if (va || vb)
        return va && vb && pa.value<Value>() == pb.value<Value>();

    // The remaining types must match exactly before QVariant's own comparison, so a QString and a
    // QByteArray with the same text differ.
    if (pa.metaType() != pb.metaType())
        return false;
    return pa == pb;
}

} // namespace ValueReadings
