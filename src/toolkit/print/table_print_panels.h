#pragma once

// Page setup and printing of a table, as a window's sheets.
//
// One page setup serves the whole application: the page layout sheet changes the paper and
// margins of sharedPrinter(), and every print uses that same printer, so that what the user
// set in Page Setup is what prints.
//
// - runPageLayout: the page setup sheet (PageSetupSheet) on the window (through Sheets); OK
//   keeps its paper, orientation and margins in the shared printer, Cancel changes nothing.
// - printTable: the print dialog as a sheet on the window; on OK the source is asked for
//   the table as it is then (it gives none when the table may no longer be printed, for
//   example a document locked meanwhile: nothing is printed) and the table is printed on
//   the shared printer, in the page range chosen, in steps of the event loop with a
//   progress sheet and Cancel once it runs longer than a moment (TablePrintRun). With no
//   printer installed the dialog prints to a PDF file; the file is a new one, the owner's
//   alone (mode 0600) from its first moment, removed again when the print fails or is
//   cancelled.
// - A table that shows no rows (or no columns) opens no print dialog: an alert sheet says
//   that there is nothing to print.
// - A print that cannot be made (no printable area, a device that does not start, another
//   print still under way) prints nothing and says why in an alert sheet on the window; a
//   cancelled print says nothing.

#include "platform/ui/alert_presenter.h"
#include "toolkit/print/printable_table.h"
#include "toolkit/print/table_printer.h"

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

class TablePrintPanels {
public:
    TablePrintPanels() = delete;

    using TableSource = std::function<std::optional<PrintableTable>()>;

    // Made on first use, never released. Its margins start at kDefaultMarginMillimetres on
    // every side, which every printer can print (the device's own default of a few points is
    // cut off by many).
    static QPrinter* sharedPrinter();
    static constexpr double kDefaultMarginMillimetres = 10.0;

    static void runPageLayout(QWidget* window);
    static void printTable(QWidget* window, TableSource source);

    // Starts printing the source's table on the shared printer in its chosen page range and
    // says what went wrong on the window; what the print dialog's OK does. `done` gets the
    // result when the print has ended (at once when it cannot start).
    using Done = std::function<void(TablePrinter::Result)>;
    static void printNow(QWidget* window, const TableSource& source, Done done = {});

    // The alert for a print that did not happen; none for Printed and Cancelled.
    static std::optional<AlertRequest> alertFor(TablePrinter::Result result);

private:
    static AlertRequest busyAlert();
};
