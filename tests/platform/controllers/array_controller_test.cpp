/*
 * Exercises ArrayController, which holds a shared content array of dictionaries and derives an
 * arranged list from it through an optional filter predicate and sort descriptors, while keeping a
 * selection of arranged rows. The fixture fills a four-object content a to d. The tests pin down
 * several behaviours: lookup by object identity; that edited rows stay put until a rearrangement;
 * where added and inserted objects land in both the content and the arrangement; which neighbour
 * is selected after a removal; and when an empty selection is allowed. Parameterized cases cover
 * sort order across value kinds, missing keys and ties, and large contents check stability and
 * that filtering lets go of rows. The last tests check that ArrayControllerTableModel and
 * ArrayControllerSelectionBinder mirror controller changes into Qt item and selection models and
 * pass view changes back.
 */
#include "platform/controllers/array_controller.h"
#include "platform/controllers/array_controller_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <algorithm>
#include <vector>

namespace {

// Each call creates a distinct dictionary, so two items with the same name are still different
// objects to the controller, which ObjectsAreComparedByIdentity relies on.
DictionaryPtr item(const QString& name)
{
    return Dictionary::create({{"name", Value(name)}});
}

// Reads names in arranged order (after filter and sort), unlike contentNames, which walks the
// underlying content array.
QStringList names(const ArrayController& c)
{
    QStringList out;
    for (const DictionaryPtr& d : c.arrangedObjects())
        out << d->value("name").toString();
    return out;
}

// Walks the content array itself, so it shows where an insert landed even for rows the filter
// hides; every element is read as a dictionary.
QStringList contentNames(const ArrayController& c)
{
    QStringList out;
    for (const Value& v : *c.content())
        out << v.toDictionary()->value("name").toString();
    return out;
}

class ArrayControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = item("a");
        b = item("b");
        c = item("c");
        d = item("d");
        // The fixture keeps this pointer so tests can check that controller edits reach the same
        // array, e.g. content->size() growing to 5 after addObject.
        content = Array::create({Value(a), Value(b), Value(c), Value(d)});
        // After setContent the first row is selected, as NonEmptyListStartsWithFirstRowSelected
        // checks.
        controller.setContent(content);
    }

    DictionaryPtr a, b, c, d;
    ArrayPtr content;
    ArrayController controller;
};

TEST_F(ArrayControllerTest, NonEmptyListStartsWithFirstRowSelected)
{
    EXPECT_EQ(names(controller), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(controller.selectionIndex(), 0);
    EXPECT_TRUE(controller.canRemove());

    // An empty content has no row 0, so the selection index is kNoSelection, canRemove is false
    // and lastSelectedObject is null.
    ArrayController empty;
    empty.setContent(Array::create());
    EXPECT_EQ(empty.selectionIndex(), ArrayController::kNoSelection);
    EXPECT_FALSE(empty.canRemove());
    EXPECT_EQ(empty.lastSelectedObject(), nullptr);
}

TEST_F(ArrayControllerTest, ObjectsAreComparedByIdentity)
{
    const DictionaryPtr twin = item("b"); // equal by value to b, another object
    // addObject appends, so twin lands at arranged index 4 while b stays at 1, although the two
    // hold the same name.
    controller.addObject(twin);
    EXPECT_EQ(controller.arrangedCount(), 5);
    EXPECT_EQ(controller.arrangedIndexOf(twin), 4);
    EXPECT_EQ(controller.arrangedIndexOf(b), 1);

    // Only twin goes: b keeps index 1 and is still the object at content index 1.
    controller.removeObject(twin);
    EXPECT_EQ(controller.arrangedIndexOf(b), 1);
    EXPECT_EQ(controller.arrangedCount(), 4);
    ASSERT_EQ(content->size(), 4u);
    EXPECT_EQ(content->at(1).toDictionary(), b);

    // Removing an object that is not in the content changes nothing.
    controller.removeObject(item("a"));
    EXPECT_EQ(controller.arrangedCount(), 4);
}

TEST_F(ArrayControllerTest, EditedRowStaysUntilRearranged)
{
    // With an ascending sort by name, renaming a to z and calling objectDidChange leaves the row
    // at index 0 until rearrangeObjects runs.
    controller.setSortDescriptors({{"name", true, ArrayController::Comparison::Compare}});
    controller.setSelectedObjects({a});
    a->insert("name", Value("z"));
    controller.objectDidChange(a);
    EXPECT_EQ(controller.arrangedObjectAt(0), a);

    // rearrangeObjects sorts again: z moves last, and the selection index moves from 0 to 3
    // together with a.
    controller.rearrangeObjects();
    EXPECT_EQ(names(controller), (QStringList{"b", "c", "d", "z"}));
    // The selection followed the object.
    EXPECT_EQ(controller.selectionIndex(), 3);
    EXPECT_EQ(controller.firstSelectedObject(), a);
}

TEST_F(ArrayControllerTest, AddedObjectIsAppendedShownAndSelectedEvenWhenFiltered)
{
    // The filter rejects x, yet addObject still shows x at the end, selects it, emits
    // selectionChanged exactly once and appends it to content.
    controller.setFilterPredicate([](const DictionaryPtr& o) { return o->value("name").toString() != "x"; });
    const DictionaryPtr x = item("x");
    QSignalSpy selection(&controller, &ArrayController::selectionChanged);
    controller.addObject(x);
    EXPECT_EQ(names(controller), (QStringList{"a", "b", "c", "d", "x"}));
    EXPECT_EQ(controller.lastSelectedObject(), x);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(content->size(), 5u);

    // Once the arrangement is rebuilt, the filter drops x; because the selected object is gone,
    // the selection falls back to row 0.
    controller.rearrangeObjects();
    EXPECT_EQ(names(controller), (QStringList{"a", "b", "c", "d"}));
    // The selected object went away: a non-empty list keeps a selection.
    EXPECT_EQ(controller.selectionIndex(), 0);
}

TEST_F(ArrayControllerTest, InsertAtArrangedIndexFollowsTheRowAbove)
{
    // With c hidden, the arranged rows are a, b, d while the content remains a, b, c, d.
    controller.setFilterPredicate([](const DictionaryPtr& o) { return o->value("name").toString() != "c"; });
    ASSERT_EQ(names(controller), (QStringList{"a", "b", "d"}));
    const DictionaryPtr x = item("x");
    // Arranged index 2 is the slot after b, so x is placed in content right after b (content index
    // 2, ahead of the hidden c), shown at arranged index 2 and selected.
    controller.insertObjectAtArrangedObjectIndex(x, 2); // after b
    EXPECT_EQ(names(controller), (QStringList{"a", "b", "x", "d"}));
    EXPECT_EQ(contentNames(controller), (QStringList{"a", "b", "x", "c", "d"}));
    EXPECT_EQ(controller.firstSelectedObject(), x);

    const DictionaryPtr first = item("first");
    controller.insertObjectAtArrangedObjectIndex(first, -5); // clamped to 0
    EXPECT_EQ(controller.arrangedObjectAt(0), first);
    // The clamp applies to content too: first lands at content index 0.
    EXPECT_EQ(contentNames(controller).first(), "first");

    const DictionaryPtr last = item("last");
    controller.insertObjectAtArrangedObjectIndex(last, 99); // clamped to the end
    EXPECT_EQ(controller.arrangedObjectAt(controller.arrangedCount() - 1), last);
    EXPECT_EQ(contentNames(controller).last(), "last");
}

// selected holds the arranged indexes selected before remove(), selectedAfter the indexes expected
// afterwards, and remainingNames the arranged names joined into one string.
struct RemovalCase {
    std::vector<qsizetype> selected;
    std::vector<qsizetype> selectedAfter;
    const char* remainingNames;
};

class ArrayControllerRemovalTest : public ArrayControllerTest,
                                   public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(ArrayControllerRemovalTest, RemovingSelectedRowsSelectsTheNeighbour)
{
    const RemovalCase& rc = GetParam();
    // Selects by arranged index in the fixture's a, b, c, d list; remove() then deletes every
    // selected row.
    controller.setSelectionIndexes(rc.selected);
    controller.remove();
    EXPECT_EQ(names(controller).join(""), QString::fromLatin1(rc.remainingNames));
    EXPECT_EQ(controller.selectionIndexes(), rc.selectedAfter);
}

// Traces: selecting {1} removes b and selects index 1, now c; selecting {3} removes d and selects
// index 2, the new last row c; selecting {1, 2} leaves a, d with d at index 1; removing all four
// leaves no row to select.
INSTANTIATE_TEST_SUITE_P(Removal, ArrayControllerRemovalTest,
                         ::testing::Values(RemovalCase{{1}, {1}, "acd"},   // the next row moves up
                                           RemovalCase{{3}, {2}, "abc"},   // the last row: the new last one
                                           RemovalCase{{1, 2}, {1}, "ad"}, // several rows
                                           RemovalCase{{0, 1, 2, 3}, {}, ""})); // nothing left to select

TEST_F(ArrayControllerTest, RemovingAnUnselectedRowShiftsTheSelection)
{
    // c sits at index 2; removing a shifts it to index 1, and the selection keeps pointing at c.
    controller.setSelectedObjects({c});
    controller.removeObject(a);
    EXPECT_EQ(controller.firstSelectedObject(), c);
    EXPECT_EQ(controller.selectionIndex(), 1);
}

TEST_F(ArrayControllerTest, EmptySelectionOnlyWhenAllowed)
{
    // Empty selection is avoided by default: an empty set and a set whose indexes are all out of
    // range both leave the selection at 2.
    controller.setSelectionIndex(2);
    controller.setSelectionIndexes({});
    EXPECT_EQ(controller.selectionIndex(), 2);
    controller.setSelectionIndexes({7, -1}); // out of range: treated as empty
    EXPECT_EQ(controller.selectionIndex(), 2);

    // Only after setAvoidsEmptySelection(false) can the selection become kNoSelection, which also
    // turns canRemove off.
    controller.setAvoidsEmptySelection(false);
    controller.setSelectionIndexes({});
    EXPECT_EQ(controller.selectionIndex(), ArrayController::kNoSelection);
    EXPECT_FALSE(controller.canRemove());
    controller.remove(); // nothing selected: nothing removed
    EXPECT_EQ(controller.arrangedCount(), 4);
}

TEST_F(ArrayControllerTest, SelectionOfSeveralRowsIsKeptAcrossSorting)
{
    // The descending sort gives d, c, b, a, so a, c, d move to indexes 3, 1, 0; first and last
    // selected follow arranged order, not the order passed in.
    controller.setSelectedObjects({a, c, d});
    controller.setSortDescriptors({{"name", false, ArrayController::Comparison::Compare}});
    EXPECT_EQ(names(controller), (QStringList{"d", "c", "b", "a"}));
    EXPECT_EQ(controller.selectionIndexes(), (std::vector<qsizetype>{0, 1, 3}));
    EXPECT_EQ(controller.firstSelectedObject(), d);
    EXPECT_EQ(controller.lastSelectedObject(), a);
}

TEST_F(ArrayControllerTest, SetValueOnSelectionChangesEverySelectedObject)
{
    controller.setSelectedObjects({b, d});
    QSignalSpy changed(&controller, &ArrayController::arrangedObjectsDataChanged);
    // Only the selected objects b and d get the note; a stays untouched.
    // arrangedObjectsDataChanged fires twice, once for each of the two changed objects.
    controller.setValueForKeyPathOfSelection("note", Value("n"));
    EXPECT_EQ(b->value("note").toString(), "n");
    EXPECT_EQ(d->value("note").toString(), "n");
    EXPECT_FALSE(a->contains("note"));
    EXPECT_EQ(changed.count(), 2);
}

// ---------------------------------------------------------------- sorting

struct SortCase {
    // PrintTo prints this label, so a failing parameter is named by it.
    const char* label;
    // A null Value means the object gets no key entry at all, which is how missing values are
    // modelled.
    std::vector<Value> values; // one object per value, named by position
    ArrayController::SortDescriptor descriptor;
    // The index fields of the objects, listed in the expected arranged order.
    std::vector<int> expectedOrder;
};

// gtest calls PrintTo to show a parameter; printing the label alone keeps failure output readable.
void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.label;
}

class ArrayControllerSortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(ArrayControllerSortTest, OrdersByDescriptor)
{
    const SortCase& sc = GetParam();
    ArrayPtr content = Array::create();
    for (std::size_t i = 0; i < sc.values.size(); ++i) {
        // index records content position; key is inserted only for non-null values, so a missing
        // value is an absent entry.
        DictionaryPtr o = Dictionary::create({{"index", Value(qint64(i))}});
        if (!sc.values[i].isNull())
            o->insert("key", sc.values[i]);
        content->append(Value(o));
    }
    ArrayController controller;
    controller.setContent(content);
    controller.setSortDescriptors({sc.descriptor});
    std::vector<int> order;
    for (const DictionaryPtr& o : controller.arrangedObjects())
        order.push_back(int(o->value("index").toInt64()));
    EXPECT_EQ(order, sc.expectedOrder);
}

using Cmp = ArrayController::Comparison;

// Traces: b, missing, a, missing ascending gives 1, 3 (missing values in content order), then 2
// (a), then 0 (b); descending gives b, a, then the missing value; numbers -1, 2.5, 3, 10 give 3,
// 1, 2, 0 although they mix signed, real and unsigned kinds; the ties x, a, x, a give 1, 3, 0, 2.
INSTANTIATE_TEST_SUITE_P(Sorting, ArrayControllerSortTest,
                         ::testing::Values(SortCase{"literal: upper case first",
                                                    {Value("apple"), Value("Zebra")},
                                                    {"key", true, Cmp::Compare},
                                                    {1, 0}},
                                           SortCase{"localized, case-insensitive",
                                                    {Value("Zebra"), Value("apple")},
                                                    {"key", true, Cmp::LocalizedCaseInsensitiveCompare},
                                                    {1, 0}},
                                           SortCase{"missing values first when ascending",
                                                    {Value("b"), Value(), Value("a"), Value()},
                                                    {"key", true, Cmp::Compare},
                                                    {1, 3, 2, 0}},
                                           SortCase{"missing values last when descending",
                                                    {Value("b"), Value(), Value("a")},
                                                    {"key", false, Cmp::Compare},
                                                    {0, 2, 1}},
                                           SortCase{"numbers by value across kinds",
                                                    {Value(qint64(10)), Value(2.5), Value(quint64(3)),
                                                     Value(qint64(-1))},
                                                    {"key", true, Cmp::Compare},
                                                    {3, 1, 2, 0}},
                                           SortCase{"dates",
                                                    {Value(Date{50.0}), Value(Date{-3.0}), Value(Date{7.0})},
                                                    {"key", true, Cmp::Compare},
                                                    {1, 2, 0}},
                                           SortCase{"ties keep content order",
                                                    {Value("x"), Value("a"), Value("x"), Value("a")},
                                                    {"key", true, Cmp::Compare},
                                                    {1, 3, 0, 2}}));

// A dotted key path follows the link in categoryPtr into the linked dictionary; r3 has no link, so
// its key is missing and it sorts before Bank (r2) and Web (r1).
TEST(ArrayControllerSort, FollowsLinksInKeyPaths)
{
    DictionaryPtr web = Dictionary::create({{"cat_category", Value("Web")}});
    DictionaryPtr bank = Dictionary::create({{"cat_category", Value("Bank")}});
    DictionaryPtr r1 = Dictionary::create({{"categoryPtr", Value::linkTo(web)}});
    DictionaryPtr r2 = Dictionary::create({{"categoryPtr", Value::linkTo(bank)}});
    DictionaryPtr r3 = Dictionary::create(); // no category: first when ascending
    ArrayController controller;
    controller.setContent(Array::create({Value(r1), Value(r2), Value(r3)}));
    controller.setSortDescriptors({{"categoryPtr.cat_category", true, Cmp::Compare}});
    EXPECT_EQ(controller.arrangedObjects(), (std::vector<DictionaryPtr>{r3, r2, r1}));
}

// A content large enough to be keyed and sorted in parts at once, with many ties, missing
// values, numbers among the texts and accented forms, sorted by every comparison both ways:
// each neighbouring pair is in the order compareValues gives, and tied objects keep their
// content order.
TEST(ArrayControllerSort, ALargeContentSortedInPartsIsOrderedAndStable)
{
    // The list pairs case variants, a precomposed and a decomposed accented form, and an umlaut
    // with its spelled-out form, so collation and normalization both matter.
    const QString words[] = {QStringLiteral("apple"),       QStringLiteral("Apple"),
                             QStringLiteral("\u00E9clair"), QStringLiteral("e\u0301clair"),
                             QStringLiteral("zebra"),       QStringLiteral("Zebra"),
                             QStringLiteral("m\u00FCller"), QStringLiteral("mueller")};
    ArrayPtr content = Array::create();
    constexpr int kCount = 40000;
    for (int i = 0; i < kCount; ++i) {
        DictionaryPtr o = Dictionary::create({{"index", Value(qint64(i))}});
        // Traces: i = 5 gets the integer key 5 % 3 = 2; i = 3 has no key since 3 % 17 == 3; i = 1
        // gets words[7] plus 31, i.e. mueller31.
        if (i % 13 == 5)
            o->insert("key", Value(qint64(i % 3)));
        else if (i % 17 != 3) // some objects have no key
            o->insert("key", Value(words[(i * 7) % 8] + QString::number((i * 31) % 50)));
        content->append(Value(o));
    }
    // Six runs in all: three comparisons, each in both directions, over the same shared content.
    for (const Cmp comparison : {Cmp::Compare, Cmp::LocalizedCompare, Cmp::LocalizedCaseInsensitiveCompare}) {
        for (const bool ascending : {true, false}) {
            ArrayController controller;
            controller.setContent(content);
            controller.setSortDescriptors({{"key", ascending, comparison}});
            const std::vector<DictionaryPtr>& rows = controller.arrangedObjects();
            ASSERT_EQ(rows.size(), std::size_t(kCount));
            for (std::size_t r = 1; r < rows.size(); ++r) {
                // compareValues is called with nullptr as its fourth argument; negating it for
                // descending order means a result of at most 0 reads as in order either way.
                int c = ArrayController::compareValues(rows[r - 1]->value("key"), rows[r]->value("key"),
                                                       comparison, nullptr);
                if (!ascending)
                    c = -c;
                ASSERT_LE(c, 0) << int(comparison) << ascending << " row " << r;
                // Tied neighbours must keep increasing content index in both directions, so a
                // descending sort does not reverse ties.
                if (c == 0) {
                    ASSERT_LT(rows[r - 1]->value("index").toInt64(), rows[r]->value("index").toInt64())
                        << int(comparison) << ascending << " row " << r;
                }
            }
        }
    }
}

// A large list filtered, sorted or not, shows exactly the objects that pass, in order, and
// lets go of the ones it showed before.
TEST(ArrayControllerSort, ALargeFilteredListShowsThePassingObjectsInOrder)
{
    ArrayPtr content = Array::create();
    constexpr int kCount = 50000;
    for (int i = 0; i < kCount; ++i)
        content->append(Value(Dictionary::create({{"index", Value(qint64(i))}, {"key", Value(qint64(-i))}})));
    // A non-dictionary element: the expected indexes below list only dictionaries, so it is never
    // shown.
    content->append(Value(QStringLiteral("not an object")));
    const auto indexes = [](const ArrayController& c) {
        std::vector<qint64> out;
        for (const DictionaryPtr& o : c.arrangedObjects())
            out.push_back(o->value("index").toInt64());
        return out;
    };
    for (const bool sorted : {false, true}) {
        ArrayController controller;
        controller.setContent(content);
        if (sorted)
            controller.setSortDescriptors({{"key", true, Cmp::Compare}}); // the content turned round
        // Holds row 0 and records its use count; after a filter rejects everything, the count must
        // drop by exactly one, the reference the arranged list held.
        const DictionaryPtr shown = controller.arrangedObjectAt(0);
        const long before = shown.use_count();
        // Keeps indexes whose remainder mod 3 is not 1: 0, 2, 3, 5, 6, and so on.
        controller.setFilterPredicate(
            [](const DictionaryPtr& o) { return o->value("index").toInt64() % 3 != 1; });
        std::vector<qint64> expected;
        for (int i = 0; i < kCount; ++i)
            if (i % 3 != 1)
                expected.push_back(i);
        if (sorted)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(indexes(controller), expected) << sorted;
        controller.setFilterPredicate([](const DictionaryPtr&) { return false; });
        EXPECT_EQ(controller.arrangedCount(), 0);
        EXPECT_EQ(shown.use_count(), before - 1) << sorted; // no longer held by the shown list
    }
}

// The same sort descriptors set again keep the order, unless an object was told changed.
TEST(ArrayControllerSort, TheSameDescriptorsAgainSortOnlyWhatWasToldChanged)
{
    DictionaryPtr a = item("a"), b = item("b"), c = item("c");
    ArrayController controller;
    // Content order c, a, b; the first sort arranges a, b, c.
    controller.setContent(Array::create({Value(c), Value(a), Value(b)}));
    const ArrayController::SortDescriptor byName{"name", true, Cmp::Compare};
    controller.setSortDescriptors({byName});
    EXPECT_EQ(names(controller), (QStringList{"a", "b", "c"}));
    a->insert("name", Value("d"));
    controller.objectDidChange(a);
    // Identical descriptors still re-sort the renamed a (now d), which was reported by
    // objectDidChange, so it moves from first to last.
    controller.setSortDescriptors({byName});
    EXPECT_EQ(names(controller), (QStringList{"b", "c", "d"}));
    controller.setSortDescriptors({{"name", false, Cmp::Compare}});
    EXPECT_EQ(names(controller), (QStringList{"d", "c", "b"}));
}

// ---------------------------------------------------------------- table model

TEST_F(ArrayControllerTest, TableModelFollowsTheController)
{
    ArrayControllerTableModel model(&controller, {{"name", "name", "Name", true}});
    // Warning mode makes QAbstractItemModelTester report model inconsistencies as warnings rather
    // than aborting the test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.rowCount(), 4);
    controller.addObject(item("e"));
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.data(model.index(4, 0)).toString(), "e");
    controller.removeObject(a);
    controller.insertObjectAtArrangedObjectIndex(item("f"), 1);
    // After a is removed and f is inserted, the descending sort of b, c, d, e, f puts f in row 0.
    controller.setSortDescriptors({{"name", false, Cmp::Compare}});
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "f");

    QSignalSpy edited(&model, &ArrayControllerTableModel::objectEdited);
    // setData writes into the arranged object and emits objectEdited once, with the edited key as
    // its second argument.
    ASSERT_TRUE(model.setData(model.index(0, 0), "g"));
    EXPECT_EQ(controller.arrangedObjectAt(0)->value("name").toString(), "g");
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(1).toString(), "name");
}

TEST_F(ArrayControllerTest, SelectionBinderKeepsBothSidesInStep)
{
    ArrayControllerTableModel model(&controller, {{"name", "name", "Name", false}});
    QItemSelectionModel selection(&model);
    // The binder copies the controller's initial row 0 selection into the view, giving one
    // selected row.
    ArrayControllerSelectionBinder binder(&controller, &selection);
    EXPECT_EQ(selection.selectedRows().size(), 1);

    // A view selection of row 2 reaches the controller as object c.
    selection.select(model.index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(controller.firstSelectedObject(), c);

    // The view may not empty the selection of a non-empty list.
    selection.clearSelection();
    // The binder restores the cleared view selection to row 2 at once.
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(selection.selectedRows().first().row(), 2);

    // A controller-side selection of d shows in the view as row 3.
    controller.setSelectedObjects({d});
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(selection.selectedRows().first().row(), 3);

    // The descending sort moves d to row 0, and the view selection follows it there.
    controller.setSortDescriptors({{"name", false, Cmp::Compare}});
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(selection.selectedRows().first().row(), 0);
}

} // namespace
