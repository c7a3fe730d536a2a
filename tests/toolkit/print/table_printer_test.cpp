// Printing a table to PDF: page count and which rows and columns are on each page, read
// back with poppler's pdfinfo and pdftotext; the prints that cannot be made; the print
// and page-layout sheets with the one shared page setup.

#include "toolkit/print/page_setup_sheet.h"
#include "toolkit/print/table_print_panels.h"
#include "toolkit/print/table_print_run.h"
#include "toolkit/print/table_printer.h"

#include "platform/ui/sheets.h"
#include "support/fake_alert_presenter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

// A4 portrait with 72-point margins, leaving 451 by 698 points to print on, as in the pagination
// cases.
const QPageLayout kA4Inch(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72),
                          QPageLayout::Point);

// Names "Record 001" ... in column 0, a password column, a column cut at the printable
// width and one that begins beyond it.
std::unique_ptr<QStandardItemModel> recordModel(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 4);
    for (int r = 0; r < rows; ++r) {
        // Zero-padded to three digits, so a search for "Record 001" can never match inside another
        // row's name.
        model->setItem(r, 0, new QStandardItem(QStringLiteral("Record %1").arg(r + 1, 3, 10, QLatin1Char('0'))));
        model->setItem(r, 1, new QStandardItem(QStringLiteral("\u2022\u2022\u2022\u2022")));
        model->setItem(r, 2, new QStandardItem(QStringLiteral("Cut%1").arg(r + 1)));
        // The per-row suffix ties each piece of page text to its row.
        model->setItem(r, 3, new QStandardItem(QStringLiteral("BEYOND%1").arg(r + 1)));
    }
    return model;
}

// Rows of 17 with spacing 2 print at a step of 19, the figure the page counts below rely on.
PrintableTable tableOf(const QAbstractItemModel* model, double rowHeight = 17)
{
    PrintableTable table;
    table.model = model;
    table.columns = {{0, 150}, {1, 150}, {2, 200}, {3, 100}}; // the third crosses 451, the fourth begins at 500
    table.font = QFont(QStringLiteral("DejaVu Sans"), 9);
    table.rowHeight = rowHeight;
    table.rowSpacing = 2;
    return table;
}

// Reads a printed PDF back through poppler's command-line tools, looked up on the executable
// search path.
struct Poppler {
    static bool available()
    {
        return !QStandardPaths::findExecutable("pdfinfo").isEmpty() &&
               !QStandardPaths::findExecutable("pdftotext").isEmpty();
    }
    static QString run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(QStandardPaths::findExecutable(program), args);
        // A tool still running after a minute yields empty output, which pages() reports as -1.
        if (!p.waitForFinished(60000))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static int pages(const QString& pdf)
    {
        // pdfinfo writes a "Pages:" line. The multiline anchor finds it at the start of any line
        // of the output.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                .match(run("pdfinfo", {pdf}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    static QString pageText(const QString& pdf, int page)
    {
        // -f and -l limit the text to the one page, and "-" sends it to standard output.
        return run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    }
};

// Skips the test rather than failing it where poppler is not installed. The do-while lets the
// macro stand as one statement.
#define REQUIRE_POPPLER()                                                                    \
    do {                                                                                     \
        if (!Poppler::available())                                                           \
            GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";       \
    } while (false)

QString recordName(int n)
{
    return QStringLiteral("Record %1").arg(n, 3, 10, QLatin1Char('0'));
}

TEST(TablePrinterTest, TwoHundredRecordsPrintToPdfInPagesOfWholeRows)
{
    REQUIRE_POPPLER();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("records.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(printer.setPageLayout(kA4Inch));
    const auto model = recordModel(200);
    ASSERT_EQ(TablePrinter::print(tableOf(model.get()), printer), TablePrinter::Result::Printed);

    // 698 points of height, rows of 19: 36 rows a page, six pages.
    ASSERT_EQ(Poppler::pages(pdf), 6);
    for (int page = 1; page <= 6; ++page) {
        SCOPED_TRACE(page);
        const QString text = Poppler::pageText(pdf, page);
        // Page p holds records (p - 1) * 36 + 1 through p * 36, capped at 200, so page 6 holds
        // 181..200.
        const int first = (page - 1) * 36 + 1;
        const int last = std::min(page * 36, 200);
        for (int n = first; n <= last; ++n)
            EXPECT_TRUE(text.contains(recordName(n))) << recordName(n).toStdString();
        if (first > 1) {
            EXPECT_FALSE(text.contains(recordName(first - 1))) << "a row of the page before";
        }
        if (last < 200) {
            EXPECT_FALSE(text.contains(recordName(last + 1))) << "a row of the page after";
        }
        // The column that crosses 451 is clipped, but the start of its text still prints.
        EXPECT_TRUE(text.contains(QStringLiteral("Cut%1").arg(first))) << "the column that crosses the width";
        // The fourth column starts at 500, past the 451-point width, so none of its text may
        // appear.
        EXPECT_FALSE(text.contains("BEYOND")) << "a column beyond the printable width";
    }
}

TEST(TablePrinterTest, PageRangeAndTallRows)
{
    REQUIRE_POPPLER();
    QTemporaryDir dir;
    const auto model = recordModel(200);
    {
        const QString pdf = dir.filePath("range.pdf");
        QPdfWriter writer(pdf);
        writer.setPageLayout(kA4Inch);
        // Only pages 2 and 3 are printed, so page 1 of the file starts at record 37 and page 2
        // ends at record 108 (3 * 36).
        ASSERT_EQ(TablePrinter::print(tableOf(model.get()), writer, 2, 3), TablePrinter::Result::Printed);
        ASSERT_EQ(Poppler::pages(pdf), 2);
        EXPECT_TRUE(Poppler::pageText(pdf, 1).contains(recordName(37)));
        EXPECT_TRUE(Poppler::pageText(pdf, 2).contains(recordName(108)));
    }
    {
        // Rows taller than the printable height: one row a page.
        const QString pdf = dir.filePath("tall.pdf");
        QPdfWriter writer(pdf);
        writer.setPageLayout(kA4Inch);
        const auto three = recordModel(3);
        // 750 + 2 = 752 is more than the 698 points of height, so each of the three records gets
        // its own page.
        ASSERT_EQ(TablePrinter::print(tableOf(three.get(), 750), writer), TablePrinter::Result::Printed);
        ASSERT_EQ(Poppler::pages(pdf), 3);
        for (int page = 1; page <= 3; ++page)
            EXPECT_TRUE(Poppler::pageText(pdf, page).contains(recordName(page)));
    }
}

TEST(TablePrinterTest, PrintsThatCannotBeMadeStartNoDevice)
{
    QTemporaryDir dir;
    const auto model = recordModel(5);
    const auto empty = recordModel(0);
    struct Case {
        const char* what;
        QPageLayout layout;
        PrintableTable table;
        QString file;
        TablePrinter::Result result;
    };
    // Top and bottom margins of 421 + 421 use all 842 points of height. In noWidth, 300 + 300 is
    // more than the 595 points of width.
    const QPageLayout noHeight(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(72, 421, 72, 421),
                               QPageLayout::Point);
    const QPageLayout noWidth(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(300, 72, 300, 72),
                              QPageLayout::Point);
    PrintableTable noColumns = tableOf(model.get());
    noColumns.columns.clear();
    // Each case expects its own result. The last fails because the "missing" directory does not
    // exist inside the temporary directory.
    const Case cases[] = {
        {"margins leave no height", noHeight, tableOf(model.get()), dir.filePath("a.pdf"),
         TablePrinter::Result::NoPrintableArea},
        {"margins leave no width", noWidth, tableOf(model.get()), dir.filePath("b.pdf"),
         TablePrinter::Result::NoPrintableArea},
        {"no rows", kA4Inch, tableOf(empty.get()), dir.filePath("c.pdf"), TablePrinter::Result::NothingToPrint},
        {"no columns", kA4Inch, noColumns, dir.filePath("d.pdf"), TablePrinter::Result::NothingToPrint},
        {"an output file that cannot be made", kA4Inch, tableOf(model.get()), dir.filePath("missing/e.pdf"),
         TablePrinter::Result::DeviceFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(c.file);
        printer.setPageLayout(c.layout);
        EXPECT_EQ(TablePrinter::print(c.table, printer), c.result);
        // None of these outcomes may leave a file behind.
        EXPECT_FALSE(QFile::exists(c.file));
    }
}

TEST(TablePrinterTest, TableViewGivesItsShownColumnsInOrder)
{
    const auto model = recordModel(3);
    QTableView view;
    view.setModel(model.get());
    view.setColumnWidth(0, 120);
    view.setColumnWidth(2, 80);
    view.setColumnWidth(3, 60);
    view.setColumnHidden(1, true);
    // Logical column 3 is moved to the first visual position and column 1 is hidden, so the
    // columns come out as 3, 0, 2 with their view widths.
    view.horizontalHeader()->moveSection(3, 0); // shown first
    view.verticalHeader()->setDefaultSectionSize(21);
    const PrintableTable table = PrintableTable::fromTableView(view);
    ASSERT_EQ(table.columns.size(), 3u);
    EXPECT_EQ(table.columns[0].section, 3);
    EXPECT_EQ(table.columns[0].width, 60);
    EXPECT_EQ(table.columns[1].section, 0);
    EXPECT_EQ(table.columns[2].section, 2);
    // The row step is taken from the vertical header's default section size.
    EXPECT_DOUBLE_EQ(table.rowStep(), 21);
    EXPECT_EQ(table.rowCount(), 3);
}

TEST(TablePrinterTest, CellsPrintAsTheTableViewWritesThem)
{
    // The C locale makes the expected strings independent of the machine's locale settings.
    const QLocale c = QLocale::c();
    const struct {
        QVariant value;
        QString printed;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 12), QTime(22, 52, 16)), "12 Dec 2026 22:52:16"}, // not ISO 8601
        {QStringLiteral("  as typed  "), "  as typed  "},
        {qlonglong(42), "42"},
        {2.5, "2.5"},
        {QVariant(), ""},
    };
    for (const auto& c_ : cases) {
        EXPECT_EQ(TablePrinter::cellText(c_.value, c), c_.printed) << c_.printed.toStdString();
    }
}

// ---------------------------------------------------------------- sheets

// Waits, with a generous deadline, until no print is under way.
bool waitForPrint()
{
    // A print runs while events are processed, so the loop keeps handling events until
    // TablePrintRun says no run is active or two minutes pass.
    QDeadlineTimer deadline(120000);
    while (TablePrintRun::running() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One more pass handles anything posted as the run ended, before the caller reads the result.
    QCoreApplication::processEvents();
    return !TablePrintRun::running();
}

// Prints through the panels, as the print dialog's OK does, and gives the result.
std::optional<TablePrinter::Result> printAndWait(QWidget* window, const TablePrintPanels::TableSource& source)
{
    std::optional<TablePrinter::Result> result;
    // The callback fills result. It stays empty if the panels never report.
    TablePrintPanels::printNow(window, source, [&](TablePrinter::Result r) { result = r; });
    if (!waitForPrint())
        return std::nullopt;
    return result;
}

class TablePrintPanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // sharedPrinter returns the same printer on every call, so its state would carry into
        // other tests. The layout is saved here and restored in TearDown, along with the output
        // file name.
        printer = TablePrintPanels::sharedPrinter();
        savedLayout = printer->pageLayout();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath("shared.pdf"));
        // All pages, so a page range left by an earlier test cannot shorten this print.
        printer->setPrintRange(QPrinter::AllPages);
        ASSERT_TRUE(printer->setPageLayout(kA4Inch));
    }
    void TearDown() override
    {
        printer->setPageLayout(savedLayout);
        printer->setOutputFileName(QString());
    }

    QTemporaryDir dir;
    QPrinter* printer = nullptr;
    QPageLayout savedLayout;
    // Parent for the sheets that the panels attach; it is never shown.
    QWidget window;
};

TEST_F(TablePrintPanelsTest, PageLayoutAndPrintShareOnePageSetup)
{
    EXPECT_EQ(TablePrintPanels::sharedPrinter(), printer);
    const auto pageSetup = [&](bool landscape, const char* button) {
        // Each round opens the page setup sheet on the window, picks an orientation and closes it
        // with the named button, which must detach the sheet.
        TablePrintPanels::runPageLayout(&window);
        auto* setup = qobject_cast<PageSetupSheet*>(Sheets::attachedSheet(&window));
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup->findChild<QComboBox*>("pageSizeCombo")->currentText(), "A4") << "it shows the page setup";
        // The 72-point top margin, shown as 25.4 millimetres.
        EXPECT_NEAR(setup->findChild<QDoubleSpinBox*>("topMarginField")->value(), 25.4, 0.05);
        setup->findChild<QRadioButton*>(landscape ? "landscapeButton" : "portraitButton")->click();
        setup->findChild<QPushButton*>(button)->click();
        EXPECT_EQ(Sheets::attachedSheet(&window), nullptr);
    };
    pageSetup(true, "cancelButton");
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait) << "Cancel changes nothing";
    pageSetup(true, "okButton");
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape) << "OK keeps the choice for the print";
    EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_NEAR(printer->pageLayout().margins(QPageLayout::Point).top(), 72, 0.5);

    const auto model = recordModel(40);
    int asked = 0;
    // The source is called whenever the panels need the table; counting the calls checks when that
    // happens.
    TablePrintPanels::printTable(&window, [&]() -> std::optional<PrintableTable> {
        ++asked;
        return tableOf(model.get());
    });
    auto* dialog = qobject_cast<QPrintDialog*>(Sheets::attachedSheet(&window));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->printer(), printer);
    // In landscape the height is 595 - 144 = 451, which holds 23 rows of 19 (437). So 40 rows need
    // 2 pages.
    EXPECT_EQ(dialog->maxPage(), 2); // 451 points high in landscape: 23 rows a page
    // Ending with the first button confirms the dialog, as its OK would.
    Sheets::end(dialog, kSheetFirstButtonReturn);
    ASSERT_TRUE(waitForPrint());
    EXPECT_EQ(asked, 2) << "once for the page range, once when printing";
    EXPECT_TRUE(QFile::exists(dir.filePath("shared.pdf")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("shared.pdf")).constData(), &st), 0);
    // The mode bits of a file created by the print must be exactly 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new print file is the owner's alone";
    EXPECT_EQ(Sheets::attachedSheet(&window), nullptr);
}

TEST_F(TablePrintPanelsTest, CancelOrNoTablePrintsNothing)
{
    const auto model = recordModel(3);
    TablePrintPanels::printTable(&window, [&]() -> std::optional<PrintableTable> { return tableOf(model.get()); });
    // Closing the dialog without confirming must print nothing.
    ASSERT_TRUE(Sheets::endSheet(&window, kSheetClosedReturn));
    // The table may no longer be printed by the time the user confirms (a locked document).
    bool locked = false;
    TablePrintPanels::printTable(&window, [&]() -> std::optional<PrintableTable> {
        if (locked)
            return std::nullopt;
        return tableOf(model.get());
    });
    locked = true;
    // On confirming, the source is asked again and now returns nothing, so no file is written.
    ASSERT_TRUE(Sheets::endSheet(&window, kSheetFirstButtonReturn));
    EXPECT_FALSE(QFile::exists(dir.filePath("shared.pdf")));
    EXPECT_EQ(Sheets::attachedSheet(&window), nullptr);
}

// A print over a file others may read is a new file only its owner may read, under any umask.
TEST_F(TablePrintPanelsTest, APrintReplacingAReadableFileIsOwnerOnly)
{
    const QString path = dir.filePath("shared.pdf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older print");
    }
    // The older file is made readable by everyone before the print.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly)); // someone holding the old file open
    // Under umask 022 a new file would normally be 0644, yet the print must still end up 0600. The
    // old mask is restored after the print.
    const mode_t previous = ::umask(022);
    const auto model = recordModel(3);
    const TablePrintPanels::TableSource source = [&]() -> std::optional<PrintableTable> {
        return tableOf(model.get());
    };
    EXPECT_EQ(printAndWait(&window, source), TablePrinter::Result::Printed);
    ::umask(previous);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile printed(path);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
    // The open handle still reads the old bytes, so the path now names a new file and the old one
    // was not rewritten in place.
    EXPECT_EQ(reader.readAll(), "an older print") << "the print never writes into the file others hold";
}

TEST_F(TablePrintPanelsTest, NoPrintableAreaIsSaid)
{
    // 421-point top and bottom margins leave no height on A4.
    ASSERT_TRUE(printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                   QMarginsF(72, 421, 72, 421), QPageLayout::Point)));
    const auto model = recordModel(3);
    const TablePrintPanels::TableSource source = [&]() -> std::optional<PrintableTable> {
        return tableOf(model.get());
    };
    {
        // Without a window the alert goes to the application's alert presenter.
        FakeAlertPresenter alerts;
        // The fake presenter answers each alert with its first button and records every request it
        // gets.
        alerts.answer(kAlertFirstButtonReturn);
        EXPECT_EQ(printAndWait(nullptr, source), TablePrinter::Result::NoPrintableArea);
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests[0].messageText, "Nothing Was Printed");
    }
    // With a window, the alert is a QMessageBox sheet attached to it, which stays open until it is
    // ended below.
    EXPECT_EQ(printAndWait(&window, source), TablePrinter::Result::NoPrintableArea);
    auto* box = qobject_cast<QMessageBox*>(Sheets::attachedSheet(&window));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Nothing Was Printed");
    Sheets::endSheet(&window);
    EXPECT_FALSE(QFile::exists(dir.filePath("shared.pdf")));
    // alertFor tells whether a result warrants an alert: a finished print and a user's cancel do
    // not, while the two failures do.
    EXPECT_FALSE(TablePrintPanels::alertFor(TablePrinter::Result::Printed));
    EXPECT_FALSE(TablePrintPanels::alertFor(TablePrinter::Result::Cancelled));
    EXPECT_TRUE(TablePrintPanels::alertFor(TablePrinter::Result::NothingToPrint));
    EXPECT_TRUE(TablePrintPanels::alertFor(TablePrinter::Result::DeviceFailed));
}

} // namespace
