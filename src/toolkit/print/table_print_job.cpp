/*
 * Drives one print of a table on a paged device. The constructor cuts the table into pages from
 * the device's page layout and clamps the asked range. start() places the columns that begin
 * within the printable width, opens the painter in points and sizes the font. Each printNextPage()
 * draws one page of rows, through the table's delegate when it has one, else as plain text through
 * PrintedText, and first asks a PrintPreparation delegate to get later rows ready. finish() or the
 * destructor ends the painter, and release() lets go of what was kept.
 */
#include "toolkit/print/table_print_job.h"

#include "toolkit/print/print_preparation.h"
#include "toolkit/print/printed_text.h"


#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QScreen>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cmath>

namespace {

// Pages whose rows are got ready (PrintPreparation) ahead of the page being drawn.
constexpr qint64 kPagesAhead = 12;

// The resolution fonts are measured in on screen.
double screenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // No primary screen, or a dpi of zero or less, falls back to 96.
    const double dpi = screen ? screen->logicalDotsPerInchY() : 0;
    return dpi > 0 ? dpi : 96.0;
}

} // namespace

TablePrintJob::TablePrintJob(PrintableTable table, QPagedPaintDevice& device, qint64 firstPage,
                             qint64 lastPage)
    : m_table(std::move(table)), m_device(device),
      m_pagination(TablePrinter::paperGeometry(device.pageLayout()), m_table.rowStep())
{
    const qint64 pages = m_pagination.pageCountForRows(m_table.rowCount());
    // A page of 0 or less means the table's own end. lastPage is cut to the page count, but
    // firstPage is not: with 5 pages, first 7 and last 0 give m_from 7 and m_to 5, which start()
    // reports as NothingToPrint.
    m_from = firstPage > 0 ? firstPage : 1;
    m_to = lastPage > 0 ? std::min(lastPage, pages) : pages;
    // pagesPrinted() counts from here, as m_next - m_from.
    m_next = m_from;
}

TablePrintJob::~TablePrintJob()
{
    // A job dropped mid-print still ends its device, with the pages drawn so far.
    if (m_painter.isActive())
        m_painter.end();
    release();
}

void TablePrintJob::release()
{
    // What was kept to print the rows goes with the print: it may show secrets.
    if (!m_prepared)
        return;
    // Cleared first, so that finish() followed by the destructor lets go only once.
    m_prepared = false;
    // Only a PrintPreparation delegate was asked to keep rows; a delegate that has gone gives null
    // here.
    if (const auto* preparation = dynamic_cast<const PrintPreparation*>(m_table.delegate.data()))
        preparation->endPrintedRows();
    PrintedText::release();
}

std::optional<TablePrinter::Result> TablePrintJob::start()
{
    if (!m_pagination.hasPrintableArea())
        return TablePrinter::Result::NoPrintableArea;
    const double pageWidth = m_pagination.calculatePrintWidth();
    // The columns that begin inside the printable width, with their left edges.
    double x = 0;
    for (const PrintableTable::Column& column : m_table.columns) {
        // Example: a 500-point width with columns of 300, 300 and 100 gives one at x 0 shown 300
        // wide, one at x 300 shown 200 wide, and the third starts at 600 and stops the loop. A
        // zero-width column is skipped without moving x, and a negative width counts as 0.
        if (x >= pageWidth)
            break;
        if (column.width > 0)
            m_columns.push_back({column.section, x, column.width, std::min(column.width, pageWidth - x)});
        x += std::max(0.0, column.width);
    }
    // Checked after the columns, so an empty column list or an empty range refuses before the
    // device is begun.
    if (!m_table.model || m_table.rowCount() <= 0 || m_columns.empty() || m_from > m_to)
        return TablePrinter::Result::NothingToPrint;
    // Remembered so that printNextPage can tell a delegate that went away from one that was never
    // given.
    m_hadDelegate = !m_table.delegate.isNull();
    if (!m_painter.begin(&m_device))
        return TablePrinter::Result::DeviceFailed;
    // Points (the view's pixels) to device units.
    m_painter.scale(m_device.logicalDpiX() / 72.0, m_device.logicalDpiY() / 72.0);
    // The font keeps its size on screen: as many points as it has pixels there.
    m_font = m_table.font;
    if (m_font.pointSizeF() > 0)
        m_font.setPointSizeF(m_font.pointSizeF() * screenDpi() / m_device.logicalDpiY());
    m_painter.setFont(m_font);
    // Built once; paintCell only gives it each cell's rectangle.
    m_option = cellOption();
    return std::nullopt;
}

bool TablePrintJob::printNextPage()
{
    if (!m_painter.isActive() || m_failed || m_next > m_to)
        return false;
    // A model that has gone, or a delegate gone since start(), fails the job, and finish() then
    // reports DeviceFailed.
    if (!m_table.model || (m_hadDelegate && !m_table.delegate)) {
        m_failed = true;
        return false;
    }
    // The first page of the range is the one begin() opened; each later page asks the device for a
    // new one.
    if (m_next > m_from && !newPage()) {
        m_failed = true;
        return false;
    }
    // Set again on every page. A cut-off column or a row taller than the page is clipped here.
    m_painter.setClipRect(
        QRectF(0, 0, m_pagination.calculatePrintWidth(), m_pagination.calculatePrintHeight()));
    // Done before drawing, so that the rows of pages still to come are got ready while this one is
    // drawn.
    prepareAhead();
    const qint64 first = m_pagination.firstRowOfPage(m_next);
    const qint64 count = m_pagination.rowCountOfPage(m_next, m_table.rowCount());
    for (qint64 r = 0; r < count; ++r) {
        const int row = int(first + r);
        // Tops are relative to the page: the painter's origin is the top of each page.
        const double top = double(r) * m_table.rowStep();
        for (const Placed& column : m_columns)
            paintCell(m_table.model->index(row, column.section), column, top);
    }
    ++m_next;
    // True while a page of the range is still to be drawn.
    return m_next <= m_to;
}

TablePrinter::Result TablePrintJob::finish()
{
    if (!m_painter.isActive())
        return TablePrinter::Result::DeviceFailed;
    // The last page is written out as the painter ends.
    const bool ended = m_painter.end();
    release();
    // Printed needs all three: the painter ended, no page failed, and every page of the range was
    // drawn.
    return ended && !m_failed && m_next > m_to ? TablePrinter::Result::Printed
                                               : TablePrinter::Result::DeviceFailed;
}

bool TablePrintJob::newPage()
{
    return m_device.newPage();
}

void TablePrintJob::prepareAhead()
{
    const auto* preparation = dynamic_cast<const PrintPreparation*>(m_table.delegate.data());
    if (!preparation)
        return;
    const qint64 rows = m_table.rowCount();
    const auto rowsBefore = [&](qint64 page) {
        // Rows before page `page`, capped at the page after the range and at the row count.
        // Example: 40 rows a page, m_to 10 and 380 rows give rowsBefore(20) = min(380, 400) = 380.
        return std::min(rows, m_pagination.firstRowOfPage(std::min(page, m_to + 1)));
    };
    // Topped up to kPagesAhead pages once fewer than half of them are ready.
    if (m_preparedUntil >= rowsBefore(m_next + kPagesAhead / 2))
        return;
    // Never before the current page, and never rows already asked for.
    const qint64 from = std::max(m_preparedUntil, rowsBefore(m_next));
    const qint64 until = rowsBefore(m_next + kPagesAhead);
    if (from >= until)
        return;
    QList<PrintPreparation::Column> columns;
    for (const Placed& column : m_columns)
        columns.append({column.section, int(std::lround(column.width))});
    preparation->preparePrintedRows(m_painter, cellOption(), *m_table.model, int(from), int(until - from),
                                    columns);
    // m_prepared makes release() tell the delegate and PrintedText to let go.
    m_preparedUntil = until;
    m_prepared = true;
}

QStyleOptionViewItem TablePrintJob::cellOption() const
{
    QStyleOptionViewItem option;
    option.font = m_font;
    // Measured on the device, where the painter draws with this font.
    option.fontMetrics = QFontMetrics(m_font, &m_device);
    option.locale = m_table.locale;
    option.state = QStyle::State_Enabled;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.widget = nullptr;
    return option;
}

void TablePrintJob::paintCell(const QModelIndex& index, const Placed& column, double top)
{
    if (QAbstractItemDelegate* delegate = m_table.delegate.data()) {
        // The delegate gets the column's whole width, rounded to whole points; the page clip cuts
        // whatever goes past the printable width.
        m_option.rect = QRect(int(std::lround(column.left)), int(std::lround(top)),
                              int(std::lround(column.width)), int(std::lround(m_table.rowHeight)));
        delegate->paint(&m_painter, m_option, index);
        return;
    }
    const QAbstractItemModel* model = m_table.model.data();
    const QRectF cell(column.left, top, column.shownWidth, m_table.rowHeight);
    const QVariant background = model->data(index, Qt::BackgroundRole);
    // A background is painted only when the model gives one that converts to a brush.
    if (background.isValid() && background.canConvert<QBrush>())
        m_painter.fillRect(cell, background.value<QBrush>());
    const QVariant foreground = model->data(index, Qt::ForegroundRole);
    // Text without a foreground role is black.
    m_painter.setPen(foreground.isValid() && foreground.canConvert<QBrush>()
                         ? foreground.value<QBrush>().color()
                         : QColor(Qt::black));
    const QVariant alignment = model->data(index, Qt::TextAlignmentRole);
    // Only the horizontal part of the model's alignment is kept; the text is always centred
    // vertically.
    const Qt::Alignment horizontal =
        (alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft) & Qt::AlignHorizontal_Mask;
    const double padding = m_table.columnSpacing / 2;
    // Half the column spacing on each side. When the spacing is as wide as the column, no text is
    // drawn, though the background is already filled.
    const QRectF room = cell.adjusted(padding, 0, -padding, 0);
    if (room.width() <= 0)
        return;
    PrintedText::drawLine(m_painter, room, horizontal | Qt::AlignVCenter,
                          TablePrinter::cellText(model->data(index, Qt::DisplayRole), m_table.locale),
                          Qt::ElideRight);
}
