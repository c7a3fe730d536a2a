// Page setup and printing through a real document's own commands: the sheets on the
// document window with the one shared page setup, a print to a PDF file read back with
// poppler's pdfinfo and pdftotext (pages of whole rows, the shown columns, secrets masked),
// and nothing while locked.

#include "document/window/print.h"

#include "document/document_commands.h"
#include "document/window/mydocument_fixture.h"
#include "document/window/table_management.h"
#include "toolkit/print/page_setup_sheet.h"
#include "toolkit/print/table_pagination.h"
#include "toolkit/print/table_print_panels.h"
#include "toolkit/print/table_printer.h"

#include <QPageLayout>
#include <QRadioButton>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace {

using namespace mydocument_testing;

QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(program), args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintTest : public MyDocumentTest {
protected:
    void SetUp() override
    {
        MyDocumentTest::SetUp();
        printer = TablePrintPanels::sharedPrinter();
        savedLayout = printer->pageLayout();
        pdf = dir.filePath(QStringLiteral("records.pdf"));
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPrintRange(QPrinter::AllPages);
        ASSERT_TRUE(printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                       QMarginsF(72, 72, 72, 72), QPageLayout::Point)));
    }
    void TearDown() override
    {
        printer->setPageLayout(savedLayout);
        printer->setOutputFileName(QString());
        MyDocumentTest::TearDown();
    }

    // A document whose table shows `count` records "Record 001"... with their passwords.
    MyDocument* documentWithRecords(int count)
    {
        MyDocument* doc = track(newProtectedDocument());
        DocumentModelContext* context = doc->context();
        const DictionaryPtr category = context->myCategoryArray()->at(0).toDictionary();
        for (int n = 1; n <= count; ++n) {
            DictionaryPtr record = Record::create(category, context->clock());
            record->insert(RecordKey::name, Value(QStringLiteral("Record %1").arg(n, 3, 10, QLatin1Char('0'))));
            record->insert(RecordKey::password, Value(QStringLiteral("Clear%1pw").arg(n)));
            context->recordController()->addObject(record);
        }
        doc->performAction(DocumentCommand::switchColumnVisibilityPassword, nullptr);
        spin();
        return doc;
    }

    QPrinter* printer = nullptr;
    QPageLayout savedLayout;
    QString pdf;
};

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
    const TablePagination pagination(TablePrinter::paperGeometry(printer->pageLayout()), table->rowStep());
    const qint64 rowsPerPage = pagination.rowsPerPage();
    ASSERT_GT(rowsPerPage, 0);
    const qint64 pages = (count + rowsPerPage - 1) / rowsPerPage;
    ASSERT_GT(pages, 1) << "the test needs more than one page";

    ASSERT_TRUE(doc->performAction(StandardCommand::printDocument, nullptr));
    ASSERT_TRUE(qobject_cast<QPrintDialog*>(Sheets::attachedSheet(doc->window())));
    Sheets::endSheet(doc->window(), kSheetFirstButtonReturn);
    spin();
    ASSERT_TRUE(QFile::exists(pdf));

    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(runTool(QStringLiteral("pdfinfo"), {pdf}));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1).toLongLong(), pages);

    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Record 001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Record %1").arg(count)));
    EXPECT_FALSE(text.contains(QStringLiteral("Clear"))) << "no password prints in clear";
    EXPECT_TRUE(text.contains(QString(8, QChar(0x2022)))) << "the password column prints as bullets";
    // The first page ends at a row boundary: its last row is whole and the next one is not on it.
    const QString first = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                                                QStringLiteral("-")});
    EXPECT_TRUE(first.contains(QStringLiteral("Record %1").arg(rowsPerPage, 3, 10, QLatin1Char('0'))));
    EXPECT_FALSE(first.contains(QStringLiteral("Record %1").arg(rowsPerPage + 1, 3, 10, QLatin1Char('0'))));
}

TEST_F(PrintTest, PrintedTableFollowsTheShownColumnsAndMasksEverySecretColumn)
{
    MyDocument* doc = documentWithRecords(2);
    TableManagement* columns = doc->windowParts()->tableManagement();
    doc->performAction(DocumentCommand::switchColumnVisibilityPin, nullptr);
    doc->performAction(DocumentCommand::switchColumnVisibilitySecurity, nullptr);
    const DictionaryPtr record = doc->content()->records()->at(0).toDictionary();
    record->insert(RecordKey::pin, Value(QStringLiteral("1234")));
    record->insert(RecordKey::security, Value(QStringLiteral("pet")));

    const std::optional<PrintableTable> table = doc->windowParts()->print()->printableTable();
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->model);
    std::vector<int> printed;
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
    ASSERT_LT(row, int(arranged.size()));
    const auto shown = [&](const char* identifier) {
        return table->model->index(row, columns->columnIndex(QString::fromLatin1(identifier))).data().toString();
    };
    EXPECT_EQ(shown("name"), "Record 001");
    EXPECT_EQ(shown("password"), QString(8, QChar(0x2022)));
    EXPECT_EQ(shown("pin"), QString(4, QChar(0x2022)));
    EXPECT_EQ(shown("security"), QString(3, QChar(0x2022)));
    EXPECT_FALSE(doc->windowParts()->print()->secretsShownInClear());
}

TEST_F(PrintTest, NothingWhileLocked)
{
    MyDocument* doc = savedDocument();
    doc->performAction(StandardCommand::printDocument, nullptr);
    auto* dialog = qobject_cast<QPrintDialog*>(Sheets::attachedSheet(doc->window()));
    ASSERT_TRUE(dialog);
    // Locked while the print sheet is open: the sheet goes and nothing prints.
    doc->lockAutomatically();
    spin();
    ASSERT_TRUE(doc->isEncrypted());
    EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr);
    EXPECT_FALSE(doc->windowParts()->print()->printableTable());
    for (const QString& action : {StandardCommand::runPageLayout, StandardCommand::printDocument}) {
        UserInterfaceItem item(action, 0);
        EXPECT_FALSE(doc->validateUserInterfaceItem(item)) << action.toStdString();
        doc->performAction(action, nullptr);
        EXPECT_EQ(Sheets::attachedSheet(doc->window()), nullptr) << action.toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
