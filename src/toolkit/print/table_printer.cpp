/*
 * Runs a TablePrintJob to its end and turns Qt values into the pieces the printing needs. A cell
 * value becomes the text an item view would show, and a page layout becomes paper and margin
 * measures in points.
 */
#include "toolkit/print/table_printer.h"

#include "toolkit/print/table_print_job.h"

#include <QAbstractItemModel>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QStyledItemDelegate>

QString TablePrinter::cellText(const QVariant& value, const QLocale& locale)
{
    // A string returns unchanged, with no locale formatting by the delegate.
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
    TablePrintJob job(table, device, firstPage, lastPage);
    // When start() gives a result, the print ends there and no page is drawn. An empty result lets
    // pages be drawn one by one until printNextPage() returns false.
    if (const std::optional<Result> refused = job.start())
        return *refused;
    while (job.printNextPage()) {
    }
    return job.finish();
}
