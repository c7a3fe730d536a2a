// Page setup and printing through a real document's own commands: the sheets on the
// document window with the one shared page setup, a print to a PDF file read back with
// poppler's pdfinfo and pdftotext (pages of whole rows, the shown columns, secrets masked),
// and nothing while locked.

#include "document/window/print.h"

#include "document/document_commands.h"
#include "document/window/mydocument_fixture.h"
#include "document/window/table_management.h"
#include "support/temporary_user_defaults.h"
#include "toolkit/color/qxcolorutilosx.h"
#include "toolkit/print/page_setup_sheet.h"
#include "toolkit/print/print_progress_sheet.h"
#include "toolkit/print/table_pagination.h"
#include "toolkit/print/table_print_panels.h"
#include "toolkit/print/table_print_run.h"
#include "toolkit/print/table_printer.h"

#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

namespace {

using namespace mydocument_testing;

// Runs a tool found on the PATH and returns its standard output as UTF-8, ignoring standard error.
// If the tool is missing it fails to start, and if it runs past 60 seconds the wait gives up; both
// return an empty string, so the callers' regex matches and contains checks fail instead of
// hanging the test.
QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(program), args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each of the four poppler tools must be found. One missing tool returns false, and the tests that
// read the PDF back then skip instead of failing.
bool havePoppler()
{
    for (const char* tool : {"pdfinfo", "pdftotext", "pdffonts", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// Waits, with a generous deadline, until no print is under way.
bool waitForPrint()
{
    // Pumps events in slices of up to 50 ms so that work queued on the event loop can advance
    // while the test waits. It returns false only if the run is still going when the 120 s run
    // out.
    QDeadlineTimer deadline(120000);
    while (TablePrintRun::running() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    spin();
    return !TablePrintRun::running();
}

// Waits until the window shows a sheet of type T.
template <typename T>
T* waitForSheet(QWidget* window)
{
    // One pass of the event loop at a time, so that a sheet shown for a few passes is seen.
    QDeadlineTimer deadline(120000);
    // A sheet of another type, or none, counts as not yet shown. On timeout the cast of whatever
    // is attached gives nullptr, which the callers assert against.
    while (!qobject_cast<T*>(Sheets::attachedSheet(window)) && !deadline.hasExpired())
        QCoreApplication::processEvents();
    return qobject_cast<T*>(Sheets::attachedSheet(window));
}

// Page 1 of a PDF rendered at `dpi`.
QImage renderFirstPage(const QString& pdf, int dpi, const QString& folder)
{
    const QString prefix = QDir(folder).filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    // If pdftoppm failed, the file is missing and this QImage is null; callers check isNull before
    // measuring.
    return QImage(prefix + QStringLiteral(".png"));
}

// Pixels of a region whose colour is within `tolerance` of `color` on each channel.
int pixelsNear(const QImage& image, const QRect& region, const QColor& color, int tolerance = 40)
{
    int count = 0;
    // Clipping to the image keeps pixelColor inside its bounds, so a region reaching past the page
    // edge just counts fewer pixels, and an empty intersection gives 0.
    const QRect inside = region & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel is compared on its own. For example, with red (204,26,26) and tolerance
            // 40, the pixel (170,60,10) counts, because its differences are 34, 34 and 16.
            if (std::abs(c.red() - color.red()) <= tolerance
                && std::abs(c.green() - color.green()) <= tolerance
                && std::abs(c.blue() - color.blue()) <= tolerance)
                ++count;
        }
    return count;
}

// Points the one printer shared by all documents at a PDF in the fixture's folder, on A4 portrait
// with one-inch margins. Because that printer outlives each test, TearDown puts back its layout
// and output file.
class PrintTest : public MyDocumentTest {
protected:
    void SetUp() override
    {
        MyDocumentTest::SetUp();
        // The same QPrinter object is used by every document and by the print dialog, so whatever
        // is set here is what a print through a document's commands uses.
        printer = TablePrintPanels::sharedPrinter();
        savedLayout = printer->pageLayout();
        pdf = dir.filePath(QStringLiteral("records.pdf"));
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        // Reset on every SetUp because the page range test switches the shared printer to
        // PageRange.
        printer->setPrintRange(QPrinter::AllPages);
        // 72 points is one inch on each side. setPageLayout returns false when the layout is not
        // accepted, and the ASSERT stops SetUp there.
        ASSERT_TRUE(printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                       QMarginsF(72, 72, 72, 72), QPageLayout::Point)));
    }
    void TearDown() override
    {
        // Leaves the shared printer as it was and no longer writing into this test's temporary
        // folder.
        printer->setPageLayout(savedLayout);
        printer->setOutputFileName(QString());
        MyDocumentTest::TearDown();
    }

    // A document whose table shows `count` records "Record 001"... with their passwords, or
    // with the fields `fill` gives record n (from 1).
    MyDocument* documentWithRecords(int count,
                                    const std::function<void(const DictionaryPtr&, int)>& fill = {})
    {
        MyDocument* doc = track(newProtectedDocument());
        DocumentModelContext* context = doc->context();
        // Every record goes into the first category of the new document.
        const DictionaryPtr category = context->myCategoryArray()->at(0).toDictionary();
        for (int n = 1; n <= count; ++n) {
            DictionaryPtr record = Record::create(category, context->clock());
            if (fill) {
                fill(record, n);
            } else {
                // The name is zero-padded to three digits, so n = 7 gives "Record 007" and n = 120
                // gives "Record 120". The tests build the same strings to look rows up.
                record->insert(RecordKey::name,
                               Value(QStringLiteral("Record %1").arg(n, 3, 10, QLatin1Char('0'))));
                // Every clear password contains "Clear", the marker that the tests search the
                // printed text for to prove no secret leaked. For example, n = 1 gives the
                // eight-character "Clear1pw".
                record->insert(RecordKey::password, Value(QStringLiteral("Clear%1pw").arg(n)));
            }
            context->recordController()->addObject(record);
        }
        // Toggles the password column. It is done once here, which is why
        // EveryRowOfALongPrintShowsItsOwnTexts checks whether a column already prints before
        // toggling it, since a second toggle would hide it again.
        doc->performAction(DocumentCommand::switchColumnVisibilityPassword, nullptr);
        spin();
        return doc;
    }

    QPrinter* printer = nullptr;
    QPageLayout savedLayout;
    QString pdf;
};

// The page setup the application starts with: margins every printer can print, on each side,
// shown so in the page setup sheet and used as such by the print.
TEST_F(MyDocumentTest, ThePageSetupStartsWithMarginsEveryPrinterCanPrint)
{
    // Uses MyDocumentTest, not PrintTest, so the shared printer keeps the layout the application
    // starts with instead of PrintTest's one-inch margins.
    MyDocument* doc = track(newProtectedDocument());
    ASSERT_TRUE(doc->performAction(StandardCommand::runPageLayout, nullptr));
    auto* setup = qobject_cast<PageSetupSheet*>(Sheets::attachedSheet(doc->window()));
    ASSERT_TRUE(setup);
    for (const char* name : {"leftMarginField", "topMarginField", "rightMarginField", "bottomMarginField"}) {
        SCOPED_TRACE(name);
        auto* margin = setup->findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
        ASSERT_NE(margin, nullptr);
        // Every margin field must show 10 in millimetres.
        EXPECT_DOUBLE_EQ(margin->value(), 10.0);
        EXPECT_EQ(margin->suffix(), QStringLiteral(" mm"));
    }
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    // Read after the sheet closes, so this is what a print would use. The 0.05 tolerance allows
    // for the rounding of 10 mm through points (about 28.35 pt).
    const QMarginsF used = TablePrintPanels::sharedPrinter()->pageLayout().margins(QPageLayout::Millimeter);
    for (const double side : {used.left(), used.top(), used.right(), used.bottom()})
        EXPECT_NEAR(side, 10.0, 0.05);
}

// The page setup's orientation must reach the shared printer. The print command's dialog must be a
// sheet on the same window driving that very printer, and closing it without confirming must write
// no file.
TEST_F(PrintTest, PageSetupAndPrintAreSheetsOnTheWindowSharingOnePageSetup)
{
    MyDocument* doc = documentWithRecords(3);
    ASSERT_TRUE(doc->performAction(StandardCommand::runPageLayout, nullptr));
    auto* setup = qobject_cast<PageSetupSheet*>(Sheets::attachedSheet(doc->window()));
    ASSERT_TRUE(setup);
    setup->findChild<QRadioButton*>(QStringLiteral("landscapeButton"))->click();
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape) << "the print uses the page setup";

    ASSERT_TRUE(doc->performAction(StandardCommand::printDocument, nullptr));
    auto* dialog = qobject_cast<QPrintDialog*>(Sheets::attachedSheet(doc->window()));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->printer(), printer);
    // kSheetClosedReturn ends the dialog as a cancel, unlike kSheetFirstButtonReturn, which starts
    // the print in the other tests.
    Sheets::endSheet(doc->window(), kSheetClosedReturn);
    EXPECT_FALSE(QFile::exists(pdf)) << "a cancelled print writes nothing";
}

TEST_F(PrintTest, PrintsTheShownTableToPdfInPagesOfWholeRowsWithSecretsMasked)
{
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are not installed";
    const int count = 120;
    MyDocument* doc = documentWithRecords(count);
    const std::optional<PrintableTable> table = doc->windowParts()->print()->printableTable();
    ASSERT_TRUE(table);
    // Works out the pagination the print itself will use from the current paper geometry and the
    // table's row step, so the expected page count follows the layout instead of a fixed number.
    const TablePagination pagination(TablePrinter::paperGeometry(printer->pageLayout()), table->rowStep());
    const qint64 rowsPerPage = pagination.rowsPerPage();
    ASSERT_GT(rowsPerPage, 0);
    // Ceiling division. For example, with 45 rows a page, (120 + 44) / 45 = 3 pages.
    const qint64 pages = (count + rowsPerPage - 1) / rowsPerPage;
    ASSERT_GT(pages, 1) << "the test needs more than one page";

    ASSERT_TRUE(doc->performAction(StandardCommand::printDocument, nullptr));
    ASSERT_TRUE(qobject_cast<QPrintDialog*>(Sheets::attachedSheet(doc->window())));
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    ASSERT_TRUE(waitForPrint());
    ASSERT_TRUE(QFile::exists(pdf));

    // pdfinfo prints a line like "Pages:  3". MultilineOption lets ^ match at that line's start
    // inside the full output.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(runTool(QStringLiteral("pdfinfo"), {pdf}));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1).toLongLong(), pages);

    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Record 001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Record %1").arg(count)));
    EXPECT_FALSE(text.contains(QStringLiteral("Clear"))) << "no password prints in clear";
    // The mask has one bullet per character, so the eight-character "Clear1pw" to "Clear9pw" print
    // as eight bullets, and longer masks also contain this run.
    EXPECT_TRUE(text.contains(QString(8, QChar(0x2022)))) << "the password column prints as bullets";
    // The first page ends at a row boundary: its last row is whole and the next one is not on it.
    const QString first = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                                                QStringLiteral("-")});
    // With 45 rows a page, "Record 045" must be on page 1 and "Record 046" must not, so no row is
    // split across the page break.
    EXPECT_TRUE(first.contains(QStringLiteral("Record %1").arg(rowsPerPage, 3, 10, QLatin1Char('0'))));
    EXPECT_FALSE(first.contains(QStringLiteral("Record %1").arg(rowsPerPage + 1, 3, 10, QLatin1Char('0'))));
}

// Toggling the PIN and security columns on must add them to the printed columns. The url column,
// left hidden, must not print, and each secret value must come out of the print model as bullets
// of its own length.
TEST_F(PrintTest, PrintedTableFollowsTheShownColumnsAndMasksEverySecretColumn)
{
    MyDocument* doc = documentWithRecords(2);
    TableManagement* columns = doc->windowParts()->tableManagement();
    doc->performAction(DocumentCommand::switchColumnVisibilityPin, nullptr);
    doc->performAction(DocumentCommand::switchColumnVisibilitySecurity, nullptr);
    // The record is taken from the content's own list, whose order may differ from the displayed
    // one. The row is therefore looked up in arrangedObjects below.
    const DictionaryPtr record = doc->content()->records()->at(0).toDictionary();
    // These values are set after the columns are switched on, and the printable table built next
    // still reads them.
    record->insert(RecordKey::pin, Value(QStringLiteral("1234")));
    record->insert(RecordKey::security, Value(QStringLiteral("pet")));

    const std::optional<PrintableTable> table = doc->windowParts()->print()->printableTable();
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->model);
    std::vector<int> printed;
    // Collects the model sections of the printed columns, which are compared with the sections the
    // table management gives each identifier.
    for (const PrintableTable::Column& column : table->columns)
        printed.push_back(column.section);
    for (const char* identifier : {"name", "password", "pin", "security"}) {
        const int section = columns->columnIndex(QString::fromLatin1(identifier));
        EXPECT_NE(std::find(printed.begin(), printed.end(), section), printed.end()) << identifier;
    }
    EXPECT_EQ(std::find(printed.begin(), printed.end(), columns->columnIndex(QStringLiteral("url"))), printed.end())
        << "a hidden column does not print";

    const std::vector<DictionaryPtr>& arranged = doc->context()->recordController()->arrangedObjects();
    const int row = int(std::find(arranged.begin(), arranged.end(), record) - arranged.begin());
    // If the record was not among the arranged rows, find returns the end, and this stops the test
    // before an index past the model is used.
    ASSERT_LT(row, int(arranged.size()));
    const auto shown = [&](const char* identifier) {
        // Reads the print model's display text at the record's row and the column's section, which
        // is the text the printer draws.
        return table->model->index(row, columns->columnIndex(QString::fromLatin1(identifier))).data().toString();
    };
    EXPECT_EQ(shown("name"), "Record 001");
    // Each mask matches its value's length: "Clear1pw" gives 8 bullets, "1234" gives 4 and "pet"
    // gives 3.
    EXPECT_EQ(shown("password"), QString(8, QChar(0x2022)));
    EXPECT_EQ(shown("pin"), QString(4, QChar(0x2022)));
    EXPECT_EQ(shown("security"), QString(3, QChar(0x2022)));
    EXPECT_FALSE(doc->windowParts()->print()->secretsShownInClear());
}

// The printout looks like the screen: the category column prints its coloured label, the
// cells print in the table font of the preferences, secrets stay masked, and colour emoji
// print in colour.
TEST_F(PrintTest, PrintsTheTableAsTheScreenShowsItInColour)
{
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils are not installed";
    TemporaryUserDefaults defaults;
    // The preferences are set before the document is created, so its table is built with this font
    // and size.
    defaults->setString(QStringLiteral("tableFontFamily"), QStringLiteral("DejaVu Serif"));
    defaults->setDouble(QStringLiteral("tableFontSize"), 13.0);
    MyDocument* doc = documentWithRecords(3);
    DocumentModelContext* context = doc->context();
    const DictionaryPtr category = context->myCategoryArray()->at(0).toDictionary();
    const QColor red(204, 26, 26);
    category->insert(CategoryKey::title, Value(QStringLiteral("Bank")));
    // The category gets a red background and white text, so its label can be found by colour on
    // the rendered page.
    category->insert(CategoryKey::backColor, Value(QXColorUtilOSX::dictFromNSColor(red)));
    category->insert(CategoryKey::textColor, Value(QXColorUtilOSX::dictFromNSColor(QColor(Qt::white))));
    // The first displayed record is given a name that starts with the key emoji, for the colour
    // check at the end.
    const DictionaryPtr keys = context->recordController()->arrangedObjects().front();
    keys->insert(RecordKey::name, Value(QStringLiteral("\U0001F511 Keys")));
    spin();

    ASSERT_TRUE(doc->performAction(StandardCommand::printDocument, nullptr));
    ASSERT_TRUE(qobject_cast<QPrintDialog*>(Sheets::attachedSheet(doc->window())));
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    ASSERT_TRUE(waitForPrint());
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr) << "a print that succeeded says nothing";

    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Keys")));
    EXPECT_TRUE(text.contains(QStringLiteral("Record 002")));
    EXPECT_FALSE(text.contains(QStringLiteral("Clear"))) << "no password prints in clear";
    const QString fonts = runTool(QStringLiteral("pdffonts"), {pdf});
    // pdffonts lists embedded font names without spaces, so DejaVu Serif appears as DejaVuSerif.
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSerif"))) << "the table font: " << fonts.toStdString();

    // The page at 72 dpi: a point is a pixel. The table begins at the inch margin, the
    // label column first (its width on screen), the name column after it.
    QTemporaryDir pages;
    const QImage page = renderFirstPage(pdf, 72, pages.path());
    ASSERT_FALSE(page.isNull());
    const TableManagement* table = doc->windowParts()->tableManagement();
    // The expected label column width is the one the view shows on screen, and the row height is
    // the view's default section size.
    const int labelWidth = table->tableView()->columnWidth(table->columnIndex(QStringLiteral("category")));
    const int rowHeight = table->tableView()->verticalHeader()->defaultSectionSize();
    // The region covers the label column for all three rows, starting at the one-inch margin,
    // which is at (72, 72) at this resolution.
    const QRect labels(72, 72, labelWidth, 3 * rowHeight);
    // The red must cover more than one full row's label area. For example, with labelWidth 60 and
    // rowHeight 20, more than 1200 of the region's 3600 pixels must be red.
    EXPECT_GT(pixelsNear(page, labels, red), labelWidth * rowHeight)
        << "each row's label in the category's colour";
    // A tighter tolerance of 10 keeps anti-aliased pink edges from counting as the white title
    // text.
    EXPECT_GT(pixelsNear(page, labels, QColor(Qt::white), 10), 10) << "the label's title in its text colour";

    // Returning here ends the test as passed, because the emoji part can only be judged with that
    // font installed.
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
        return; // no colour emoji font to print with
    const QImage fine = renderFirstPage(pdf, 150, pages.path());
    // At 150 dpi, one point is 150/72 ≈ 2.08 pixels, so every point position below is scaled by
    // this factor.
    const double scale = 150.0 / 72;
    int row = 0;
    const std::vector<DictionaryPtr>& arranged = context->recordController()->arrangedObjects();
    // If the record is not found, row ends at the number of rows, and the cell below then lies
    // past the printed rows.
    while (row < int(arranged.size()) && arranged[row] != keys)
        ++row;
    // The first 40 points of the name cell, just right of the label column, on the record's row.
    // For example, labelWidth 60, row 0 and rowHeight 20 give the rectangle (270, 150, 83, 41).
    const QRect nameCell(int((72 + labelWidth) * scale), int((72 + row * rowHeight) * scale), int(40 * scale),
                         int(rowHeight * scale));
    int coloured = 0;
    for (int y = nameCell.top(); y <= nameCell.bottom(); ++y)
        for (int x = nameCell.left(); x <= nameCell.right(); ++x) {
            const QColor c = fine.pixelColor(x, y);
            // Only vivid pixels count. Black text, white paper and greys have low saturation, and
            // dark pixels have a low value, so a monochrome glyph scores near zero.
            if (c.hsvSaturation() > 120 && c.value() > 120)
                ++coloured;
        }
    EXPECT_GT(coloured, 20) << "the key emoji prints in colour";
}

// A page range prints the rows of those pages (the texts got ready ahead belong to the rows
// drawn), and a name too long for its column is shortened with an ellipsis, not spilled.
TEST_F(PrintTest, PageRangePrintsItsOwnRowsAndShortensLongNames)
{
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils are not installed";
    const int count = 150;
    MyDocument* doc = documentWithRecords(count);
    // The tail comes at the very end of each long name, so it can appear in the text only if a
    // name spills past its column.
    const QString tail = QStringLiteral("TAILNEVERSHOWN");
    const std::vector<DictionaryPtr>& arranged = doc->context()->recordController()->arrangedObjects();
    for (const DictionaryPtr& record : arranged)
        record->insert(RecordKey::name,
                       Value(record->value(RecordKey::name).toString()
                             + QStringLiteral(" with a name far too long for its column ") + tail));
    spin();
    const std::optional<PrintableTable> table = doc->windowParts()->print()->printableTable();
    ASSERT_TRUE(table);
    // Measured after the names were lengthened, with the same pagination the print uses.
    const qint64 rowsPerPage =
        TablePagination(TablePrinter::paperGeometry(printer->pageLayout()), table->rowStep()).rowsPerPage();
    ASSERT_GT(count, 3 * rowsPerPage) << "the test needs more than three pages";
    printer->setPrintRange(QPrinter::PageRange);
    // Table pages 2 and 3 print as the PDF's pages 1 and 2.
    printer->setFromTo(2, 3);

    ASSERT_TRUE(doc->performAction(StandardCommand::printDocument, nullptr));
    ASSERT_TRUE(qobject_cast<QPrintDialog*>(Sheets::attachedSheet(doc->window())));
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    ASSERT_TRUE(waitForPrint());
    // Put back right after the run, so the shared printer is not left on a page range while the
    // rest of the test checks the file.
    printer->setPrintRange(QPrinter::AllPages);

    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(runTool(QStringLiteral("pdfinfo"), {pdf}));
    ASSERT_TRUE(pages.hasMatch());
    EXPECT_EQ(pages.captured(1).toInt(), 2);
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const QString text = runTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                      QString::number(page), pdf, QStringLiteral("-")});
        // Table page p + 1 starts at row p × rowsPerPage. With 40 rows a page, output page 1 holds
        // rows 40 to 79 and output page 2 holds rows 80 to 119.
        const qint64 first = page * rowsPerPage; // pages 2 and 3 of the table
        for (qint64 row : {first, first + rowsPerPage - 1}) {
            // Only the first 10 characters, such as "Record 041", are compared, because the rest
            // of the name is cut off by the ellipsis.
            const QString name = arranged[std::size_t(row)]->value(RecordKey::name).toString().left(10);
            EXPECT_TRUE(text.contains(name)) << name.toStdString();
        }
        // With 40 rows a page, this is row 39 for output page 1. Its presence would mean the range
        // drew rows from the page before.
        const QString before = arranged[std::size_t(first - 1)]->value(RecordKey::name).toString().left(10);
        EXPECT_FALSE(text.contains(before)) << "the row before the page";
        EXPECT_TRUE(text.contains(QChar(0x2026))) << "long names end in an ellipsis";
        EXPECT_FALSE(text.contains(tail)) << "no name spills past its column";
    }
}

// Every row of a long print shows its own texts, on its own page: with more distinct texts
// than the print keeps laid out at once (unique names and logins), while masks of a few
// lengths repeat all through it, each row's line holds its name, its login and its mask.
TEST_F(PrintTest, EveryRowOfALongPrintShowsItsOwnTexts)
{
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils are not installed";
    const int count = 4500;
    // Names "Rec0001" to "Rec4500" and logins "Lg0001" to "Lg4500" are all distinct and of fixed
    // width, so no name is a prefix of another. The password lengths 1 + n % 7 cycle through 1 to
    // 7, so n = 7 gives 1 and n = 13 gives 7.
    MyDocument* doc = documentWithRecords(count, [](const DictionaryPtr& record, int n) {
        record->insert(RecordKey::name, Value(QStringLiteral("Rec%1").arg(n, 4, 10, QLatin1Char('0'))));
        record->insert(RecordKey::account, Value(QStringLiteral("Lg%1").arg(n, 4, 10, QLatin1Char('0'))));
        record->insert(RecordKey::password, Value(QString(1 + n % 7, QLatin1Char('p'))));
    });
    // The login and password columns shown, as the user switches them on.
    TableManagement* columns = doc->windowParts()->tableManagement();
    // Rebuilds the printable table on each call, so it reflects the latest column switch.
    const auto printsColumn = [&](const QString& identifier) {
        const std::optional<PrintableTable> printed = doc->windowParts()->print()->printableTable();
        return printed
               && std::any_of(printed->columns.begin(), printed->columns.end(), [&](const auto& column) {
                      return column.section == columns->columnIndex(identifier);
                  });
    };
    for (const auto& [identifier, command] :
         {std::pair(RecordKey::account, DocumentCommand::switchColumnVisibilityAccount),
          std::pair(RecordKey::password, DocumentCommand::switchColumnVisibilityPassword)}) {
        // The commands toggle, so a column that already prints is left alone.
        if (!printsColumn(identifier))
            doc->performAction(command, nullptr);
        spin();
        ASSERT_TRUE(printsColumn(identifier)) << identifier.toStdString();
    }
    const std::optional<PrintableTable> table = doc->windowParts()->print()->printableTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rowCount(), count);
    const qint64 rowsPerPage =
        TablePagination(TablePrinter::paperGeometry(printer->pageLayout()), table->rowStep()).rowsPerPage();
    ASSERT_GT(rowsPerPage, 0);

    ASSERT_TRUE(doc->performAction(StandardCommand::printDocument, nullptr));
    ASSERT_TRUE(qobject_cast<QPrintDialog*>(Sheets::attachedSheet(doc->window())));
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    ASSERT_TRUE(waitForPrint());

    // With -layout, each table row stays on one text line. pdftotext ends each page with a form
    // feed, so splitting on it gives one string per page.
    const QStringList pages =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    const qint64 pageCount = (count + rowsPerPage - 1) / rowsPerPage;
    // The split can leave an empty piece after the last form feed, so there may be more pieces
    // than pages.
    ASSERT_GE(pages.size(), pageCount);
    const std::vector<DictionaryPtr>& arranged = doc->context()->recordController()->arrangedObjects();
    int wrong = 0;
    // Stops after ten wrong rows, so a broken print does not produce thousands of failures.
    for (int row = 0; row < count && wrong < 10; ++row) {
        const DictionaryPtr& record = arranged[std::size_t(row)];
        const QString name = record->value(RecordKey::name).toString();
        // The record must be on its own page. With 50 rows a page, row 120 must be on page index
        // 2.
        const QStringList lines = pages[row / rowsPerPage].split(QLatin1Char('\n'));
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const QString& text) { return text.contains(name); });
        const QString mask(record->value(RecordKey::password).toString().size(), QChar(0x2022));
        // The mask must be exactly as long as the password. For "ppp", "•••" must be present but
        // "••••" must not, so a neighbour's longer mask on the line fails the row.
        const bool right = line != lines.end() && line->contains(record->value(RecordKey::account).toString())
                           && line->contains(mask) && !line->contains(mask + QChar(0x2022));
        if (!right) {
            ++wrong;
            ADD_FAILURE() << "row " << row << " (" << name.toStdString() << ") on page "
                          << row / rowsPerPage + 1 << ": "
                          << (line == lines.end() ? std::string("missing") : line->toStdString());
        }
    }
}

// Print with no record shown never silently does nothing: no print dialog, an alert that
// says so, no file.
TEST_F(PrintTest, PrintWithNoShownRecordSaysSo)
{
    MyDocument* doc = documentWithRecords(3);
    // The search matches no record, so the table shows nothing to print.
    typeInto(doc->windowParts()->toolbarSearchField(), QStringLiteral("no record has this"));
    spin();
    ASSERT_EQ(doc->context()->recordController()->arrangedObjects().size(), 0u);
    ASSERT_TRUE(doc->performAction(StandardCommand::printDocument, nullptr));
    // No print dialog is offered; instead an alert must be shown, which answerAlert checks and
    // dismisses.
    EXPECT_EQ(qobject_cast<QPrintDialog*>(Sheets::attachedSheet(doc->window())), nullptr);
    answerAlert(doc, QStringLiteral("Nothing Was Printed"), kSheetFirstButtonReturn,
                QStringLiteral("The table shows no records to print, or none of the pages asked for."));
    EXPECT_FALSE(QFile::exists(pdf));

    // Shown again, they print.
    doc->windowParts()->toolbarSearchField()->clear();
    spin();
    ASSERT_TRUE(doc->performAction(StandardCommand::printDocument, nullptr));
    ASSERT_TRUE(qobject_cast<QPrintDialog*>(Sheets::attachedSheet(doc->window())));
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    ASSERT_TRUE(waitForPrint());
    EXPECT_TRUE(QFile::exists(pdf));
}

// A long print shows its progress with Cancel; Cancel, or the automatic lock, stops it and
// leaves no file; the printer is free again afterwards.
TEST_F(PrintTest, LongPrintShowsProgressAndStopsOnCancelOrLock)
{
    // setPacing returns the pacing that was in force, which is put back at the end.
    const TablePrintRun::Pacing before = TablePrintRun::setPacing({0, 1, 1}); // at once, a page a step
    // A second document sharing the same printer, used to ask for a print while this one runs.
    MyDocument* other = documentWithRecords(2);
    MyDocument* doc = savedDocument();
    {
        const DictionaryPtr category = doc->context()->myCategoryArray()->at(0).toDictionary();
        for (int n = 1; n <= 100; ++n) {
            DictionaryPtr record = Record::create(category, doc->context()->clock());
            record->insert(RecordKey::name, Value(QStringLiteral("Row %1").arg(n)));
            doc->context()->recordController()->addObject(record);
        }
        spin();
    }
    // Room for one row a page: a hundred pages.
    ASSERT_TRUE(printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                   QMarginsF(72, 400, 72, 400), QPageLayout::Point)));
    const std::optional<PrintableTable> table = doc->windowParts()->print()->printableTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(
        TablePagination(TablePrinter::paperGeometry(printer->pageLayout()), table->rowStep()).rowsPerPage(),
        1);
    const auto startPrint = [&] {
        ASSERT_TRUE(doc->performAction(StandardCommand::printDocument, nullptr));
        ASSERT_TRUE(qobject_cast<QPrintDialog*>(Sheets::attachedSheet(doc->window())));
        Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    };

    startPrint();
    // The progress sheet may be shown for only a few event-loop passes, which is why waitForSheet
    // advances one pass at a time.
    auto* progress = waitForSheet<PrintProgressSheet>(doc->window());
    ASSERT_TRUE(progress);
    ASSERT_TRUE(TablePrintRun::running());
    EXPECT_TRUE(progress->findChild<QLabel*>(QStringLiteral("printProgressLabel"))
                    ->text()
                    .startsWith("Printing page"));
    // The printer is shared: another document's print waits for this one, and says so.
    ASSERT_TRUE(other->performAction(StandardCommand::printDocument, nullptr));
    answerAlert(other, QStringLiteral("Nothing Was Printed"), kSheetFirstButtonReturn,
                QStringLiteral("Another table is being printed. Print again when it has finished."));
    // The refused request must leave the first print running.
    ASSERT_TRUE(TablePrintRun::running());
    // Pressing Cancel on the progress sheet must end the run with no alert and no PDF left.
    progress->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    ASSERT_TRUE(waitForPrint());
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr) << "a cancelled print says nothing";
    EXPECT_FALSE(QFile::exists(pdf)) << "a cancelled print leaves no file";

    startPrint();
    ASSERT_TRUE(waitForSheet<PrintProgressSheet>(doc->window()));
    // The automatic lock fires while pages are still being printed.
    doc->lockAutomatically();
    ASSERT_TRUE(waitForPrint());
    spin();
    // The document must be locked, its sheet gone and no file written.
    EXPECT_TRUE(doc->isEncrypted());
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    EXPECT_FALSE(QFile::exists(pdf)) << "a print stopped by the lock leaves no file";
    TablePrintRun::setPacing(before);
}

// A lock must close an open print dialog without printing. Once locked, the printable table is
// empty and both page setup and print are disabled and do nothing when invoked.
TEST_F(PrintTest, NothingWhileLocked)
{
    MyDocument* doc = savedDocument();
    // Opens the print dialog first, so the lock happens while that sheet is open.
    doc->performAction(StandardCommand::printDocument, nullptr);
    auto* dialog = qobject_cast<QPrintDialog*>(Sheets::attachedSheet(doc->window()));
    ASSERT_TRUE(dialog);
    // Locked while the print sheet is open: the sheet goes and nothing prints.
    doc->lockAutomatically();
    spin();
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    // A locked document yields no printable table, so nothing can be printed from it.
    EXPECT_FALSE(doc->windowParts()->print()->printableTable());
    for (const QString& action : {StandardCommand::runPageLayout, StandardCommand::printDocument}) {
        // The item is validated the way a menu would be. Performing the command anyway must still
        // not attach a sheet.
        UserInterfaceItem item(action, 0);
        EXPECT_FALSE(doc->validateUserInterfaceItem(item)) << action.toStdString();
        doc->performAction(action, nullptr);
        EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr) << action.toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
