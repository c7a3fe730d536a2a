// The record table's filter controls and selected record, tried on a generated document of some
// thousands of records stored as sorted by name, descending: the search field and the category
// pop-up show the filter in force through a lock and unlock and the category editor; opening and
// unlocking select the same first row and show it; a record the program selects (new,
// duplicated, restored, a search's first hit) and Home and End in the table are scrolled wholly
// into view.

#include "document/window/mydocument_fixture.h"

#include "document/document_commands.h"
#include "document/window/category_editor_sheet.h"
#include "document/window/table_management.h"
#include "platform/ui/standard_commands.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>

namespace {

using namespace mydocument_testing;

constexpr int kRecordCount = 3000;
const QStringList kCategories = {"Web", "Mail", "Bank", "Shop"};

QString nameOf(int i)
{
    return QStringLiteral("Record %1").arg(i, 4, 10, QLatin1Char('0'));
}

// Every 37th record holds "needle" in its note: 82 records, spread over the categories.
bool holdsNeedle(int i)
{
    return i % 37 == 0;
}

class FilterAndSelectionWindowTest : public MyDocumentTest {
protected:
    void SetUp() override
    {
        MyDocumentTest::SetUp();
        writeDocument();
    }

    void writeDocument()
    {
        auto categories = Array::create();
        std::vector<DictionaryPtr> byIndex;
        for (int c = 0; c < kCategories.size(); ++c) {
            byIndex.push_back(Dictionary::create(
                {{CategoryKey::title, Value(kCategories[c])}, {CategoryKey::uniqueID, Value(qint64{c + 1})}}));
            categories->append(Value(byIndex.back()));
        }
        auto records = Array::create();
        for (int i = 0; i < kRecordCount; ++i) {
            auto r = Dictionary::create({{RecordKey::name, Value(nameOf(i))},
                                         {RecordKey::password, Value(QStringLiteral("pw%1").arg(i))}});
            if (holdsNeedle(i))
                r->insert(RecordKey::note, Value(QStringLiteral("a needle here")));
            const DictionaryPtr& category = byIndex[std::size_t(i % 4)];
            Record::setCategory(r, category);
            Category::records(category)->append(Value(r));
            records->append(Value(r));
        }
        for (const DictionaryPtr& category : byIndex)
            Category::updateCount(category);
        writeSortedByNameDescending(records, categories, path);
    }

    // The password typed into the locked window's field and Return pressed.
    static void unlock(MyDocument* doc)
    {
        QLineEdit* field = doc->windowParts()->passwordToDecryptField();
        field->setText(kPassword);
        QTest::keyClick(field, Qt::Key_Return);
        spin();
        ASSERT_FALSE(doc->isEncrypted());
    }

    MyDocument* openAndUnlock()
    {
        MyDocument* doc = reopen();
        doc->window()->resize(900, 600);
        spin();
        unlock(doc);
        return doc;
    }

    static QTableView* table(MyDocument* doc) { return doc->windowParts()->myTableView(); }
    static FilteringArrayController* records(MyDocument* doc) { return doc->context()->recordController(); }

    static QString selectedName(MyDocument* doc)
    {
        const DictionaryPtr record = records(doc)->firstSelectedObject();
        return record ? record->value(RecordKey::name).toString() : QStringLiteral("(none)");
    }

    static void scrollTableTo(MyDocument* doc, bool bottom)
    {
        QScrollBar* bar = table(doc)->verticalScrollBar();
        bar->setValue(bottom ? bar->maximum() : bar->minimum());
        spin();
    }

    static QComboBox* popup(MyDocument* doc)
    {
        return doc->window()->findChild<QComboBox*>(QStringLiteral("myActionPopup"));
    }

    // A category chosen in the action pop-up, as the user picks it.
    static void chooseCategory(MyDocument* doc, const QString& title)
    {
        const int index = popup(doc)->findText(title);
        ASSERT_GE(index, 2) << title.toStdString();
        popup(doc)->setCurrentIndex(index);
        emit popup(doc)->activated(index);
        spin();
    }

    static QString paneText(MyDocument* doc)
    {
        return doc->window()->findChild<QLabel*>(QStringLiteral("usedFilterDisplayLabel"))->text();
    }

    static int countIn(const QString& category, bool needleOnly)
    {
        const int c = int(kCategories.indexOf(category));
        int count = 0;
        for (int i = 0; i < kRecordCount; ++i)
            if (i % 4 == c && (!needleOnly || holdsNeedle(i)))
                ++count;
        return count;
    }

    // The category editor opened from the menu command; `edit` acts in it, then Done.
    static void editCategories(MyDocument* doc, const std::function<void(CategoryEditorSheet*)>& edit = {})
    {
        doc->performAction(DocumentCommand::editCategoriesSheet, nullptr);
        spin();
        auto* sheet = doc->window()->findChild<CategoryEditorSheet*>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(Sheets::attachedSheet(doc->window()), sheet);
        if (edit)
            edit(sheet);
        sheet->doneButton()->click();
        spin();
        ASSERT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    }
};

TEST_F(FilterAndSelectionWindowTest, TheSearchFieldAndThePopupShowTheFilterKeptThroughALockAndTheEditor)
{
    MyDocument* doc = openAndUnlock();
    QLineEdit* search = doc->windowParts()->toolbarSearchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("needle"));
    chooseCategory(doc, QStringLiteral("Mail"));
    const int filtered = countIn(QStringLiteral("Mail"), true);
    ASSERT_GT(filtered, 5);
    ASSERT_EQ(records(doc)->arrangedCount(), filtered);
    const QString described = QStringLiteral(" category = 'Mail' and search string = 'needle'");
    EXPECT_EQ(paneText(doc), described);

    // Locked, the field shows nothing of the document; unlocked, the filter kept is shown.
    lockThroughTheWindow(doc);
    EXPECT_TRUE(search->text().isEmpty());
    unlock(doc);
    EXPECT_EQ(search->text(), QStringLiteral("needle"));
    EXPECT_EQ(popup(doc)->currentText(), QStringLiteral("Mail"));
    EXPECT_EQ(records(doc)->arrangedCount(), filtered);
    EXPECT_EQ(paneText(doc), described);

    // Emptying the field, as the user does, drops the search and keeps the category.
    search->selectAll();
    QTest::keyClick(search, Qt::Key_Backspace);
    spin();
    EXPECT_EQ(records(doc)->arrangedCount(), countIn(QStringLiteral("Mail"), false));
    EXPECT_EQ(paneText(doc), QStringLiteral(" category = 'Mail'"));

    // The editor's Done rebuilds the pop-up's items: it still shows the category in force,
    // also when a category was added meanwhile.
    editCategories(doc, [](CategoryEditorSheet* sheet) {
        sheet->addButton()->click();
        spin();
    });
    EXPECT_EQ(popup(doc)->currentText(), QStringLiteral("Mail"));
    EXPECT_EQ(popup(doc)->count(), 2 + kCategories.size() + 1);
    EXPECT_EQ(records(doc)->arrangedCount(), countIn(QStringLiteral("Mail"), false));

    // The filtered category renamed in the editor: no category has the title any more, so the
    // table is empty at once, and the pop-up still says what filters.
    editCategories(doc, [doc](CategoryEditorSheet* sheet) {
        doc->context()->categoryController()->setSelectionIndex(1); // Mail
        spin();
        sheet->titleField()->setFocus();
        sheet->titleField()->selectAll();
        QTest::keyClicks(sheet->titleField(), QStringLiteral("Post"));
        spin();
    });
    EXPECT_EQ(popup(doc)->currentIndex(), -1);
    EXPECT_EQ(popup(doc)->currentText(), QString());
    EXPECT_EQ(popup(doc)->placeholderText(), QStringLiteral("Mail"));
    EXPECT_EQ(records(doc)->arrangedCount(), 0);
    EXPECT_EQ(paneText(doc), QStringLiteral(" category = 'Mail'"));
    // Choosing the renamed category shows it; "Show All" goes back to every record.
    chooseCategory(doc, QStringLiteral("Post"));
    EXPECT_EQ(records(doc)->arrangedCount(), countIn(QStringLiteral("Mail"), false));
    EXPECT_EQ(popup(doc)->placeholderText(), QString());
    doc->window()->findChild<QPushButton*>(QStringLiteral("showAllAndResetFilterButton"))->click();
    spin();
    EXPECT_EQ(popup(doc)->currentIndex(), 0);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(records(doc)->arrangedCount(), kRecordCount);
}

TEST_F(FilterAndSelectionWindowTest, OpeningAndUnlockingSelectTheFirstRowOfTheSortedTableAndShowIt)
{
    MyDocument* doc = openAndUnlock();
    // Sorted by name descending: the last name comes first, selected, whole in view, and shown
    // in the detail pane.
    EXPECT_EQ(records(doc)->selectionIndex(), 0);
    EXPECT_EQ(selectedName(doc), nameOf(kRecordCount - 1));
    EXPECT_TRUE(selectedRowWhollyInView(doc));
    EXPECT_EQ(doc->windowParts()->detailPane()->nameField()->text(), nameOf(kRecordCount - 1));

    // The user goes to a record far down, then locks and unlocks: the same rule again.
    scrollTableTo(doc, true);
    QTableView* view = table(doc);
    const QModelIndex low = view->indexAt(QPoint(10, view->viewport()->height() - 30));
    ASSERT_GT(low.row(), kRecordCount - 100);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(low).center());
    spin();
    ASSERT_EQ(records(doc)->selectionIndex(), low.row());
    lockThroughTheWindow(doc);
    unlock(doc);
    EXPECT_EQ(records(doc)->selectionIndex(), 0);
    EXPECT_EQ(selectedName(doc), nameOf(kRecordCount - 1));
    EXPECT_TRUE(selectedRowWhollyInView(doc));
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(doc->windowParts()->detailPane()->nameField()->text(), nameOf(kRecordCount - 1));
}

TEST_F(FilterAndSelectionWindowTest, ARecordTheProgramSelectsIsScrolledWhollyIntoView)
{
    MyDocument* doc = openAndUnlock();
    struct Case {
        const char* what;
        bool scrolledToBottom; // where the user left the table before
        std::function<void()> act;
        QString selected; // the name of the record then selected; empty: a new record
    };
    const Case cases[] = {
        // A new record has no name yet: sorted descending, it comes last.
        {"new record", false, [doc] { doc->performAction(DocumentCommand::addRow, nullptr); }, QString()},
        // The first record duplicated sorts right after it.
        {"duplicate",
         true,
         [doc] {
             records(doc)->setSelectionIndex(0);
             scrollTableTo(doc, true);
             doc->performAction(DocumentCommand::duplicateRow, nullptr);
         },
         nameOf(kRecordCount - 1)},
        // A deleted record brought back by Undo.
        {"undone delete",
         true,
         [doc] {
             records(doc)->setSelectionIndex(3);
             doc->performAction(DocumentCommand::deleteRow, nullptr);
             answerAlert(doc, QStringLiteral("Delete Selected Row?"), 1000);
             scrollTableTo(doc, true);
             doc->performAction(StandardCommand::undo, nullptr);
         },
         nameOf(kRecordCount - 3)},
        // The first hit of a search typed while the table shows its end.
        {"search hit",
         true,
         [doc] {
             QTest::keyClicks(doc->windowParts()->toolbarSearchField(), QStringLiteral("needle"));
         },
         nameOf((kRecordCount - 1) / 37 * 37)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scrollTableTo(doc, c.scrolledToBottom);
        c.act();
        spin();
        EXPECT_EQ(selectedName(doc), c.selected.isEmpty() ? QString() : c.selected);
        EXPECT_TRUE(selectedRowWhollyInView(doc));
    }
}

TEST_F(FilterAndSelectionWindowTest, HomeAndEndInTheTableSelectTheFirstAndLastRecord)
{
    MyDocument* doc = openAndUnlock();
    doc->performAction(DocumentCommand::setColumnVisibilityAll, nullptr);
    QTableView* view = table(doc);
    view->setFocus();
    spin();
    QScrollBar* columns = view->horizontalScrollBar();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    const Case cases[] = {
        {Qt::Key_End, Qt::NoModifier, kRecordCount - 1},
        {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_End, Qt::ControlModifier, kRecordCount - 1},
        {Qt::Key_Home, Qt::ControlModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << int(c.modifiers));
        // From a row in the middle, the table scrolled sideways.
        records(doc)->setSelectionIndex(kRecordCount / 2);
        columns->setValue(columns->maximum() / 2);
        const int scrolledColumns = columns->value();
        QTest::keyClick(view, c.key, c.modifiers);
        spin();
        EXPECT_EQ(records(doc)->selectionIndexes(), std::vector<qsizetype>{c.row});
        EXPECT_EQ(selectedName(doc), nameOf(kRecordCount - 1 - c.row));
        EXPECT_TRUE(selectedRowWhollyInView(doc));
        EXPECT_EQ(columns->value(), scrolledColumns);
    }
}

} // namespace
