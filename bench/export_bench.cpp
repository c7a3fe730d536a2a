// Times exporting generated records, all ten fields, in formats 1 to 5 (building the text
// and writing the file, as the save panel's OK does), and prints each format's peak memory.
//
//   keymora_bench_export [count]     (default: 100000)
//
// A fifth of the records carry a note with quotes, commas, tabs, line breaks and markup,
// so that every format's value preparation has work to do. Each format runs in a process of
// its own, so that each prints its own peak memory; "records" is the peak before exporting.

#include "bench_support.h"

#include "platform/crypto/secure_bytes.h"
#include "platform/files/owner_only_file.h"
#include "transfer/export_format.h"
#include "transfer/export_writer.h"
#include "platform/services/memory_tuning.h"

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRepeats = 3;

ArrayPtr documentFields()
{
    const char* fields[][2] = {{"Category", "categoryPtr.cat_category"}, {"Name", "name"}, {"Url", "url"},
                               {"Account", "account"}, {"User ID", "userID"}, {"Password", "password"},
                               {"Pin", "pin"}, {"Security", "security"}, {"Email", "email"}, {"Note", "note"}};
    auto list = Array::create();
    for (const auto& f : fields)
        list->append(Dictionary::create({{"publicKey", f[0]}, {"innerKey", f[1]}}));
    return list;
}

// Records linked to 20 categories, as an unlocked document holds them.
ArrayPtr linkedRecords(std::size_t count, std::vector<DictionaryPtr>& categories)
{
    for (int id = 1; id <= 20; ++id)
        categories.push_back(Dictionary::create({{"cat_category", QStringLiteral("Category %1").arg(id)}}));
    ArrayPtr records = bench::makeRecords(count);
    std::size_t i = 0;
    for (const Value& item : *records) {
        const DictionaryPtr r = item.toDictionary();
        const qint64 id = r->value("categoryID").toInt64();
        r->remove("categoryID");
        r->insert("categoryPtr", Value::linkTo(categories[std::size_t(id - 1)]));
        if (i++ % 5 == 0)
            r->insert("note", QStringLiteral("She said \"hi\", then\r\nleft\tat <b>5 & 6</b>'s\n") +
                                  r->value("note").toString());
    }
    return records;
}

void runFormat(std::size_t count, qint64 code)
{
    std::vector<DictionaryPtr> categories;
    const ArrayPtr records = linkedRecords(count, categories);
    const ArrayPtr fields = documentFields();
    const double recordsMiB = bench::peakMemoryMiB();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.") + ExportFormat::extension(code));
    const ExportFrame frame = ExportFormat::frame(code, {});
    const QLocale locale = QLocale::system();

    double fastest = 1e30;
    qint64 fileSize = 0;
    bool ok = true;
    for (int run = 0; run < kRepeats; ++run) {
        fastest = std::min(fastest, bench::seconds([&] {
            QByteArray bytes = ExportWriter::exportData(*records, *fields, code, frame, true, locale);
            ok = writeOwnerOnly(path, bytes) && ok;
            crypto::secureWipe(bytes);
        }));
        fileSize = QFileInfo(path).size();
    }
    std::printf("%6lld %-14s %10zu %9.1f | %8.3f %s | %9.1f %9.1f\n", static_cast<long long>(code),
                qPrintable(ExportFormat::extension(code)), count, fileSize / 1048576.0, fastest,
                fastest <= 0.5 ? "   " : "(!)", recordsMiB, bench::peakMemoryMiB());
    if (!ok)
        std::printf("       write FAILED\n");
}

} // namespace

int main(int argc, char** argv)
{
    MemoryTuning::forLargeDocuments();
    const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000;
    std::printf("Export of %zu records, all ten fields, header row; best of %d runs, seconds\n", count, kRepeats);
    std::printf("(target: at most 0.5 s a format; memory in MiB, each format in its own process)\n");
    std::printf("%6s %-14s %10s %9s | %8s %3s | %9s %9s\n", "format", "extension", "records", "file MiB",
                "export", "", "records", "peak");
    // The child-process helper runs one "size" per process; here each size is a format code.
    bench::forEachSizeInChild({1, 2, 3, 4, 5}, [count](std::size_t code) { runFormat(count, qint64(code)); });
    return 0;
}
