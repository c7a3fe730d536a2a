#pragma once

// The document's record table part: the table's columns (identifier, key path, header), the
// column switches and presets of the View menu with their check marks, the custom preset, the
// show-passwords switch, the sort memory (the column last clicked and its direction, applied
// again after unlocking and when the comparison rule changes), the table font, and reading
// and applying the column sizes and visibilities a file stores.
//
// The table is read-only. A column resized or switched by the user, a preset and an ordering
// by the remembered column mark the document edited; what the program applies itself (stored
// arrays, the new-document preset, its own width changes) does not. A hidden column keeps the
// width it had when last shown, and that width is what a file stores for it. A stored width
// shows rounded to whole pixels and is stored again as it was read (123.5 stays 123.5) until
// the user changes that column's width. Sorting keeps the table's horizontal scroll. Home and
// End, with or without Ctrl, select the first and the last record and scroll it into view.
//
// Stored values come from files and are not trusted: an entry that is not a dictionary, that
// names no column of the table or whose value has the wrong type is skipped; a missing
// `hidden` reads NO; widths must be finite and are kept between the column's header and the
// screen's width; a remembered column must be one of the table's identifiers. The "name"
// column always shows.

#include "document/model/document_model_context.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTableView>

#include <optional>

class ArrayControllerTableModel;
class MyTableDelegate;
class UserInterfaceItem;

class TableManagement : public QObject {
    Q_OBJECT

public:
    // Gives `table` its columns over the context's record controller.
    TableManagement(DocumentModelContext* context, QTableView* table, QObject* parent = nullptr);

    QTableView* tableView() const { return m_table; }
    MyTableDelegate* tableDelegate() const { return m_delegate; }
    // The table column of an identifier; -1 for none.
    int columnIndex(const QString& identifier) const;
    static bool isKnownColumn(const QString& identifier);

    // The column becomes hidden when shown and shown when hidden; the document is edited.
    void switchVisibilityColumnWithIdentifier(const QString& identifier);
    // The presets; each marks the document edited except where the program applies one
    // itself (applyColumnVisibilityCompactPlusCMA: a new document, the unlock).
    void setColumnVisibilityCompact();
    void setColumnVisibilityCompactPlusCMA();
    void setColumnVisibilityAllMinusCMA();
    void setColumnVisibilityAll();
    void applyColumnVisibilityCompactPlusCMA();
    // The user's own preset: the current visibilities kept, and applied again.
    void defineCustomTableSettingsToCurrent();
    void setCurrentToCustomTableSettings();
    ArrayPtr customTableSettings() const { return m_customTableSettings; }
    void setCustomTableSettings(const ArrayPtr& settings) { m_customTableSettings = settings; }
    void scrollListViewToBottom();
    // Scrolls the table vertically so that the row is wholly in view; the columns stay where
    // the user scrolled them. Nothing for a row the table does not have.
    void scrollRowToVisible(int row);

    // The secret columns in clear or as bullets; starts off for every document.
    void showPasswordsInTable();
    bool myShowPasswordInTable() const { return m_showPasswordInTable; }

    // ---- sorting
    // A header click: the remembered column and its direction (the document is not edited).
    void selectedTableColumnWithidentifier(const QString& identifier, bool ascending);
    // Sorts the records by the column and marks the document edited; nothing for none, "" or
    // an identifier the table does not have.
    void orderByColumnWithidentifier(const std::optional<QString>& identifier, bool ascending);
    std::optional<QString> latestOrderedColumn() const { return m_latestOrderedColumn; }
    bool latestOrderedColumnAscending() const { return m_latestOrderedColumnAscending; }
    // The remembered column read from a file: kept only when it names a column of the table.
    void setLatestOrderedColumn(const std::optional<QString>& identifier, bool ascending);
    // The sort descriptor of a column under the comparison rule of the preferences; none for
    // an identifier that is not a column.
    static std::optional<ArrayController::SortDescriptor> sortDescriptorFor(const QString& identifier,
                                                                           bool ascending);

    // The table font and row height from the preferences.
    void applyTableFont();

    // `ColumnSize` {name, size} and `ColumnVisibility` {name, hidden} entries, in column order.
    ArrayPtr getColumnSize() const;
    ArrayPtr getColumnVisibility() const;
    void applyColumnSize(const ArrayPtr& sizes);
    void applyColumnVisibility(const ArrayPtr& visibilities);

    // The View menu's column commands (enabled while unlocked, checked while their column
    // shows) and "showPasswordsInTable"; nullopt for other commands.
    std::optional<bool> validateUserInterfaceItem(UserInterfaceItem& item) const;
    // The column switch commands with the column each one switches.
    static const QList<std::pair<QString, QString>>& columnSwitches();
    // The other commands of this part with the operation each one performs.
    using Operation = void (TableManagement::*)();
    static const QList<std::pair<QString, Operation>>& commands();

protected:
    // Home and End (also with Ctrl) in the table select its first and last record.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setColumnHidden(int index, bool hidden);
    void applyPreset(const QStringList& shown);
    void sectionResized(int index, int oldSize, int newSize);
    void headerClicked(int index);
    void sortRecords(const ArrayController::SortDescriptor& descriptor);
    // The comparison rule of the preferences changed: the remembered column sorts again.
    void reorderByLatestColumn();
    void showSortIndicator();
    int columnMinimumWidth(int index) const;
    void redrawSecretColumns();

    QPointer<DocumentModelContext> m_context;
    QPointer<QTableView> m_table;
    ArrayControllerTableModel* m_model = nullptr;
    MyTableDelegate* m_delegate = nullptr;
    // Set while the program changes columns itself: no edit, no user width.
    int m_applying = 0;
    QHash<QString, int> m_lastVisibleWidth;
    // Widths read from a file, with the whole width each was shown at.
    struct StoredWidth {
        double size = 0.0;
        int shown = 0;
    };
    QHash<QString, StoredWidth> m_storedWidth;
    ArrayPtr m_customTableSettings;
    bool m_showPasswordInTable = false;
    std::optional<QString> m_latestOrderedColumn;
    bool m_latestOrderedColumnAscending = false;
};
