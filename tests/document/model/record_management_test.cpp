#include "model_fixture.h"

#include <QSignalSpy>

#include <functional>

namespace {

// ---------------------------------------------------------------- new records

TEST_F(ModelFixture, NewRecordHasItsThirteenKeys)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr record = records.newObject();
    EXPECT_EQ(record->keys(),
              (QStringList{"name", "account", "url", "userID", "password", "pin", "security",
                           "email", "note", "creationDate", "modificationDate", "usageCount",
                           "categoryPtr"}));
    for (const char* key : {"name", "account", "url", "userID", "password", "pin", "security",
                            "email", "note"})
        EXPECT_EQ(record->value(key), Value(QString())) << key;
    // Two readings of the clock.
    EXPECT_EQ(record->value(RecordKey::creationDate).toDate().secondsSince2001, 1000.0);
    EXPECT_EQ(record->value(RecordKey::modificationDate).toDate().secondsSince2001, 1001.0);
    EXPECT_EQ(record->value(RecordKey::usageCount), Value(qint64(0)));
    EXPECT_EQ(Record::category(record), web);
    // Built, not added.
    EXPECT_EQ(doc.recordController()->arrangedCount(), 0);
    EXPECT_EQ(count(web), 0);
}

enum class Situation {
    NoCategories,
    SelectedRecordInFirst,
    NothingSelected,
    SelectedRecordWithoutCategory,
    SelectedRecordInRemovedCategory,
};

struct NewCategoryCase {
    const char* label;
    Situation situation;
    const char* expectedTitle;
    qsizetype expectedCategoryCount;
};

void PrintTo(const NewCategoryCase& c, std::ostream* os) { *os << c.label; }

class CategoryForNewRecordTest : public ModelFixture,
                                 public ::testing::WithParamInterface<NewCategoryCase> {
public:
    DictionaryPtr gone;
};

TEST_P(CategoryForNewRecordTest, ChoosesTheCategory)
{
    const NewCategoryCase& c = GetParam();
    if (c.situation != Situation::NoCategories) {
        const DictionaryPtr web = addCategory("Web");
        addCategory("Bank");
        switch (c.situation) {
        case Situation::SelectedRecordInFirst: select(addRecord("a", web)); break;
        case Situation::NothingSelected: break;
        case Situation::SelectedRecordWithoutCategory: {
            // As read from a file whose category identifier names no category.
            DictionaryPtr orphan = Record::create(nullptr, doc.clock());
            doc.myArray()->append(Value(orphan));
            doc.recordController()->contentDidChange();
            select(orphan);
            break;
        }
        case Situation::SelectedRecordInRemovedCategory: {
            // The category left the document's list but is still alive (the link would
            // otherwise just expire).
            gone = addCategory("Gone");
            DictionaryPtr record = Record::create(gone, doc.clock());
            doc.myArray()->append(Value(record));
            doc.recordController()->contentDidChange();
            select(record);
            doc.myCategoryArray()->removeAt(2);
            doc.categoryController()->contentDidChange();
            break;
        }
        default: break;
        }
    }
    const DictionaryPtr chosen = doc.recordController()->catToAssignToNewObject();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(Category::title(chosen), QString::fromLatin1(c.expectedTitle));
    EXPECT_EQ(doc.categoryController()->arrangedCount(), c.expectedCategoryCount);
    EXPECT_TRUE(doc.categoryController()->containsObject(chosen));
}

INSTANTIATE_TEST_SUITE_P(
    Records, CategoryForNewRecordTest,
    ::testing::Values(
        NewCategoryCase{"no category: a new Generic is added", Situation::NoCategories, "Generic", 1},
        NewCategoryCase{"the selected record's category", Situation::SelectedRecordInFirst, "Web", 2},
        NewCategoryCase{"nothing selected: the last category", Situation::NothingSelected, "Bank", 2},
        NewCategoryCase{"selected record without category: the last",
                        Situation::SelectedRecordWithoutCategory, "Bank", 2},
        NewCategoryCase{"selected record in a removed category: the last",
                        Situation::SelectedRecordInRemovedCategory, "Bank", 2}));

TEST_F(ModelFixture, NewRecordInEmptyDocumentCreatesGenericThatCountsOne)
{
    records.addRow();
    ASSERT_EQ(doc.categoryController()->arrangedCount(), 1);
    const DictionaryPtr generic = doc.categoryController()->arrangedObjectAt(0);
    EXPECT_EQ(Category::title(generic), "Generic");
    EXPECT_EQ(count(generic), 1);
    expectLinksConsistent();
}

// ---------------------------------------------------------------- assigning categories

TEST_F(ModelFixture, AssignCategoryMovesAndCounts)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr bank = addCategory("Bank");
    const DictionaryPtr record = addRecord("a", web);
    FilteringArrayController& rc = *doc.recordController();

    struct Step {
        const char* label;
        std::function<DictionaryPtr()> target;
        bool expectedResult;
        DictionaryPtr expectedCategory;
        qint64 webCount, bankCount;
    };
    const DictionaryPtr stranger = Dictionary::create({{CategoryKey::title, Value("Stranger")}});
    const Step steps[] = {
        {"already there: no change", [&] { return web; }, false, web, 1, 0},
        {"into another category", [&] { return bank; }, true, bank, 0, 1},
        {"a category not the document's counts as none", [&] { return stranger; }, true, bank, 0, 1},
        {"none: the new-record category (the selected record's)", [] { return nullptr; }, true, bank,
         0, 1},
        {"back", [&] { return web; }, true, web, 1, 0},
    };
    select(record);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        EXPECT_EQ(rc.assignCategory(s.target(), record), s.expectedResult);
        EXPECT_EQ(Record::category(record), s.expectedCategory);
        EXPECT_EQ(count(web), s.webCount);
        EXPECT_EQ(count(bank), s.bankCount);
        EXPECT_EQ(Category::recordCount(stranger), 0);
        expectLinksConsistent();
    }
}

TEST_F(ModelFixture, ChoosingTheSameCategoryStillMarksEditedAndRefreshesTheDate)
{
    const DictionaryPtr web = addCategory("Web");
    addCategory("Bank");
    const DictionaryPtr record = addRecord("a", web);
    select(record);
    const Date before = record->value(RecordKey::modificationDate).toDate();
    changes.clear();
    categories.categoryWasSet(0); // Web, as in the menu controller
    EXPECT_EQ(count(web), 1);
    EXPECT_EQ(changes, (std::vector<int>{int(DocumentChangeType::Done)}));
    processEvents();
    EXPECT_GT(record->value(RecordKey::modificationDate).toDate().secondsSince2001,
              before.secondsSince2001);

    categories.categoryWasSet(1); // Bank
    EXPECT_EQ(Category::title(Record::category(record)), "Bank");
    EXPECT_EQ(count(web), 0);
    expectLinksConsistent();
}

TEST_F(ModelFixture, SelectedRowStepsDoNothingWithoutSelection)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr bank = addCategory("Bank");
    const DictionaryPtr record = addRecord("a", web);
    doc.recordController()->setAvoidsEmptySelection(false);
    doc.recordController()->setSelectionIndexes({});
    changes.clear();

    categories.categoryWasSet(1);
    doc.recordController()->setCurrentObjectAccordingToCategory(bank);
    records.increaseUsageOfRow();
    records.duplicateRow();
    records.deleteRow(); // no alert is scripted: one would fail the test

    EXPECT_EQ(Record::category(record), web);
    EXPECT_EQ(Record::usageCount(record), 0);
    EXPECT_EQ(doc.recordController()->arrangedCount(), 1);
    EXPECT_EQ(doc.recordController()->duplicateSelection(), nullptr);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(doc.undoStack()->count(), 0);
}

// ---------------------------------------------------------------- add, duplicate, delete

TEST_F(ModelFixture, AddRowClearsTheFilterAndShowsTheNewRecord)
{
    const DictionaryPtr web = addCategory("Web");
    addRecord("a", web);
    doc.setCategoryString("Bank");
    doc.setSearchString("nothing");
    doc.recordController()->setFilterPredicate([](const DictionaryPtr&) { return false; });
    ASSERT_EQ(doc.recordController()->arrangedCount(), 0);
    QSignalSpy scroll(&records, &RecordManagement::scrollRowToVisibleRequested);
    QSignalSpy focus(&records, &RecordManagement::makeNameFieldFirstResponderRequested);
    changes.clear();

    records.addRow();
    EXPECT_EQ(doc.categoryString(), "");
    EXPECT_EQ(doc.searchString(), "");
    ASSERT_EQ(doc.recordController()->arrangedCount(), 2);
    const DictionaryPtr added = doc.recordController()->lastSelectedObject();
    EXPECT_EQ(doc.recordController()->arrangedObjectAt(1), added);
    ASSERT_EQ(scroll.count(), 1);
    EXPECT_EQ(scroll.first().at(0).toInt(), 1);
    EXPECT_TRUE(doc.isEditable());
    EXPECT_EQ(changes, (std::vector<int>{int(DocumentChangeType::Done)}));
    EXPECT_EQ(doc.undoStack()->undoText(), "Add Record");
    EXPECT_EQ(focus.count(), 0);
    processEvents();
    EXPECT_EQ(focus.count(), 1);
    expectLinksConsistent();
}

TEST_F(ModelFixture, ActionsDoNothingWhileLocked)
{
    const DictionaryPtr web = addCategory("Web");
    select(addRecord("a", web));
    doc.content()->setLocked(true);
    records.addRow();
    records.duplicateRow();
    records.deleteRow();
    EXPECT_EQ(doc.recordController()->arrangedCount(), 1);
    EXPECT_EQ(doc.undoStack()->count(), 0);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

struct StepCase {
    const char* label;
    std::function<void(ModelFixture&, RecordManagement&, const DictionaryPtr& selected)> act;
    const char* actionName;
    int rowsAfter;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.label; }

class UndoableStepTest : public ModelFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(UndoableStepTest, UndoAndRedoBringBackTheSameObject)
{
    const StepCase& c = GetParam();
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr bank = addCategory("Bank");
    addRecord("a", web);
    const DictionaryPtr b = addRecord("b", bank);
    addRecord("c", web);
    select(b);
    const qint64 webBefore = count(web), bankBefore = count(bank);

    c.act(*this, records, b);
    ASSERT_EQ(doc.undoStack()->count(), 1);
    EXPECT_EQ(doc.undoStack()->undoText(), c.actionName);
    EXPECT_EQ(doc.recordController()->arrangedCount(), c.rowsAfter);
    expectLinksConsistent();
    const std::vector<DictionaryPtr> afterStep = doc.recordController()->arrangedObjects();

    doc.undoStack()->undo();
    EXPECT_EQ(doc.undoStack()->redoText(), c.actionName);
    EXPECT_EQ(doc.recordController()->arrangedCount(), 3);
    EXPECT_EQ(count(web), webBefore);
    EXPECT_EQ(count(bank), bankBefore);
    expectLinksConsistent();

    select(b);
    doc.undoStack()->redo();
    // The very objects come back.
    std::vector<DictionaryPtr> afterRedo = doc.recordController()->arrangedObjects();
    std::vector<DictionaryPtr> expected = afterStep;
    std::sort(afterRedo.begin(), afterRedo.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(afterRedo, expected);
    expectLinksConsistent();
    // Every step and every undo marks the document edited.
    EXPECT_EQ(std::count(changes.begin(), changes.end(), int(int(DocumentChangeType::Done))), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Records, UndoableStepTest,
    ::testing::Values(
        StepCase{"add", [](ModelFixture&, RecordManagement& rm,
                           const DictionaryPtr&) { rm.addTheRecord(rm.newObject()); },
                 "Add Record", 4},
        StepCase{"duplicate", [](ModelFixture&, RecordManagement& rm,
                                 const DictionaryPtr&) { rm.duplicateRow(); },
                 "Duplicate Record", 4},
        StepCase{"delete",
                 [](ModelFixture& f, RecordManagement& rm, const DictionaryPtr&) {
                     f.alerts.answerButton("Delete");
                     rm.deleteRow();
                 },
                 "Delete Record", 2}));

TEST_F(ModelFixture, DuplicateGoesAfterTheSelectedRowWithFreshDatesAndNoCount)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr a = addRecord("a", web);
    addRecord("b", web);
    a->insert(RecordKey::usageCount, Value(qint64(5)));
    a->insert(RecordKey::password, Value("secret"));
    a->insert("otherEditionKey", Value("kept"));
    select(a);
    records.duplicateRow();
    const DictionaryPtr copy = doc.recordController()->arrangedObjectAt(1);
    ASSERT_NE(copy, a);
    EXPECT_EQ(doc.recordController()->firstSelectedObject(), copy);
    EXPECT_EQ(copy->value(RecordKey::name).toString(), "a");
    EXPECT_EQ(copy->value(RecordKey::password).toString(), "secret");
    EXPECT_EQ(copy->value("otherEditionKey").toString(), "kept");
    EXPECT_FALSE(copy->contains(RecordKey::usageCount));
    EXPECT_GT(copy->value(RecordKey::creationDate).toDate().secondsSince2001,
              a->value(RecordKey::creationDate).toDate().secondsSince2001);
    EXPECT_EQ(Record::category(copy), web);
    EXPECT_EQ(count(web), 3);

    // Its first use sets the count to 1.
    records.increaseUsageOfRow();
    EXPECT_EQ(copy->value(RecordKey::usageCount), Value(qint64(1)));
    expectLinksConsistent();
}

TEST_F(ModelFixture, RedoneDuplicateWithoutSelectionIsAppended)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr a = addRecord("a", web);
    addRecord("b", web);
    select(a);
    records.duplicateRow();
    doc.undoStack()->undo();
    doc.recordController()->setAvoidsEmptySelection(false);
    doc.recordController()->setSelectionIndexes({});
    doc.undoStack()->redo();
    ASSERT_EQ(doc.recordController()->arrangedCount(), 3);
    EXPECT_EQ(doc.recordController()->arrangedObjectAt(2)->value(RecordKey::name).toString(), "a");
    expectLinksConsistent();
}

TEST_F(ModelFixture, DeleteAsksFirstAndCancelKeepsEverything)
{
    const DictionaryPtr web = addCategory("Web");
    select(addRecord("a", web));
    alerts.answerButton("Cancel");
    records.deleteRow();
    ASSERT_EQ(alerts.requests.size(), 1);
    const AlertRequest& asked = alerts.requests.first();
    EXPECT_EQ(asked.messageText, "Delete Selected Row?");
    EXPECT_EQ(asked.informativeText, "The selected row will be removed from the document");
    EXPECT_EQ(asked.buttons, (QStringList{"Delete", "Cancel"}));
    EXPECT_EQ(asked.style, AlertRequest::Style::Warning);
    EXPECT_EQ(doc.recordController()->arrangedCount(), 1);
    EXPECT_EQ(doc.undoStack()->count(), 0);
}

TEST_F(ModelFixture, UndoneDeleteFallsBackWhenItsCategoryIsGone)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr bank = addCategory("Bank");
    const DictionaryPtr record = addRecord("a", bank);
    addRecord("b", web);
    select(record);
    alerts.answerButton("Delete");
    records.deleteRow();
    // Bank is unused now and may go.
    doc.categoryController()->setSelectedObjects({bank});
    categories.removeCategory();
    ASSERT_FALSE(doc.categoryController()->containsObject(bank));

    doc.undoStack()->undo();
    EXPECT_TRUE(doc.recordController()->containsObject(record));
    EXPECT_TRUE(doc.categoryController()->containsObject(Record::category(record)));
    EXPECT_EQ(Category::recordCount(bank), 0);
    expectLinksConsistent();
}

// ---------------------------------------------------------------- usage and dates

TEST_F(ModelFixture, UsageCountRisesOncePerSelection)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr a = addRecord("a", web);
    const DictionaryPtr b = addRecord("b", web);
    select(a);
    changes.clear();

    struct Step {
        const char* label;
        std::function<void()> act;
        qint64 expected;
    };
    const Step steps[] = {
        {"copy the password", [&] { records.increaseUsageOfRow(); }, 1},
        {"copy the user ID", [&] { records.increaseUsageOfRow(); }, 1},
        {"select another row and back", [&] { select(b); select(a); }, 1},
        {"copy again", [&] { records.increaseUsageOfRow(); }, 2},
        {"a rearrange keeps the selection", [&] { doc.recordController()->rearrangeObjects(); }, 2},
        {"so the count stays", [&] { records.increaseUsageOfRow(); }, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        s.act();
        EXPECT_EQ(Record::usageCount(a), s.expected);
    }
    EXPECT_EQ(Record::usageCount(b), 0);
    EXPECT_TRUE(changes.empty()); // a use does not mark the document edited
}

TEST_F(ModelFixture, EditRefreshesTheModificationDateOfSelectedRecordsAfterTheEvent)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr a = addRecord("a", web);
    const DictionaryPtr b = addRecord("b", web);
    select(a);
    const Date aBefore = a->value(RecordKey::modificationDate).toDate();
    const Date bBefore = b->value(RecordKey::modificationDate).toDate();
    records.recordEdited();
    EXPECT_EQ(a->value(RecordKey::modificationDate).toDate(), aBefore);
    processEvents();
    EXPECT_GT(a->value(RecordKey::modificationDate).toDate().secondsSince2001,
              aBefore.secondsSince2001);
    EXPECT_EQ(b->value(RecordKey::modificationDate).toDate(), bBefore);
}

TEST_F(ModelFixture, EmailFieldLengthFollowsEditsAndSelection)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr a = addRecord("a", web);
    const DictionaryPtr b = addRecord("b", web);
    b->insert(RecordKey::email, Value("me@example.org"));
    select(a);
    select(b);
    EXPECT_EQ(records.lengthOfEmailField(), 14);
    select(a);
    EXPECT_EQ(records.lengthOfEmailField(), 0);

    QObject field;
    field.setProperty("text", QStringLiteral("abc"));
    records.setEmailField(&field);
    records.recordEdited(&field);
    EXPECT_EQ(records.lengthOfEmailField(), 3);
}

TEST_F(ModelFixture, ChangeCountIsIgnoredWhileLocked)
{
    doc.updateChangeCount(DocumentChangeType::Done);
    doc.content()->setLocked(true);
    doc.updateChangeCount(DocumentChangeType::Done);
    doc.recordController()->controlTextDidChange();
    EXPECT_EQ(changes.size(), 1u);
}

} // namespace
