/*
 * Connects an ArrayController to Qt's item views. The table model turns the controller's begin/end
 * signals into the model's own begin/end calls, so its rows follow the arranged objects one for
 * one. It reads each cell by looking up the column's key path on that row's object, and it writes
 * edits back as text. The selection binder listens to both the controller and a
 * QItemSelectionModel. A shared m_updating flag stops each sync from setting off the other, and
 * after every push to the controller the binder copies the controller's answer back to the view.
 */
#include "platform/controllers/array_controller_model.h"

#include "platform/crypto/secure_value.h"

#include <QDateTime>
#include <QItemSelection>

#include <algorithm>

ArrayControllerTableModel::ArrayControllerTableModel(ArrayController* controller,
                                                     QVector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_controller(controller), m_columns(std::move(columns))
{
    // The controller emits each "about to" signal before it changes its arranged objects and the
    // matching one after, so these lambdas bracket every change the way QAbstractItemModel
    // requires.
    connect(controller, &ArrayController::arrangedObjectsAboutToBeReset, this,
            [this] { beginResetModel(); });
    connect(controller, &ArrayController::arrangedObjectsReset, this, [this] { endResetModel(); });
    connect(controller, &ArrayController::arrangedObjectsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(controller, &ArrayController::arrangedObjectsInserted, this,
            [this](int, int) { endInsertRows(); });
    connect(controller, &ArrayController::arrangedObjectsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(controller, &ArrayController::arrangedObjectsRemoved, this,
            [this](int, int) { endRemoveRows(); });
    connect(controller, &ArrayController::arrangedObjectsDataChanged, this,
            [this](int first, int last) {
                // With no columns, index(first, -1) would be invalid, so no dataChanged is sent.
                if (!m_columns.isEmpty())
                    emit dataChanged(index(first, 0), index(last, int(m_columns.size()) - 1));
            });
}

int ArrayControllerTableModel::columnOf(const QString& identifier) const
{
    for (int c = 0; c < int(m_columns.size()); ++c)
        if (m_columns[c].identifier == identifier)
            return c;
    return -1;
}

DictionaryPtr ArrayControllerTableModel::objectAt(const QModelIndex& index) const
{
    // Model rows are arranged rows, so the row number is passed straight to the controller. A
    // destroyed controller (the QPointer is null) gives no object.
    if (!m_controller || !index.isValid())
        return nullptr;
    return m_controller->arrangedObjectAt(index.row());
}

int ArrayControllerTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: only the invisible root has rows, and a destroyed controller gives zero
    // rows.
    if (parent.isValid() || !m_controller)
        return 0;
    return int(m_controller->arrangedCount());
}

int ArrayControllerTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ArrayControllerTableModel::toVariant(const Value& value)
{
    switch (value.type()) {
    case Value::Type::String: return value.toString();
    case Value::Type::Bool: return value.toBool();
    // UInt goes into qulonglong, so values above 2^63 stay exact. Null and every type not listed
    // here give an empty QVariant, which shows as an empty cell.
    case Value::Type::Int: return qlonglong(value.toInt64());
    case Value::Type::UInt: return qulonglong(value.toUInt64());
    case Value::Type::Real: return value.toDouble();
    case Value::Type::Date: {
        const QDateTime dateTime = value.toDate().toDateTime();
        // An invalid date gives an empty cell rather than an invalid QDateTime.
        return dateTime.isValid() ? QVariant(dateTime.toLocalTime()) : QVariant();
    }
    default: return {};
    }
}

QVariant ArrayControllerTableModel::data(const QModelIndex& index, int role) const
{
    const DictionaryPtr object = objectAt(index);
    if (!object || index.column() < 0 || index.column() >= int(m_columns.size()))
        return {};
    // All three accepted roles return the same toVariant result.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != RawValueRole)
        return {};
    return toVariant(valueForKeyPath(object, m_columns[index.column()].keyPath));
}

QVariant ArrayControllerTableModel::headerData(int section, Qt::Orientation orientation,
                                               int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < int(m_columns.size()))
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ArrayControllerTableModel::flags(const QModelIndex& index) const
{
    // The controller's editability is read on every call, so setEditable(false) makes every column
    // read-only without rebuilding the model.
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < int(m_columns.size()) &&
        m_columns[index.column()].editable && m_controller && m_controller->isEditable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool ArrayControllerTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags() has already checked that the index is valid and the column is in range, so
    // m_columns[index.column()] below is in bounds.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const DictionaryPtr object = objectAt(index);
    if (!object)
        return false;
    const QString& keyPath = m_columns[index.column()].keyPath;
    // Whatever the view supplies is stored in its text form, even in a column that shows numbers
    // or dates. A failed store returns false and emits nothing.
    if (!crypto::setValueForKeyPathWiping(object, keyPath, Value(value.toString())))
        return false;
    emit dataChanged(this->index(index.row(), 0),
                     this->index(index.row(), int(m_columns.size()) - 1));
    // The controller is not told of this edit here, so its objectValuesChanged is not emitted by
    // this path.
    emit objectEdited(object, keyPath);
    return true;
}

// ---------------------------------------------------------------- selection binder

ArrayControllerSelectionBinder::ArrayControllerSelectionBinder(ArrayController* controller,
                                                               QItemSelectionModel* selection,
                                                               QObject* parent)
    : QObject(parent), m_controller(controller), m_selection(selection)
{
    connect(controller, &ArrayController::selectionChanged, this,
            &ArrayControllerSelectionBinder::syncToView);
    // After a reset or a row change the model has settled: show the controller's rows.
    connect(controller, &ArrayController::arrangedObjectsReset, this,
            &ArrayControllerSelectionBinder::syncToView);
    connect(controller, &ArrayController::arrangedObjectsInserted, this,
            &ArrayControllerSelectionBinder::syncToView);
    connect(controller, &ArrayController::arrangedObjectsRemoved, this,
            &ArrayControllerSelectionBinder::syncToView);
    // A change made in the view flows into the controller, and controller changes flow back
    // through syncToView.
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            &ArrayControllerSelectionBinder::syncToController);
    // The view starts out with the controller's current selection.
    syncToView();
}

void ArrayControllerSelectionBinder::syncToView()
{
    // m_updating is set while syncToController calls setSelectionIndexes. The controller's
    // selectionChanged then calls back here, and this guard drops that call; the explicit
    // syncToView at the end catches up.
    if (m_updating || !m_controller || !m_selection || !m_selection->model())
        return;
    m_updating = true;
    QItemSelection rows;
    const QAbstractItemModel* model = m_selection->model();
    // Each selected row is selected across every column, from 0 to the last one (0 when the model
    // has no columns). Rows at or past the model's rowCount are skipped.
    const int lastColumn = std::max(0, model->columnCount() - 1);
    for (qsizetype row : m_controller->selectionIndexes())
        if (row < model->rowCount())
            rows.select(model->index(int(row), 0), model->index(int(row), lastColumn));
    // ClearAndSelect replaces the whole view selection, so an empty controller selection clears
    // the view.
    m_selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!m_controller->selectionIndexes().empty()) {
        // The current index moves to the first selected row. NoUpdate keeps that move from
        // changing the selection just set.
        const int current = int(m_controller->selectionIndex());
        if (current < model->rowCount())
            m_selection->setCurrentIndex(model->index(current, 0), QItemSelectionModel::NoUpdate);
    }
    m_updating = false;
}

void ArrayControllerSelectionBinder::syncToController()
{
    if (m_updating || !m_controller || !m_selection)
        return;
    m_updating = true;
    std::vector<qsizetype> rows;
    // selectedRows() lists only rows whose every column is selected, one index per row.
    for (const QModelIndex& index : m_selection->selectedRows())
        rows.push_back(index.row());
    m_controller->setSelectionIndexes(std::move(rows));
    // The flag is cleared first so that the following syncToView is not dropped by its own guard.
    m_updating = false;
    // The controller may have refused the change (an empty selection): show its choice.
    syncToView();
}
