#include "toolkit/print/table_print_panels.h"

#include "platform/files/owner_only_file.h"
#include "platform/ui/sheets.h"
#include "toolkit/print/page_setup_sheet.h"

#include <QCoreApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>

#include <algorithm>
#include <limits>

QPrinter* TablePrintPanels::sharedPrinter()
{
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return printer;
}

void TablePrintPanels::runPageLayout(QWidget* window)
{
    auto* sheet = new PageSetupSheet(sharedPrinter()->pageLayout(), window);
    QPointer<PageSetupSheet> guard(sheet);
    Sheets::beginSheet(window, sheet, [guard](int code) {
        if (code == kSheetFirstButtonReturn && guard)
            sharedPrinter()->setPageLayout(guard->pageLayout());
    });
}

void TablePrintPanels::printTable(QWidget* window, TableSource source)
{
    QPrinter* printer = sharedPrinter();
    auto* dialog = new QPrintDialog(printer, window);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (const std::optional<PrintableTable> table = source ? source() : std::nullopt) {
        const TablePagination pagination(TablePrinter::paperGeometry(printer->pageLayout()), table->rowStep());
        dialog->setMinMax(1, int(std::max<qint64>(1, std::min<qint64>(pagination.pageCountForRows(table->rowCount()),
                                                                        std::numeric_limits<int>::max()))));
    }
    QPointer<QWidget> guard(window);
    Sheets::beginSheet(window, dialog, [guard, window, source = std::move(source)](int code) {
        if (code != kSheetFirstButtonReturn || (window && !guard))
            return;
        printNow(window, source);
    });
}

TablePrinter::Result TablePrintPanels::printNow(QWidget* window, const TableSource& source)
{
    const std::optional<PrintableTable> table = source ? source() : std::nullopt;
    if (!table)
        return TablePrinter::Result::NothingToPrint;
    QPrinter* printer = sharedPrinter();
    qint64 first = 0;
    qint64 last = 0;
    if (printer->printRange() == QPrinter::PageRange) {
        first = printer->fromPage();
        last = printer->toPage();
    }
    // A printed file may show secrets in clear: it is a new file, the owner's alone from its
    // first moment, which the printer then fills.
    const QString file = printer->outputFileName();
    const bool madeFile = !file.isEmpty() && createEmptyOwnerOnly(file);
    const TablePrinter::Result result = TablePrinter::print(*table, *printer, first, last);
    if (madeFile && result != TablePrinter::Result::Printed)
        QFile::remove(file);
    if (const std::optional<AlertRequest> alert = alertFor(result))
        Sheets::beginAlertSheet(window, *alert, {});
    return result;
}

std::optional<AlertRequest> TablePrintPanels::alertFor(TablePrinter::Result result)
{
    AlertRequest request;
    request.style = AlertRequest::Style::Warning;
    request.buttons = QStringList{QCoreApplication::translate("TablePrintPanels", "OK")};
    switch (result) {
    case TablePrinter::Result::NoPrintableArea:
        request.messageText = QCoreApplication::translate("TablePrintPanels", "Nothing Was Printed");
        request.informativeText = QCoreApplication::translate(
            "TablePrintPanels",
            "The paper size and margins leave no room to print on.\n"
            "Choose a larger paper size or smaller margins in Page Setup.");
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
