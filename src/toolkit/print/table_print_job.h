#pragma once

// TablePrintJob: one print of a table (PrintableTable) on a paged device, a page at a time,
// so that whoever runs it can show how far it has come and stop it between two pages.
//
// - start() refuses what cannot print (as TablePrinter::print says: no printable area,
//   nothing to print, a device that does not start) and otherwise starts the device.
// - printNextPage() draws the next page of the range; false once every page is drawn, or
//   when the table's model or delegate went away meanwhile (the job then fails).
// - finish() ends the device: Printed when every page was drawn and the device ended well.
// - A job destroyed before finish() ends the device with the pages drawn so far; the caller
//   discards what they made (a partial file).
//
// Drawing: the painter works in points (a pixel of the view), its origin at the top-left
// corner of the printable area, each page clipped to (0, 0, W, P). Cells are painted by the
// table's delegate when it has one, else as plain text (TablePrinter's rules). A delegate
// that offers it (PrintPreparation) is asked to get the rows of the next few pages ready
// while the pages before them are drawn.

#include "toolkit/print/printable_table.h"
#include "toolkit/print/table_pagination.h"
#include "toolkit/print/table_printer.h"

#include <QFont>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <optional>
#include <vector>

class QPagedPaintDevice;
class QModelIndex;

class TablePrintJob {
public:
    TablePrintJob(PrintableTable table, QPagedPaintDevice& device, qint64 firstPage = 0, qint64 lastPage = 0);
    ~TablePrintJob();
    TablePrintJob(const TablePrintJob&) = delete;
    TablePrintJob& operator=(const TablePrintJob&) = delete;

    // None when the print is under way; the reason when it cannot be made.
    std::optional<TablePrinter::Result> start();
    bool printNextPage();
    TablePrinter::Result finish();

    // The pages of the range, and how many of them are drawn.
    qint64 pageCount() const { return m_to >= m_from ? m_to - m_from + 1 : 0; }
    qint64 pagesPrinted() const { return m_next - m_from; }

private:
    struct Placed {
        int section;
        double left;
        double width;      // the column's own width
        double shownWidth; // cut at the printable width
    };

    void paintCell(const QModelIndex& index, const Placed& column, double top);
    // Starts the device's next page, the one before written out at the fastest compression.
    bool newPage();
    // Has a delegate that can (PrintPreparation) get the rows of the next pages ready.
    void prepareAhead();
    // The style option the cells are painted with, before it is given a cell's rectangle.
    QStyleOptionViewItem cellOption() const;
    // Lets go of what the delegate and PrintedText kept for this print.
    void release();

    PrintableTable m_table;
    QPagedPaintDevice& m_device;
    TablePagination m_pagination;
    std::vector<Placed> m_columns;
    QPainter m_painter;
    QFont m_font; // the table's font at its size on screen, for this device
    QStyleOptionViewItem m_option; // the delegate's, but for the cell's rectangle
    qint64 m_preparedUntil = 0;    // rows before it were got ready
    bool m_prepared = false;
    qint64 m_from = 1;
    qint64 m_to = 0;
    qint64 m_next = 1;
    bool m_hadDelegate = false;
    bool m_failed = false;
};
