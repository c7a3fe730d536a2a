// The record table and the window around it, tried on a real document: secrets masked, header
// clicks that sort and are remembered through save and unlock, presets, widths and hidden
// columns through save and reopen, stored arrays that cannot be trusted, the action pop-up, the
// search field, window shortcuts over text fields, resizes by the window manager, a revert.

#include "document/window/mydocument_fixture.h"

#include "document/format/format_test_support.h"

#include "document/document_commands.h"
#include "document/window/my_table_delegate.h"
#include "document/window/record_category_and_dates.h"
#include "document/window/record_filter_controls.h"
#include "document/window/table_management.h"
#include "platform/controllers/array_controller_model.h"
#include "platform/ui/commands.h"
#include "document/window/screen_geometry.h"
#include "toolkit/color/qxcolorutilosx.h"

#include "support/drag_events.h"
#include "support/fake_pasteboard.h"
#include "support/temporary_user_defaults.h"
#include "toolkit/splitview/qxcollapsibledetailpane.h"
#include "toolkit/splitview/qxvsplitview.h"
#include "toolkit/views/qxdragdropviewurl.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QWindow>

#include <limits>

namespace {

using namespace mydocument_testing;

// Maps a column identifier to its index in the view through TableManagement, so every helper below
// names columns by identifier and never by position.
int column(MyDocument* doc, const char* identifier)
{
    return doc->windowParts()->tableManagement()->columnIndex(QString::fromLatin1(identifier));
}

// What the table shows in a column, row by row.
QStringList shownColumn(MyDocument* doc, const char* identifier)
{
    QStringList texts;
    QTableView* table = doc->windowParts()->myTableView();
    // Reads through the delegate's displayedText rather than the model's data, so the list is what
    // is painted: masked columns come back as bullets. Rows follow the model's current order, so a
    // sort or a filter shows up directly in the returned list.
    auto* delegate = doc->windowParts()->tableManagement()->tableDelegate();
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << delegate->displayedText(table->model()->index(row, column(doc, identifier)));
    return texts;
}

void clickHeader(MyDocument* doc, const char* identifier)
{
    QHeaderView* header = doc->windowParts()->myTableView()->horizontalHeader();
    const int index = column(doc, identifier);
    // Aims at the middle of the section, half the header's height down. sectionViewportPosition is
    // measured in the viewport and already takes horizontal scrolling into account, so the click
    // lands on the visible section even when the table is scrolled. spin() then lets the sort and
    // what follows it run before the caller checks anything.
    const QPoint at(header->sectionViewportPosition(index) + header->sectionSize(index) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    spin();
}

void unlock(MyDocument* doc)
{
    // Unlocks with the fixture password directly, without typing into the field. Because this is a
    // void helper, a failing ASSERT ends only this helper, and the calling test goes on.
    doc->submitPasswordToDecrypt(kPassword);
    spin();
    ASSERT_FALSE(doc->isEncrypted());
}

QComboBox* actionPopup(MyDocument* doc)
{
    // Looked up by object name, so the result is null when the window holds no combo box of that
    // name; the pop-up test checks for that before using it.
    return doc->window()->findChild<QComboBox*>(QStringLiteral("myActionPopup"));
}

void setSelectedField(MyDocument* doc, const QString& key, const QString& value)
{
    // Writes through the record controller's selection, so it changes whatever is selected at the
    // time; tests call select() first so that one named record is changed.
    doc->context()->recordController()->setValueForKeyPathOfSelection(key, Value(value));
}

// A click on the row that shows the record of that name.
void clickRow(MyDocument* doc, const QString& name)
{
    QTableView* table = doc->windowParts()->myTableView();
    // Locates the row by the text shown in the name column. indexOf returns the first match, or -1
    // when no row shows that name, and the assert turns -1 into a failure.
    const int row = int(shownColumn(doc, "name").indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    const QRect cell = table->visualRect(table->model()->index(row, column(doc, "name")));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    spin();
}

// A menu command of the document's window, as the user chooses it.
void choose(MyDocument* doc, const QString& command)
{
    // Validation runs before isEnabled is read, so the enabled state checked is the one just
    // computed for the document's current state. A disabled command then fails the test instead of
    // being triggered for nothing.
    doc->commandSet()->validate();
    QAction* action = doc->commandSet()->action(command);
    ASSERT_TRUE(action->isEnabled()) << command.toStdString();
    action->trigger();
    spin();
}

// The default locale for the life of the object.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_saved); }

private:
    // Default-constructed before the constructor body runs, so it holds the default locale that
    // was in force before setDefault, and the destructor puts that locale back.
    QLocale m_saved;
};

// The document's file as another reader sees it: its stored column widths by column.
QHash<QString, double> storedWidths(const QString& path)
{
    QFile file(path);
    QHash<QString, double> widths;
    QXCryptoDoc reader;
    // A file that cannot be opened or read, or that has no column sizes, gives an empty hash. A
    // later value() lookup then returns 0.0, so the caller's comparison fails instead of this
    // helper.
    if (!file.open(QIODevice::ReadOnly) || !reader.readFromData(file.readAll())
        || !reader.storedLayout().columnSizes)
        return widths;
    // Keyed by each entry's "name"; when two entries share a name, the later one replaces the
    // earlier.
    for (const Value& entry : *reader.storedLayout().columnSizes)
        widths.insert(entry.toDictionary()->value("name").toString(),
                      entry.toDictionary()->value("size").toDouble());
    return widths;
}

// The file at `path` with its root dictionary changed by `change`, as another writer may leave it.
void rewriteFile(const QString& path, const std::function<void(Dictionary&)>& change)
{
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // format_test::rewriteRoot hands `change` the root dictionary of the file's bytes and returns
    // new bytes; an empty result is taken as failure below.
    const QByteArray bytes = format_test::rewriteRoot(in.readAll(), change);
    // The input is closed before the same path is reopened with Truncate for writing.
    in.close();
    ASSERT_FALSE(bytes.isEmpty());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write fails the test, so a partly written file is never taken for a rewritten one.
    ASSERT_EQ(out.write(bytes), bytes.size());
}

class TableWindowTest : public MyDocumentTest {
protected:
    // The saved document, its rows selected by name.
    void select(MyDocument* doc, const QString& name)
    {
        // Only arranged rows are searched, so a name that a filter hides is not found and the
        // selection stays as it was.
        ArrayController* records = doc->context()->recordController();
        for (qsizetype i = 0; i < records->arrangedCount(); ++i)
            if (records->arrangedObjectAt(i)->value(RecordKey::name).toString() == name)
                records->setSelectionIndex(i);
    }
};

// ---------------------------------------------------------------- secrets

TEST_F(TableWindowTest, SecretColumnsShowBulletsUntilTheSwitchIsOn)
{
    MyDocument* doc = savedDocument();
    // All columns are shown first, so the PIN and security columns are part of the table under
    // test.
    doc->performAction(DocumentCommand::setColumnVisibilityAll, nullptr);
    select(doc, QStringLiteral("Bank"));
    setSelectedField(doc, RecordKey::password, QStringLiteral("pa55word"));
    setSelectedField(doc, RecordKey::pin, QString());
    select(doc, QStringLiteral("Mail"));
    setSelectedField(doc, RecordKey::security, QStringLiteral("\U0001F511key"));
    // A sort by name fixes the row order to Bank, Mail, Shop, which every expected list below
    // relies on.
    doc->context()->recordController()->setSortDescriptors({*TableManagement::sortDescriptorFor("name", true)});

    UserInterfaceItem item(DocumentCommand::showPasswordsInTable, 0);
    EXPECT_TRUE(doc->validateUserInterfaceItem(item));
    EXPECT_FALSE(item.isChecked());
    const QString bullets8(8, QChar(0x2022));
    // Bank, Mail, Shop: one bullet per UTF-16 unit, nothing for an empty or missing value.
    EXPECT_EQ(shownColumn(doc, "password"), (QStringList{bullets8, QString(), QString()}));
    EXPECT_EQ(shownColumn(doc, "pin"), (QStringList{QString(), QString(), QString()}));
    // The security value is one surrogate pair plus three letters: 2 + 3 = 5 UTF-16 units, so five
    // bullets, not four. "pa55word" above gives eight.
    EXPECT_EQ(shownColumn(doc, "security"), (QStringList{QString(), QString(5, QChar(0x2022)), QString()}));

    // The command toggles. This first run turns clear text on, and the run after the checks turns
    // masking back on.
    doc->performAction(DocumentCommand::showPasswordsInTable, nullptr);
    UserInterfaceItem on(DocumentCommand::showPasswordsInTable, 0);
    EXPECT_TRUE(doc->validateUserInterfaceItem(on));
    EXPECT_TRUE(on.isChecked());
    EXPECT_EQ(shownColumn(doc, "password"), (QStringList{"pa55word", QString(), QString()}));
    EXPECT_EQ(shownColumn(doc, "security"), (QStringList{QString(), "\U0001F511key", QString()}));

    doc->performAction(DocumentCommand::showPasswordsInTable, nullptr);
    EXPECT_EQ(shownColumn(doc, "password"), (QStringList{bullets8, QString(), QString()}));
    // Other columns show their text; the category column shows only its label.
    EXPECT_EQ(shownColumn(doc, "name"), (QStringList{"Bank", "Mail", "Shop"}));
    EXPECT_EQ(shownColumn(doc, "category"), (QStringList{QString(), QString(), QString()}));
}

TEST_F(TableWindowTest, TheTableIsReadOnlyWithoutRowNumbersOrWrapping)
{
    MyDocument* doc = savedDocument();
    QTableView* table = doc->windowParts()->myTableView();
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Editing is refused on the model's flags as well as through the view's edit triggers, so both
    // layers are checked.
    EXPECT_FALSE(table->model()->flags(table->model()->index(0, column(doc, "name"))) & Qt::ItemIsEditable);
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    EXPECT_FALSE(table->wordWrap());
    // Every header fits its column, "Usage Count" included.
    QHeaderView* header = table->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        EXPECT_GE(table->columnWidth(c), header->sectionSizeHint(c)) << c;
    // Rows are as high as the font size asks (12 points: 18) and never cut the text.
    EXPECT_GE(table->verticalHeader()->defaultSectionSize(), 18);
    EXPECT_GE(table->verticalHeader()->defaultSectionSize(),
              QFontMetrics(doc->windowParts()->tableManagement()->tableDelegate()->tableFont()).height());
}

// ---------------------------------------------------------------- sorting

TEST_F(TableWindowTest, HeaderClicksSortTheRowsAndAreRememberedThroughSaveAndUnlock)
{
    MyDocument* doc = savedDocument();
    QHeaderView* header = doc->windowParts()->myTableView()->horizontalHeader();
    // Nothing is sorted yet, so no arrow shows.
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_FALSE(doc->windowParts()->tableManagement()->latestOrderedColumn());

    // Saved before the clicks, so isDocumentEdited starts false and the later check shows that
    // header clicks alone leave the document unedited.
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    clickHeader(doc, "name");
    EXPECT_EQ(shownColumn(doc, "name"), (QStringList{"Bank", "Mail", "Shop"}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), column(doc, "name"));
    // A second click on the already sorted column reverses it: the first click gave ascending
    // order, this one gives descending.
    clickHeader(doc, "name");
    EXPECT_EQ(shownColumn(doc, "name"), (QStringList{"Shop", "Mail", "Bank"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(doc->windowParts()->tableManagement()->latestOrderedColumn(), QStringLiteral("name"));
    EXPECT_FALSE(doc->windowParts()->tableManagement()->latestOrderedColumnAscending());
    // A header click does not edit the document.
    EXPECT_FALSE(doc->isDocumentEdited());

    // Saved again, so the file carries the remembered column and its direction, and the reopened
    // document shows that order without being marked edited.
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    MyDocument* again = reopen();
    unlock(again);
    EXPECT_EQ(shownColumn(again, "name"), (QStringList{"Shop", "Mail", "Bank"}));
    EXPECT_EQ(again->windowParts()->myTableView()->horizontalHeader()->sortIndicatorSection(), column(again, "name"));
    EXPECT_FALSE(again->isDocumentEdited());

    // A lock and unlock keep it too.
    again->doLockDocument(true);
    ASSERT_TRUE(again->isEncrypted());
    unlock(again);
    EXPECT_EQ(shownColumn(again, "name"), (QStringList{"Shop", "Mail", "Bank"}));
}

TEST_F(TableWindowTest, OrderingByTheRememberedColumnEditsTheDocumentAndRefusesUnknownColumns)
{
    MyDocument* doc = savedDocument();
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    TableManagement* table = doc->windowParts()->tableManagement();
    // No identifier, an empty one, and a key path that is no table column are all ignored: no sort
    // descriptor is set and the document stays unedited.
    table->orderByColumnWithidentifier(std::nullopt, true);
    table->orderByColumnWithidentifier(QString(), true);
    table->orderByColumnWithidentifier(QStringLiteral("categoryPtr.cat_category"), true);
    EXPECT_TRUE(doc->context()->recordController()->sortDescriptors().isEmpty());
    EXPECT_FALSE(doc->isDocumentEdited());
    // createdDate is the column identifier, while its descriptor sorts on RecordKey::creationDate.
    // Unlike a header click, this call marks the document edited.
    table->orderByColumnWithidentifier(QStringLiteral("createdDate"), false);
    ASSERT_EQ(doc->context()->recordController()->sortDescriptors().size(), 1);
    EXPECT_EQ(doc->context()->recordController()->sortDescriptors().first().keyPath, RecordKey::creationDate);
    EXPECT_TRUE(doc->isDocumentEdited());

    // A remembered column read from a file is only ever one of the table's identifiers.
    for (const char* stored : {"name.length", "@count", "categoryPtr.cat_category", "", "Name"}) {
        // Key paths, collection operators, an empty string and a name in the wrong case are each
        // rejected. Only an exact identifier such as usageCount is kept.
        table->setLatestOrderedColumn(QString::fromLatin1(stored), true);
        EXPECT_FALSE(table->latestOrderedColumn()) << stored;
    }
    table->setLatestOrderedColumn(QStringLiteral("usageCount"), true);
    EXPECT_EQ(table->latestOrderedColumn(), QStringLiteral("usageCount"));
}

TEST_F(TableWindowTest, LockAndUnlockBringBackTheSortAndColumnsInForceAtTheLock)
{
    MyDocument* first = savedDocument();
    clickHeader(first, "name"); // the file holds the order by name
    ASSERT_TRUE(first->writeToPath(path, MyDocument::kTypeName, true));
    MyDocument* doc = reopen();
    unlock(doc);
    ASSERT_EQ(shownColumn(doc, "name"), (QStringList{"Bank", "Mail", "Shop"}));
    // Distinct counts give a single descending order: Bank 3, Shop 2, Mail 1.
    const std::pair<const char*, qint64> counts[] = {{"Bank", 3}, {"Mail", 1}, {"Shop", 2}};
    for (const auto& [name, count] : counts) {
        select(doc, QString::fromLatin1(name));
        doc->context()->recordController()->setValueForKeyPathOfSelection(RecordKey::usageCount,
                                                                          Value(count));
    }
    // The user's choices since the file was read: usage count, most used first; a wider URL
    // column; the custom preset.
    doc->performAction(DocumentCommand::switchColumnVisibilityUrl, nullptr);
    doc->windowParts()->myTableView()->horizontalHeader()->resizeSection(column(doc, "url"), 260);
    doc->performAction(DocumentCommand::defineCustomTableSettingsToCurrent, nullptr);
    // Two clicks on usageCount, first ascending and then descending, give most used first.
    clickHeader(doc, "usageCount");
    clickHeader(doc, "usageCount");
    const QStringList mostUsedFirst = {"Bank", "Shop", "Mail"};
    ASSERT_EQ(shownColumn(doc, "name"), mostUsedFirst);

    // The lock and unlock run twice, first with the changes unsaved and then after a save. The
    // restored sort, width and visibility must come from what was in force at the lock, not from
    // the file that was read at open.
    for (const bool savedFirst : {false, true}) {
        SCOPED_TRACE(savedFirst ? "autosaved before the lock" : "not saved since the click");
        if (savedFirst) {
            ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
        }
        choose(doc, DocumentCommand::lockDocument);
        // The lock asks for confirmation, and the first button confirms it.
        answerAlert(doc, QStringLiteral("Lock Document back to the crypted state?"), kSheetFirstButtonReturn);
        spin();
        ASSERT_TRUE(doc->isEncrypted());
        unlock(doc);
        EXPECT_EQ(shownColumn(doc, "name"), mostUsedFirst);
        QHeaderView* header = doc->windowParts()->myTableView()->horizontalHeader();
        EXPECT_EQ(header->sortIndicatorSection(), column(doc, "usageCount"));
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        EXPECT_EQ(doc->windowParts()->tableManagement()->latestOrderedColumn(), QStringLiteral("usageCount"));
        EXPECT_EQ(doc->windowParts()->myTableView()->columnWidth(column(doc, "url")), 260);
        EXPECT_FALSE(doc->windowParts()->myTableView()->isColumnHidden(column(doc, "url")));
        // Compact and then the custom preset: the custom preset was defined while the URL column
        // was shown, so the column showing again proves the preset outlived the lock.
        doc->performAction(DocumentCommand::setColumnVisibilityCompact, nullptr);
        doc->performAction(DocumentCommand::setCurrentToCustomTableSettings, nullptr);
        EXPECT_FALSE(doc->windowParts()->myTableView()->isColumnHidden(column(doc, "url")));
    }
}

TEST_F(TableWindowTest, AHeaderClickKeepsTheTableScrolledWhereItWas)
{
    MyDocument* doc = savedDocument();
    doc->performAction(DocumentCommand::setColumnVisibilityAll, nullptr);
    // A 1000-pixel window with all columns shown is narrow enough for the table to scroll
    // sideways, which the next assert requires.
    doc->window()->resize(1000, 600);
    spin();
    QTableView* table = doc->windowParts()->myTableView();
    QScrollBar* bar = table->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // usageCount is clicked again after another column, so a click on a column that was sorted
    // before is covered too.
    for (const char* identifier : {"usageCount", "modificationDate", "usageCount"}) {
        SCOPED_TRACE(identifier);
        // Scrolled to the far right before each click, so a click that reset the scroll position
        // would show as a changed value.
        bar->setValue(bar->maximum());
        spin();
        const int scrolled = bar->value();
        const QString selected =
            doc->context()->recordController()->firstSelectedObject()->value(RecordKey::name).toString();
        clickHeader(doc, identifier);
        EXPECT_EQ(doc->windowParts()->tableManagement()->latestOrderedColumn(),
                  QString::fromLatin1(identifier));
        EXPECT_EQ(bar->value(), scrolled);
        // The selected record stays selected, wherever the sort put it.
        EXPECT_EQ(
            doc->context()->recordController()->firstSelectedObject()->value(RecordKey::name).toString(),
            selected);
    }
}

TEST_F(TableWindowTest, TextSortsByTheRootCollationUnderTheCLocaleAndEquivalentFormsTie)
{
    TemporaryUserDefaults defaults;
    // With C as the default locale, rules 1 and 2 must still place the lowercase and accented
    // names by collation: apple, İstanbul, Ünïcödé, Zebra. A code-unit order would put apple last,
    // as rule 0's list shows.
    DefaultLocale posix(QLocale::c());
    MyDocument* doc = savedDocument();
    const std::pair<const char*, const char*> renamed[] = {
        {"Bank", "Zebra"}, {"Mail", "apple"}, {"Shop", "\u00dcn\u00efc\u00f6d\u00e9"}};
    for (const auto& [from, to] : renamed) {
        select(doc, QString::fromLatin1(from));
        setSelectedField(doc, RecordKey::name, QString::fromUtf8(to));
    }
    // A fourth record, added through the menu command, gets a name that starts with U+0130.
    choose(doc, DocumentCommand::addRow);
    setSelectedField(doc, RecordKey::name, QString::fromUtf8("\u0130stanbul"));

    struct Case {
        qint64 rule; // tableSortCompare
        QStringList ascending;
    } cases[] = {
        {2, {"apple", "\u0130stanbul", "\u00dcn\u00efc\u00f6d\u00e9", "Zebra"}},
        {1, {"apple", "\u0130stanbul", "\u00dcn\u00efc\u00f6d\u00e9", "Zebra"}},
        // Exactly: code units of the decomposed text (I, U, Z, a).
        {0, {"\u0130stanbul", "\u00dcn\u00efc\u00f6d\u00e9", "Zebra", "apple"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        defaults->setInteger(QStringLiteral("tableSortCompare"), c.rule);
        // The remembered column is cleared before each click, so the click starts a fresh
        // ascending sort instead of reversing the previous one.
        doc->windowParts()->tableManagement()->setLatestOrderedColumn(std::nullopt, false);
        clickHeader(doc, "name");
        EXPECT_EQ(shownColumn(doc, "name"), c.ascending);
    }

    // "Café" written with é and with e + U+0301 is one text under every rule: a stable sort
    // keeps the two in the order they were added, ascending and descending.
    const QString composed = QString::fromUtf8("Caf\u00e9");
    const QString decomposed = QString::fromUtf8("Cafe\u0301");
    select(doc, QString::fromLatin1("Zebra"));
    setSelectedField(doc, RecordKey::name, composed);
    select(doc, QString::fromLatin1("apple"));
    setSelectedField(doc, RecordKey::name, decomposed);
    for (const qint64 rule : {0, 1, 2}) {
        SCOPED_TRACE(rule);
        defaults->setInteger(QStringLiteral("tableSortCompare"), rule);
        // Two clicks for each rule cover both directions. The composed form sits in Bank's record,
        // which comes before Mail's, and the test expects it to stay just before the decomposed
        // form each time.
        for (int click = 0; click < 2; ++click) {
            clickHeader(doc, "name");
            const QStringList shown = shownColumn(doc, "name");
            EXPECT_LT(shown.indexOf(composed), shown.indexOf(decomposed));
            EXPECT_EQ(std::abs(shown.indexOf(composed) - shown.indexOf(decomposed)), 1);
        }
    }
}

// ---------------------------------------------------------------- columns

TEST_F(TableWindowTest, PresetsWidthsAndTheCustomPresetThroughSaveAndReopen)
{
    MyDocument* doc = savedDocument();
    QTableView* table = doc->windowParts()->myTableView();
    // Lists the identifiers that are not marked hidden in the visibility array, in the array's
    // order.
    const auto shown = [](MyDocument* d) {
        QStringList ids;
        const ArrayPtr visibilities = d->windowParts()->tableManagement()->getColumnVisibility();
        for (const Value& entry : *visibilities)
            if (!entry.toDictionary()->value("hidden").toBool())
                ids << entry.toDictionary()->value("name").toString();
        return ids;
    };
    // Saved first, so the preset change below is what marks the document edited.
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    doc->performAction(DocumentCommand::setColumnVisibilityCompact, nullptr);
    EXPECT_EQ(shown(doc), (QStringList{"category", "name"}));
    EXPECT_TRUE(doc->isDocumentEdited());
    doc->performAction(DocumentCommand::setColumnVisibilityAll, nullptr);
    EXPECT_EQ(shown(doc).size(), 12);
    doc->performAction(DocumentCommand::setColumnVisibilityAllMinusCMA, nullptr);
    EXPECT_EQ(shown(doc), (QStringList{"category", "name", "url", "account", "userID", "password", "pin", "security",
                                       "email"}));
    // The custom preset: define, change, apply again.
    doc->performAction(DocumentCommand::defineCustomTableSettingsToCurrent, nullptr);
    doc->performAction(DocumentCommand::setColumnVisibilityCompactPlusCMA, nullptr);
    EXPECT_EQ(shown(doc), (QStringList{"category", "name", "createdDate", "modificationDate", "usageCount"}));
    doc->performAction(DocumentCommand::setCurrentToCustomTableSettings, nullptr);
    // The custom preset brings back the nine columns of AllMinusCMA that were in force when it was
    // defined.
    EXPECT_EQ(shown(doc).size(), 9);
    // Check marks follow the columns.
    UserInterfaceItem pin(DocumentCommand::switchColumnVisibilityPin, 0);
    EXPECT_TRUE(doc->validateUserInterfaceItem(pin));
    EXPECT_TRUE(pin.isChecked());

    table->setColumnWidth(column(doc, "url"), 234);
    table->setColumnWidth(column(doc, "email"), 177);
    // The e-mail column hidden keeps its width for the file and for when it shows again.
    doc->performAction(DocumentCommand::switchColumnVisibilityEmail, nullptr);
    const ArrayPtr storedSizes = doc->windowParts()->tableManagement()->getColumnSize();
    // Reads the width stored for email after it was hidden: 177 shows that hiding a column does
    // not reset its stored width.
    for (const Value& entry : *storedSizes)
        if (entry.toDictionary()->value("name").toString() == "email") {
            EXPECT_EQ(entry.toDictionary()->value("size").toDouble(), 177.0);
        }
    // Saved with the compact preset in force, so reopening must show only category and name, while
    // the custom preset and the widths stay in the file.
    doc->performAction(DocumentCommand::setColumnVisibilityCompact, nullptr);
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));

    MyDocument* again = reopen();
    unlock(again);
    EXPECT_EQ(shown(again), (QStringList{"category", "name"}));
    EXPECT_FALSE(again->isDocumentEdited());
    again->performAction(DocumentCommand::setCurrentToCustomTableSettings, nullptr);
    EXPECT_EQ(shown(again).size(), 9);
    EXPECT_EQ(again->windowParts()->myTableView()->columnWidth(column(again, "url")), 234);
    // The e-mail column, hidden when saved, shows again at its width.
    EXPECT_EQ(again->windowParts()->myTableView()->columnWidth(column(again, "email")), 177);
}

TEST_F(TableWindowTest, FractionalWidthsFromTheFileAreWrittenBackAsStoredUntilTheUserChangesThem)
{
    savedDocument();
    // Fractional widths that differ from whole pixels, so a save that rounded them would be
    // caught.
    const QHash<QString, double> stored = {
        {"url", 123.5}, {"account", 99.75}, {"email", 160.25}, {"pin", 70.5}};
    // Edits the layout dictionary of the saved file directly: four sizes, plus a visibility array
    // that shows url, account and email and hides pin.
    rewriteFile(path, [&](Dictionary& root) {
        const DictionaryPtr layout = root.value("OSXPlatformDictionary").toDictionary();
        ASSERT_TRUE(layout);
        for (const Value& entry : *layout->value("columnSizes").toArray()) {
            const QString name = entry.toDictionary()->value("name").toString();
            if (stored.contains(name))
                entry.toDictionary()->insert("size", Value(stored.value(name)));
        }
        // Shown columns, and the PIN column hidden.
        auto visibilities = Array::create();
        for (const char* name : {"url", "account", "email"})
            visibilities->append(
                Dictionary::create({{"name", QString::fromLatin1(name)}, {"hidden", false}}));
        visibilities->append(Dictionary::create({{"name", "pin"}, {"hidden", true}}));
        layout->insert("columnVisibilities", Value(visibilities));
    });
    MyDocument* doc = reopen();
    unlock(doc);
    QTableView* table = doc->windowParts()->myTableView();
    // Shown at whole pixels.
    EXPECT_EQ(table->columnWidth(column(doc, "url")), 124);
    // 123.5 becomes 124 and 99.75 becomes 100, so widths round to nearest rather than down; 160.25
    // becomes 160.
    EXPECT_EQ(table->columnWidth(column(doc, "account")), 100);
    EXPECT_EQ(table->columnWidth(column(doc, "email")), 160);
    ASSERT_TRUE(table->isColumnHidden(column(doc, "pin")));

    // A save with no width changed writes the stored fractions back exactly, pin's 70.5 included,
    // even though that column is hidden.
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    QHash<QString, double> written = storedWidths(path);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_EQ(written.value(it.key()), it.value()) << it.key().toStdString();

    // The user's own width is written as the table has it; the others stay as stored.
    table->horizontalHeader()->resizeSection(column(doc, "url"), 150);
    // A hand resize of one section marks the document edited.
    EXPECT_TRUE(doc->isDocumentEdited());
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    written = storedWidths(path);
    EXPECT_EQ(written.value("url"), 150.0);
    for (const char* name : {"account", "email", "pin"})
        EXPECT_EQ(written.value(name), stored.value(name)) << name;
}

TEST_F(TableWindowTest, StoredColumnArraysAreAppliedAsFarAsTheyCanBeTrusted)
{
    MyDocument* doc = savedDocument();
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    TableManagement* table = doc->windowParts()->tableManagement();
    QTableView* view = doc->windowParts()->myTableView();
    // Builds a dictionary holding the name and adds `key` only for a non-null value, so a null
    // Value models a missing key.
    const auto entry = [](const char* name, const QString& key, Value value) {
        auto d = Dictionary::create({{QStringLiteral("name"), Value(QString::fromLatin1(name))}});
        if (!value.isNull())
            d->insert(key, value);
        return Value(d);
    };
    auto visibilities = Array::create();
    visibilities->append(entry("name", "hidden", Value(true)));      // never hidden
    visibilities->append(entry("category", "hidden", Value(true)));  // hidden
    visibilities->append(entry("url", "hidden", Value()));           // missing reads NO: shown
    visibilities->append(entry("pin", "hidden", Value("yes")));      // wrong type reads NO: shown
    visibilities->append(entry("nosuch", "hidden", Value(false)));   // skipped
    visibilities->append(Value(QStringLiteral("not a dictionary"))); // skipped
    table->applyColumnVisibility(visibilities);
    EXPECT_FALSE(view->isColumnHidden(column(doc, "name")));
    EXPECT_TRUE(view->isColumnHidden(column(doc, "category")));
    EXPECT_FALSE(view->isColumnHidden(column(doc, "url")));
    EXPECT_FALSE(view->isColumnHidden(column(doc, "pin")));

    // Taken before the sizes are applied, so the NaN entry can be shown to leave the name column's
    // width as it was.
    const int nameWidth = view->columnWidth(column(doc, "name"));
    auto sizes = Array::create();
    sizes->append(entry("name", "size", Value(std::numeric_limits<double>::quiet_NaN())));
    sizes->append(entry("url", "size", Value(1.0e12)));
    sizes->append(entry("pin", "size", Value(1.0)));
    sizes->append(entry("account", "size", Value(123.456)));
    table->applyColumnSize(sizes);
    EXPECT_EQ(view->columnWidth(column(doc, "name")), nameWidth);
    // The width of 1e12 is capped at the available screen width, and 1.0 is raised at least to the
    // header's size hint.
    EXPECT_LE(view->columnWidth(column(doc, "url")), screen_geometry::availableArea().width());
    EXPECT_GE(view->columnWidth(column(doc, "pin")), view->horizontalHeader()->sectionSizeHint(column(doc, "pin")));
    // Applying stored arrays never edits the document.
    EXPECT_FALSE(doc->isDocumentEdited());
    // A width is stored as a 32-bit float.
    const ArrayPtr stored = table->getColumnSize();
    // Each stored size must equal itself after a round trip through float, so it carries no
    // precision beyond a 32-bit float.
    for (const Value& size : *stored)
        EXPECT_EQ(size.toDictionary()->value("size").toDouble(),
                  double(float(size.toDictionary()->value("size").toDouble())));
}

TEST_F(TableWindowTest, AUserResizeOfAColumnEditsTheDocumentAndTheProgramsOwnDoesNot)
{
    MyDocument* doc = savedDocument();
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    // Reapplying the table's own current sizes is a change by the program and must not edit the
    // document; the preset call after it has no preset to apply.
    doc->windowParts()->tableManagement()->applyColumnSize(doc->windowParts()->tableManagement()->getColumnSize());
    doc->performAction(DocumentCommand::setCurrentToCustomTableSettings, nullptr); // none defined: nothing
    EXPECT_FALSE(doc->isDocumentEdited());
    // Only a section resize after these steps marks the document edited.
    doc->windowParts()->myTableView()->horizontalHeader()->resizeSection(column(doc, "name"), 260);
    EXPECT_TRUE(doc->isDocumentEdited());
}

// ---------------------------------------------------------------- the window around the table

TEST_F(TableWindowTest, TheActionPopupListsTheCategoriesAndFilters)
{
    MyDocument* doc = savedDocument();
    // spin() lets the pop-up fill before its entries are counted.
    spin();
    QComboBox* popup = actionPopup(doc);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->count(), 5); // all, the separator item, three categories
    // A new category adds one entry.
    doc->categoryManagement()->addNewCategory();
    spin();
    EXPECT_EQ(popup->count(), 6);

    // The second category holds "Shop" alone.
    const QString title = popup->itemText(3);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // signal is emitted by hand. Index 3 is the second category after "all" (0) and the separator
    // (1).
    popup->setCurrentIndex(3);
    emit popup->activated(3);
    spin();
    EXPECT_EQ(shownColumn(doc, "name"), QStringList{"Shop"});
    auto* pane = doc->window()->findChild<QWidget*>(QStringLiteral("filterInfoPane"));
    auto* text = doc->window()->findChild<QLabel*>(QStringLiteral("usedFilterDisplayLabel"));
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(text->text(), QStringLiteral(" category = '") + title + QStringLiteral("'"));
    // A filter that hides every record leaves the record-count commands alone.
    doc->windowParts()->toolbarSearchField()->setText(QStringLiteral("<b>nothing</b>"));
    spin();
    EXPECT_EQ(doc->context()->recordController()->arrangedCount(), 0);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->text().endsWith(QStringLiteral(" and search string = '<b>nothing</b>'")));
    UserInterfaceItem edit(DocumentCommand::editContentToggle, 0);
    EXPECT_TRUE(doc->validateUserInterfaceItem(edit));
    UserInterfaceItem show(DocumentCommand::showPasswordsInTable, 0);
    EXPECT_TRUE(doc->validateUserInterfaceItem(show));
    // The filter does not edit the document; "All Categories" and the reset show everything.
    emit popup->activated(0);
    doc->windowParts()->toolbarSearchField()->clear();
    spin();
    EXPECT_EQ(doc->context()->recordController()->arrangedCount(), 3);
    EXPECT_TRUE(pane->isHidden());
}

TEST_F(TableWindowTest, ANewRecordGoesIntoTheCategoryOfTheRecordTheUserSelectedLast)
{
    MyDocument* doc = savedDocument();
    // One record in each category, shown in the order Bank, Mail, Shop.
    const QStringList names = {"Bank", "Mail", "Shop"};
    for (int i = 0; i < 3; ++i) {
        select(doc, names[i]);
        // categoryWasSet(i) puts the selected record into category i, so the three names end up in
        // three categories, which the assert confirms.
        doc->categoryManagement()->categoryWasSet(i);
    }
    const auto categoryOf = [doc](const QString& name) {
        for (const Value& record : *doc->content()->records())
            if (record.toDictionary()->value(RecordKey::name).toString() == name)
                return Category::title(Record::category(record.toDictionary()));
        return QString();
    };
    ASSERT_EQ(QSet<QString>({categoryOf("Bank"), categoryOf("Mail"), categoryOf("Shop")}).size(), 3);
    QLineEdit* search = doc->windowParts()->toolbarSearchField();

    struct Case {
        const char* searchBefore; // typed before the click
        const char* clicked;
        const char* searchAfter; // typed after the click: the filter moves the selection
    } cases[] = {
        {"", "Shop", ""},     {"", "Shop", "a"}, // the filter selects Bank, its first row
        {"", "Shop", "Mail"},                    // the filter hides Shop
        {"Mail", "Mail", ""}, {"", "Mail", "Shop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clicked) + " / " + c.searchBefore + " / " + c.searchAfter);
        search->clear();
        typeInto(search, QString::fromLatin1(c.searchBefore));
        clickRow(doc, QString::fromLatin1(c.clicked));
        typeInto(search, QString::fromLatin1(c.searchAfter));
        // The count is taken before adding, so the assert can require exactly one new record.
        const qsizetype before = doc->content()->records()->size();
        choose(doc, DocumentCommand::addRow);
        ASSERT_EQ(doc->content()->records()->size(), before + 1);
        // The new record is taken to be the last one in the content array.
        const DictionaryPtr added = doc->content()->records()->items().back().toDictionary();
        EXPECT_EQ(Category::title(Record::category(added)), categoryOf(QString::fromLatin1(c.clicked)));
        // The filter was cleared: every record shows, the new one selected.
        EXPECT_TRUE(search->text().isEmpty());
        EXPECT_EQ(doc->context()->recordController()->arrangedCount(), before + 1);
        EXPECT_EQ(doc->context()->recordController()->firstSelectedObject(), added);
    }
}

TEST_F(TableWindowTest, TheDetailPaneShowsTheCategoryLabelAndTheDates)
{
    // A fake pasteboard, so the text the copy action puts there can be read back.
    FakePasteboard pasteboard;
    MyDocument* doc = savedDocument();
    select(doc, QStringLiteral("Shop"));
    spin();
    auto* view = doc->window()->findChild<CategoryView*>(QStringLiteral("categoryView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    const DictionaryPtr shop = doc->context()->recordController()->firstSelectedObject();
    EXPECT_EQ(view->shownTitle(), Category::title(Record::category(shop)));
    // The view's first action copies the shown category title.
    view->actions().first()->trigger();
    EXPECT_EQ(pasteboard.string(), Category::title(Record::category(shop)));

    auto* dates = doc->window()->findChild<QLabel*>(QStringLiteral("recordDatesLabel"));
    auto* created = doc->window()->findChild<QLabel*>(QStringLiteral("documentCreationDateLabel"));
    EXPECT_EQ(dates->text(), RecordCategoryAndDates::recordDatesText(shop));
    EXPECT_TRUE(dates->text().startsWith(QStringLiteral("Created ")));
    EXPECT_TRUE(dates->text().contains(QStringLiteral("Modified ")));
    EXPECT_TRUE(created->text().startsWith(QStringLiteral("Document created ")));
    // A null record gives an empty dates text.
    EXPECT_EQ(RecordCategoryAndDates::recordDatesText(nullptr), QString());

    // While locked nothing of the content shows.
    doc->doLockDocument(true);
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_EQ(dates->text(), QString());
    EXPECT_EQ(created->text(), QString());
    EXPECT_FALSE(view->shownTitle());
}

TEST_F(TableWindowTest, UndoAndRedoNameTheirStep)
{
    MyDocument* doc = savedDocument();
    UserInterfaceItem undo(StandardCommand::undo, 0);
    EXPECT_TRUE(doc->validateUserInterfaceItem(undo));
    EXPECT_EQ(undo.title(), QStringLiteral("Undo Add Record"));
    doc->performAction(StandardCommand::undo, nullptr);
    UserInterfaceItem redo(StandardCommand::redo, 0);
    EXPECT_TRUE(doc->validateUserInterfaceItem(redo));
    EXPECT_EQ(redo.title(), QStringLiteral("Redo Add Record"));
}

// A field that claims every key with Control for itself, as the line edits do with Ctrl+E
// (end of line) under an X11 key scheme.
class GreedyLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Counts the Ctrl+letter ShortcutOverride events this field kept for itself.
    int claimed = 0;

protected:
    // Qt sends ShortcutOverride to the focused widget before it matches a key against shortcuts,
    // and accepting that event keeps the key for the widget. This field claims every Ctrl+A to
    // Ctrl+Z and counts each claim.
    bool event(QEvent* e) override
    {
        const auto* key = e->type() == QEvent::ShortcutOverride ? static_cast<QKeyEvent*>(e) : nullptr;
        if (key && key->modifiers() & Qt::ControlModifier && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
            ++claimed;
            e->accept();
            return true;
        }
        return QLineEdit::event(e);
    }
};

TEST_F(TableWindowTest, WindowShortcutsWinOverTheTextFields)
{
    // The window's menu with the command as the application registers it.
    CommandRegistry& registry = CommandRegistry::shared();
    // The shared menu is saved and restored right after the document is built, so only this
    // document's window gets the test menu.
    const QList<MenuEntry> savedMenu = registry.mainMenu();
    registry.registerCommand({DocumentCommand::editContentToggle, QStringLiteral("Edit Record Content"),
                              QKeySequence(QStringLiteral("Ctrl+E")), true});
    // A View menu holding only the edit toggle, bound to Ctrl+E by the registration above.
    registry.mainMenu() = {MenuEntry::submenu(QStringLiteral("View"), {MenuEntry::command(DocumentCommand::editContentToggle)})};
    MyDocument* doc = savedDocument();
    registry.mainMenu() = savedMenu;
    QWidget* window = doc->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Parented beside the search field, so the field lives inside the document's window.
    auto* field = new GreedyLineEdit(doc->windowParts()->toolbarSearchField()->parentWidget());
    field->show();
    field->setFocus();
    field->setText(QStringLiteral("abc"));
    spin();
    const bool before = doc->context()->isEditable();
    // Ctrl+E must toggle editability even though the focused field would claim it.
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    spin();
    EXPECT_NE(doc->context()->isEditable(), before);
    EXPECT_EQ(field->claimed, 0); // the window answered before the field was asked
    // Keys that are no window shortcut, and the standard editing keys, stay with the field.
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->claimed, 2);
}

TEST_F(TableWindowTest, AResizeByTheWindowManagerEditsTheDocumentAndTheProgramsOwnDoesNot)
{
    MyDocument* doc = savedDocument();
    doc->window()->resize(1000, 600);
    spin();
    ASSERT_TRUE(doc->writeToPath(path, MyDocument::kTypeName, true));
    ASSERT_FALSE(doc->isDocumentEdited());
    // The program's own layout: restoring a frame does not edit.
    DocumentLayout layout = doc->currentLayout();
    layout.windowFrame.width = 1040;
    doc->windowParts()->tableLayout()->restore(layout, true);
    spin();
    EXPECT_FALSE(doc->isDocumentEdited());
    // The platform window reports a new size with no mouse button down: maximising, tiling.
    QWindow* handle = doc->window()->windowHandle();
    ASSERT_NE(handle, nullptr);
    handle->resize(1100, 650);
    spin();
    EXPECT_TRUE(doc->isDocumentEdited());
}

TEST_F(TableWindowTest, ARestoredFrameFitsTheScreenWithItsTitleBar)
{
    const QRect area(0, 0, 1280, 800);
    const QMargins frame(4, 30, 4, 4);
    const QSize minimum(820, 460);
    // With a 30-pixel title bar and 4-pixel sides: a client at y 0 moves to y 30 so the title bar
    // stays on screen, and a client at x -50 moves to x 4. Its bottom at 500 + 500 + 4 = 1004
    // pulls y up to 800 - 4 - 500 = 296.
    struct Case {
        QRect client;
        QRect expected;
    } cases[] = {
        {{100, 100, 900, 500}, {100, 100, 900, 500}},   // fits as it is
        {{100, 0, 900, 500}, {100, 30, 900, 500}},      // title bar above the screen
        {{-50, 500, 900, 500}, {4, 296, 900, 500}},     // off the left and the bottom
        {{0, 0, 2400, 1400}, {4, 30, 1272, 766}},       // larger than the screen (a 1.5x scale)
        {{900, 700, 300, 200}, {456, 336, 820, 460}},   // below the minimum
    };
    // An oversize client shrinks to 1280 - 8 by 800 - 34 at (4, 30). An undersized one grows to
    // the 820 by 460 minimum and is pulled back to x 1280 - 4 - 820 = 456 and y 800 - 4 - 460 =
    // 336.
    for (const Case& c : cases)
        EXPECT_EQ(TableLayout::fitInside(c.client, frame, area, minimum), c.expected) << c.client.x() << "," << c.client.y();
}

TEST_F(TableWindowTest, RevertToSavedEndsCleanAndShowsTheFilesLabels)
{
    MyDocument* doc = savedDocument();
    // addRow, named by its string, edits the document, so the revert has something to drop.
    doc->performAction(QStringLiteral("addRow"), nullptr);
    spin();
    ASSERT_TRUE(doc->isDocumentEdited());
    doc->performAction(StandardCommand::revertDocumentToSaved, nullptr);
    spin();
    // The revert asks first, and the first button confirms it.
    ASSERT_NE(alertOn(doc->window()), nullptr);
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    spin();
    // The reverted document comes back locked and unedited, and the release label shows the file's
    // string.
    EXPECT_TRUE(doc->isEncrypted());
    EXPECT_FALSE(doc->isDocumentEdited());
    auto* release = doc->window()->findChild<QLabel*>(QStringLiteral("docReleaseLabel"));
    EXPECT_EQ(release->text(), doc->file()->docReleaseString());
    EXPECT_FALSE(release->text().isEmpty());
    // Closing asks nothing, and the file gives three records again.
    unlock(doc);
    EXPECT_EQ(doc->content()->records()->size(), 3u);
    EXPECT_FALSE(doc->isDocumentEdited());
}

TEST_F(TableWindowTest, AWebAddressDroppedOnTheWindowGoesIntoTheSelectedRecord)
{
    MyDocument* doc = savedDocument();
    select(doc, QStringLiteral("Mail"));
    auto* area = doc->window()->findChild<QXDragDropViewUrl*>(QStringLiteral("myDropFileArea"));
    ASSERT_NE(area, nullptr);
    const auto url = [doc] { return doc->context()->recordController()->firstSelectedObject()->value(RecordKey::url).toString(); };
    // Refused on entering: another scheme, a file.
    const auto https = drag_events::text(QStringLiteral("https://mail.example"));
    EXPECT_FALSE(drag_events::enter(area, https.get(), Qt::CopyAction | Qt::LinkAction).accepted);
    const auto file = drag_events::files({QStringLiteral("/etc/hostname")});
    EXPECT_FALSE(drag_events::enter(area, file.get(), Qt::CopyAction | Qt::LinkAction).accepted);
    // An http address in a uri-list is accepted; its trailing CRLF does not end up in the stored
    // address.
    const auto address = drag_events::uriList("http://mail.example/inbox\r\n");
    EXPECT_TRUE(drag_events::enter(area, address.get(), Qt::LinkAction).accepted);
    drag_events::drop(area, address.get(), Qt::LinkAction);
    spin();
    EXPECT_EQ(url(), QStringLiteral("http://mail.example/inbox"));
    EXPECT_TRUE(doc->isDocumentEdited());
    // While locked a drop changes nothing.
    doc->doLockDocument(true);
    ASSERT_TRUE(doc->isEncrypted());
    // Dropped while locked. After unlocking, Mail still holds the address from the first drop.
    const auto other = drag_events::text(QStringLiteral("http://other.example"));
    drag_events::drop(area, other.get(), Qt::CopyAction);
    unlock(doc);
    select(doc, QStringLiteral("Mail"));
    EXPECT_EQ(url(), QStringLiteral("http://mail.example/inbox"));
}

TEST_F(TableWindowTest, TheDetailPaneCollapsesAndComesBackToItsWidth)
{
    MyDocument* doc = savedDocument();
    doc->window()->resize(1300, 640);
    spin();
    auto* split = doc->window()->findChild<QXVSplitView*>(QStringLiteral("mainSplitView"));
    ASSERT_NE(split, nullptr);
    // A new document shows the detail pane at its minimum, the record list takes the rest.
    EXPECT_GE(split->sizes().at(1), 530 - 1);
    const int before = split->sizes().at(1);
    UserInterfaceItem toggle(DocumentCommand::toggleCollapseExpandMainView, 0);
    EXPECT_TRUE(doc->validateUserInterfaceItem(toggle));
    doc->performAction(DocumentCommand::toggleCollapseExpandMainView, nullptr);
    spin();
    // Collapsing takes the pane to zero width.
    EXPECT_EQ(split->sizes().at(1), 0);
    EXPECT_TRUE(doc->windowParts()->tableLayout()->detailPaneMemory()->detailViewCollapsed());
    doc->performAction(DocumentCommand::toggleCollapseExpandMainView, nullptr);
    spin();
    EXPECT_FALSE(doc->windowParts()->tableLayout()->detailPaneMemory()->detailViewCollapsed());
    // Expanding brings back the width from before the collapse, within two pixels.
    EXPECT_NEAR(split->sizes().at(1), before, 2);
}

TEST_F(TableWindowTest, AFileWithoutPaneSizesOpensWithTheDetailPaneAtItsDefaultWidth)
{
    MyDocument* first = savedDocument();
    first->window()->resize(1300, 640);
    spin();
    ASSERT_TRUE(first->writeToPath(path, MyDocument::kTypeName, true));
    // Written by a program that stores no layout, as older files are.
    rewriteFile(path, [](Dictionary& root) { root.remove("OSXPlatformDictionary"); });
    MyDocument* doc = reopen();
    auto* split = doc->window()->findChild<QXVSplitView*>(QStringLiteral("mainSplitView"));
    ASSERT_NE(split, nullptr);
    QXCollapsibleDetailPane* pane = doc->windowParts()->tableLayout()->detailPaneMemory();
    // Checked once after opening and again after a lock and unlock, so the default width must be
    // applied on each unlock, not only the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "opened" : "locked and unlocked again");
        if (round == 1) {
            doc->doLockDocument(true);
            ASSERT_TRUE(doc->isEncrypted());
        }
        unlock(doc);
        spin();
        // At its minimum width, as far as the record list leaves room at its own minimum.
        EXPECT_FALSE(pane->detailViewCollapsed());
        // The expected width is capped by what remains after the handle and a 260-pixel record
        // list. For example, a split 1290 wide with a 5-pixel handle gives min(530, 1025) = 530,
        // less one pixel of slack.
        EXPECT_GE(split->sizes().at(1), std::min(530, split->width() - split->handleWidth() - 260) - 1);
        EXPECT_GT(split->sizes().at(0), 0);
        // A wider window shares the width between both panes.
        doc->window()->resize(1400, 700);
        spin();
        EXPECT_FALSE(pane->detailViewCollapsed());
        EXPECT_GT(split->sizes().at(1), 530);
    }
}

TEST_F(TableWindowTest, TheSearchFieldFindsComposedAndDecomposedFormsButNeverSecrets)
{
    MyDocument* doc = savedDocument();
    select(doc, QStringLiteral("Mail"));
    // The note holds a precomposed é and ß, while the searches below use e + U+0301 and "SS".
    setSelectedField(doc, RecordKey::note, QStringLiteral("Caf\u00E9 Stra\u00DFe"));
    setSelectedField(doc, RecordKey::password, QStringLiteral("zebra"));
    struct Case {
        const char* search;
        int shown;
    } cases[] = {{"cafe\u0301", 1}, {"STRASSE", 1}, {"zebra", 0}, {"", 3}};
    for (const Case& c : cases) {
        doc->windowParts()->toolbarSearchField()->setText(QString::fromUtf8(c.search));
        spin();
        EXPECT_EQ(doc->context()->recordController()->arrangedCount(), c.shown) << c.search;
    }
}

// ---------------------------------------------------------------- how it looks

TEST_F(TableWindowTest, ScreenshotOfTheTableWithColouredLabelsAndMaskedSecrets)
{
    MyDocument* doc = savedDocument();
    // Background and text colours for the three categories, in the order the content lists them.
    const QColor colours[][2] = {{QColor(200, 40, 40), Qt::white}, {QColor(40, 120, 200), Qt::white},
                                 {QColor(250, 210, 60), Qt::black}};
    int i = 0;
    for (const Value& category : *doc->content()->categories()) {
        category.toDictionary()->insert(CategoryKey::backColor, Value(QXColorUtilOSX::dictFromNSColor(colours[i][0])));
        category.toDictionary()->insert(CategoryKey::textColor, Value(QXColorUtilOSX::dictFromNSColor(colours[i][1])));
        ++i;
    }
    // One record in each category.
    select(doc, QStringLiteral("Bank"));
    // Bank goes to the first category (red) and Mail to the third (yellow). Shop is left in the
    // second (blue), so the three rows carry three colours.
    doc->categoryManagement()->categoryWasSet(0);
    select(doc, QStringLiteral("Mail"));
    doc->categoryManagement()->categoryWasSet(2);
    for (const char* name : {"Bank", "Mail", "Shop"}) {
        select(doc, QString::fromLatin1(name));
        setSelectedField(doc, RecordKey::password, QStringLiteral("secret-") + QString::fromLatin1(name));
    }
    doc->performAction(DocumentCommand::setColumnVisibilityCompact, nullptr);
    doc->performAction(DocumentCommand::switchColumnVisibilityPassword, nullptr);
    doc->performAction(DocumentCommand::switchColumnVisibilityUsageCount, nullptr);
    doc->window()->resize(1300, 600);
    spin();
    // "secret-Bank" is eleven UTF-16 units, so the first row shows eleven bullets.
    EXPECT_EQ(shownColumn(doc, "password").first(), QString(11, QChar(0x2022)));

    const QImage image = doc->windowParts()->myTableView()->viewport()->grab().toImage();
    // The image is written next to the test binary so it can be looked at.
    const QString out = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("record_table.png"));
    ASSERT_TRUE(image.save(out));
    // The category column holds the labels' colours.
    QTableView* table = doc->windowParts()->myTableView();
    // Samples 61 pixels across the middle of the category column, three pixels below the top of
    // each of the three rows, looking for the red and blue labels. The yellow one is not checked.
    const int x = table->columnViewportPosition(column(doc, "category")) + table->columnWidth(column(doc, "category")) / 2;
    bool red = false;
    bool blue = false;
    for (int row = 0; row < 3; ++row) {
        const int y = table->rowViewportPosition(row) + 3;
        for (int dx = -30; dx <= 30; ++dx) {
            const QColor c = image.pixelColor(x + dx, y);
            red = red || (c.red() > 180 && c.green() < 80 && c.blue() < 80);
            blue = blue || (c.blue() > 180 && c.red() < 80);
        }
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
}

} // namespace
