#pragma once

// The document's record table part: the table's columns (identifier, key path, header), the
// column switches of the View menu with their check marks, the column preset a new document
// starts with, and reading and applying the column sizes and visibilities a file stores.
//
// Stored values come from files and are not trusted: an entry that is not a dictionary, that
// names no column of the table or whose value has the wrong type is skipped; widths are kept
// between 10 points and the screen's width. The "name" column always shows.

#include "document/model/document_model_context.h"

#include <QObject>
#include <QPointer>
#include <QTableView>

#include <optional>

class ArrayControllerTableModel;
class UserInterfaceItem;

class TableManagement : public QObject {
    Q_OBJECT

public:
    // Gives `table` its columns over the context's record controller.
    TableManagement(DocumentModelContext* context, QTableView* table, QObject* parent = nullptr);

    QTableView* tableView() const { return m_table; }
    // The table column of an identifier; -1 for none.
    int columnIndex(const QString& identifier) const;

    // The column becomes hidden when shown and shown when hidden; the document is edited.
    void switchVisibilityColumnWithIdentifier(const QString& identifier);
    // The preset a new document starts with: the dates and usage count, no secrets.
    void setColumnVisibilityCompactPlusCMA();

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

private:
    QPointer<DocumentModelContext> m_context;
    QPointer<QTableView> m_table;
    ArrayControllerTableModel* m_model = nullptr;
};
