#pragma once

// Prints a table (PrintableTable) on a paged device, a printer or a PDF writer, in pages of
// whole rows (TablePagination) on the device's paper and margins. Each page shows the part
// of the table (0, (n - 1) * P, W, P); columns that begin beyond the printable width W are
// left out and a column that crosses it is cut there, as are cell texts too long for
// their column (elided with "…").
//
// Results:
// - Printed: every page was drawn.
// - NoPrintableArea: the paper and margins leave no room (or the row step is not a
//   positive number); nothing was drawn and the device was not started.
// - NothingToPrint: the table has no row or no column, or the asked pages are not in the
//   table; the device was not started.
// - DeviceFailed: the device could not be started (for example a PDF file that cannot be
//   created); nothing was printed.
// - Cancelled: the user stopped a print under way (TablePrintRun); what it drew is let go of.

#include "toolkit/print/printable_table.h"
#include "toolkit/print/table_pagination.h"

class QLocale;
class QPagedPaintDevice;
class QVariant;
class QPageLayout;

class TablePrinter {
public:
    TablePrinter() = delete;

    enum class Result { Printed, NoPrintableArea, NothingToPrint, DeviceFailed, Cancelled };

    // Pages from `firstPage` to `lastPage` (from 1, both included; 0 for the first or the
    // last page of the table), cut to the pages the table has.
    static Result print(const PrintableTable& table, QPagedPaintDevice& device, qint64 firstPage = 0,
                        qint64 lastPage = 0);

    // The text of a cell's display value as the table view shows it: a string as it is,
    // dates and numbers as an item view writes them in `locale`.
    static QString cellText(const QVariant& value, const QLocale& locale);

    // The paper and margins of a page layout, in points.
    static PaperGeometry paperGeometry(const QPageLayout& layout);
};
