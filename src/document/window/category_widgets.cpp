/*
 * Draws and copies category labels. Colours come from a category dictionary's backColor and
 * textColor entries, are converted to QColor and are passed with a title to the label drawers. The
 * table delegate paints the style's usual cell background and then centres a label image built by
 * categoryLabelImage for a row of its category controller. CategoryView follows a record
 * controller and repaints when that controller's selection or arranged objects change.
 * MyCatEditDelegate redraws the editor table and resyncs the notes on each title edit, and
 * synkCategoryItems rebuilds a pop-up's trailing items with its signals blocked.
 */
#include "document/window/category_widgets.h"

#include "platform/services/pasteboard.h"
#include "document/model/record.h"
#include "platform/controllers/array_controller_model.h"
#include "toolkit/color/qxcolorutilosx.h"
#include "toolkit/color/qxlabeldrawer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

namespace {

// Only cells of the column with this identifier are drawn as labels; every other column falls back
// to the standard delegate painting.
const QString kLabelColumn = QStringLiteral("cat_category");

} // namespace

CategoryLabelColors categoryLabelColors(const DictionaryPtr& category)
{
    // A null category reads an empty Value for both keys, so both colours are whatever
    // NSColorFromDict makes of an empty value.
    return {QXColorUtilOSX::NSColorFromDict(category ? category->value(CategoryKey::backColor) : Value())
                .toQColor(),
            QXColorUtilOSX::NSColorFromDict(category ? category->value(CategoryKey::textColor) : Value())
                .toQColor()};
}

// ---------------------------------------------------------------- MyCategoryTableDelegate

MyCategoryTableDelegate::MyCategoryTableDelegate(ArrayController* categoryController,
                                                 QObject* parent)
    : QStyledItemDelegate(parent), m_categories(categoryController), m_font(defaultTableFont())
{
}

QFont MyCategoryTableDelegate::defaultTableFont()
{
    QFont font = QApplication::font();
    const QString family = QStringLiteral("Lucida Grande");
    // The family is set only when the font database lists it; otherwise the application font's
    // family stays, while the size is set to 12 points either way.
    if (QFontDatabase::families().contains(family))
        font.setFamily(family);
    font.setPointSizeF(12.0);
    return font;
}

QImage categoryLabelImage(const DictionaryPtr& category, const QFont& font, int columnWidth, int rowHeight,
                          qreal pixelRatio)
{
    // labelImageSize gives no value when the cell would have no area, and a ratio of zero, below
    // zero or NaN also returns a null image, since !(x > 0) is true for NaN as well.
    const std::optional<QSize> size = QXLabelDrawerExt::labelImageSize(columnWidth, rowHeight);
    if (!size || !(pixelRatio > 0))
        return {};
    // The buffer is allocated in device pixels: a 100×20 size at ratio 2 gives a 200×40 image, and
    // setting the device pixel ratio next lets the painter keep drawing in the 100×20 coordinates.
    QImage image(*size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(pixelRatio);
    // The transparent fill keeps pixels the label does not cover see-through when the image is
    // drawn over the cell's background.
    image.fill(Qt::transparent);
    const CategoryLabelColors colors = categoryLabelColors(category);
    QPainter painter(&image);
    // The full column width, as the labels of the record table are drawn.
    QXLabelDrawerExt::drawString(painter, Category::title(category), {font, colors.text},
                                 std::min(columnWidth, kMaxLabelExtent), size->height(), colors.back,
                                 colors.text);
    return image;
}

QImage MyCategoryTableDelegate::labelImage(const DictionaryPtr& category, int columnWidth,
                                           int rowHeight) const
{
    return categoryLabelImage(category, m_font, columnWidth, rowHeight);
}

void MyCategoryTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    // The label path needs the controller-backed model for its column identifiers and a live
    // category controller; a foreign model, an out-of-range column, any other column or a
    // destroyed controller all use the default painting.
    const auto* model = qobject_cast<const ArrayControllerTableModel*>(index.model());
    if (!model || index.column() >= int(model->columns().size()) ||
        model->columns()[index.column()].identifier != kLabelColumn || !m_categories) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background (selection) as the style draws it, then the label.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With the text cleared, the style still draws the selection and focus background but does not
    // write the cell's display text under the label.
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The view's row is used directly as an index into the controller's arranged objects.
    const DictionaryPtr category = m_categories->arrangedObjectAt(index.row());
    const QImage image = labelImage(category, option.rect.width(), option.rect.height());
    if (image.isNull())
        return;
    // The image is centred in the cell: a 100-wide rect starting at x 10 with a 90-wide image puts
    // it at x 15.
    const QPoint at(option.rect.left() + (option.rect.width() - image.width()) / 2,
                    option.rect.top() + (option.rect.height() - image.height()) / 2);
    painter->drawImage(at, image);
}

// ---------------------------------------------------------------- MyCatEditDelegate

MyCatEditDelegate::MyCatEditDelegate(QAbstractItemView* categoryTable, CategoryManagement* document,
                                     QObject* parent)
    : QObject(parent), m_table(categoryTable), m_document(document)
{
}

void MyCatEditDelegate::controlTextDidChange()
{
    // Repainting the viewport makes the labels show the edited title at once; the document sync
    // then carries the change to the notes.
    if (m_table)
        m_table->viewport()->update();
    if (m_document)
        m_document->synkNotesWithCategory();
}

// ---------------------------------------------------------------- CategoryView

CategoryView::CategoryView(QWidget* parent) : QWidget(parent) {}

void CategoryView::setMyArrayController(ArrayController* controller)
{
    // The previous controller's connections to this view are dropped first, so a replaced
    // controller no longer triggers repaints.
    if (m_records)
        disconnect(m_records, nullptr, this, nullptr);
    m_records = controller;
    if (controller) {
        // Selection changes, data changes and resets only schedule a repaint; the title and
        // colours are read again in paintEvent.
        auto redraw = [this] { update(); };
        connect(controller, &ArrayController::selectionChanged, this, redraw);
        connect(controller, &ArrayController::arrangedObjectsDataChanged, this, redraw);
        connect(controller, &ArrayController::arrangedObjectsReset, this, redraw);
    }
    update();
}

std::optional<QString> CategoryView::shownTitle() const
{
    if (!m_records || !m_records->hasSelection())
        return std::nullopt;
    return Category::title(Record::category(m_records->firstSelectedObject()));
}

QSize CategoryView::sizeHint() const
{
    return {120, 20};
}

void CategoryView::CopyInClipboard()
{
    // Without a selection nothing is written to the pasteboard, which keeps its current contents.
    if (const std::optional<QString> title = shownTitle())
        Pasteboard::shared()->setString(*title, this);
}

void CategoryView::paintEvent(QPaintEvent*)
{
    const std::optional<QString> title = shownTitle();
    // Without a selection the widget paints nothing over its background.
    if (!title)
        return;
    // This repeats the record lookup that shownTitle made; a null category reads empty values for
    // both colours.
    const DictionaryPtr category = Record::category(m_records->firstSelectedObject());
    const Value back = category ? category->value(CategoryKey::backColor) : Value();
    const Value text = category ? category->value(CategoryKey::textColor) : Value();
    const QColor textColor = QXColorUtilOSX::NSColorFromDict(text).toQColor();
    QFont font = QApplication::font();
    // This label uses the application font at 13 points, not the delegate's table font, and spans
    // the whole widget.
    font.setPointSizeF(13.0);
    QPainter painter(this);
    QXLabelDrawer::drawString(painter, *title, {font, textColor}, width(), height(),
                              QXColorUtilOSX::NSColorFromDict(back).toQColor(), textColor);
}

// ---------------------------------------------------------------- action pop-up

void synkCategoryItems(QComboBox* popup, const QStringList& titles)
{
    if (!popup)
        return;
    // Blocking keeps the removals and additions from emitting index-change signals; the earlier
    // blocking state is restored rather than forced off.
    const bool blocked = popup->blockSignals(true);
    // Counting down keeps the remaining indices valid during removal, and items below
    // kFixedActionPopupItems are never touched.
    for (int i = popup->count() - 1; i >= CategoryManagement::kFixedActionPopupItems; --i)
        popup->removeItem(i);
    for (const QString& title : titles)
        popup->addItem(title);
    popup->blockSignals(blocked);
}
