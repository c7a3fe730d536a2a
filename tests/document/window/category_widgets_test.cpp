/*
 * Widget tests for editing categories in a window-modal sheet, for the view that shows and copies
 * the selected record's category, for filling the category popup, and for the delete confirmation
 * sheet. The tests build on ModelFixture's document, controllers, change log and its helpers for
 * adding categories, records and selections.
 */
#include "document/model/model_fixture.h"
#include "document/window/category_editor_sheet.h"
#include "document/window/category_widgets.h"
#include "support/fake_pasteboard.h"
#include "platform/ui/sheets.h"
#include "toolkit/color/qxcolorutilosx.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

class CategoryEditorTest : public ModelFixture {
public:
    // The window is shown so the sheet can attach to it as a modal sheet, and the hooks make
    // editCategoriesSheet open this sheet. "site" uses "Web", while "Bank" stays unused so it can
    // be removed.
    CategoryEditorTest()
    {
        window.resize(600, 400);
        window.show();
        web = addCategory("Web");
        bank = addCategory("Bank");
        site = addRecord("site", web);
        categories.setCategorySheetHooks(sheet.sheetHooks());
    }

    QWidget window;
    CategoryEditorSheet sheet{&doc, &categories, &window};
    DictionaryPtr web, bank, site;
};

TEST_F(CategoryEditorTest, TitleEditRenamesRedrawsAndMarksEdited)
{
    categories.editCategoriesSheet();
    ASSERT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    doc.categoryController()->setSelectedObjects({web});
    EXPECT_EQ(sheet.titleField()->text(), "Web");

    // One spy watches the record table's category column, and the other watches the sheet's own
    // table rows.
    QSignalSpy column(&categories, &CategoryManagement::categoryColumnNeedsDisplay);
    QSignalSpy rows(sheet.categoryTable()->model(), &QAbstractItemModel::dataChanged);
    // Changes are cleared so only the changes from the typed title are counted.
    changes.clear();
    // Selecting the field's text first makes the typed title replace "Web" instead of being added
    // to it.
    sheet.titleField()->selectAll();
    QTest::keyClicks(sheet.titleField(), "Sites");
    EXPECT_EQ(Category::title(web), "Sites");
    // The record points to the same category dictionary, so it sees the new title at once.
    EXPECT_EQ(Category::title(Record::category(site)), "Sites");
    EXPECT_FALSE(changes.empty());
    EXPECT_FALSE(column.isEmpty()); // the record table's category column
    EXPECT_FALSE(rows.isEmpty());   // the editor's own row
}

TEST_F(CategoryEditorTest, DoneEndsTheSheetAndRebuildsThePopup)
{
    QSignalSpy menu(&categories, &CategoryManagement::categorySubMenuChanged);
    categories.editCategoriesSheet();
    // The colour panel is opened first to check that ending the sheet also closes it.
    sheet.chooseColor(CategoryEditorSheet::ColorWell::Background);
    ASSERT_TRUE(sheet.colorPanel()->isVisible());
    QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), -1000);
    EXPECT_FALSE(sheet.colorPanel()->isVisible());
    ASSERT_EQ(menu.count(), 1);
    // The popup is rebuilt once, with the titles in the category controller's order.
    EXPECT_EQ(menu.first().at(0).toStringList(), (QStringList{"Web", "Bank"}));

    // Escape ends it the same way.
    categories.editCategoriesSheet();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), -1000);
    // Closing with Escape gives the same result as Done and rebuilds the popup a second time.
    EXPECT_EQ(menu.count(), 2);
}

TEST_F(CategoryEditorTest, RemoveIsOfferedOnlyForUnusedCategories)
{
    categories.editCategoriesSheet();
    doc.categoryController()->setSelectedObjects({web});
    // Remove stays disabled for "Web" because "site" still uses it.
    EXPECT_FALSE(sheet.removeButton()->isEnabled());
    doc.categoryController()->setSelectedObjects({bank});
    ASSERT_TRUE(sheet.removeButton()->isEnabled());
    QTest::mouseClick(sheet.removeButton(), Qt::LeftButton);
    EXPECT_FALSE(doc.categoryController()->containsObject(bank));

    QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
    // After "Bank" is removed and one category is added, there are two again, and the new one,
    // titled "Generic", is selected.
    EXPECT_EQ(doc.categoryController()->arrangedCount(), 2);
    EXPECT_EQ(Category::title(doc.categoryController()->firstSelectedObject()), "Generic");
    expectLinksConsistent();
}

TEST_F(CategoryEditorTest, ColourChoiceWritesOnlyWhatTheUserPicks)
{
    categories.editCategoriesSheet();
    doc.categoryController()->setSelectedObjects({web});
    const Value before = web->value(CategoryKey::backColor);
    changes.clear();
    sheet.chooseColor(CategoryEditorSheet::ColorWell::Background);
    // Only opening the panel must not write a colour or log a change.
    EXPECT_EQ(web->value(CategoryKey::backColor), before); // showing it changed nothing
    EXPECT_TRUE(changes.empty());

    // Picking red writes it as the background, and the test also expects a white text colour to be
    // written.
    sheet.colorPanel()->setCurrentColor(QColor(255, 0, 0));
    EXPECT_EQ(QXColorUtilOSX::NSColorFromDict(web->value(CategoryKey::backColor)),
              (RgbaColor{1, 0, 0, 1}));
    EXPECT_FALSE(changes.empty());
    EXPECT_EQ(QXColorUtilOSX::NSColorFromDict(web->value(CategoryKey::textColor)),
              (RgbaColor{1, 1, 1, 1}));
}

TEST_F(CategoryEditorTest, LabelCellsAreDrawnInTheCategoryColours)
{
    web->insert(CategoryKey::backColor, Value(QXColorUtilOSX::dictFromNSColor(QColor(0, 0, 255))));
    // The label image is two pixels smaller than the cell each way, so 120 by 20 gives 118 by 18.
    // The background fills the right part, the left edge stays transparent, and a cell two pixels
    // wide gives a null image.
    const QImage image = sheet.tableDelegate()->labelImage(web, 120, 20);
    ASSERT_EQ(image.size(), QSize(118, 18));
    EXPECT_EQ(image.pixelColor(110, 9), QColor(0, 0, 255)); // right of the title
    EXPECT_EQ(image.pixelColor(0, 9).alpha(), 0);
    EXPECT_TRUE(sheet.tableDelegate()->labelImage(web, 2, 20).isNull());
}

// ---------------------------------------------------------------- category view

TEST_F(ModelFixture, CategoryViewShowsAndCopiesTheSelectedRecordsCategory)
{
    // The fake pasteboard keeps every copied text, so each copy adds one entry to the list.
    FakePasteboard clipboard;
    const DictionaryPtr web = addCategory("Web");
    web->insert(CategoryKey::backColor, Value(QXColorUtilOSX::dictFromNSColor(QColor(0, 128, 0))));
    const DictionaryPtr site = addRecord("site", web);
    CategoryView view;
    view.resize(120, 20);
    view.setMyArrayController(doc.recordController());
    select(site);

    view.CopyInClipboard();
    EXPECT_EQ(clipboard.texts(), (QStringList{"Web"}));
    // Copying the category does not count as a use of the record.
    EXPECT_EQ(Record::usageCount(site), 0);

    const QImage shown = view.grab().toImage();
    // A point twelve pixels from the right edge, halfway down, lies in the category's background
    // colour.
    EXPECT_EQ(shown.pixelColor(shown.width() - 12, shown.height() / 2), QColor(0, 128, 0));

    // A record without category shows and copies the empty title; no record: nothing.
    Record::setCategory(site, nullptr);
    view.CopyInClipboard();
    EXPECT_EQ(clipboard.texts(), (QStringList{"Web", ""}));
    doc.recordController()->removeObject(site);
    view.CopyInClipboard();
    // With the record removed, nothing is selected, so copying adds nothing and the list stays at
    // two.
    EXPECT_EQ(clipboard.texts().size(), 2);
}

TEST(CategoryPopup, CategoryItemsFollowTheFixedOnes)
{
    QComboBox popup;
    popup.addItem("All Categories");
    popup.insertSeparator(1);
    // The first two items, the fixed title and the separator, stay. The category titles replace
    // whatever follows them: two plus three items gives five, and two plus four gives six.
    synkCategoryItems(&popup, {"Web", "Bank", "Mail"});
    EXPECT_EQ(popup.count(), 5);
    synkCategoryItems(&popup, {"Web", "Bank", "Mail", "Generic"});
    ASSERT_EQ(popup.count(), 6);
    EXPECT_EQ(popup.itemText(0), "All Categories");
    EXPECT_EQ(popup.itemText(5), "Generic");
}

// ---------------------------------------------------------------- delete sheet

TEST_F(ModelFixture, DeleteSheetOnTheWindowDeletesOnlyOnDelete)
{
    QWidget window;
    window.show();
    // The document's window is set so the confirmation box becomes that window's child, where
    // findChild can find it.
    doc.setWindow(&window);
    const DictionaryPtr web = addCategory("Web");
    const DictionaryPtr site = addRecord("site", web);
    select(site);

    auto answer = [&](const QString& button) {
        records.deleteRow();
        auto* box = window.findChild<QMessageBox*>();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), "Delete Selected Row?");
        // The confirmation is the window's sheet: the automatic lock can end it.
        EXPECT_EQ(Sheets::attachedSheet(&window), box);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button)
                b->click();
        // The closed box is deleted here, so the next findChild finds the new box and not the old
        // one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    answer("Cancel");
    EXPECT_TRUE(doc.recordController()->containsObject(site));
    answer("Delete");
    EXPECT_FALSE(doc.recordController()->containsObject(site));
    // Only the Delete answer removes the record, and the removal is undoable as "Delete Record".
    EXPECT_EQ(doc.undoStack()->undoText(), "Delete Record");
}

} // namespace
