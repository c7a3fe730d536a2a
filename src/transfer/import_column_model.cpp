/*
 * Presents the manager's destination table as a four-column table model for a view. Each row reads
 * its flag and destination from destFieldArray, its sample value from the manager's previewed line
 * and its destination title from the pop-up's items. Only the destination cell can be edited; an
 * edit is checked against the pop-up's item count and passed to the manager before dataChanged is
 * emitted. The model holds no rows of its own, so reload must follow any change to the manager's
 * tables.
 */
#include "transfer/import_column_model.h"

#include "transfer/qxdataimportmanager.h"

#include <QComboBox>

ImportColumnModel::ImportColumnModel(QXDataImportManager* manager, QComboBox* popup, QObject* parent)
    : QAbstractTableModel(parent), m_manager(manager), m_popup(popup)
{
}

int ImportColumnModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_manager->destFieldArray().size());
}

int ImportColumnModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportColumnModel::data(const QModelIndex& index, int role) const
{
    // rowCount() reads the manager's current size, so an index left over from a larger table
    // returns nothing.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto& column = m_manager->destFieldArray()[std::size_t(index.row())];
    // The edit role is answered before the display-role filter, so an editor gets the destination
    // index rather than its title.
    if (index.column() == DestinationColumn && role == Qt::EditRole)
        return column.destination;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case FlagColumn:
        return column.importFlag;
    case NumberColumn:
        return index.row() + 1;
    case ValueColumn: {
        const qsizetype entry = m_manager->previewEntry();
        // A negative entry, or a previewed line with fewer fields than this row's number, gives an
        // empty value.
        if (entry < 0 || index.row() >= m_manager->lines().fieldCount(entry))
            return QString();
        return previewText(m_manager->lines().field(entry, index.row()));
    }
    case DestinationColumn:
        // A destination outside the pop-up's items, such as -1, shows an empty title.
        return column.destination >= 0 && column.destination < m_popup->count()
                   ? m_popup->itemText(column.destination)
                   : QString();
    default:
        return {};
    }
}

bool ImportColumnModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != DestinationColumn || role != Qt::EditRole)
        return false;
    bool ok = false;
    const int destination = value.toInt(&ok);
    // Rejects non-integers and indices outside the pop-up, so an edit here only passes the manager
    // one of the pop-up's items.
    if (!ok || destination < 0 || destination >= m_popup->count())
        return false;
    m_manager->dataLoadingPopUpSelected(index.row(), destination);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ImportColumnModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == DestinationColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ImportColumnModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case FlagColumn:
        return QString();
    case NumberColumn:
        return QStringLiteral("Column");
    case ValueColumn:
        return QStringLiteral("Value");
    case DestinationColumn:
        return QStringLiteral("Import As");
    default:
        return {};
    }
}

QString ImportColumnModel::previewText(QStringView value)
{
    qsizetype length = value.size();
    const bool shortened = length > kPreviewLength;
    if (shortened) {
        length = kPreviewLength;
        // If the cut would end on a high surrogate, one unit fewer is kept so the pair stays
        // whole: a 201-unit value whose unit 200 starts a surrogate pair keeps 199 units plus the
        // ellipsis.
        if (value.at(length - 1).isHighSurrogate())
            --length;
    }
    QString text = value.first(length).toString();
    text.replace(QLatin1Char('\n'), QChar(0x21B5));
    if (shortened)
        text += QChar(0x2026);
    return text;
}

void ImportColumnModel::reload()
{
    // A reset with nothing between its two calls tells views to read every count and cell again
    // from the manager.
    beginResetModel();
    endResetModel();
}
