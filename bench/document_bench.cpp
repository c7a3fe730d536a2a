// Times saving (dataOfType) and opening (reading the file, readFromData, Decript) of generated
// documents and prints peak memory, with the share of the keyed archive, the key derivations
// and AES.
//
//   keymora_bench_document [--write DIR] [count...]     (default: 10000 100000 200000)
//
// Each generated document is saved to DIR/records-COUNT.kymo (password "bench-password"; a
// temporary folder without --write). A process of its own then opens and unlocks it and times
// saving it, as a user saves a document they opened; another times opening it. So each prints
// its own peak memory, and a save's is not that of the generator's leftovers. With 100,000
// and 200,000 among the counts, it also prints what the larger costs against the smaller.

#include "bench_support.h"
#include "document_generator.h"

#include "document/crypto/qxcommoncrypto.h"
#include "document/format/qxcryptodoc.h"
#include "platform/archive/keyed_archive.h"
#include "platform/crypto/crypto_primitives.h"
#include "platform/services/memory_tuning.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

const QString kPassword = QStringLiteral("bench-password");

// Key derivations per operation: the engine keeps its key while password and salt stay, so a
// save derives once (the new salt of recalcIV_Salt_AESKey) and an unlock twice (the engine's
// own fresh salt when it is made, then the file's salt).
constexpr int kSaveDerivations = 1;
constexpr int kUnlockDerivations = 2;

// The best of a few runs: the machine is shared, and the fastest run is the least disturbed.
constexpr int kRepeats = 3;

double best(const std::function<void()>& f)
{
    double fastest = bench::seconds(f);
    for (int i = 1; i < kRepeats; ++i)
        fastest = std::min(fastest, bench::seconds(f));
    return fastest;
}

double derivationSeconds()
{
    const QByteArray salt(8, '\x5a');
    constexpr int kRuns = 20;
    const double total = bench::seconds([&] {
        for (int i = 0; i < kRuns; ++i)
            QXCommonCrypto::AESKeyForPassword(kPassword, salt);
    });
    return total / kRuns;
}

QString filePath(const QString& dir, std::size_t count)
{
    return QDir(dir).filePath(QStringLiteral("records-%1.kymo").arg(count));
}

// Generates a document and stores it in dir, untimed.
bool write(std::size_t count, const QString& dir)
{
    QXCryptoDoc doc;
    bench::fillDocument(doc, count, kPassword);
    const std::optional<QByteArray> file = doc.dataOfType();
    QFile out(filePath(dir, count));
    return file && out.open(QIODevice::WriteOnly) && out.write(*file) == file->size();
}

// A size's total time and peak memory, left by its process for the ratios that main() prints.
QString resultPath(const QString& dir, const char* step, std::size_t count)
{
    return QStringLiteral("%1/%2-%3.result").arg(dir, QLatin1String(step)).arg(count);
}

void keepResult(const QString& dir, const char* step, std::size_t count, double total, double peak)
{
    QFile out(resultPath(dir, step, count));
    if (out.open(QIODevice::WriteOnly))
        out.write(QByteArray::number(total, 'g', 17) + ' ' + QByteArray::number(peak, 'g', 17));
}

// What 200,000 records cost against 100,000, in time and memory, when both were measured.
void printRatios(const QString& dir, const char* step)
{
    const auto read = [&](std::size_t count) -> std::optional<std::pair<double, double>> {
        QFile in(resultPath(dir, step, count));
        if (!in.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QList<QByteArray> fields = in.readAll().split(' ');
        if (fields.size() != 2 || fields[0].toDouble() <= 0 || fields[1].toDouble() <= 0)
            return std::nullopt;
        return std::make_pair(fields[0].toDouble(), fields[1].toDouble());
    };
    const auto small = read(100000), large = read(200000);
    if (small && large)
        std::printf("200000 / 100000: %.2fx the time, %.2fx the memory (goal: at most 2.1x each)\n",
                    large->first / small->first, large->second / small->second);
}

// Opens and unlocks the document write() stored, saves it (timed) and prints the save row.
void save(std::size_t count, const QString& dir)
{
    QXCryptoDoc doc;
    {
        QFile in(filePath(dir, count));
        if (!in.open(QIODevice::ReadOnly) || !doc.readFromData(in.readAll())) {
            std::printf("%10zu  no file\n", count);
            return;
        }
    }
    doc.setPlainPassword(kPassword);
    if (doc.Decript() != 0) {
        std::printf("%10zu  unlock FAILED\n", count);
        return;
    }
    doc.decryptDone();
    // The peak is that of the first save, with the document in memory, as a process that opens
    // a document and saves it has it; later saves reuse what the allocator kept of the earlier
    // ones, more or less well.
    bench::resetPeakMemory();
    // The first save makes the engine's new salt; the timed ones are saves of an unchanged
    // password.
    if (!doc.dataOfType()) {
        std::printf("%10zu  save FAILED\n", count);
        return;
    }
    const double peak = bench::peakMemoryMiB();
    std::optional<QByteArray> file;
    const double total = best([&] {
        file.reset(); // the previous run's file is not held through the next
        file = doc.dataOfType();
    });
    if (!file) {
        std::printf("%10zu  save FAILED\n", count);
        return;
    }

    // The steps of a save on their own: the archives of the parts, AES.
    QByteArray recordsArchive;
    const double archive = best([&] {
        recordsArchive = doc.archivedRecordsForSave();
        doc.archivedCategoriesForSave();
        KeyedArchiver::archivedData(Value(doc.content()->emails()));
    });
    const QByteArray key(32, '\x11'), iv(16, '\x22');
    const double aes = best([&] {
        crypto::aes256Cbc(crypto::CipherDirection::Encrypt, key, iv, recordsArchive,
                          crypto::Padding::Pkcs7);
    });
    // A save lets go of the parts it wrote; encrypting as a lock does holds them again.
    doc.encryptData();
    const double outer = best([&] {
        auto root = Dictionary::create({{"appversion", quint64{40300}},
                                        {"dataArrayData", doc.encryptedForm().records},
                                        {"catArrayData", doc.encryptedForm().categories},
                                        {"emailArrayData", doc.encryptedForm().emails},
                                        {"OSXPlatformDictionary", doc.OSXPlatformDictionary()}});
        KeyedArchiver::archivedData(Value(root));
    });
    const double derive = kSaveDerivations * derivationSeconds();
    std::printf("%10zu %9.1f | %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f | %8.1f\n", count,
                static_cast<double>(file->size()) / (1024.0 * 1024.0), total, archive, derive,
                aes, outer, total - archive - derive - aes - outer, peak);
    keepResult(dir, "save", count, total, peak);
}

// Reads and unlocks the file save() stored (timed) and prints the open row. As the program
// does, the file's bytes are let go of once read into the (locked) document.
void open(std::size_t count, const QString& dir)
{
    const auto readFile = [&]() -> std::optional<QByteArray> {
        QFile in(filePath(dir, count));
        if (!in.open(QIODevice::ReadOnly))
            return std::nullopt;
        return in.readAll();
    };
    if (!readFile()) {
        std::printf("%10zu  no file\n", count);
        return;
    }

    std::unique_ptr<QXCryptoDoc> opened;
    bool read = false;
    qint32 status = -1;
    // The document of the previous run is freed outside the clock. The peak is that of the
    // first run, as a process that opens one document has it: later runs reuse what the
    // allocator kept of the earlier ones, more or less well.
    double total = 0;
    double peak = 0;
    for (int i = 0; i < kRepeats; ++i) {
        opened.reset();
        const double run = bench::seconds([&] {
            opened = std::make_unique<QXCryptoDoc>();
            read = opened->readFromData(readFile().value_or(QByteArray()));
            opened->setPlainPassword(kPassword);
            status = opened->Decript();
        });
        total = i == 0 ? run : std::min(total, run);
        if (i == 0)
            peak = bench::peakMemoryMiB();
    }
    QXCryptoDoc& doc = *opened;
    if (!read || status != 0 || doc.content()->records()->size() != count) {
        std::printf("%10zu  open FAILED (status %d)\n", count, status);
        return;
    }

    // The steps of an unlock on their own: unarchiving the parts, AES, relinking.
    const ArrayPtr savedCategories = doc.getCopyOfCategoryArrayForSaveOperation();
    const QByteArray recordsArchive = doc.archivedRecordsForSave();
    const QByteArray categoriesArchive = doc.archivedCategoriesForSave();
    const QByteArray emailsArchive = KeyedArchiver::archivedData(Value(doc.content()->emails()));
    std::optional<Value> records;
    const double unarchive = best([&] {
        records = KeyedUnarchiver::unarchive(recordsArchive);
        KeyedUnarchiver::unarchive(categoriesArchive);
        KeyedUnarchiver::unarchive(emailsArchive);
    });
    const QByteArray key(32, '\x11'), iv(16, '\x22');
    const std::optional<QByteArray> encrypted = crypto::aes256Cbc(
        crypto::CipherDirection::Encrypt, key, iv, recordsArchive, crypto::Padding::Pkcs7);
    const double aes = best([&] {
        crypto::aes256Cbc(crypto::CipherDirection::Decrypt, key, iv, *encrypted,
                          crypto::Padding::Pkcs7);
    });
    const double relink = best([&] {
        QXCryptoDoc::restoreFromSaveOperationContent(records->toArray(), savedCategories);
    });
    const QByteArray file = readFile().value_or(QByteArray());
    const double outer = best([&] { KeyedUnarchiver::unarchive(file); });
    const double derive = kUnlockDerivations * derivationSeconds();
    records.reset();
    const double freeing = bench::seconds([&] { opened.reset(); });
    std::printf("%10zu %9s | %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f | %8.1f | %8.3f\n", count,
                "", total, unarchive, derive, aes, relink, outer,
                total - unarchive - derive - aes - relink - outer, peak, freeing);
    keepResult(dir, "open", count, total, peak);
}

} // namespace

int main(int argc, char** argv)
{
    MemoryTuning::forLargeDocuments();
    QString writeDir;
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc)
            writeDir = QString::fromLocal8Bit(argv[++i]);
        else
            counts.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (counts.empty())
        counts = {10000, 100000, 200000};
    QTemporaryDir temporary;
    const QString dir = writeDir.isEmpty() ? temporary.path() : writeDir;

    std::printf("Save (dataOfType), seconds; each size in its own process\n");
    std::printf("%10s %9s | %8s %8s %8s %8s %8s %8s | %8s\n", "records", "file MiB", "total",
                "archive", "derive", "AES", "outer", "rest", "peak MiB");
    bench::forEachSizeInChild(counts, [&](std::size_t count) {
        if (!write(count, dir))
            std::printf("%10zu  could not write %s\n", count, qPrintable(filePath(dir, count)));
    });
    bench::forEachSizeInChild(counts, [&](std::size_t count) { save(count, dir); });
    printRatios(dir, "save");

    std::printf("\nOpen (read the file, readFromData, Decript), seconds; each size in its own process\n");
    std::printf("%10s %9s | %8s %8s %8s %8s %8s %8s %8s | %8s | %8s\n", "records", "", "total",
                "unarch.", "derive", "AES", "relink", "outer", "rest", "peak MiB", "free");
    bench::forEachSizeInChild(counts, [&](std::size_t count) { open(count, dir); });
    printRatios(dir, "open");

    std::printf("\narchive / unarch.: the keyed archives of the parts; derive: the %d or %d "
                "key derivations (10000\nrounds each) of a save or an unlock; outer: the file's own "
                "archive of the encrypted parts; rest: what\nis left (check pair, SHA-1, copies "
                "of buffers; the steps are timed apart, after the whole, so\nit can come out "
                "below zero); free: freeing the unlocked document (not in total). Peak: the\n"
                "process's resident memory at most during a first save (of the opened document) "
                "or a first\nopen.\n",
                kSaveDerivations, kUnlockDerivations);
    return 0;
}
