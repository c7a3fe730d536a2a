/*
 * Connects the record table view to the document's record controller and keeps the table's layout
 * state for saving and restoring. The constructor builds the table model from the fixed column
 * list, sets up selection, the drawing delegate, header behaviour, starting widths and the font,
 * and re-sorts or re-fonts when user defaults change. Column visibility comes from presets,
 * single-column switches or a saved custom snapshot. Widths are tracked in m_lastVisibleWidth and
 * m_storedWidth, and the m_applying counter marks the program's own resizes so that only a user's
 * drag edits the document. Sorting goes through the record controller's sort descriptors, and the
 * header's indicator follows them.
 */
#include "document/window/table_management.h"

#include "document/document_commands.h"
#include "document/search/table_sort_rules.h"
#include "document/window/my_table_delegate.h"
#include "document/window/screen_geometry.h"
#include "platform/controllers/array_controller_model.h"
#include "platform/defaults/user_defaults.h"
#include "platform/ui/commands.h"
#include "toolkit/transformers/qxtransformers.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

#include <cmath>

namespace {

// The record table's columns: identifier, key path, header, initial width.
struct ColumnSpec {
    const char* identifier;
    const char* keyPath;
    const char* title;
    int width;
};
// The array's order is the model's column order, so a column's logical index is its position here.
// Each starting width is raised to at least the header's size hint.
constexpr ColumnSpec kColumns[] = {
    {"category", "categoryPtr.cat_category", "Category", 110},
    {"name", "name", "Name", 200},
    {"url", "url", "Url", 180},
    {"account", "account", "Account", 120},
    {"userID", "userID", "User ID", 110},
    {"password", "password", "Password", 110},
    {"pin", "pin", "Pin", 70},
    {"security", "security", "Security", 90},
    {"email", "email", "Email", 160},
    {"createdDate", "creationDate", "Created", 150},
    {"modificationDate", "modificationDate", "Modified", 150},
    {"usageCount", "usageCount", "Usage Count", 100},
};

// Both the name column's identifier and the key that names a column in the stored size and
// visibility dictionaries.
const QString kName = QStringLiteral("name");
// An integer default that selects the comparison rule for sorting; changing it re-sorts by the
// latest ordered column.
const QString kTableSortCompare = QStringLiteral("tableSortCompare");
const QString kTableFontFamily = QStringLiteral("tableFontFamily");
const QString kTableFontSize = QStringLiteral("tableFontSize");
const QString kTableFontBold = QStringLiteral("tableFontBold");
const QString kTableFontItalic = QStringLiteral("tableFontItalic");

} // namespace

// Maps each column-switch command to the column it toggles. The name column has no switch because
// it cannot be hidden. validateUserInterfaceItem uses the list to check and enable menu items.
const QList<std::pair<QString, QString>>& TableManagement::columnSwitches()
{
    using namespace DocumentCommand;
    static const QList<std::pair<QString, QString>> switches = {
        {switchColumnVisibilityUrl, QStringLiteral("url")},
        {switchColumnVisibilityCategory, QStringLiteral("category")},
        {switchColumnVisibilityAccount, QStringLiteral("account")},
        {switchColumnVisibilityUserID, QStringLiteral("userID")},
        {switchColumnVisibilityPassword, QStringLiteral("password")},
        {switchColumnVisibilityPin, QStringLiteral("pin")},
        {switchColumnVisibilitySecurity, QStringLiteral("security")},
        {switchColumnVisibilityEmail, QStringLiteral("email")},
        {switchColumnVisibilityCreatedDate, QStringLiteral("createdDate")},
        {switchColumnVisibilityModifiedDate, QStringLiteral("modificationDate")},
        {switchColumnVisibilityUsageCount, QStringLiteral("usageCount")},
    };
    return switches;
}

// Maps the table's command names to member functions. In this file it is read only by
// validateUserInterfaceItem, which enables these commands while the document is decrypted.
const QList<std::pair<QString, TableManagement::Operation>>& TableManagement::commands()
{
    namespace Cmd = DocumentCommand;
    static const QList<std::pair<QString, Operation>> operations = {
        {Cmd::setColumnVisibilityCompact, &TableManagement::setColumnVisibilityCompact},
        {Cmd::setColumnVisibilityCompactPlusCMA, &TableManagement::setColumnVisibilityCompactPlusCMA},
        {Cmd::setColumnVisibilityAllMinusCMA, &TableManagement::setColumnVisibilityAllMinusCMA},
        {Cmd::setColumnVisibilityAll, &TableManagement::setColumnVisibilityAll},
        {Cmd::defineCustomTableSettingsToCurrent, &TableManagement::defineCustomTableSettingsToCurrent},
        {Cmd::setCurrentToCustomTableSettings, &TableManagement::setCurrentToCustomTableSettings},
        {Cmd::showPasswordsInTable, &TableManagement::showPasswordsInTable},
    };
    return operations;
}

TableManagement::TableManagement(DocumentModelContext* context, QTableView* table, QObject* parent)
    : QObject(parent), m_context(context), m_table(table)
{
    QVector<ArrayControllerTableModel::Column> columns;
    for (const ColumnSpec& column : kColumns)
        columns.append({QString::fromLatin1(column.identifier), QString::fromLatin1(column.keyPath),
                        QString::fromLatin1(column.title), false});
    // Every column is passed with the same final flag, false; the model is parented to the table
    // view.
    m_model = new ArrayControllerTableModel(context->recordController(), columns, table);
    table->setModel(m_model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The table does not sort itself: a header click sorts the record controller.
    table->setSortingEnabled(false);
    table->installEventFilter(this);
    new ArrayControllerSelectionBinder(context->recordController(), table->selectionModel(), table);
    // A click on the row a filter selected makes it the user's choice too.
    connect(table, &QAbstractItemView::pressed, context->recordController(),
            &FilteringArrayController::selectionChosenByUser);

    // The delegate reads m_showPasswordInTable through the lambda each time it paints, so toggling
    // the flag only needs a repaint of the secret columns.
    m_delegate = new MyTableDelegate(context->recordController(), [this] { return m_showPasswordInTable; }, table);
    table->setItemDelegate(m_delegate);

    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setSortIndicatorShown(false);
    // An index of -1 clears the indicator until showSortIndicator sets one for an actual sort.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setMinimumSectionSize(24);
    // The starting widths are set under m_applying and before sectionResized is connected, so they
    // neither edit the document nor drop stored widths. Each width is also recorded as the
    // column's last visible width, so a column hidden later comes back at it.
    ++m_applying;
    for (const ColumnSpec& column : kColumns) {
        const int index = columnIndex(QString::fromLatin1(column.identifier));
        const int width = std::max(column.width, columnMinimumWidth(index));
        table->setColumnWidth(index, width);
        m_lastVisibleWidth.insert(QString::fromLatin1(column.identifier), width);
    }
    --m_applying;
    connect(header, &QHeaderView::sectionResized, this, &TableManagement::sectionResized);
    connect(header, &QHeaderView::sectionClicked, this, &TableManagement::headerClicked);

    applyTableFont();
    // Any of the four font keys rebuilds the font and row height; a change of the sort-compare key
    // re-sorts by the latest column under the new rule. Other keys are ignored.
    connect(UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == kTableFontFamily || key == kTableFontSize || key == kTableFontBold || key == kTableFontItalic)
            applyTableFont();
        else if (key == kTableSortCompare)
            reorderByLatestColumn();
    });
}

int TableManagement::columnIndex(const QString& identifier) const
{
    // Returns -1 for an unknown identifier or before the model exists; every caller treats a
    // negative index as "no such column".
    return m_model ? m_model->columnOf(identifier) : -1;
}

bool TableManagement::isKnownColumn(const QString& identifier)
{
    // Sortable identifiers and known columns are the same set here, as TableSortRules decides.
    return TableSortRules::isColumnIdentifier(identifier);
}

int TableManagement::columnMinimumWidth(int index) const
{
    // The header's own text and sort arrow always fit.
    if (!m_table || index < 0)
        return 0;
    // Returns 0 when the table is gone or the index is negative, so a std::max with another width
    // keeps that width.
    return m_table->horizontalHeader()->sectionSizeHint(index);
}

// ---------------------------------------------------------------- visibility

void TableManagement::setColumnHidden(int index, bool hidden)
{
    // Does nothing when the column is already in the requested state, so the remembered width is
    // not re-applied to a shown column.
    if (!m_table || index < 0 || m_table->isColumnHidden(index) == hidden)
        return;
    const QString id = m_model->columns()[index].identifier;
    // Held up so that the width change on showing is counted as the program's own and does not
    // edit the document.
    ++m_applying;
    m_table->setColumnHidden(index, hidden);
    // Shown again at the width it had when last shown.
    if (!hidden)
        m_table->setColumnWidth(index, std::max(m_lastVisibleWidth.value(id, 100), columnMinimumWidth(index)));
    --m_applying;
}

void TableManagement::switchVisibilityColumnWithIdentifier(const QString& identifier)
{
    const int index = columnIndex(identifier);
    // Ignored while locked, and the name column never toggles. A real toggle marks the document as
    // changed.
    if (!m_context || m_context->isLocked() || !m_table || index < 0 || identifier == kName)
        return;
    setColumnHidden(index, !m_table->isColumnHidden(index));
    m_context->updateChangeCount(DocumentChangeType::Done);
}

// Every column except name is shown exactly when its identifier is in `shown`. Nothing is marked
// changed here; the public preset commands do that. Example: {"category"} hides every other column
// but name.
void TableManagement::applyPreset(const QStringList& shown)
{
    for (const ColumnSpec& column : kColumns) {
        const QString id = QString::fromLatin1(column.identifier);
        if (id != kName)
            setColumnHidden(columnIndex(id), !shown.contains(id));
    }
}

// Applies the compact-plus-dates-and-usage preset with no lock check and no change count, unlike
// the command of the same preset.
void TableManagement::applyColumnVisibilityCompactPlusCMA()
{
    applyPreset({QStringLiteral("category"), QStringLiteral("createdDate"), QStringLiteral("modificationDate"),
                 QStringLiteral("usageCount")});
}

// Each preset command does nothing while locked and, once applied, counts as an edit of the
// document.
void TableManagement::setColumnVisibilityCompact()
{
    if (!m_context || m_context->isLocked())
        return;
    applyPreset({QStringLiteral("category")});
    m_context->updateChangeCount(DocumentChangeType::Done);
}

void TableManagement::setColumnVisibilityCompactPlusCMA()
{
    if (!m_context || m_context->isLocked())
        return;
    applyColumnVisibilityCompactPlusCMA();
    m_context->updateChangeCount(DocumentChangeType::Done);
}

void TableManagement::setColumnVisibilityAllMinusCMA()
{
    if (!m_context || m_context->isLocked())
        return;
    applyPreset({QStringLiteral("category"), QStringLiteral("url"), QStringLiteral("account"), QStringLiteral("userID"),
                 QStringLiteral("password"), QStringLiteral("pin"), QStringLiteral("security"),
                 QStringLiteral("email")});
    m_context->updateChangeCount(DocumentChangeType::Done);
}

void TableManagement::setColumnVisibilityAll()
{
    if (!m_context || m_context->isLocked())
        return;
    // Every identifier in kColumns is listed, so every column is shown; name stays shown
    // regardless.
    QStringList all;
    for (const ColumnSpec& column : kColumns)
        all << QString::fromLatin1(column.identifier);
    applyPreset(all);
    m_context->updateChangeCount(DocumentChangeType::Done);
}

void TableManagement::defineCustomTableSettingsToCurrent()
{
    // Takes a snapshot of the current visibility array, in visual order. Saving the snapshot is
    // not counted as an edit of the document.
    if (m_context && m_context->isDecrypted())
        m_customTableSettings = getColumnVisibility();
}

void TableManagement::setCurrentToCustomTableSettings()
{
    // Re-applies the snapshot through applyColumnVisibility, which skips unknown names and the
    // name column.
    if (m_context && m_context->isDecrypted())
        applyColumnVisibility(m_customTableSettings);
}

void TableManagement::scrollListViewToBottom()
{
    if (m_table)
        m_table->verticalScrollBar()->setValue(m_table->verticalScrollBar()->maximum());
}

void TableManagement::scrollRowToVisible(int row)
{
    if (!m_table || !m_model || row < 0 || row >= m_model->rowCount())
        return;
    // The name column always shows, so the table scrolls to its cell, up or down only.
    const int scrolled = m_table->horizontalScrollBar()->value();
    m_table->scrollTo(m_model->index(row, columnIndex(kName)), QAbstractItemView::EnsureVisible);
    // Restoring the horizontal offset undoes any sideways scroll that scrollTo made, so only the
    // vertical position changes.
    m_table->horizontalScrollBar()->setValue(scrolled);
}

// Handles Home and End with no modifier or with Control; the keypad flag is masked off first.
// These select the first or last arranged record. The event is consumed even when the list is
// empty. Other keys and locked documents fall through to the default filter.
bool TableManagement::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a table being destroyed still sends events, and is no table any more.
    if (event->type() != QEvent::KeyPress || watched != m_table || !m_context || m_context->isLocked())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() != Qt::Key_Home && key->key() != Qt::Key_End)
        || (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier))
        return QObject::eventFilter(watched, event);
    FilteringArrayController* records = m_context->recordController();
    if (records->arrangedCount() > 0) {
        // The keys move up and down only: the columns stay where the user scrolled them.
        const int scrolled = m_table->horizontalScrollBar()->value();
        // Example: with 5 arranged records, End selects row 4 and Home selects row 0.
        const qsizetype row = key->key() == Qt::Key_Home ? 0 : records->arrangedCount() - 1;
        records->setSelectionIndex(row);
        // Chosen by the user, as a click on the row is.
        records->selectionChosenByUser();
        scrollRowToVisible(int(row));
        m_table->horizontalScrollBar()->setValue(scrolled);
    }
    return true;
}

// ---------------------------------------------------------------- secrets

void TableManagement::showPasswordsInTable()
{
    if (!m_context || m_context->isLocked())
        return;
    // Flips whether secrets show in the table; the delegate reads the flag on the next paint, so
    // only those columns are repainted.
    m_showPasswordInTable = !m_showPasswordInTable;
    redrawSecretColumns();
}

void TableManagement::redrawSecretColumns()
{
    if (!m_table)
        return;
    // Hidden columns are skipped. Each shown one has its full viewport-height strip repainted,
    // from its viewport x position across its width.
    for (const char* id : {"password", "pin", "security"}) {
        const int index = columnIndex(QString::fromLatin1(id));
        if (index < 0 || m_table->isColumnHidden(index))
            continue;
        const int x = m_table->columnViewportPosition(index);
        m_table->viewport()->update(QRect(x, 0, m_table->columnWidth(index), m_table->viewport()->height()));
    }
}

// ---------------------------------------------------------------- sorting

std::optional<ArrayController::SortDescriptor> TableManagement::sortDescriptorFor(const QString& identifier,
                                                                                bool ascending)
{
    // The optional is empty when TableSortRules gives no descriptor for the column; every caller
    // then leaves the order as it is.
    return TableSortRules::descriptorForColumn(identifier, ascending,
                                               int(UserDefaults::standard()->integerForKey(kTableSortCompare)));
}

// Only remembers the column and direction for a later toggle, re-sort or save; it does not sort.
void TableManagement::selectedTableColumnWithidentifier(const QString& identifier, bool ascending)
{
    if (!isKnownColumn(identifier))
        return;
    m_latestOrderedColumn = identifier;
    m_latestOrderedColumnAscending = ascending;
}

void TableManagement::setLatestOrderedColumn(const std::optional<QString>& identifier, bool ascending)
{
    // A value from a file is only ever one of the table's identifiers.
    if (identifier && isKnownColumn(*identifier)) {
        m_latestOrderedColumn = identifier;
        m_latestOrderedColumnAscending = ascending;
    } else {
        m_latestOrderedColumn.reset();
        // With no usable column, the direction is reset too, so a later click on any column starts
        // ascending.
        m_latestOrderedColumnAscending = false;
    }
}

void TableManagement::headerClicked(int index)
{
    // `index` is the logical column from sectionClicked, so moved columns still map to the right
    // identifier.
    if (!m_context || m_context->isLocked() || !m_model || index < 0 || index >= int(m_model->columns().size()))
        return;
    const QString id = m_model->columns()[index].identifier;
    // The same column again turns the order round; another column starts ascending.
    const bool ascending = m_latestOrderedColumn == id ? !m_latestOrderedColumnAscending : true;
    const std::optional<ArrayController::SortDescriptor> descriptor = sortDescriptorFor(id, ascending);
    if (!descriptor)
        return;
    selectedTableColumnWithidentifier(id, ascending);
    sortRecords(*descriptor);
}

// Sorts without recording the column as the latest ordered one, and marks the document as changed.
void TableManagement::orderByColumnWithidentifier(const std::optional<QString>& identifier, bool ascending)
{
    if (!identifier || !m_context)
        return;
    const std::optional<ArrayController::SortDescriptor> descriptor = sortDescriptorFor(*identifier, ascending);
    if (!descriptor)
        return;
    sortRecords(*descriptor);
    m_context->updateChangeCount(DocumentChangeType::Done);
}

void TableManagement::reorderByLatestColumn()
{
    // The file keeps the column and its direction, not the rule: the document is not edited.
    if (!m_context || !m_latestOrderedColumn)
        return;
    // Runs after the sort-compare default changes, so the same column and direction are sorted
    // again under the new rule.
    if (const std::optional<ArrayController::SortDescriptor> descriptor =
            sortDescriptorFor(*m_latestOrderedColumn, m_latestOrderedColumnAscending))
        sortRecords(*descriptor);
}

void TableManagement::sortRecords(const ArrayController::SortDescriptor& descriptor)
{
    // The rows move and the selected record is shown where it went; the columns stay where the
    // user scrolled them, so that the next header click lands where the user aims.
    const int scrolled = m_table ? m_table->horizontalScrollBar()->value() : 0;
    // m_context is used here without a check; every caller in this file has already tested it.
    m_context->recordController()->setSortDescriptors({descriptor});
    if (m_table)
        m_table->horizontalScrollBar()->setValue(scrolled);
    showSortIndicator();
}

void TableManagement::showSortIndicator()
{
    if (!m_table)
        return;
    QHeaderView* header = m_table->horizontalHeader();
    // The indicator follows the controller's first descriptor, whatever set it. The column is
    // found by matching key paths, so a sort by "creationDate" lights the createdDate column. With
    // no match or no sort, the indicator is hidden.
    const QList<ArrayController::SortDescriptor>& sort = m_context->recordController()->sortDescriptors();
    int index = -1;
    for (int c = 0; !sort.isEmpty() && c < int(m_model->columns().size()); ++c)
        if (m_model->columns()[c].keyPath == sort.constFirst().keyPath)
            index = c;
    header->setSortIndicatorShown(index >= 0);
    header->setSortIndicator(index, !sort.isEmpty() && !sort.constFirst().ascending ? Qt::DescendingOrder
                                                                                    : Qt::AscendingOrder);
}

// ---------------------------------------------------------------- font

void TableManagement::applyTableFont()
{
    if (!m_table)
        return;
    UserDefaults* defaults = UserDefaults::standard();
    // Starts from the application font, so only the family, size, bold and italic come from the
    // user defaults.
    QFont font = QApplication::font();
    const QString family = defaults->stringForKey(kTableFontFamily);
    // A family that is not installed falls back to the system font.
    if (!family.isEmpty() && QFontDatabase::families().contains(family))
        font.setFamily(family);
    double size = defaults->doubleForKey(kTableFontSize);
    // A missing, infinite or out-of-range size falls back to 12 points; for example, a stored 4 or
    // 100 becomes 12.
    if (!std::isfinite(size) || size < 6.0 || size > 72.0)
        size = 12.0;
    font.setPointSizeF(size);
    font.setBold(defaults->boolForKey(kTableFontBold));
    font.setItalic(defaults->boolForKey(kTableFontItalic));
    m_delegate->setTableFont(font);

    // The row height comes from the QXHeightForFontSize transformer for the size. It is raised to
    // the font's line height plus 4 when that is taller.
    const QVariant amplified = QXHeightForFontSize().transformedValue(QVariant(size));
    // The row height of the font size, never less than the text needs.
    const int height = std::max(amplified.toInt(), QFontMetrics(font).height() + 4);
    // The minimum section size is capped at 8 whatever the row height; for example, a height of 20
    // gives a minimum of 8.
    m_table->verticalHeader()->setMinimumSectionSize(std::min(height, 8));
    m_table->verticalHeader()->setDefaultSectionSize(height);
    m_table->viewport()->update();
}

// ---------------------------------------------------------------- widths

void TableManagement::sectionResized(int index, int oldSize, int newSize)
{
    // Every positive new width becomes the column's last visible width, whoever made it. A size of
    // 0, which hiding produces, is not recorded, so the column later returns at its old width.
    if (!m_model || index < 0 || index >= int(m_model->columns().size()))
        return;
    const QString& id = m_model->columns()[index].identifier;
    if (newSize > 0)
        m_lastVisibleWidth.insert(id, newSize);
    // A width the user sets replaces the one the file gave.
    if (m_applying == 0 && newSize > 0)
        m_storedWidth.remove(id);
    // Only a user's drag of a shown column edits the document.
    if (m_applying == 0 && oldSize > 0 && newSize > 0 && m_context)
        m_context->updateChangeCount(DocumentChangeType::Done);
}

// Writes one entry per column in visual order, so moved columns are saved in their on-screen
// order. A hidden column reports its last visible width, or 100 if none was recorded.
ArrayPtr TableManagement::getColumnSize() const
{
    ArrayPtr sizes = Array::create();
    if (!m_table)
        return sizes;
    const QHeaderView* header = m_table->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int index = header->logicalIndex(visual);
        const QString id = m_model->columns()[index].identifier;
        const int width = m_table->isColumnHidden(index) ? m_lastVisibleWidth.value(id, 100)
                                                         : m_table->columnWidth(index);
        // A stored width the table shows rounded goes back as it was stored.
        const auto stored = m_storedWidth.constFind(id);
        // Example: a file stored 150.4, which shows as 150; while the column is still 150 wide and
        // the user has not resized it, 150.4 is written back. Any other width is written as shown.
        const double size =
            stored != m_storedWidth.cend() && stored->shown == width ? stored->size : double(width);
        // The size is rounded to float precision before it is stored as a double.
        sizes->append(
            Dictionary::create({{kName, Value(id)}, {QStringLiteral("size"), Value(double(float(size)))}}));
    }
    return sizes;
}

// One entry per column in visual order, name included, each with its hidden flag.
ArrayPtr TableManagement::getColumnVisibility() const
{
    ArrayPtr visibilities = Array::create();
    if (!m_table)
        return visibilities;
    const QHeaderView* header = m_table->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int index = header->logicalIndex(visual);
        visibilities->append(Dictionary::create({{kName, Value(m_model->columns()[index].identifier)},
                                                 {QStringLiteral("hidden"), Value(m_table->isColumnHidden(index))}}));
    }
    return visibilities;
}

void TableManagement::applyColumnSize(const ArrayPtr& sizes)
{
    if (!m_table || !sizes)
        return;
    // Each stored size is passed to screen_geometry::clampedLength with the header's hint and the
    // width of the screen's available area.
    const int widest = screen_geometry::availableArea().width();
    // Held up so the new widths neither edit the document nor clear the m_storedWidth entries this
    // loop adds.
    ++m_applying;
    for (const Value& entry : *sizes) {
        if (!entry.isDictionary())
            continue;
        const DictionaryPtr d = entry.toDictionary();
        const Value name = d->value(kName);
        const Value size = d->value(QStringLiteral("size"));
        const int index = name.isString() ? columnIndex(name.toString()) : -1;
        // A width of 0 (a hidden column of older files) keeps the column's own width.
        if (index < 0 || !size.isNumber() || !std::isfinite(size.toDouble()) || size.toDouble() < 1.0)
            continue;
        const int width = screen_geometry::clampedLength(size.toDouble(), columnMinimumWidth(index), widest);
        m_lastVisibleWidth.insert(name.toString(), width);
        // Keeps the file's exact size next to the width shown, so getColumnSize can write the
        // exact size back while the column is unchanged.
        m_storedWidth.insert(name.toString(), {size.toDouble(), width});
        // A hidden column only has its width remembered; setColumnHidden applies it when the
        // column is shown.
        if (!m_table->isColumnHidden(index))
            m_table->setColumnWidth(index, width);
    }
    --m_applying;
}

// Entries are applied in the array's order. Entries that are not dictionaries, or that name
// unknown columns, are skipped. The stored order does not move any column.
void TableManagement::applyColumnVisibility(const ArrayPtr& visibilities)
{
    if (!m_table || !visibilities)
        return;
    for (const Value& entry : *visibilities) {
        if (!entry.isDictionary())
            continue;
        const DictionaryPtr d = entry.toDictionary();
        const Value name = d->value(kName);
        const int index = name.isString() ? columnIndex(name.toString()) : -1;
        // The name column always shows.
        if (index < 0 || name.toString() == kName)
            continue;
        // A missing or unusable value reads NO.
        const Value hidden = d->value(QStringLiteral("hidden"));
        setColumnHidden(index, hidden.isNumber() && hidden.toBool());
    }
}

// Returns whether the item is enabled for actions this class knows, setting its check mark where
// it has one; for any other action it returns no value.
std::optional<bool> TableManagement::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    const QString& action = item.action();
    const bool unlocked = m_context && m_context->isDecrypted();
    if (action == DocumentCommand::showPasswordsInTable) {
        item.setChecked(m_showPasswordInTable);
        // Checked while secrets show; enabled only when the document is decrypted and has records.
        return unlocked && !m_context->myArray()->isEmpty();
    }
    for (const auto& [command, identifier] : columnSwitches()) {
        if (action != command)
            continue;
        const int index = columnIndex(identifier);
        // Checked while the switched column is shown; enabled only while decrypted.
        item.setChecked(index >= 0 && m_table && !m_table->isColumnHidden(index));
        return unlocked;
    }
    for (const auto& [command, operation] : commands()) {
        if (action == command)
            return unlocked;
    }
    return std::nullopt;
}
