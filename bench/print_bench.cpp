// Times printing a generated document's record table to a PDF file the way the window's
// Print command does: a document of that many records is opened and unlocked in its window
// (untimed), then its table, as shown (the default columns, category labels, the table
// font, secrets masked), is printed on A4 with inch margins. Prints the pages, the file's
// size, the time, the CPU time of the printing thread and of the whole process (the text of
// the rows to come is laid out on worker threads meanwhile) and the peak memory.
//
//   keymora_bench_print [rows...]     (default: 10000 100000)

#include "bench_support.h"
#include "document_generator.h"

#include "document/window/document_window_parts.h"
#include "document/window/mydocument.h"
#include "document/window/print.h"
#include "platform/services/memory_tuning.h"
#include "toolkit/print/table_printer.h"

#include <QApplication>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const QString kPassword = QStringLiteral("bench-password");

// CPU time of this thread or process, in seconds.
double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void runRows(std::size_t rows)
{
    QTemporaryDir dir;
    QByteArray file;
    {
        QXCryptoDoc generated;
        bench::fillDocument(generated, rows, kPassword);
        file = generated.dataOfType().value_or(QByteArray());
    }
    auto* doc = new MyDocument;
    if (!doc->readFromData(file, MyDocument::kTypeName)) {
        std::printf("%10zu  could not read the generated document\n", rows);
        return;
    }
    file.clear();
    doc->showWindows();
    doc->submitPasswordToDecrypt(kPassword);
    QCoreApplication::processEvents();
    const std::optional<PrintableTable> table = doc->windowParts()->print()->printableTable();
    if (doc->isEncrypted() || !table || table->rowCount() != int(rows)) {
        std::printf("%10zu  the document did not unlock to a table of its rows\n", rows);
        return;
    }

    const QString pdf = dir.filePath("table.pdf");
    QPdfWriter writer(pdf);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72),
                                     QPageLayout::Point));
    const double before = bench::peakMemoryMiB();
    TablePrinter::Result result = TablePrinter::Result::DeviceFailed;
    const double threadBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double took = bench::seconds([&] { result = TablePrinter::print(*table, writer); });
    const double thread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    const TablePagination pagination(TablePrinter::paperGeometry(writer.pageLayout()), table->rowStep());
    std::printf("%10zu %8lld %9.1f | %8.3f %s %8.3f %8.3f | %9.1f %9.1f\n", rows,
                static_cast<long long>(pagination.pageCountForRows(qint64(rows))),
                QFileInfo(pdf).size() / 1048576.0, took,
                result == TablePrinter::Result::Printed ? "  " : "!!", thread, process, before,
                bench::peakMemoryMiB());
    // The document and its window are left to the end of the process: nothing more is measured.
}

} // namespace

int main(int argc, char** argv)
{
    MemoryTuning::forLargeDocuments();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::strtoull(argv[i], nullptr, 10));
    if (counts.empty())
        counts = {10000, 100000};
    std::printf(
        "Printing a document's record table to PDF, seconds (memory in MiB: before printing, peak)\n");
    std::printf("%10s %8s %9s | %8s %2s %8s %8s | %9s %9s\n", "rows", "pages", "PDF MiB", "print", "",
                "CPU main", "CPU all", "before", "peak");
    std::fflush(stdout);
    bench::forEachSizeInChild(counts, runRows);
    return 0;
}
