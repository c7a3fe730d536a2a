/*
 * Edits the destination column of the import table. Each edit opens a new combo box filled from
 * the shared destination pop-up, with each item's enabled state copied, so disabled items stay
 * unselectable in every row. The model's Qt::EditRole value is the chosen item's index in both
 * directions. Picking an item commits it and closes the editor at once, without waiting for focus
 * to leave.
 */
#include "transfer/import_destination_delegate.h"

#include <QComboBox>
#include <QStandardItemModel>

ImportDestinationDelegate::ImportDestinationDelegate(QComboBox* popup, QObject* parent)
    : QStyledItemDelegate(parent), m_popup(popup)
{
}

QWidget* ImportDestinationDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                 const QModelIndex&) const
{
    auto* editor = new QComboBox(parent);
    const auto* source = qobject_cast<QStandardItemModel*>(m_popup->model());
    auto* target = qobject_cast<QStandardItemModel*>(editor->model());
    for (int i = 0; i < m_popup->count(); ++i) {
        editor->addItem(m_popup->itemText(i));
        // Items are appended in the pop-up's order, so row i of the editor's model mirrors row i
        // of the pop-up's; the enabled state is copied only when both models are
        // QStandardItemModel.
        if (source && target && source->item(i))
            target->item(i)->setEnabled(source->item(i)->isEnabled());
    }
    // createEditor is const, but commitData and closeEditor must be emitted from a non-const
    // delegate; the delegate is also the connection's context, so the lambda stops running once
    // the delegate is gone.
    auto* self = const_cast<ImportDestinationDelegate*>(this);
    connect(editor, &QComboBox::activated, self, [self, editor] {
        emit self->commitData(editor);
        emit self->closeEditor(editor);
    });
    return editor;
}

void ImportDestinationDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // A model value that is not an integer reads as 0 through toInt and selects the first item.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(index.data(Qt::EditRole).toInt());
}

void ImportDestinationDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                             const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentIndex(), Qt::EditRole);
}
