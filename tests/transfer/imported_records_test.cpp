// The document's take-over of imported records: categories found by exact title or made
// once, the new-record category for an empty name, earlier records untouched, categoryNAME
// gone, the edited mark, and nothing taken while locked.

#include "transfer/imported_records.h"

#include "document/model/model_fixture.h"

namespace {

class ImportedRecordsTest : public ModelFixture {
protected:
    // An imported record: its name and the transient category title.
    DictionaryPtr imported(const QString& name, const std::optional<QString>& categoryName)
    {
        DictionaryPtr record = Dictionary::create({{RecordKey::name, Value(name)}});
        if (categoryName)
            record->insert(RecordKey::categoryNAME, Value(*categoryName));
        return record;
    }

    qsizetype takeOver(std::vector<DictionaryPtr> records)
    {
        ArrayPtr list = Array::create();
        for (const auto& r : records)
            list->append(Value(r));
        return ImportedRecords::takeOver(doc, &categories, list);
    }

    DictionaryPtr recordNamed(const QString& name)
    {
        for (const Value& v : *doc.myArray())
            if (v.toDictionary()->value(RecordKey::name).toString() == name)
                return v.toDictionary();
        return nullptr;
    }
};

TEST_F(ImportedRecordsTest, CategoriesAreFoundByExactTitleOrMadeOnce)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr secondWeb = addCategory("Web"); // the first of a title is found
    const DictionaryPtr before = addRecord("before", web);
    select(before);

    EXPECT_EQ(takeOver({imported("a", "Web"), imported("b", "Bank"), imported("c", "Bank"),
                        imported("d", "web"), imported("e", " Web")}),
              5);

    EXPECT_EQ(Record::category(recordNamed("a")), web);
    const DictionaryPtr bank = Record::category(recordNamed("b"));
    ASSERT_TRUE(bank);
    EXPECT_EQ(Category::title(bank), "Bank");
    EXPECT_EQ(Record::category(recordNamed("c")), bank); // one new category for both
    // Letter case and spaces count: two more categories.
    EXPECT_EQ(Category::title(Record::category(recordNamed("d"))), "web");
    EXPECT_EQ(Category::title(Record::category(recordNamed("e"))), " Web");
    EXPECT_EQ(doc.myCategoryArray()->size(), 5u);
    EXPECT_EQ(count(web), 2);
    EXPECT_EQ(count(secondWeb), 0);
    EXPECT_EQ(count(bank), 2);
    EXPECT_EQ(Record::category(before), web);
    expectLinksConsistent();
    for (const Value& v : *doc.myArray())
        EXPECT_FALSE(v.toDictionary()->contains(RecordKey::categoryNAME));
}

TEST_F(ImportedRecordsTest, AnEmptyOrMissingNameGetsTheNewRecordCategory)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr mail = addCategory("Mail");
    const DictionaryPtr before = addRecord("before", web);
    select(before); // a new record would go where the selected one is

    takeOver({imported("empty", QString()), imported("missing", std::nullopt)});

    EXPECT_EQ(Record::category(recordNamed("empty")), web);
    EXPECT_EQ(Record::category(recordNamed("missing")), web);
    EXPECT_EQ(count(mail), 0);
    EXPECT_EQ(Record::category(before), web); // whatever is selected, it stays
    expectLinksConsistent();
}

TEST_F(ImportedRecordsTest, ADocumentWithoutCategoriesGetsOne)
{
    takeOver({imported("x", QString())});
    ASSERT_EQ(doc.myCategoryArray()->size(), 1u);
    expectLinksConsistent();
}

TEST_F(ImportedRecordsTest, NothingImportedStillMarksTheDocumentEdited)
{
    changes.clear();
    EXPECT_EQ(takeOver({}), 0);
    EXPECT_EQ(changes, std::vector<int>{int(DocumentChangeType::Done)});
}

TEST_F(ImportedRecordsTest, ALockedDocumentTakesNothing)
{
    const DictionaryPtr web = addCategory("Web");
    addRecord("before", web);
    changes.clear();
    doc.content()->setLocked(true);
    EXPECT_EQ(takeOver({imported("x", "New one")}), 0);
    EXPECT_EQ(doc.myArray()->size(), 1u);
    EXPECT_EQ(doc.myCategoryArray()->size(), 1u);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ImportedRecordsTest, TheCategoryMenuIsRebuilt)
{
    QStringList titles;
    QObject::connect(&categories, &CategoryManagement::categorySubMenuChanged,
                     [&](const QStringList& t) { titles = t; });
    takeOver({imported("x", "Travel")});
    for (int i = 0; i < 5; ++i)
        processEvents();
    EXPECT_TRUE(titles.contains("Travel"));
}

} // namespace
