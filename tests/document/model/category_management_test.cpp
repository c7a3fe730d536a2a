/*
 * Tests the category side of the document model through the shared ModelFixture, where doc holds
 * the content and its category controller, categories drives the user's actions, and changes and
 * alerts record the change notices and the alerts raised. Parameterized cases check the first free
 * title and the smallest free identifier. Fixed tests cover the keys and colours of a new
 * category, lookups, the upgrade of old category lists, removal with and without records, the
 * action menu, the editor sheet's hooks, redraw signals and the category filter. Some signals only
 * arrive once the event loop runs, so those tests call processEvents before checking them.
 */
#include "model_fixture.h"

#include "toolkit/color/qxcolorutilosx.h"

#include <QSignalSpy>

namespace {

// ---------------------------------------------------------------- free titles

struct TitleCase {
    // Shown by PrintTo in place of the whole case when gtest names a failing parameter.
    const char* label;
    // Titles added through the fixture, in this order, before the new category is made.
    QStringList existing;
    QString expected;
};

// gtest finds this overload by argument-dependent lookup, so failure output shows the label
// instead of a byte dump of the struct.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.label; }

class FreeTitleTest : public ModelFixture, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(FreeTitleTest, NewCategoryGetsTheFirstFreeTitle)
{
    for (const QString& title : GetParam().existing)
        addCategory(title);
    // The derived controller's newObject makes a category with the candidate title, and
    // Category::title reads it back.
    EXPECT_EQ(Category::title(doc.categoryController()->newObject()), GetParam().expected);
}

// The search tries the base, then "Generic 1", "Generic 2" and so on, and stops at the first title
// nobody holds, so {"Generic", "Generic 2"} gives "Generic 1": gaps are filled before the series
// grows. The comparison is case-sensitive, so "generic" leaves the base free.
INSTANTIATE_TEST_SUITE_P(
    Categories, FreeTitleTest,
    ::testing::Values(TitleCase{"empty list", {}, "Generic"},
                      TitleCase{"base taken", {"Generic"}, "Generic 1"},
                      TitleCase{"base and 1 taken", {"Generic", "Generic 1"}, "Generic 2"},
                      TitleCase{"only a numbered one taken", {"Generic 1"}, "Generic"},
                      TitleCase{"gap is filled", {"Generic", "Generic 2"}, "Generic 1"},
                      TitleCase{"case counts", {"generic"}, "Generic"},
                      TitleCase{"other titles do not matter", {"Web", "Bank"}, "Generic"}));

TEST_F(ModelFixture, UntitledSeriesOfTheBaseController)
{
    addCategory("Untitled");
    QXCategoryArrayController& base = *doc.categoryController();
    // Naming the base class calls its newObject without the override, and the test expects that
    // one to use the "Untitled" series, so with "Untitled" taken it gives "Untitled 1".
    EXPECT_EQ(base.QXCategoryArrayController::newObject()->value(CategoryKey::title).toString(),
              "Untitled 1");
    // testForUnusedString is false only for an exact match: the lowercase title still counts as
    // unused.
    EXPECT_FALSE(base.testForUnusedString("Untitled", CategoryKey::title));
    EXPECT_TRUE(base.testForUnusedString("untitled", CategoryKey::title));
}

TEST_F(ModelFixture, ExhaustedTitleSeriesGivesTheLastCandidate)
{
    // Built straight into the array: 32,000 categories through the controller one by one
    // would cost a rearrange each.
    ArrayPtr list = Array::create();
    list->append(Value(Dictionary::create({{CategoryKey::title, Value("Generic")}})));
    // Together with the base, every title of the series from "Generic 1" to "Generic 31999" is
    // taken, so the search runs out of candidates and must return the last one it tried.
    for (int i = 1; i <= 31999; ++i)
        list->append(Value(Dictionary::create(
            {{CategoryKey::title, Value(QStringLiteral("Generic %1").arg(i))},
             {CategoryKey::uniqueID, Value(qint64(i))}})));
    // replace takes the records first and the categories second, and swaps both in one step, so
    // the controller shows the whole list at once.
    doc.content()->replace(Array::create(), list);
    EXPECT_EQ(doc.categoryController()->unusedCategoryNameWithPostfix("Generic"), "Generic 31999");
    // The identifiers run from 1 to 31999 and the base has none, so the smallest free one is
    // 32000.
    EXPECT_EQ(doc.categoryController()->newUniqueID(), 32000);
}

// ---------------------------------------------------------------- unique identifiers

struct IdCase {
    // Identifiers of the categories put into the content, which need not be sorted or positive.
    std::vector<qint64> existing;
    // The smallest identifier from 1 up that no category holds.
    qint64 expected;
};

class UniqueIdTest : public ModelFixture, public ::testing::WithParamInterface<IdCase> {};

TEST_P(UniqueIdTest, SmallestFreeIdentifier)
{
    ArrayPtr list = Array::create();
    for (qint64 id : GetParam().existing)
        list->append(Value(Dictionary::create({{CategoryKey::uniqueID, Value(id)}})));
    doc.content()->replace(Array::create(), list);
    EXPECT_EQ(doc.categoryController()->newUniqueID(), GetParam().expected);
    // The proposed identifier must also pass testForNewUniqueID.
    EXPECT_EQ(doc.categoryController()->testForNewUniqueID(GetParam().expected), true);
}

// Counting starts at 1: {1, 2, 4} gives 3, {2, 3} gives 1, the unsorted {3, 1, 2} gives 4, and 0
// and -1 fill no slot, so {-1, 0, 1} gives 2.
INSTANTIATE_TEST_SUITE_P(Categories, UniqueIdTest,
                         ::testing::Values(IdCase{{}, 1}, IdCase{{1, 2, 4}, 3}, IdCase{{2, 3}, 1},
                                           IdCase{{3, 1, 2}, 4}, IdCase{{-1, 0, 1}, 2}));

TEST_F(ModelFixture, RemovedIdentifierIsReusedFirst)
{
    const DictionaryPtr first = doc.categoryController()->addDefault();
    doc.categoryController()->addDefault();
    doc.categoryController()->addDefault();
    doc.categoryController()->setSelectedObjects({first});
    // No record uses the first category, so it is removed and its identifier 1 becomes the
    // smallest free one again.
    categories.removeCategory();
    EXPECT_EQ(doc.categoryController()->newUniqueID(), 1);
}

TEST_F(ModelFixture, NewCategoryHasTheSixKeysAndDefaultColours)
{
    const DictionaryPtr category = doc.categoryController()->addDefault();
    // Both the set of keys and the order in which keys() returns them are fixed.
    EXPECT_EQ(category->keys(),
              (QStringList{"cat_category", "cat_backColor", "cat_textColor",
                           "cat_howManyUsingThis", "cat_uniqueID", "records"}));
    EXPECT_EQ(Category::title(category), "Generic");
    EXPECT_EQ(Category::uniqueID(category), 1);
    EXPECT_EQ(count(category), 0);
    EXPECT_TRUE(category->value(CategoryKey::records).isArray());
    EXPECT_EQ(QXColorUtilOSX::NSColorFromDict(category->value(CategoryKey::backColor)),
              (RgbaColor{0.75, 0.75, 0.75, 1.0}));
    // Beyond the colour itself, the stored kinds are checked: the red component is stored as a
    // real and alpha as an integer.
    EXPECT_TRUE(category->value(CategoryKey::backColor).toDictionary()->value("r").isReal());
    EXPECT_TRUE(category->value(CategoryKey::backColor).toDictionary()->value("a").isInteger());
    EXPECT_EQ(QXColorUtilOSX::NSColorFromDict(category->value(CategoryKey::textColor)),
              (RgbaColor{1, 1, 1, 1}));
}

TEST_F(ModelFixture, LookupsByTitleAndIdentifier)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr web2 = addCategory("Web"); // addWithName does not test the title
    EXPECT_NE(web, web2);
    EXPECT_EQ(doc.categoryController()->categoryWithTitle("Web"), web);
    // The title lookup is case-sensitive and gives nullptr when nothing matches.
    EXPECT_EQ(doc.categoryController()->categoryWithTitle("web"), nullptr);
    EXPECT_EQ(doc.categoryController()->getCategoryWithUniqueID(Category::uniqueID(web2)), web2);
    EXPECT_EQ(doc.categoryController()->getCategoryWithUniqueID(99), nullptr);
    // The last category is the one added most recently, here the second "Web".
    EXPECT_EQ(doc.categoryController()->getLastCategory(), web2);
}

TEST_F(ModelFixture, AncientCategoriesGetDefaultsAndPositions)
{
    ArrayPtr old = Array::create();
    old->append(Value(Dictionary::create({{CategoryKey::title, Value("A")},
                                          {CategoryKey::uniqueID, Value(qint64(7))},
                                          {"extra", Value("kept")}})));
    old->append(Value(Dictionary::create({{CategoryKey::title, Value("B")},
                                          {CategoryKey::howManyUsingThis, Value(qint64(3))}})));
    // The list is changed in place. Identifiers are renumbered from 1 by position, so A's 7
    // becomes 1. Missing keys such as the colours are filled in, and keys already present, known
    // or not, keep their values.
    doc.categoryController()->adjustFromAncientRelease(old);
    const DictionaryPtr a = old->at(0).toDictionary(), b = old->at(1).toDictionary();
    EXPECT_EQ(Category::uniqueID(a), 1);
    EXPECT_EQ(Category::uniqueID(b), 2);
    EXPECT_TRUE(a->value(CategoryKey::backColor).isDictionary());
    EXPECT_EQ(a->value("extra").toString(), "kept");
    EXPECT_EQ(b->value(CategoryKey::howManyUsingThis).toInt64(), 3);

    ArrayPtr none = Array::create();
    // An empty list is given a single default "Generic" category.
    doc.categoryController()->adjustFromAncientRelease(none);
    ASSERT_EQ(none->size(), 1u);
    EXPECT_EQ(Category::title(none->at(0).toDictionary()), "Generic");
    EXPECT_EQ(doc.categoryController()->arrangedCount(), 0); // not added to the controller
}

// ---------------------------------------------------------------- removing categories

TEST_F(ModelFixture, UnusedCategoryIsRemovedAndMarksTheDocumentEdited)
{
    addCategory("Web");
    const DictionaryPtr bank = addCategory("Bank");
    doc.categoryController()->setSelectedObjects({bank});
    // Cleared so that only the removal's own change notice is compared.
    changes.clear();
    categories.removeCategory();
    EXPECT_FALSE(doc.categoryController()->containsObject(bank));
    EXPECT_EQ(changes, (std::vector<int>{int(DocumentChangeType::Done)}));
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(ModelFixture, CategoryInUseStaysAndTheUserIsTold)
{
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr record = addRecord("site", web);
    doc.categoryController()->setSelectedObjects({web});
    // A category that a record points to cannot be removed.
    EXPECT_FALSE(doc.categoryController()->canRemoveSelectedCategory());
    changes.clear();
    // Sets the reply the fixture gives to the alert that the refusal raises.
    alerts.answer(1000);
    categories.removeCategory();
    EXPECT_TRUE(doc.categoryController()->containsObject(web));
    EXPECT_EQ(Record::category(record), web);
    EXPECT_TRUE(changes.empty());
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(alerts.requests.first().messageText.contains("Web"));
    // The refusal leaves the links between records and categories as they were.
    expectLinksConsistent();
}

TEST_F(ModelFixture, ActionPopupFollowsAddedAndRemovedCategories)
{
    addCategory("Web");
    addCategory("Bank");
    const DictionaryPtr mail = addCategory("Mail");
    QSignalSpy menu(&categories, &CategoryManagement::categorySubMenuChanged);
    // Flushes the updates left from the additions, so the spy's last entry comes from the new
    // category.
    processEvents();
    categories.addNewCategory();
    processEvents();
    ASSERT_FALSE(menu.isEmpty());
    // The menu lists the titles in controller order, with the new default last.
    EXPECT_EQ(menu.last().at(0).toStringList(), (QStringList{"Web", "Bank", "Mail", "Generic"}));

    doc.categoryController()->setSelectedObjects({mail});
    categories.removeCategory();
    processEvents();
    EXPECT_EQ(menu.last().at(0).toStringList(), (QStringList{"Web", "Bank", "Generic"}));
    // The pop-up's controller shows the same list.
    EXPECT_EQ(doc.categoryArrayCotrollerForMenu()->arrangedCount(), 3);
}

TEST_F(ModelFixture, AddNewCategoryScrollsTheEditorAfterTheEvent)
{
    QSignalSpy scroll(&categories, &CategoryManagement::scrollCategoryViewToBottomRequested);
    categories.addNewCategory();
    // The scroll request waits for the event loop and is not emitted from inside addNewCategory.
    EXPECT_EQ(scroll.count(), 0);
    processEvents();
    EXPECT_EQ(scroll.count(), 1);
    EXPECT_EQ(changes, (std::vector<int>{int(DocumentChangeType::Done)}));
}

TEST_F(ModelFixture, EditorSheetEndsWithItsCloseCode)
{
    DocumentModelContext::SheetCompletion completion;
    int endedWith = 0;
    // The first hook receives the completion that must be called when the sheet ends. The second
    // is what closeCategoriesSheet calls with the close code, and here it passes that code on to
    // the completion.
    categories.setCategorySheetHooks(
        {[&](DocumentModelContext::SheetCompletion done) { completion = std::move(done); },
         [&](int code) {
             endedWith = code;
             completion(code);
         }});
    QSignalSpy menu(&categories, &CategoryManagement::categorySubMenuChanged);
    QSignalSpy colourPanel(&categories, &CategoryManagement::closeColorPanelRequested);
    categories.editCategoriesSheet();
    ASSERT_TRUE(completion);
    categories.closeCategoriesSheet();
    // Closing ends the sheet with -1000. Ending it rebuilds the menu once and asks for the colour
    // panel to close.
    EXPECT_EQ(endedWith, -1000);
    EXPECT_EQ(menu.count(), 1);
    EXPECT_EQ(colourPanel.count(), 1);

    completion = nullptr;
    // A locked document does not open the sheet, so the begin hook never receives a completion.
    doc.content()->setLocked(true);
    categories.editCategoriesSheet();
    EXPECT_FALSE(completion);
}

TEST_F(ModelFixture, TitleAndColourEditsRedrawAndMarkEdited)
{
    QSignalSpy column(&categories, &CategoryManagement::categoryColumnNeedsDisplay);
    QSignalSpy editor(&categories, &CategoryManagement::categoryEditorNeedsDisplay);
    // A colour change asks both the column and the editor to redraw, and records one change.
    categories.colorChanged();
    EXPECT_EQ(column.count(), 1);
    EXPECT_EQ(editor.count(), 1);
    EXPECT_EQ(changes.size(), 1u);

    doc.content()->setLocked(true);
    categories.synkNotesWithCategory();
    EXPECT_EQ(changes.size(), 1u); // ignored while locked
}

TEST_F(ModelFixture, CategoryMenuItemSetsTheFilterString)
{
    int filtered = 0;
    // The hook counts how often the filter predicate is rebuilt, and a single menu choice must
    // rebuild it exactly once.
    doc.setFilterPredicateHook([&] { ++filtered; });
    categories.doSelectCatMenu("Web");
    EXPECT_EQ(doc.categoryString(), "Web");
    EXPECT_EQ(filtered, 1);
}

} // namespace
