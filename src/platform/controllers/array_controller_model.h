#pragma once

// Table views on an ArrayController: a table model whose rows are the controller's
// arranged objects and whose columns read key paths, and a binder that keeps a view's
// selection and the controller's selection the same.

#include "platform/controllers/array_controller.h"

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <QString>
#include <QVector>

class ArrayControllerTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        QString identifier; // the column's name for the window ("cat_category", "name", ...)
        QString keyPath;    // what it shows
        QString title;      // header text
        bool editable = false;
    };

    // Role that gives the value at the column's key path without conversion to text
    // (dates as QDateTime, numbers as numbers).
    static constexpr int RawValueRole = Qt::UserRole + 1;

    ArrayControllerTableModel(ArrayController* controller, QVector<Column> columns,
                              QObject* parent = nullptr);

    ArrayController* controller() const { return m_controller; }
    const QVector<Column>& columns() const { return m_columns; }
    int columnOf(const QString& identifier) const; // -1 when absent
    DictionaryPtr objectAt(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Edits of editable columns store the text as a string at the key path.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The model value as an item-view value: strings, numbers, booleans, dates (local time).
    static QVariant toVariant(const Value& value);

signals:
    // A value was edited through the model (after it was stored).
    void objectEdited(const DictionaryPtr& object, const QString& keyPath);

private:
    QPointer<ArrayController> m_controller;
    QVector<Column> m_columns;
};

// Keeps a selection model and a controller in step, both ways. The controller's rules
// win: when it refuses an empty selection, the view's selection is put back.
class ArrayControllerSelectionBinder : public QObject {
    Q_OBJECT

public:
    ArrayControllerSelectionBinder(ArrayController* controller, QItemSelectionModel* selection,
                                   QObject* parent = nullptr);

    // Copies the controller's selection to the view.
    void syncToView();

private:
    void syncToController();

    QPointer<ArrayController> m_controller;
    QPointer<QItemSelectionModel> m_selection;
    bool m_updating = false;
};
