/*
 * Tests that RecordSearchFilter, given a category title and a search text, decides which records
 * an array controller shows. The first test runs a table of cases through both forms the filter
 * offers: the single-record predicate on an unsorted controller, and the predicate paired with its
 * batch form on a table sorted by name. The cases cover case and Unicode folding, which fields are
 * searched, and exact category titles. Every predicate reads one shared RecordSearchIndex that
 * keeps folded text per record. The other tests check that edits are seen only after invalidation,
 * by hand or through invalidateOnEdits, and that entries of records that are gone are not matched
 * to new ones.
 */
#include "document/search/record_search_filter.h"

#include "document/model/record.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Makes a category dictionary that holds only its title.
DictionaryPtr category(const QString& title)
{
    return Dictionary::create({{CategoryKey::title, Value(title)}});
}

// The given fields go in first and the name is set after them, so a name passed in fields is
// replaced. The category link is set only for a non-null category, which is how "Loose" ends up
// with none.
DictionaryPtr record(const QString& name, const DictionaryPtr& cat,
                     std::initializer_list<Dictionary::Entry> fields = {})
{
    auto r = Dictionary::create(fields);
    r->insert(RecordKey::name, Value(name));
    if (cat)
        Record::setCategory(r, cat);
    return r;
}

// Records of two categories, with the search text in every kind of field.
class RecordSearchFilterTest : public ::testing::Test {
protected:
    // Content order matters to the later tests: index 3 is "Bank", 4 is "Bank at home" and 5 is
    // "Loose".
    void SetUp() override
    {
        web = category("Web");
        mail = category("Mail");
        auto add = [this](const DictionaryPtr& r) { content->append(Value(r)); };
        add(record("Mail account", mail, {{RecordKey::email, "me@gmail.com"}}));
        add(record("Note mentions", web, {{RecordKey::note, "Gmail backup codes"}}));
        // "gmail" appears here only in password, pin and security, in two letter cases, so any hit
        // on this record would mean a secret field was searched.
        add(record("Secret only", web,
                   {{RecordKey::password, "gmail"}, {RecordKey::pin, "gmail"},
                    {RecordKey::security, "GMAIL"}}));
        add(record("Bank", web, {{RecordKey::url, "https://bank.example"}}));
        add(record("Bank at home", mail, {{RecordKey::account, "bank"}}));
        add(record("Loose", nullptr, {{RecordKey::userID, "bank-user"}}));
        add(record(QStringLiteral("Stra\u00dfe"), web));
        add(record(QStringLiteral("\u0130zmir office"), web));
        add(record(QStringLiteral("Caf\u00e9"), web));
        add(record(QStringLiteral("Keys \U0001F511"), web));
        // The note is an integer, so the search for "42" checks that a non-string field is not
        // turned into text.
        add(record("Number", web, {{RecordKey::note, qint64(42)}}));
        controller.setContent(content);
    }

    // The same filter over a sorted table, answered by the batch form (names in any order).
    QStringList shownSortedFor(const QString& categoryString, const QString& searchString)
    {
        // The content array and the name sort are set only when the array differs, so later calls
        // change just the filter.
        if (sorted.content() != content) {
            sorted.setContent(content);
            sorted.setSortDescriptors({{RecordKey::name}});
        }
        sorted.setFilterPredicate(RecordSearchFilter::predicate(index, categoryString, searchString),
                                  RecordSearchFilter::batch(index, categoryString, searchString));
        QStringList names;
        for (const DictionaryPtr& r : sorted.arrangedObjects())
            names << r->value(RecordKey::name).toString();
        // Sorting the names makes the result independent of the row order, so it can be compared
        // with the case's expected list after that list is sorted too.
        names.sort();
        return names;
    }

    // The controller has no sort, so names come back in content order, which is why the expected
    // lists follow that order.
    QStringList shownFor(const QString& categoryString, const QString& searchString)
    {
        controller.setFilterPredicate(
            RecordSearchFilter::predicate(index, categoryString, searchString));
        QStringList names;
        for (const DictionaryPtr& r : controller.arrangedObjects())
            names << r->value(RecordKey::name).toString();
        return names;
    }

    DictionaryPtr web, mail;
    ArrayPtr content = Array::create();
    ArrayController controller;
    ArrayController sorted;
    // One index serves every predicate and both controllers, so text folded during one search is
    // reused by the next.
    std::shared_ptr<RecordSearchIndex> index = std::make_shared<RecordSearchIndex>();
};

TEST_F(RecordSearchFilterTest, SearchCases)
{
    struct Case {
        const char* label;
        QString category;
        QString search;
        QStringList shown;
    };
    // For example, "bank" hits "Bank" by name and url, "Bank at home" by name and account, and
    // "Loose" only through its userID "bank-user". With category "Web" only "Bank" is left,
    // because the second record is in Mail and the third has no category. Other expected results:
    // "STRASSE" finds the name with a sharp s, and a combining acute accent finds the precomposed
    // é. The text "mentions" followed by a NUL finds nothing, so a match cannot run past the end
    // of the name field.
    const Case cases[] = {
        {"any case, e-mail and note", "", "GMAIL", {"Mail account", "Note mentions"}},
        {"secret fields are never searched", "", "gmail", {"Mail account", "Note mentions"}},
        {"url, account, userID and name", "", "bank",
         {"Bank", "Bank at home", "Loose"}},
        {"category and search", "Web", "bank", {"Bank"}},
        {"category alone; a record without one fails", "Mail", "",
         {"Mail account", "Bank at home"}},
        {"category title is exact", "web", "", {}},
        {"unknown category leaves the table empty", "Shop", "", {}},
        {"no record contains it", "", "zzz-nothing", {}},
        {"full folding", "", "STRASSE", {QStringLiteral("Stra\u00dfe")}},
        {"decomposed search text", "", QStringLiteral("CAFE\u0301"), {QStringLiteral("Caf\u00e9")}},
        {"turkish capital dotted I", "", "izmir", {QStringLiteral("\u0130zmir office")}},
        {"dotless i is another letter", "", QStringLiteral("\u0131zmir"), {}},
        {"emoji", "", QStringLiteral("\U0001F511"), {QStringLiteral("Keys \U0001F511")}},
        {"a field that is not a string counts as empty", "", "42", {}},
        {"no match from one field into the next", "", QStringLiteral("mentions\u0000"), {}},
    };
    // Each case is checked twice: once in content order and once sorted, for the batch form.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(shownFor(c.category, c.search), c.shown);
        QStringList expected = c.shown;
        expected.sort();
        EXPECT_EQ(shownSortedFor(c.category, c.search), expected);
    }
    // No filter: every record, and the predicate is empty.
    EXPECT_FALSE(RecordSearchFilter::predicate(index, "", ""));
    EXPECT_EQ(shownFor("", "").size(), qsizetype(content->size()));
}

TEST_F(RecordSearchFilterTest, EditedRecordIsFoundOnlyAfterItsEntryIsRebuilt)
{
    // This first search makes an entry for every record, so the rename below is not seen until
    // that record's entry is dropped.
    EXPECT_TRUE(shownFor("", "renamed").isEmpty());
    const DictionaryPtr bank = content->at(3).toDictionary();
    bank->insert(RecordKey::name, Value("Renamed bank"));
    // The folded text is kept until the record is declared changed.
    EXPECT_TRUE(shownFor("", "renamed").isEmpty());
    index->invalidate(bank);
    EXPECT_EQ(shownFor("", "renamed"), QStringList{"Renamed bank"});
}

TEST_F(RecordSearchFilterTest, EditsThroughTheControllerAreFoundAtTheNextSearch)
{
    // Once connected, edits made through the controller invalidate the index themselves. After the
    // url of "Bank" changes, "bank" still finds it by name, and "shop" now finds it too.
    RecordSearchFilter::invalidateOnEdits(controller, index);
    EXPECT_EQ(shownFor("", "bank"), (QStringList{"Bank", "Bank at home", "Loose"}));
    controller.setSelectedObjects({content->at(3).toDictionary()}); // "Bank"
    controller.setValueForKeyPathOfSelection(RecordKey::url, Value("https://shop.example"));
    EXPECT_EQ(shownFor("", "bank"), (QStringList{"Bank", "Bank at home", "Loose"}));
    EXPECT_EQ(shownFor("", "shop"), QStringList{"Bank"});

    const DictionaryPtr loose = content->at(5).toDictionary();
    loose->insert(RecordKey::userID, Value("someone"));
    // A direct edit to the dictionary is reported with objectDidChange, and after that "Loose" no
    // longer matches through its old userID.
    controller.objectDidChange(loose);
    EXPECT_EQ(shownFor("", "bank"), (QStringList{"Bank", "Bank at home"}));

    controller.removeObject(content->at(4).toDictionary()); // "Bank at home"
    EXPECT_EQ(shownFor("", "bank"), QStringList{"Bank"});
}

TEST_F(RecordSearchFilterTest, EntryOfARecordThatIsGoneIsNeverReused)
{
    shownFor("", "bank");
    // After one search there is one entry per record, eleven in all.
    const std::size_t entries = index->entryCount();
    EXPECT_EQ(entries, content->size());

    // Drop every record; new records made afterwards may reuse the same addresses.
    controller.setContent(Array::create());
    content->clear();
    for (int i = 0; i < 20; ++i)
        content->append(Value(record(QStringLiteral("fresh %1").arg(i), web)));
    controller.setContent(content);
    // None of the twenty new records matches "bank", even where one sits at an address a dropped
    // record used.
    EXPECT_EQ(shownFor("", "bank"), QStringList{});
    EXPECT_EQ(shownFor("", "fresh 1").size(), 11); // fresh 1, fresh 10..19
    // prune keeps entries only for records that still exist, leaving the twenty new ones.
    index->prune();
    EXPECT_EQ(index->entryCount(), content->size());
    index->clear();
    EXPECT_EQ(index->entryCount(), 0u);
}

TEST(RecordSearchFilter, DescriptionIsThePanesPlainText)
{
    struct Case {
        QString category, search, text;
        bool active;
    };
    // The text starts with a space, puts the category before the search text joined by " and ",
    // and keeps angle brackets as typed. A filter is active when either string is non-empty.
    const Case cases[] = {
        {"Web", "bank", " category = 'Web' and search string = 'bank'", true},
        {"Web", "", " category = 'Web'", true},
        {"", "bank", " search string = 'bank'", true},
        {"", "", "", false},
        {"", "<b>", " search string = '<b>'", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordSearchFilter::filterDescription(c.category, c.search), c.text);
        EXPECT_EQ(RecordSearchFilter::isActive(c.category, c.search), c.active);
    }
}

} // namespace
