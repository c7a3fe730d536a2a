/*
 * Holds the one printer that the whole application prints on, and the sheets around a print.
 * runPageLayout edits that printer's page layout. printTable checks the source's table and shows
 * the print dialog, and the dialog's OK calls printNow. printNow asks the source again, makes the
 * output file and hands the table to TablePrintRun. Both printTable and printNow refuse while a
 * run is under way. busyAlert and alertFor build the warnings shown on the window.
 */
#include "toolkit/print/table_print_panels.h"

#include "platform/files/owner_only_file.h"
#include "platform/ui/sheets.h"
#include "toolkit/print/page_setup_sheet.h"
#include "toolkit/print/table_print_run.h"

#include <QCoreApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>

#include <algorithm>
#include <limits>

QPrinter* TablePrintPanels::sharedPrinter()
{
    // A function-local static: made once, on first call, and never deleted.
    static QPrinter* printer = [] {
        auto* made = new QPrinter(QPrinter::HighResolution);
        const double margin = kDefaultMarginMillimetres;
        made->setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
        return made;
    }();
    return printer;
}

void TablePrintPanels::runPageLayout(QWidget* window)
{
    auto* sheet = new PageSetupSheet(sharedPrinter()->pageLayout(), window);
    // The sheet may be gone by the time its callback runs, so the guard is checked before its
    // layout is read. Only the first button (OK) keeps it.
    QPointer<PageSetupSheet> guard(sheet);
    Sheets::beginSheet(window, sheet, [guard](int code) {
        if (code == kSheetFirstButtonReturn && guard)
            sharedPrinter()->setPageLayout(guard->pageLayout());
    });
}

void TablePrintPanels::printTable(QWidget* window, TableSource source)
{
    // The printer is shared: a second print waits for the first.
    if (TablePrintRun::running()) {
        // An empty callback: the alert only informs.
        Sheets::beginAlertSheet(window, busyAlert(), {});
        return;
    }
    // An empty source counts as no table: nothing is shown.
    const std::optional<PrintableTable> table = source ? source() : std::nullopt;
    if (!table)
        return;
    // A table that shows nothing is not printed, and the user is told so.
    if (table->rowCount() <= 0 || table->columns.empty()) {
        if (const std::optional<AlertRequest> alert = alertFor(TablePrinter::Result::NothingToPrint))
            Sheets::beginAlertSheet(window, *alert, {});
        return;
    }
    QPrinter* printer = sharedPrinter();
    auto* dialog = new QPrintDialog(printer, window);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    const TablePagination pagination(TablePrinter::paperGeometry(printer->pageLayout()), table->rowStep());
    // The dialog's highest page comes from the printer's layout now. No printable area gives 0
    // pages, raised to 1 so that the dialog still has a valid range, and a count above the int
    // range is cut to its maximum.
    dialog->setMinMax(1,
                      int(std::max<qint64>(1, std::min<qint64>(pagination.pageCountForRows(table->rowCount()),
                                                               std::numeric_limits<int>::max()))));
    QPointer<QWidget> guard(window);
    Sheets::beginSheet(window, dialog, [guard, window, source = std::move(source)](int code) {
        // A window that was given and has since been destroyed stops the print. A null window was
        // never guarded and goes on.
        if (code != kSheetFirstButtonReturn || (window && !guard))
            return;
        // printNow asks the source again, so the table printed is the one as it is when OK is
        // pressed.
        printNow(window, source);
    });
}

void TablePrintPanels::printNow(QWidget* window, const TableSource& source, Done done)
{
    if (TablePrintRun::running()) {
        // Refused at once: `done` gets DeviceFailed, and the busy alert is shown as well.
        if (done)
            done(TablePrinter::Result::DeviceFailed);
        Sheets::beginAlertSheet(window, busyAlert(), {});
        return;
    }
    const std::optional<PrintableTable> table = source ? source() : std::nullopt;
    if (!table) {
        // No longer printable (a document locked meanwhile): nothing to say.
        if (done)
            done(TablePrinter::Result::NothingToPrint);
        return;
    }
    const auto finished = [window = QPointer<QWidget>(window), hasWindow = window != nullptr,
                           done = std::move(done)](TablePrinter::Result result) {
        if (const std::optional<AlertRequest> alert = alertFor(result)) {
            // The alert is shown only if the window still exists, or if no window was given at
            // all.
            if (window || !hasWindow)
                Sheets::beginAlertSheet(window, *alert, {});
        }
        if (done)
            done(result);
    };
    QPrinter* printer = sharedPrinter();
    qint64 first = 0;
    qint64 last = 0;
    // Any other range leaves 0 and 0: the whole table.
    if (printer->printRange() == QPrinter::PageRange) {
        first = printer->fromPage();
        last = printer->toPage();
    }
    // A printed file may show secrets in clear: it is a new file, the owner's alone from its
    // first moment, which the printer then fills.
    const QString file = printer->outputFileName();
    // Only a file that createEmptyOwnerOnly reports as made is handed to the run, which removes it
    // when the print fails. With no output file, or when making it fails, an empty name is passed
    // and no file is removed.
    const bool madeFile = !file.isEmpty() && createEmptyOwnerOnly(file);
    TablePrintRun::start(window, *table, *printer, first, last, madeFile ? file : QString(), finished);
}

AlertRequest TablePrintPanels::busyAlert()
{
    AlertRequest request;
    request.style = AlertRequest::Style::Warning;
    request.buttons = QStringList{QCoreApplication::translate("TablePrintPanels", "OK")};
    request.messageText = QCoreApplication::translate("TablePrintPanels", "Nothing Was Printed");
    request.informativeText = QCoreApplication::translate(
        "TablePrintPanels", "Another table is being printed. Print again when it has finished.");
    return request;
}

std::optional<AlertRequest> TablePrintPanels::alertFor(TablePrinter::Result result)
{
    AlertRequest request;
    request.style = AlertRequest::Style::Warning;
    request.buttons = QStringList{QCoreApplication::translate("TablePrintPanels", "OK")};
    // Printed and Cancelled reach the default and get no alert.
    switch (result) {
    case TablePrinter::Result::NoPrintableArea:
        request.messageText = QCoreApplication::translate("TablePrintPanels", "Nothing Was Printed");
        request.informativeText = QCoreApplication::translate(
            "TablePrintPanels",
            "The paper size and margins leave no room to print on.\n"
            "Choose a larger paper size or smaller margins in Page Setup.");
        return request;
    case TablePrinter::Result::NothingToPrint:
        request.messageText = QCoreApplication::translate("TablePrintPanels", "Nothing Was Printed");
        request.informativeText = QCoreApplication::translate(
            "TablePrintPanels", "The table shows no records to print, or none of the pages asked for.");
        return request;
    case TablePrinter::Result::DeviceFailed:
        request.messageText = QCoreApplication::translate("TablePrintPanels", "The Table Could Not Be Printed");
        request.informativeText = QCoreApplication::translate(
            "TablePrintPanels", "The printer or the output file could not be opened.");
        return request;
    default:
        return std::nullopt;
    }
}
