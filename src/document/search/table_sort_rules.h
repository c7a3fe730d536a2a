#pragma once

// Which sort rule a column of the record table stands for.
//
// - The text comparison comes from the user default tableSortCompare: 0 literal
//   (case-sensitive), 1 the user's locale, any other value the user's locale ignoring case.
// - The category column sorts by its category's title ("categoryPtr.cat_category"); the
//   text columns by their own key under that comparison; the date and usage columns by
//   their key ("createdDate" reads creationDate) compared by value.
// - Only the table's own column identifiers name a rule. An identifier read from a file
//   (the remembered column) is used only when it is one of them: anything else gives no
//   rule and is never turned into a key path.
//
// Failure rules: an unknown or empty identifier gives no descriptor; nothing fails.

#include "platform/controllers/array_controller.h"

#include <QString>
#include <QStringList>

#include <optional>

class TableSortRules {
public:
    TableSortRules() = delete;

    // The record table's column identifiers, in the table's initial order.
    static const QStringList& columnIdentifiers();
    static bool isColumnIdentifier(const QString& identifier);

    static TextComparison comparisonForPreference(int tableSortCompare);

    // The sort descriptor of the column (its prototype when ascending); none for an
    // identifier that is not a column of the table.
    static std::optional<ArrayController::SortDescriptor> descriptorForColumn(
        const QString& identifier, bool ascending, int tableSortCompare);

    // The remembered column as read from a document's layout: the identifier when the
    // value is a string naming a column, else empty (ignored).
    static QString rememberedColumn(const Value& stored);
};
