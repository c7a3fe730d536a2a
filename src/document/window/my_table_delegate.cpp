#include "document/window/my_table_delegate.h"

#include "document/model/record.h"
#include "document/search/secret_column_text.h"
#include "document/window/category_widgets.h"
#include "platform/controllers/array_controller_model.h"

#include <QApplication>
#include <QPainter>

namespace {

const QString kCategory = QStringLiteral("category");

} // namespace

MyTableDelegate::MyTableDelegate(ArrayController* records, std::function<bool()> showPasswords, QObject* parent)
    : QStyledItemDelegate(parent), m_records(records), m_showPasswords(std::move(showPasswords)),
      m_font(QApplication::font())
{
}

QString MyTableDelegate::identifierOf(const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ArrayControllerTableModel*>(index.model());
    if (!model || index.column() < 0 || index.column() >= int(model->columns().size()))
        return {};
    return model->columns()[index.column()].identifier;
}

QString MyTableDelegate::displayedText(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initStyleOption(&option, index);
    return option.text;
}

void MyTableDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->font = m_font;
    option->fontMetrics = QFontMetrics(m_font);
    const QString identifier = identifierOf(index);
    if (SecretColumnText::isSecretColumn(identifier)) {
        const bool clear = m_showPasswords && m_showPasswords();
        const DictionaryPtr record = m_records ? m_records->arrangedObjectAt(index.row()) : DictionaryPtr();
        option->text = SecretColumnText::displayText(
            record ? record->value(SecretColumnText::recordKeyOfColumn(identifier)) : Value(), clear);
    } else if (identifier == kCategory) {
        option->text.clear();
    }
}

void MyTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (identifierOf(index) != kCategory || !m_records) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background (selection) as the style draws it, then the label.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const DictionaryPtr record = m_records->arrangedObjectAt(index.row());
    if (!record)
        return;
    const QImage image = categoryLabelImage(Record::category(record), m_font, option.rect.width(), option.rect.height());
    if (image.isNull())
        return;
    const QPoint at(option.rect.left() + (option.rect.width() - image.width()) / 2,
                    option.rect.top() + (option.rect.height() - image.height()) / 2);
    painter->drawImage(at, image);
}
