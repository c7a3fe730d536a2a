#pragma once

// ImportDestinationDelegate: edits a column's destination with a pop-up holding the items of
// the destination pop-up (disabled items stay disabled). A choice is committed at once.

#include <QStyledItemDelegate>

class QComboBox;

class ImportDestinationDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ImportDestinationDelegate(QComboBox* popup, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QComboBox* m_popup;
};
