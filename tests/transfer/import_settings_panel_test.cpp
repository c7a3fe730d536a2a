// The mapping sheet on screen (offscreen): the preview with Previous / Next, the
// destination pop-ups of the rows, the tools menu, the first-line options and the count.

#include "import_fixture.h"

#include "transfer/import_column_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// Each test starts with the mapping sheet attached for a three-column file, with the header names
// Name, Password and Note available to "Assign from Field Names".
class ImportSettingsPanelTest : public ImportFixture {
protected:
    void SetUp() override
    {
        // The quoted line break joins its two text lines, so the file has three lines: the header,
        // "Mail,pw,two\nlines" and "Bank,1234", which has no third field.
        load(writeFile("three.csv", "Name,Password,Note\nMail,pw,\"two\nlines\"\nBank,1234\n"));
        panel = attachedPanel();
        ASSERT_TRUE(panel);
    }

    template <typename T>
    T* child(const char* name) const
    {
        // A missing widget records a failure that carries its name and returns null.
        T* widget = panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }

    QString label() const { return child<QLabel>("currentRecordLabel")->text(); }

    QString cell(int row, int column) const
    {
        // Rows of the column model are the file's columns; the second index selects
        // ImportColumnModel's value, flag or destination column.
        return panel->columnModel()->index(row, column).data().toString();
    }

    QStringList items(QComboBox* popup) const
    {
        QStringList texts;
        for (int i = 0; i < popup->count(); ++i)
            texts << popup->itemText(i);
        return texts;
    }

    // Picks a destination in a row's pop-up, as the user does.
    void pick(int row, int destination)
    {
        QTableView* table = panel->destFieldTable();
        const QModelIndex index = panel->columnModel()->index(row, ImportColumnModel::DestinationColumn);
        // The view has to be editing the destination cell before a combo-box editor exists.
        table->setCurrentIndex(index);
        table->edit(index);
        auto* editor = qobject_cast<QComboBox*>(table->indexWidget(index));
        // If the view gives no widget for the index, the first combo box under the viewport is
        // taken as the open editor.
        if (!editor)
            editor = table->viewport()->findChild<QComboBox*>();
        ASSERT_TRUE(editor);
        editor->setCurrentIndex(destination);
        // setCurrentIndex does not emit activated, which is the signal the panel reacts to, so it
        // is emitted by hand with the same index.
        emit editor->activated(destination);
        settle();
    }

    void tool(const QString& title)
    {
        QComboBox* tools = child<QComboBox>("toolsPopUpButton");
        // findText gives -1 for a title that is not in the menu, and the assertion stops the test
        // there.
        const int index = tools->findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        tools->setCurrentIndex(index);
        emit tools->activated(index);
        settle();
    }

    std::vector<int> destinations() const
    {
        std::vector<int> d;
        // There is one destination per file column, and 0 means Do Not Import.
        for (const auto& column : manager->destFieldArray())
            d.push_back(column.destination);
        return d;
    }

    ImportSettingsPanel* panel = nullptr;
};

TEST_F(ImportSettingsPanelTest, PreviewMovesWithPreviousAndNextWithinTheLines)
{
    // The counter counts from one, and Previous is disabled at the first line.
    EXPECT_EQ(label(), "Line 1 of 3");
    EXPECT_EQ(cell(0, ImportColumnModel::ValueColumn), "Name");
    EXPECT_FALSE(child<QPushButton>("previousRecordButton")->isEnabled());
    // Calling the manager directly at either end leaves the index as it was, so both the buttons
    // and the calls stop at the ends.
    manager->showPrevRecord(); // ignored at the first line
    EXPECT_EQ(manager->currentRecordIndex(), 1);

    child<QPushButton>("nextRecordButton")->click();
    EXPECT_EQ(label(), "Line 2 of 3");
    // In the preview, a line break inside a field is shown as U+21B5.
    EXPECT_EQ(cell(2, ImportColumnModel::ValueColumn), QStringLiteral("two\u21B5lines"));
    child<QPushButton>("nextRecordButton")->click();
    EXPECT_EQ(label(), "Line 3 of 3");
    EXPECT_EQ(cell(2, ImportColumnModel::ValueColumn), ""); // a shorter line
    EXPECT_FALSE(child<QPushButton>("nextRecordButton")->isEnabled());
    manager->showNextRecord(); // ignored at the last line
    EXPECT_EQ(manager->currentRecordIndex(), 3);
    child<QPushButton>("previousRecordButton")->click();
    EXPECT_EQ(label(), "Line 2 of 3");
}

TEST_F(ImportSettingsPanelTest, DestinationPopUpOffersTheDescriptorsAndKeepsOneColumnPerDestination)
{
    // The two fixed items come first, then the ten descriptor titles, so the descriptor at
    // position n has pop-up index n + 2, as the Dest constants assume (Category = 2).
    const QStringList expected{"Do Not Import", "\u2014",  "Category", "Name", "Url",  "Account",
                               "User ID",       "Password", "Pin",     "Security", "Email", "Note"};
    EXPECT_EQ(items(panel->popupButtonCell()), expected);

    pick(1, Dest::Password);
    EXPECT_EQ(destinations(), (std::vector<int>{0, Dest::Password, 0}));
    // The flag column shows » only for a column that has a destination.
    EXPECT_EQ(cell(1, ImportColumnModel::FlagColumn), QStringLiteral("\u00BB"));
    EXPECT_EQ(cell(1, ImportColumnModel::DestinationColumn), "Password");
    EXPECT_EQ(child<QLabel>("numberOfImportedFieldsLabel")->text(), "Columns to import: 1 of 3");

    // A destination already held by another column moves: column 1 drops back to 0.
    pick(2, Dest::Password); // taken from column 2
    EXPECT_EQ(destinations(), (std::vector<int>{0, 0, Dest::Password}));
    EXPECT_EQ(cell(1, ImportColumnModel::FlagColumn), "");
    pick(2, Dest::None);
    EXPECT_EQ(cell(2, ImportColumnModel::FlagColumn), "");
    EXPECT_EQ(manager->numberOfImportedFields(), 0);
}

TEST_F(ImportSettingsPanelTest, ToolsMenuWithoutImportAllToNewColumns)
{
    const QStringList tools = items(child<QComboBox>("toolsPopUpButton"));
    EXPECT_FALSE(tools.contains("Import All to New Columns"));
    // The menu has five items.
    EXPECT_EQ(tools.size(), 5);

    // "Assign Columns in Order" gives the first three descriptors to the three columns: 2, 3 and
    // 4.
    tool("Assign Columns in Order");
    EXPECT_EQ(destinations(), (std::vector<int>{Dest::Category, Dest::Name, Dest::Url}));
    EXPECT_EQ(manager->numberOfImportedFields(), 3);
    // The tools pop-up goes back to its first item after each action.
    EXPECT_EQ(child<QComboBox>("toolsPopUpButton")->currentIndex(), 0);

    tool("Reset All Columns");
    EXPECT_EQ(destinations(), (std::vector<int>{0, 0, 0}));

    EXPECT_FALSE(child<QCheckBox>("doNotImportFirstRecordCheck")->isChecked());
    // The header names map to Name (3), Password (7) and Note (11), and the first line is then
    // left out of the import.
    tool("Assign from Field Names");
    EXPECT_EQ(destinations(), (std::vector<int>{Dest::Name, Dest::Password, Dest::Note}));
    EXPECT_TRUE(child<QCheckBox>("doNotImportFirstRecordCheck")->isChecked());
    // A later reset keeps the first line out; only the check box brings it back.
    tool("Reset All Columns");
    EXPECT_TRUE(manager->doNotImportFirstRecord());
    child<QCheckBox>("doNotImportFirstRecordCheck")->click();
    EXPECT_FALSE(manager->doNotImportFirstRecord());
}

TEST_F(ImportSettingsPanelTest, FieldNamesOptionIsHiddenForDocuments)
{
    EXPECT_FALSE(child<QCheckBox>("useFirstRecordAsFieldsNameCheck")->isVisible());
    // Making the option visible lets the test check that ticking it also sets
    // doNotImportFirstRecord.
    manager->setNotVisibleFirstRecAsNameOption(false);
    EXPECT_TRUE(child<QCheckBox>("useFirstRecordAsFieldsNameCheck")->isVisible());
    child<QCheckBox>("useFirstRecordAsFieldsNameCheck")->click();
    EXPECT_TRUE(manager->useFirstRecordAsFieldsName());
    EXPECT_TRUE(manager->doNotImportFirstRecord());

    tool("Assign from Field Names");
    child<QPushButton>("doImportButton")->click();
    settle();
    // The first line is kept as the column names, not imported.
    ASSERT_TRUE(manager->firstRowToImportUsedForColumnNames());
    EXPECT_EQ(manager->firstRowToImportUsedForColumnNames()->value(RecordKey::name).toString(), "Name");
    // The header line is kept as the column names, so only two of the three lines become records.
    EXPECT_EQ(doc.myArray()->size(), 2u);
}

TEST_F(ImportSettingsPanelTest, OpeningTheSheetAgainGivesTheSameItems)
{
    const QStringList destinationsBefore = items(panel->popupButtonCell());
    const QStringList toolsBefore = items(child<QComboBox>("toolsPopUpButton"));
    child<QPushButton>("cancelImportButton")->click();
    settle();
    // The same manager loads again: its sheet is rebuilt, not added to.
    manager->loadDataFromFile(writeFile("again.csv", "a,b\nc,d\n"), 0, 0);
    settle();
    ASSERT_EQ(attachedPanel(), panel);
    EXPECT_EQ(items(panel->popupButtonCell()), destinationsBefore);
    EXPECT_EQ(items(child<QComboBox>("toolsPopUpButton")), toolsBefore);
    EXPECT_EQ(label(), "Line 1 of 2");
    // The new columns start with no destinations: one zero for each of the two columns.
    EXPECT_EQ(destinations(), (std::vector<int>{0, 0}));
}

} // namespace
