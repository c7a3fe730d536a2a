#include "platform/controllers/sort_keys.h"

#include "platform/crypto/secure_bytes.h"
#include "platform/services/parallel_parts.h"

#include <openssl/crypto.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

template <typename T>
int threeWay(T x, T y)
{
    return x < y ? -1 : (x > y ? 1 : 0);
}

// NaN before every other value, so that doubles are totally ordered.
int compareDoubles(double x, double y)
{
    const bool xn = std::isnan(x), yn = std::isnan(y);
    if (xn || yn)
        return xn == yn ? 0 : (xn ? -1 : 1);
    return threeWay(x, y);
}

constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

// Exact order of an integer and a double that is not NaN.
int compareSignedReal(std::int64_t i, double d)
{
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

// Clears every byte the string holds, up to its capacity (a shorter key may have been
// written over a longer one).
void wipe(std::string& bytes)
{
    bytes.resize(bytes.capacity());
    if (!bytes.empty())
        OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

// The ICU name of the locale's collation: the root collation for the "C" (POSIX) locale, which
// names none; empty for the literal comparison.
QByteArray collationName(TextComparison comparison, const QLocale& locale)
{
    if (comparison == TextComparison::Compare)
        return QByteArray();
    return locale.language() == QLocale::C ? QByteArray("root") : locale.name().toLatin1();
}

// Opens the collator of that name; none for no name (or when ICU refuses).
UCollator* openCollator(TextComparison comparison, const QByteArray& name)
{
    if (name.isEmpty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        if (collator)
            ucol_close(collator);
        return nullptr;
    }
    // Canonically equivalent texts collate equal, whatever form they come in.
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    if (comparison == TextComparison::LocalizedCaseInsensitiveCompare)
        ucol_setStrength(collator, UCOL_SECONDARY);
    return collator;
}

// Whether the text may have another canonically equivalent form: it holds a character from
// U+00C0 on (every character below decomposes to itself).
bool mayDecompose(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0xC0; });
}

} // namespace

bool SortKeys::makeKey(const Value& value, Item& item, std::string& bytes, UCollator* collator,
                       bool foldLiteral, const AsciiRanks* ranks)
{
    switch (value.type()) {
    case Value::Type::Null: item.rank = 0; break;
    case Value::Type::Bool:
    case Value::Type::Int:
        item.rank = 1;
        item.numberKind = NumberKind::Signed;
        item.number.s = value.toInt64();
        break;
    case Value::Type::UInt:
        item.rank = 1;
        item.numberKind = NumberKind::Unsigned;
        item.number.u = value.toUInt64();
        break;
    case Value::Type::Real:
        item.rank = 1;
        item.numberKind = NumberKind::Real;
        item.number.r = value.toDouble();
        break;
    case Value::Type::Date:
        item.rank = std::uint8_t(Value::Type::Date);
        item.number.r = value.toDate().secondsSince2001;
        break;
    case Value::Type::String: {
        item.rank = std::uint8_t(Value::Type::String);
        item.offset = bytes.size();
        const QString& text = *value.stringPtr();
        if (ranks) {
            // One byte a character: its rank in the collator's order.
            reserveWiping(bytes, bytes.size() + std::size_t(text.size()));
            for (QChar c : text) {
                const char16_t u = c.unicode();
                if (u >= 128 || (*ranks)[u] == 0)
                    return false;
                bytes.push_back(char((*ranks)[u]));
            }
        } else if (collator) {
            // The key, written straight into the buffer; a second try when it is longer.
            std::size_t capacity = std::size_t(text.size()) * 3 + 16;
            for (int attempt = 0; attempt < 2; ++attempt) {
                reserveWiping(bytes, item.offset + capacity);
                bytes.resize(item.offset + capacity);
                const int32_t length = ucol_getSortKey(
                    collator, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                    reinterpret_cast<uint8_t*>(bytes.data() + item.offset), int32_t(capacity));
                if (std::size_t(length) <= capacity) {
                    bytes.resize(item.offset + std::size_t(length));
                    break;
                }
                capacity = std::size_t(length);
            }
        } else {
            // UTF-16 code units of the canonically decomposed text, big-endian: byte order
            // is code unit order, and "é" and "e" + U+0301 give one key.
            QString own = foldLiteral ? text.toCaseFolded() : QString();
            const QString& base = foldLiteral ? own : text;
            if (mayDecompose(base)) {
                QString decomposed = base.normalized(QString::NormalizationForm_D);
                crypto::secureWipe(own);
                own = std::move(decomposed);
            }
            const QString& source = own.isNull() ? text : own;
            reserveWiping(bytes, bytes.size() + std::size_t(source.size()) * 2);
            for (QChar c : source) {
                bytes.push_back(char(c.unicode() >> 8));
                bytes.push_back(char(c.unicode() & 0xff));
            }
            crypto::secureWipe(own); // a sorted column may hold secrets
        }
        item.length = std::uint32_t(bytes.size() - item.offset);
        for (std::size_t b = 0; b < 8; ++b) {
            item.prefix <<= 8;
            if (b < item.length)
                item.prefix |= std::uint8_t(bytes[item.offset + b]);
        }
        break;
    }
    default: item.rank = std::uint8_t(value.type()); break;
    }
    return true;
}

std::optional<SortKeys::AsciiRanks> SortKeys::asciiRanks(TextComparison comparison,
                                                         const QByteArray& collation)
{
    if (comparison != TextComparison::LocalizedCaseInsensitiveCompare)
        return std::nullopt;
    UCollator* collator = openCollator(comparison, collation);
    if (!collator)
        return std::nullopt;
    // Only the root order: a tailoring may join letters into one (a contraction).
    int32_t rulesLength = 0;
    ucol_getRules(collator, &rulesLength);
    std::optional<AsciiRanks> ranks;
    if (rulesLength == 0) {
        std::vector<UChar> printable;
        for (UChar c = 0x20; c < 0x7f; ++c)
            printable.push_back(c);
        const auto order = [collator](UChar a, UChar b) { return ucol_strcoll(collator, &a, 1, &b, 1); };
        std::stable_sort(printable.begin(), printable.end(),
                         [&](UChar a, UChar b) { return order(a, b) < 0; });
        ranks.emplace();
        ranks->fill(0);
        std::uint8_t rank = 0;
        for (std::size_t i = 0; i < printable.size(); ++i) {
            if (i == 0 || order(printable[i - 1], printable[i]) != 0)
                ++rank;
            (*ranks)[printable[i]] = rank;
        }
    }
    ucol_close(collator);
    return ranks;
}

SortKeys::SortKeys(const std::vector<Value>& values, TextComparison comparison, const QLocale& locale)
{
    const QByteArray collation = collationName(comparison, locale);
    const std::size_t n = values.size();
    // A large column is keyed in parts at once, each with a collator and a buffer of its own.
    constexpr std::size_t kValuesPerPart = 4096;
    const std::size_t parts = ParallelParts::countFor(n, kValuesPerPart);
    std::vector<std::string> buffers(parts);
    // Case ignored in the root order, a column of printable ASCII alone is keyed by the ranks of
    // its characters, which order it as the collator does; a text of any other character
    // makes every key the collator's.
    const std::optional<AsciiRanks> ranks = asciiRanks(comparison, collation);
    for (const AsciiRanks* tried : {ranks ? &*ranks : nullptr, static_cast<const AsciiRanks*>(nullptr)}) {
        std::atomic<bool> otherText = false;
        m_items.assign(n, Item{});
        ParallelParts::run(parts, [&](std::size_t part) {
            const std::size_t begin = ParallelParts::begin(n, parts, part);
            const std::size_t end = ParallelParts::begin(n, parts, part + 1);
            UCollator* collator = tried ? nullptr : openCollator(comparison, collation);
            // Room for every key up front: a buffer that grows leaves copies of the keys behind.
            std::size_t estimate = 0;
            for (std::size_t i = begin; i < end; ++i)
                if (const QString* text = values[i].stringPtr())
                    estimate += std::size_t(text->size()) * (tried ? 1 : 4) + 16;
            std::string& bytes = buffers[part];
            wipe(bytes);
            bytes.reserve(estimate);
            const bool foldLiteral =
                !tried && !collator && comparison == TextComparison::LocalizedCaseInsensitiveCompare;
            for (std::size_t i = begin; i < end && !otherText.load(std::memory_order_relaxed); ++i)
                if (!makeKey(values[i], m_items[i], bytes, collator, foldLiteral, tried))
                    otherText = true;
            if (collator)
                ucol_close(collator);
        });
        if (!tried || !otherText)
            break;
    }
    if (parts == 1) {
        m_bytes = std::move(buffers.front());
        return;
    }
    // The parts' keys one after the other in one buffer, their items' offsets moved along.
    std::vector<std::size_t> base(parts + 1, 0);
    for (std::size_t part = 0; part < parts; ++part)
        base[part + 1] = base[part] + buffers[part].size();
    m_bytes.resize(base[parts]);
    ParallelParts::run(parts, [&](std::size_t part) {
        std::memcpy(m_bytes.data() + base[part], buffers[part].data(), buffers[part].size());
        wipe(buffers[part]);
        const std::size_t end = ParallelParts::begin(n, parts, part + 1);
        for (std::size_t i = ParallelParts::begin(n, parts, part); i < end; ++i)
            m_items[i].offset += base[part];
    });
}

void SortKeys::reserveWiping(std::string& bytes, std::size_t size)
{
    if (size <= bytes.capacity())
        return;
    std::string bigger;
    bigger.reserve(std::max(size, bytes.capacity() * 2));
    bigger.append(bytes);
    wipe(bytes);
    bytes.swap(bigger);
}

SortKeys::~SortKeys()
{
    // The keys spell out the sorted text (which may be a secret column).
    wipe(m_bytes);
}

SortKeys::SortKeys(SortKeys&&) noexcept = default;
SortKeys& SortKeys::operator=(SortKeys&&) noexcept = default;

int SortKeys::compareNumbers(const Item& a, const Item& b)
{
    if (a.numberKind == NumberKind::Real && b.numberKind == NumberKind::Real)
        return compareDoubles(a.number.r, b.number.r);
    if (a.numberKind == NumberKind::Real || b.numberKind == NumberKind::Real) {
        const bool aReal = a.numberKind == NumberKind::Real;
        const Item& real = aReal ? a : b;
        const Item& integer = aReal ? b : a;
        int c; // the integer against the real
        if (std::isnan(real.number.r))
            c = 1; // NaN first
        else if (integer.numberKind == NumberKind::Signed)
            c = compareSignedReal(integer.number.s, real.number.r);
        else
            c = compareUnsignedReal(integer.number.u, real.number.r);
        return aReal ? -c : c;
    }
    // Two integers, exactly across signed and unsigned.
    if (a.numberKind == b.numberKind)
        return a.numberKind == NumberKind::Signed ? threeWay(a.number.s, b.number.s)
                                                  : threeWay(a.number.u, b.number.u);
    const bool aSigned = a.numberKind == NumberKind::Signed;
    const std::int64_t s = aSigned ? a.number.s : b.number.s;
    const std::uint64_t u = aSigned ? b.number.u : a.number.u;
    const int c = s < 0 ? -1 : threeWay(static_cast<std::uint64_t>(s), u);
    return aSigned ? c : -c;
}

int SortKeys::compareText(const Item& a, const Item& b) const
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    const std::size_t common = std::min(a.length, b.length);
    if (common > 8) {
        const int c = std::memcmp(m_bytes.data() + a.offset + 8, m_bytes.data() + b.offset + 8, common - 8);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return threeWay(a.length, b.length);
}

int SortKeys::compare(std::size_t i, std::size_t j) const
{
    const Item& a = m_items[i];
    const Item& b = m_items[j];
    if (a.rank != b.rank)
        return threeWay(a.rank, b.rank);
    switch (a.rank) {
    case 1: return compareNumbers(a, b);
    case std::uint8_t(Value::Type::Date): return compareDoubles(a.number.r, b.number.r);
    case std::uint8_t(Value::Type::String): return compareText(a, b);
    default: return 0;
    }
}

int SortKeys::compareValues(const Value& a, const Value& b, TextComparison comparison, const QLocale& locale)
{
    return SortKeys({a, b}, comparison, locale).compare(0, 1);
}
