/*
 * Paints the record table's cells, both on screen and on paper. On screen the style draws every
 * cell; secret columns get their text from the record, and the category column gets a label image
 * over the style's background. When the option has no widget, the cell goes on paper.
 * preparePrintedRows computes the texts for a run of rows once and hands them to PrintedText, and
 * paintOnPaper reads them back through paperText. paperLabel keeps label images keyed by title,
 * colours and size. Any change to the records' arranged objects drops the prepared texts, and
 * endPrintedRows drops both the texts and the sections.
 */
#include "document/window/my_table_delegate.h"

#include "document/model/record.h"
#include "document/search/secret_column_text.h"
#include "document/window/category_widgets.h"
#include "platform/controllers/array_controller_model.h"
#include "toolkit/color/qxlabeldrawer.h"
#include "toolkit/print/printed_text.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

// The identifier of the category column, which is painted as a label instead of text.
const QString kCategory = QStringLiteral("category");
// Printed labels are images this many times finer than the screen's.
constexpr qreal kPaperPixelRatio = 4;
// Printed label images kept for the next rows; the store starts over past it.
constexpr int kMaxPaperLabels = 256;

} // namespace

MyTableDelegate::MyTableDelegate(ArrayController* records, std::function<bool()> showPasswords, QObject* parent)
    : QStyledItemDelegate(parent), m_records(records), m_showPasswords(std::move(showPasswords)),
      m_font(QApplication::font())
{
    // Texts prepared for printed rows hold only while the rows stay as they were.
    if (records) {
        // All four arranged-object signals clear the prepared texts, because row numbers or
        // contents may no longer match them.
        const auto forget = [this] { m_paperRows.clear(); };
        connect(records, &ArrayController::arrangedObjectsReset, this, forget);
        connect(records, &ArrayController::arrangedObjectsInserted, this, forget);
        connect(records, &ArrayController::arrangedObjectsRemoved, this, forget);
        connect(records, &ArrayController::arrangedObjectsDataChanged, this, forget);
    }
}

QString MyTableDelegate::identifierOf(const QModelIndex& index) const
{
    // Through the views of the table's model (a printed table masks its own).
    const QAbstractItemModel* shown = index.model();
    // Proxies are unwrapped down to the base model. For example, a MaskedSecretsModel over the
    // table model yields the table model's column identifier.
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(shown))
        shown = proxy->sourceModel();
    const auto* model = qobject_cast<const ArrayControllerTableModel*>(shown);
    // A base model that is not the array table model, or a column outside its list, gives an empty
    // identifier, and the cell is treated as an ordinary one.
    if (!model || index.column() < 0 || index.column() >= int(model->columns().size()))
        return {};
    return model->columns()[index.column()].identifier;
}

QString MyTableDelegate::displayedText(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    // This is the text the view would draw, after this delegate's own overrides.
    initStyleOption(&option, index);
    return option.text;
}

void MyTableDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Every cell uses the delegate's font instead of the view's font.
    option->font = m_font;
    option->fontMetrics = QFontMetrics(m_font);
    const QString identifier = identifierOf(index);
    // Only secret and category columns get their text replaced; the category text becomes empty,
    // so only the label shows.
    if (SecretColumnText::isSecretColumn(identifier) || identifier == kCategory)
        option->text = cellText(index, identifier, option->locale);
}

QString MyTableDelegate::cellText(const QModelIndex& index, const QString& identifier,
                                  const QLocale& locale) const
{
    if (identifier == kCategory)
        return {};
    if (SecretColumnText::isSecretColumn(identifier)) {
        // Passwords show in clear only when the callback exists and answers true. The value is
        // read from the record by key, not from the model's display text, so a masking proxy above
        // does not change it.
        const bool clear = m_showPasswords && m_showPasswords();
        const DictionaryPtr record = m_records ? m_records->arrangedObjectAt(index.row()) : DictionaryPtr();
        return SecretColumnText::displayText(
            record ? record->value(SecretColumnText::recordKeyOfColumn(identifier)) : Value(), clear);
    }
    const QVariant value = index.data(Qt::DisplayRole);
    // Strings are returned as they are; other values, such as dates, are formatted by displayText
    // in the given locale.
    return value.typeId() == QMetaType::QString ? value.toString() : displayText(value, locale);
}

QImage MyTableDelegate::paperLabel(const DictionaryPtr& category, const QStyleOptionViewItem& option,
                                   const QPaintDevice* device) const
{
    // The option's font is sized for the paper's device; an image measures fonts as the screen does.
    static const int imageDpi = QImage(1, 1, QImage::Format_ARGB32_Premultiplied).logicalDpiY();
    QFont font = option.font;
    if (font.pointSizeF() > 0 && device && imageDpi > 0)
        font.setPointSizeF(font.pointSizeF() * device->logicalDpiY() / imageDpi);
    // The cache key does not include the font, so a font change empties the store.
    if (font != m_paperLabelFont) {
        m_paperLabels.clear();
        m_paperLabelFont = font;
    }
    const CategoryLabelColors colors = categoryLabelColors(category);
    const PaperLabelKey key{Category::title(category), colors.back.rgba64(), colors.text.rgba64(),
                            option.rect.width(), option.rect.height()};
    const auto found = m_paperLabels.constFind(key);
    if (found != m_paperLabels.constEnd())
        return *found;
    // At 256 entries the whole store is cleared at once, not one image at a time.
    if (m_paperLabels.size() >= kMaxPaperLabels)
        m_paperLabels.clear();
    const QImage image =
        categoryLabelImage(category, font, option.rect.width(), option.rect.height(), kPaperPixelRatio);
    m_paperLabels.insert(key, image);
    return image;
}

void MyTableDelegate::endPrintedRows() const
{
    m_paperRows.clear();
    m_paperSections.clear();
}

QString MyTableDelegate::paperText(const QModelIndex& index, const QString& identifier,
                                   const QLocale& locale) const
{
    // Rows before this one are painted: their texts go.
    while (!m_paperRows.empty() && m_paperRowsBase < index.row()) {
        // Rows are painted in increasing order, so texts below the requested row are dropped. A
        // row below the base gives a negative offset, and its text is computed anew.
        m_paperRows.pop_front();
        ++m_paperRowsBase;
    }
    const qint64 offset = index.row() - m_paperRowsBase;
    // A section that was not among the prepared columns is also computed anew, by cellText.
    const qsizetype column = m_paperSections.indexOf(index.column());
    if (offset >= 0 && offset < qint64(m_paperRows.size()) && column >= 0)
        return m_paperRows[std::size_t(offset)][std::size_t(column)];
    return cellText(index, identifier, locale);
}

QRect MyTableDelegate::paperTextRect(const QRect& cell)
{
    // The style's margin on either side of a cell's text.
    const int margin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, nullptr) + 1;
    // For example, with a margin of 3, a cell 100 wide leaves 94 for the text.
    return cell.adjusted(margin, 0, -margin, 0);
}

void MyTableDelegate::preparePrintedRows(QPainter& painter, const QStyleOptionViewItem& option,
                                         const QAbstractItemModel& model, int firstRow, int rowCount,
                                         const QList<Column>& columns) const
{
    if (painter.font() != option.font)
        painter.setFont(option.font);
    // The texts are kept for painting the same rows, which come next.
    if (firstRow != m_paperRowsBase + qint64(m_paperRows.size())
        || m_paperSections.size() != columns.size()) {
        m_paperRows.clear();
        m_paperRowsBase = firstRow;
    }
    // The sections always follow the columns of the current run.
    m_paperSections.clear();
    for (const Column& column : columns)
        m_paperSections.append(column.section);
    QList<PrintedText::Line> lines;
    lines.reserve(qsizetype(rowCount) * columns.size());
    for (int row = firstRow; row < firstRow + rowCount; ++row) {
        // Each row gets one slot per column; slots for the category column and for columns with no
        // room stay empty.
        std::vector<QString>& texts = m_paperRows.emplace_back(std::size_t(columns.size()));
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const QModelIndex index = model.index(row, columns[c].section);
            const QString identifier = identifierOf(index);
            const int room = paperTextRect(QRect(0, 0, columns[c].width, 1)).width();
            // paintOnPaper also paints no text for these columns, so their empty slots are never
            // read.
            if (identifier == kCategory || room <= 0)
                continue;
            texts[std::size_t(c)] = cellText(index, identifier, option.locale);
            lines.append({texts[std::size_t(c)], double(room), Qt::ElideRight});
        }
    }
    // All the lines are handed over at once, before any cell of the run is painted.
    PrintedText::prepare(painter, lines);
}

void MyTableDelegate::paintOnPaper(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const QVariant background = index.data(Qt::BackgroundRole);
    // The model's background is filled first, under the label or the text.
    if (background.isValid() && background.canConvert<QBrush>())
        painter->fillRect(option.rect, background.value<QBrush>());
    const QString identifier = identifierOf(index);
    if (identifier == kCategory) {
        const DictionaryPtr record = m_records ? m_records->arrangedObjectAt(index.row()) : DictionaryPtr();
        const QImage label =
            record ? paperLabel(Record::category(record), option, painter->device()) : QImage();
        if (label.isNull())
            return;
        // The image is four times finer than the cell, so it is placed at its device-independent
        // size, which is the cell's scale.
        const QSize size = label.deviceIndependentSize().toSize();
        const QPoint at(option.rect.left() + (option.rect.width() - size.width()) / 2,
                        option.rect.top() + (option.rect.height() - size.height()) / 2);
        painter->drawImage(QRect(at, size), label);
        return;
    }
    const QVariant foreground = index.data(Qt::ForegroundRole);
    const QColor color = foreground.isValid() && foreground.canConvert<QBrush>()
                             ? foreground.value<QBrush>().color()
                             : option.palette.color(QPalette::Text);
    // The pen and the font are changed only when they differ, which saves a state change on most
    // cells.
    if (painter->pen().color() != color || painter->pen().style() != Qt::SolidLine)
        painter->setPen(color);
    if (painter->font() != option.font)
        painter->setFont(option.font);
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    // The horizontal alignment comes from the model, with left as the default, and the text is
    // always centred vertically.
    const Qt::Alignment horizontal =
        (alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft) & Qt::AlignHorizontal_Mask;
    const QRect room = paperTextRect(option.rect);
    if (room.width() > 0)
        PrintedText::drawLine(*painter, room, horizontal | Qt::AlignVCenter,
                              paperText(index, identifier, option.locale), Qt::ElideRight);
}

void MyTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Printing passes an option with no widget, and that is how the paper path is chosen.
    if (!option.widget) {
        paintOnPaper(painter, option, index);
        return;
    }
    // Any cell other than a category cell, and every cell when there is no records controller, is
    // drawn by the standard delegate.
    if (identifierOf(index) != kCategory || !m_records) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background (selection) as the style draws it, then the label.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The style draws the cell's background and selection. initStyleOption has emptied the
    // category text, so no text is drawn.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const DictionaryPtr record = m_records->arrangedObjectAt(index.row());
    if (!record)
        return;
    // The screen label uses the delegate's font and the cell's size, at the default pixel ratio.
    const QImage image = categoryLabelImage(Record::category(record), m_font, option.rect.width(), option.rect.height());
    if (image.isNull())
        return;
    // The label is centred in the cell. For example, a 60×14 image in a 100×20 cell is drawn at
    // offset (20, 3).
    const QPoint at(option.rect.left() + (option.rect.width() - image.width()) / 2,
                    option.rect.top() + (option.rect.height() - image.height()) / 2);
    painter->drawImage(at, image);
}
