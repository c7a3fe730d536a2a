// Times importing a generated CSV into a document model, from reading the file to the records
// in the document with their categories, and prints peak memory.
//
//   keymora_bench_import [rows...]     (default: 10000 100000 200000)
//
// The file has ten columns (category, name, url, account, user ID, password, pin, security,
// e-mail, note) and 50 category titles; a fifth of the rows hold quoted fields with commas,
// doubled quotes and line breaks. Each size runs in a process of its own.

#include "bench_support.h"

#include "document/model/category_management.h"
#include "document/model/document_model_context.h"
#include "document/model/record_management.h"
#include "transfer/delimited_text_splitter.h"
#include "transfer/imported_records.h"
#include "transfer/mydataimportmanager.h"
#include "transfer/qximporter.h"
#include "platform/services/memory_tuning.h"
#include "transfer/qxsmartstringfilereader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

QByteArray generateCsv(std::size_t rows)
{
    QByteArray out;
    out.reserve(qsizetype(rows) * 160);
    for (std::size_t i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i));
        const QByteArray category = "Category " + QByteArray::number(qulonglong(i % 50));
        if (i % 5 == 0) {
            out += "\"" + category + "\",\"Site, number " + n + "\",\"https://example.org/" + n +
                   "\",\"account" + n + "\",\"user" + n + "@example.org\",\"pa\"\"ss," + n +
                   "\",\"" + n + "\",\"answer " + n + "\",\"mail" + n +
                   "@example.org\",\"first line\nsecond, line " + n + "\"\n";
        } else {
            out += category + ",Site " + n + ",https://example.org/" + n + ",account" + n + ",user" + n +
                   "@example.org,secret-" + n + "-Xy9," + n + ",answer " + n + ",mail" + n +
                   "@example.org,a note for record " + n + "\n";
        }
    }
    return out;
}

// The document's side: takes the records over as the document does.
class BenchImporter : public QObject, public QXImporter {
    Q_OBJECT
    Q_INTERFACES(QXImporter)

public:
    bool canTakeImportedRecords() const override { return true; }
    void justFinishedImporting() override
    {
        taken = ImportedRecords::takeOver(doc, &categories, manager->takeImportedRecords());
    }

    DocumentModelContext doc;
    RecordManagement records{&doc};
    CategoryManagement categories{&doc, &records};
    MyDataImportManager* manager = nullptr;
    qsizetype taken = 0;
};

// Imports without the mapping sheet: every column goes to its field in order.
class BenchImportManager : public MyDataImportManager {
    Q_OBJECT

public:
    using MyDataImportManager::MyDataImportManager;

protected:
    void willImport() override
    {
        const QStringList keys = importFieldKeys();
        innerKeyFinalDestinationArray() = keys.mid(kFixedDestinationItems);
    }
};

void run(std::size_t rows, const QString& dir)
{
    const QString path = QDir(dir).filePath(QStringLiteral("import-%1.csv").arg(rows));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(generateCsv(rows)) < 0) {
            std::printf("%10zu  could not write %s\n", rows, qPrintable(path));
            return;
        }
    }
    const double fileMiB = double(QFile(path).size()) / (1024.0 * 1024.0);

    // The steps on their own: read and decode, then detect and split.
    QString text;
    const double read = bench::seconds([&] {
        text = *QXSmartStringFileReader::autoReadFromFile(path, 0);
        QXSmartStringFileReader::replaceStringWithNewline(text);
    });
    ImportTable table;
    const double split = bench::seconds([&] { table = DelimitedTextSplitter::split(text, 0); });
    const std::size_t entries = std::size_t(table.size());
    table.clear();
    text = QString();

    // The whole import into a document.
    BenchImporter importer;
    BenchImportManager manager(Array::create(), nullptr, &importer);
    importer.manager = &manager;
    manager.setUseSettingsPanel(false);
    const double total = bench::seconds([&] {
        manager.loadDataFromFile(path, 0, 0);
        while (importer.taken == 0 && entries > 0)
            QCoreApplication::processEvents();
    });
    const double peak = bench::peakMemoryMiB();
    std::printf("%10zu %9.1f | %8.3f %8.3f %8.3f | %8zu %10zu %5zu | %8.1f\n", rows, fileMiB, read, split,
                total, entries, std::size_t(importer.doc.myArray()->size()),
                std::size_t(importer.doc.myCategoryArray()->size()), peak);
}

} // namespace

int main(int argc, char** argv)
{
    MemoryTuning::forLargeDocuments();
    QCoreApplication app(argc, argv);
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::strtoull(argv[i], nullptr, 10));
    if (counts.empty())
        counts = {10000, 100000, 200000};
    QTemporaryDir temporary;

    std::printf("Import of a generated CSV into a document model, seconds; each size in its own process\n");
    std::printf("%10s %9s | %8s %8s %8s | %8s %10s %5s | %8s\n", "rows", "file MiB", "read", "split",
                "total", "entries", "records", "cat.", "peak MiB");
    bench::forEachSizeInChild(counts, [&](std::size_t rows) { run(rows, temporary.path()); });
    std::printf("\nread: the file decoded with its line ends normalised; split: format detection and "
                "splitting;\ntotal: reading the file to the records in the document with their "
                "categories (read and split again,\nbuild the records, take them over).\n");
    return 0;
}

#include "import_bench.moc"
