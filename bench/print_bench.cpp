// Times printing a generated record table to a PDF file (A4, inch margins, rows of 17 + 2
// points, five columns) and prints the peak memory.
//
//   keymora_bench_print [rows...]     (default: 10000 100000)

#include "bench_support.h"

#include "toolkit/print/table_printer.h"
#include "platform/services/memory_tuning.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void runRows(std::size_t rows)
{
    const ArrayPtr records = bench::makeRecords(rows);
    const char* keys[] = {"name", "url", "account", "userID", "email"};
    QStandardItemModel model(int(rows), 5);
    for (std::size_t r = 0; r < rows; ++r) {
        const DictionaryPtr record = records->at(r).toDictionary();
        for (int c = 0; c < 5; ++c)
            model.setItem(int(r), c, new QStandardItem(record->value(QString::fromLatin1(keys[c])).toString()));
    }
    PrintableTable table;
    table.model = &model;
    table.columns = {{0, 120}, {1, 160}, {2, 100}, {3, 100}, {4, 120}};
    table.font = QFont(QStringLiteral("DejaVu Sans"), 10);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("table.pdf");
    QPdfWriter writer(pdf);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72),
                                     QPageLayout::Point));
    const double before = bench::peakMemoryMiB();
    TablePrinter::Result result = TablePrinter::Result::DeviceFailed;
    const double took = bench::seconds([&] { result = TablePrinter::print(table, writer); });
    const TablePagination pagination(TablePrinter::paperGeometry(writer.pageLayout()), table.rowStep());
    std::printf("%10zu %8lld %9.1f | %8.3f %s | %9.1f %9.1f\n", rows,
                static_cast<long long>(pagination.pageCountForRows(qint64(rows))), QFileInfo(pdf).size() / 1048576.0,
                took, result == TablePrinter::Result::Printed ? "  " : "!!", before, bench::peakMemoryMiB());
}

} // namespace

int main(int argc, char** argv)
{
    MemoryTuning::forLargeDocuments();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::strtoull(argv[i], nullptr, 10));
    if (counts.empty())
        counts = {10000, 100000};
    std::printf("Printing a record table to PDF, seconds (memory in MiB: before printing, peak)\n");
    std::printf("%10s %8s %9s | %8s %2s | %9s %9s\n", "rows", "pages", "PDF MiB", "print", "", "before", "peak");
    bench::forEachSizeInChild(counts, runRows);
    return 0;
}
