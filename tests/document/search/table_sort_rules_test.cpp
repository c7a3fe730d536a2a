/*
 * Tests how a record table column identifier and a sorting preference become a sort descriptor.
 * Text columns compare according to the preference, while dates and usage count always use a plain
 * Compare. The tests also cover which stored values are accepted as a remembered sort column, and
 * how the secret columns show their values.
 */
#include "document/search/table_sort_rules.h"

#include "document/search/secret_column_text.h"

#include <gtest/gtest.h>

namespace {

using Cmp = TextComparison;

TEST(TableSortRules, ComparisonFollowsThePreference)
{
    // Preference 0 gives a plain Compare and 1 a localized one. Every other value, including -1
    // and 99, falls through to a localized case-insensitive compare.
    EXPECT_EQ(TableSortRules::comparisonForPreference(0), Cmp::Compare);
    EXPECT_EQ(TableSortRules::comparisonForPreference(1), Cmp::LocalizedCompare);
    for (int other : {2, 3, -1, 99})
        EXPECT_EQ(TableSortRules::comparisonForPreference(other),
                  Cmp::LocalizedCaseInsensitiveCompare);
}

TEST(TableSortRules, DescriptorOfEachColumn)
{
    struct Case {
        QString identifier;
        QString keyPath;
        Cmp comparison; // under preference 1
    };
    // Identifiers and key paths differ in two places: "category" sorts by the category title
    // through categoryPtr, and "createdDate" sorts by creationDate.
    const Case cases[] = {
        {"name", "name", Cmp::LocalizedCompare},
        {"category", "categoryPtr.cat_category", Cmp::LocalizedCompare},
        {"url", "url", Cmp::LocalizedCompare},
        {"account", "account", Cmp::LocalizedCompare},
        {"userID", "userID", Cmp::LocalizedCompare},
        {"password", "password", Cmp::LocalizedCompare},
        {"pin", "pin", Cmp::LocalizedCompare},
        {"security", "security", Cmp::LocalizedCompare},
        {"email", "email", Cmp::LocalizedCompare},
        {"createdDate", "creationDate", Cmp::Compare},
        {"modificationDate", "modificationDate", Cmp::Compare},
        {"usageCount", "usageCount", Cmp::Compare},
    };
    // The table must match the count of known identifiers, so adding a column without a case here
    // fails the test.
    ASSERT_EQ(std::size(cases), std::size_t(TableSortRules::columnIdentifiers().size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        // Ascending is passed as false, and each descriptor is checked to keep it.
        const auto descriptor = TableSortRules::descriptorForColumn(c.identifier, false, 1);
        ASSERT_TRUE(descriptor);
        EXPECT_EQ(descriptor->keyPath, c.keyPath);
        EXPECT_EQ(descriptor->comparison, c.comparison);
        EXPECT_FALSE(descriptor->ascending);
    }
}

TEST(TableSortRules, OnlyKnownColumnsNameARule)
{
    // Identifiers match exactly: a key path, a different letter case or a trailing space gives no
    // descriptor.
    for (const QString& bad : {QString(), QStringLiteral("categoryPtr.cat_category"),
                               QStringLiteral("note"), QStringLiteral("Name"),
                               QStringLiteral("name ")})
        EXPECT_FALSE(TableSortRules::descriptorForColumn(bad, true, 2)) << bad.toStdString();

    // Only a string that is a known identifier is remembered; key paths, numbers and an empty
    // value all give an empty string.
    EXPECT_EQ(TableSortRules::rememberedColumn(Value("createdDate")), "createdDate");
    EXPECT_EQ(TableSortRules::rememberedColumn(Value("categoryPtr.cat_backColor.r")), QString());
    EXPECT_EQ(TableSortRules::rememberedColumn(Value(qint64(3))), QString());
    EXPECT_EQ(TableSortRules::rememberedColumn(Value()), QString());
}

// With preference 0 the plain compare puts "Zebra" before "apple", since upper-case letters come
// first. Preference 2 ignores case and puts "apple" first.
TEST(TableSortRules, PreferenceDecidesWhereLowerCaseNamesGo)
{
    const auto records = Array::create();
    for (const char* name : {"Zebra", "apple"})
        records->append(Dictionary::create({{"name", name}}));
    ArrayController controller;
    controller.setContent(records);
    auto firstFor = [&](int preference) {
        // Dereferencing is safe here because "name" is a known column.
        controller.setSortDescriptors({*TableSortRules::descriptorForColumn("name", true, preference)});
        return controller.arrangedObjectAt(0)->value("name").toString();
    };
    EXPECT_EQ(firstFor(0), "Zebra");
    EXPECT_EQ(firstFor(2), "apple");
}

TEST(SecretColumnText, MaskedUnlessShown)
{
    struct Case {
        Value value;
        bool show;
        QString text;
    };
    // The mask has one bullet per UTF-16 unit, so an eight-character password gives eight bullets
    // and the single key emoji gives two. An empty, null or non-string value shows as empty text,
    // even when show is set.
    const QString eightBullets(8, QChar(0x2022));
    const Case cases[] = {
        {Value("s3cret!!"), false, eightBullets},
        {Value("s3cret!!"), true, "s3cret!!"},
        {Value(""), false, ""},
        {Value(), false, ""},
        {Value(), true, ""},
        {Value(QStringLiteral("\U0001F511")), false, QString(2, QChar(0x2022))},
        {Value(qint64(1234)), true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecretColumnText::displayText(c.value, c.show), c.text);

    // Only the exact lower-case names of the three secret columns count as secret.
    for (const char* column : {"password", "pin", "security"})
        EXPECT_TRUE(SecretColumnText::isSecretColumn(column));
    for (const char* column : {"name", "note", "Password", ""})
        EXPECT_FALSE(SecretColumnText::isSecretColumn(column));
}

} // namespace
