#include "platform/archive/lookup_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Keys of the kinds the writers look up: small integers, the bits of doubles (which differ
// only in their high bits), addresses (multiples of 16), and the extremes.
std::vector<std::uint64_t> keysOf(std::size_t count, int kind)
{
    std::vector<std::uint64_t> keys;
    for (std::size_t i = 0; i < count; ++i) {
        switch (kind) {
        case 0: keys.push_back(i); break;
        case 1: {
            const double d = 600000000.0 + static_cast<double>(i) * 37.25;
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            keys.push_back(bits);
            break;
        }
        case 2: keys.push_back(0x7f0000000000ull + 16 * i); break;
        default: keys.push_back(i % 2 ? UINT64_MAX - i : i << 40); break;
        }
    }
    return keys;
}

// Every key stored once is found with its own number, by both lookups, whether the table was
// reserved for fewer, as many or more keys than it gets; a key never stored is not found.
template <typename Table>
void checkIntTable()
{
    for (const std::size_t count : {0, 1, 47, 48, 49, 1000, 70001}) {
        for (const int kind : {0, 1, 2, 3}) {
            for (const std::size_t reserved : {std::size_t(0), count / 3, count, 3 * count + 5}) {
                SCOPED_TRACE(testing::Message()
                             << count << " keys of kind " << kind << ", room for " << reserved);
                const std::vector<std::uint64_t> keys = keysOf(count, kind);
                Table table;
                table.reserve(reserved);
                for (std::size_t i = 0; i < keys.size(); ++i)
                    ASSERT_EQ(table.findOrInsert(keys[i], static_cast<std::uint32_t>(i + 1)), nullptr);
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    const auto* known = table.findOrInsert(keys[i], 0);
                    ASSERT_NE(known, nullptr);
                    ASSERT_EQ(*known, i + 1);
                    const auto* found = table.find(keys[i]);
                    ASSERT_NE(found, nullptr);
                    ASSERT_EQ(*found, i + 1);
                }
                EXPECT_EQ(table.find(0xDEADBEEFCAFEull), nullptr);
                if (!keys.empty()) {
                    table.insert(keys.back(), 7);
                    EXPECT_EQ(*table.find(keys.back()), 7u);
                }
            }
        }
    }
}

std::vector<QString> stringsOf(std::size_t count)
{
    std::vector<QString> strings = {QString(), QStringLiteral("a"), QString(QChar(0)),
                                    QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                                    QStringLiteral("caf\u00e9 \u65e5\u672c")};
    // Texts about as long as the longest whose length fits beside its address, and longer.
    for (const int length : {(1 << 18) - 2, (1 << 18) - 1, 1 << 18})
        strings.push_back(QString(length, QChar('y')));
    for (std::size_t i = 0; strings.size() < count; ++i)
        strings.push_back(QStringLiteral("record-%1-%2").arg(i).arg(QString(int(i % 40), QChar('x'))));
    strings.resize(count);
    return strings;
}

template <typename Table>
void checkStringTable()
{
    for (const std::size_t count : {0, 1, 5, 48, 49, 3000, 70001}) {
        for (const std::size_t reserved : {std::size_t(0), count / 3, count, 3 * count + 5}) {
            SCOPED_TRACE(testing::Message() << count << " strings, room for " << reserved);
            const std::vector<QString> strings = stringsOf(count);
            Table table;
            table.reserve(reserved);
            for (std::size_t i = 0; i < strings.size(); ++i)
                ASSERT_EQ(table.findOrInsert(strings[i], static_cast<std::uint32_t>(i + 1)), nullptr);
            for (std::size_t i = 0; i < strings.size(); ++i) {
                table.prefetch(strings[i]);
                // An equal string elsewhere in memory is the same key.
                const QString copy(strings[i].constData(), strings[i].size());
                const std::uint32_t* known = table.findOrInsert(copy, 0);
                ASSERT_NE(known, nullptr);
                ASSERT_EQ(*known, i + 1);
            }
            // A prefix, or the same text one character longer, is another key.
            const QString longer = QStringLiteral("record-1-x") + QChar(0);
            EXPECT_EQ(table.findOrInsert(longer, 1), nullptr);
        }
    }
}

} // namespace

TEST(LookupTables, IntTablesFindEveryKeyTheyStored)
{
    checkIntTable<plist::IntTable>();
    checkIntTable<plist::IntTable32>();
}

TEST(LookupTables, StringTablesFindEveryStringTheyStored)
{
    checkStringTable<plist::StringTable>();
    checkStringTable<plist::StringViewTable>();
}

// The 64-bit table keeps numbers beyond 32 bits whole.
TEST(LookupTables, WideNumbersAreKeptWhole)
{
    plist::IntTable table;
    const std::uint64_t big = (std::uint64_t(1) << 63) | 5;
    table.insert(42, big);
    ASSERT_NE(table.find(42), nullptr);
    EXPECT_EQ(*table.find(42), big);
}
