#include "toolkit/print/table_printer.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

QString TablePrinter::cellText(const QVariant& value, const QLocale& locale)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    // Dates and numbers as an item view writes them.
    static const QStyledItemDelegate* const views = new QStyledItemDelegate;
    return views->displayText(value, locale);
}

PaperGeometry TablePrinter::paperGeometry(const QPageLayout& layout)
{
    const QRectF paper = layout.fullRect(QPageLayout::Point);
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    return {paper.width(), paper.height(), margins.left(), margins.right(), margins.top(), margins.bottom()};
}

TablePrinter::Result TablePrinter::print(const PrintableTable& table, QPagedPaintDevice& device,
                                        qint64 firstPage, qint64 lastPage)
{
    const TablePagination pagination(paperGeometry(device.pageLayout()), table.rowStep());
    if (!pagination.hasPrintableArea())
        return Result::NoPrintableArea;
    const QAbstractItemModel* model = table.model.data();
    const qint64 rows = table.rowCount();
    const double pageWidth = pagination.calculatePrintWidth();

    // The columns that begin inside the printable width, with their left edges.
    struct Placed {
        int section;
        double left;
        double width;
    };
    std::vector<Placed> columns;
    double x = 0;
    for (const PrintableTable::Column& column : table.columns) {
        if (x >= pageWidth)
            break;
        if (column.width > 0)
            columns.push_back({column.section, x, std::min(column.width, pageWidth - x)});
        x += std::max(0.0, column.width);
    }
    const qint64 pages = pagination.pageCountForRows(rows);
    const qint64 from = firstPage > 0 ? firstPage : 1;
    const qint64 to = lastPage > 0 ? std::min(lastPage, pages) : pages;
    if (rows <= 0 || columns.empty() || from > to)
        return Result::NothingToPrint;

    QPainter painter;
    if (!painter.begin(&device))
        return Result::DeviceFailed;

    // Points to device units; the painter's origin is the top-left of the printable area.
    const double toDevice = device.logicalDpiY() / 72.0;
    const double toDeviceX = device.logicalDpiX() / 72.0;
    painter.setFont(table.font);
    const QFontMetricsF metrics(table.font, &device);
    const double padding = table.columnSpacing / 2;
    const QRectF pageClip(0, 0, pageWidth * toDeviceX, pagination.calculatePrintHeight() * toDevice);
    // Text centred in its row.
    const double baselineOffset = (table.rowHeight * toDevice - metrics.height()) / 2 + metrics.ascent();

    for (qint64 page = from; page <= to; ++page) {
        if (page > from)
            device.newPage();
        painter.setClipRect(pageClip);
        const qint64 first = pagination.firstRowOfPage(page);
        const qint64 count = pagination.rowCountOfPage(page, rows);
        for (qint64 r = 0; r < count; ++r) {
            const int row = int(first + r);
            const double top = double(r) * table.rowStep();
            for (const Placed& column : columns) {
                const QModelIndex index = model->index(row, column.section);
                const QRectF cell(column.left * toDeviceX, top * toDevice, column.width * toDeviceX,
                                  table.rowHeight * toDevice);
                const QVariant background = model->data(index, Qt::BackgroundRole);
                if (background.canConvert<QBrush>() && background.isValid())
                    painter.fillRect(cell, background.value<QBrush>());
                const QVariant foreground = model->data(index, Qt::ForegroundRole);
                const QColor color = foreground.isValid() && foreground.canConvert<QBrush>()
                                         ? foreground.value<QBrush>().color()
                                         : QColor(Qt::black);
                if (color != painter.pen().color())
                    painter.setPen(color);
                const QVariant alignment = model->data(index, Qt::TextAlignmentRole);
                const Qt::Alignment align = alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft;
                const double left = cell.left() + padding * toDeviceX;
                const double room = cell.width() - 2 * padding * toDeviceX;
                if (room <= 0)
                    continue;
                // One line a row, as on screen, shortened to its column; the text then
                // needs no clipping of its own.
                QString text = cellText(model->data(index, Qt::DisplayRole), table.locale);
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                double advance = metrics.horizontalAdvance(text);
                if (advance > room) {
                    text = metrics.elidedText(text, Qt::ElideRight, room);
                    advance = metrics.horizontalAdvance(text);
                }
                double x = left;
                if (align & Qt::AlignRight)
                    x = left + room - advance;
                else if (align & Qt::AlignHCenter)
                    x = left + (room - advance) / 2;
                painter.drawText(QPointF(x, baselineOffset + cell.top()), text);
            }
        }
    }
    return painter.end() ? Result::Printed : Result::DeviceFailed;
}
