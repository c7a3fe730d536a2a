#include "document/window/table_management.h"

#include "document/document_commands.h"
#include "document/window/screen_geometry.h"
#include "platform/controllers/array_controller_model.h"
#include "platform/ui/commands.h"

#include <QTableView>

namespace {

// The record table's columns: identifier, key path, header.
struct ColumnSpec {
    const char* identifier;
    const char* keyPath;
    const char* title;
};
constexpr ColumnSpec kColumns[] = {
    {"category", "categoryPtr.cat_category", "Category"},
    {"name", "name", "Name"},
    {"url", "url", "Url"},
    {"account", "account", "Account"},
    {"userID", "userID", "User ID"},
    {"password", "password", "Password"},
    {"pin", "pin", "Pin"},
    {"security", "security", "Security"},
    {"email", "email", "Email"},
    {"createdDate", "creationDate", "Created"},
    {"modificationDate", "modificationDate", "Modified"},
    {"usageCount", "usageCount", "Usage Count"},
};

const QString kName = QStringLiteral("name");

} // namespace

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

TableManagement::TableManagement(DocumentModelContext* context, QTableView* table, QObject* parent)
    : QObject(parent), m_context(context), m_table(table)
{
    QVector<ArrayControllerTableModel::Column> columns;
    for (const ColumnSpec& column : kColumns)
        columns.append({QString::fromLatin1(column.identifier), QString::fromLatin1(column.keyPath),
                        QString::fromLatin1(column.title), false});
    m_model = new ArrayControllerTableModel(context->recordController(), columns, table);
    table->setModel(m_model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    new ArrayControllerSelectionBinder(context->recordController(), table->selectionModel(), table);
}

int TableManagement::columnIndex(const QString& identifier) const
{
    return m_model ? m_model->columnOf(identifier) : -1;
}

void TableManagement::switchVisibilityColumnWithIdentifier(const QString& identifier)
{
    const int index = columnIndex(identifier);
    if (!m_context || m_context->isLocked() || !m_table || index < 0)
        return;
    m_table->setColumnHidden(index, !m_table->isColumnHidden(index));
    m_context->updateChangeCount(DocumentChangeType::Done);
}

void TableManagement::setColumnVisibilityCompactPlusCMA()
{
    if (!m_table)
        return;
    static const QStringList hidden = {QStringLiteral("url"),      QStringLiteral("account"),
                                       QStringLiteral("userID"),   QStringLiteral("password"),
                                       QStringLiteral("pin"),      QStringLiteral("security"),
                                       QStringLiteral("email")};
    for (const ColumnSpec& column : kColumns) {
        const QString id = QString::fromLatin1(column.identifier);
        m_table->setColumnHidden(columnIndex(id), hidden.contains(id));
    }
}

ArrayPtr TableManagement::getColumnSize() const
{
    ArrayPtr sizes = Array::create();
    if (!m_table)
        return sizes;
    for (const ColumnSpec& column : kColumns) {
        const QString id = QString::fromLatin1(column.identifier);
        sizes->append(Dictionary::create({{kName, Value(id)},
                                          {QStringLiteral("size"), Value(double(m_table->columnWidth(columnIndex(id))))}}));
    }
    return sizes;
}

ArrayPtr TableManagement::getColumnVisibility() const
{
    ArrayPtr visibilities = Array::create();
    if (!m_table)
        return visibilities;
    for (const ColumnSpec& column : kColumns) {
        const QString id = QString::fromLatin1(column.identifier);
        visibilities->append(Dictionary::create(
            {{kName, Value(id)}, {QStringLiteral("hidden"), Value(m_table->isColumnHidden(columnIndex(id)))}}));
    }
    return visibilities;
}

void TableManagement::applyColumnSize(const ArrayPtr& sizes)
{
    if (!m_table || !sizes)
        return;
    const int widest = screen_geometry::availableArea().width();
    for (const Value& entry : *sizes) {
        if (!entry.isDictionary())
            continue;
        const DictionaryPtr d = entry.toDictionary();
        const Value name = d->value(kName);
        const Value size = d->value(QStringLiteral("size"));
        const int index = name.isString() ? columnIndex(name.toString()) : -1;
        if (index < 0 || !size.isNumber())
            continue;
        const int width = screen_geometry::clampedLength(size.toDouble(), 10, widest);
        if (width > 0)
            m_table->setColumnWidth(index, width);
    }
}

void TableManagement::applyColumnVisibility(const ArrayPtr& visibilities)
{
    if (!m_table || !visibilities)
        return;
    for (const Value& entry : *visibilities) {
        if (!entry.isDictionary())
            continue;
        const DictionaryPtr d = entry.toDictionary();
        const Value name = d->value(kName);
        const Value hidden = d->value(QStringLiteral("hidden"));
        const int index = name.isString() ? columnIndex(name.toString()) : -1;
        // The name column always shows.
        if (index < 0 || !hidden.isNumber() || name.toString() == kName)
            continue;
        m_table->setColumnHidden(index, hidden.toInt64() != 0);
    }
}

std::optional<bool> TableManagement::validateUserInterfaceItem(UserInterfaceItem& item) const
{
    const QString& action = item.action();
    const bool unlocked = m_context && m_context->isDecrypted();
    if (action == DocumentCommand::showPasswordsInTable) {
        item.setChecked(false);
        return unlocked && m_context->recordController()->arrangedCount() > 0;
    }
    for (const auto& [command, identifier] : columnSwitches()) {
        if (action != command)
            continue;
        const int index = columnIndex(identifier);
        item.setChecked(index >= 0 && m_table && !m_table->isColumnHidden(index));
        return unlocked;
    }
    return std::nullopt;
}
