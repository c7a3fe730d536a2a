/*
 * Turns a record-table column identifier into a sort descriptor. The identifier is first checked
 * against a fixed list, then mapped to a key path and a text comparison. That comparison comes
 * from the tableSortCompare preference for text and category columns, and is plain comparison for
 * date and usage columns.
 */
#include "document/search/table_sort_rules.h"

#include "document/model/record.h"

const QStringList& TableSortRules::columnIdentifiers()
{
    // Built once, on the first call; the order is the table's initial column order.
    static const QStringList identifiers = {
        QStringLiteral("name"),        QStringLiteral("category"),
        QStringLiteral("url"),         QStringLiteral("account"),
        QStringLiteral("userID"),      QStringLiteral("password"),
        QStringLiteral("pin"),         QStringLiteral("security"),
        QStringLiteral("email"),       QStringLiteral("createdDate"),
        QStringLiteral("modificationDate"), QStringLiteral("usageCount")};
    return identifiers;
}

bool TableSortRules::isColumnIdentifier(const QString& identifier)
{
    return columnIdentifiers().contains(identifier);
}

TextComparison TableSortRules::comparisonForPreference(int tableSortCompare)
{
    switch (tableSortCompare) {
    case 0: return TextComparison::Compare;
    case 1: return TextComparison::LocalizedCompare;
    // Any value other than 0 or 1, negative ones included, lands here: 7, for example, gives
    // locale-aware comparison that ignores case.
    default: return TextComparison::LocalizedCaseInsensitiveCompare;
    }
}

std::optional<ArrayController::SortDescriptor> TableSortRules::descriptorForColumn(
    const QString& identifier, bool ascending, int tableSortCompare)
{
    // Checked first, so an unknown identifier never becomes a key path below.
    if (!isColumnIdentifier(identifier))
        return std::nullopt;
    ArrayController::SortDescriptor descriptor;
    descriptor.ascending = ascending;
    if (identifier == QLatin1String("category")) {
        // The category column sorts by the title inside the record's category, reached through a
        // dotted key path.
        descriptor.keyPath = RecordKey::categoryPtr + QLatin1Char('.') + CategoryKey::title;
        descriptor.comparison = comparisonForPreference(tableSortCompare);
    } else if (identifier == QLatin1String("createdDate")) {
        descriptor.keyPath = RecordKey::creationDate;
        descriptor.comparison = TextComparison::Compare;
    } else if (identifier == QLatin1String("modificationDate") ||
               identifier == QLatin1String("usageCount")) {
        descriptor.keyPath = identifier;
        descriptor.comparison = TextComparison::Compare;
    } else {
        descriptor.keyPath = identifier;
        descriptor.comparison = comparisonForPreference(tableSortCompare);
    }
    return descriptor;
}

QString TableSortRules::rememberedColumn(const Value& stored)
{
    const QString identifier = stored.toString();
    // Whatever toString() yields is kept only if it names a column; anything else gives an empty
    // string.
    return isColumnIdentifier(identifier) ? identifier : QString();
}
