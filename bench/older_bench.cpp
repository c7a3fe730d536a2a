// Times opening a document of an older generation (readFromData + Decript): every field of
// every record a Blowfish message of its own.
//
//   keymora_bench_older [count...]     (default: 10000)
//
// The document is generated in memory as a version 21207 file (the generation with the most
// fields per record: eleven) with eight categories, then read and unlocked a few times; the
// best time is printed with the number of fields decrypted and the peak memory.

#include "bench_support.h"

#include "document/crypto/qxcrypto.h"
#include "document/format/qxcryptodoc.h"
#include "platform/archive/keyed_archive.h"
#include "platform/services/memory_tuning.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Builds an in-memory keyed archive whose root holds the version number, the record array and the
// category array, with each value encrypted on its own by one QXCrypto engine set up from the
// document field IV and the password. run turns those bytes into a fresh QXCryptoDoc on every
// repeat, gives it the same password and times read and unlock as one step. A nonzero status from
// Decript ends that size early without printing a timing. main collects the counts and hands each
// one to forEachSizeInChild.
const QString kPassword = QStringLiteral("bench-password");
constexpr int kRepeats = 3;
constexpr int kCategories = 8;

QByteArray olderDocument(std::size_t count)
{
    QXCrypto engine(QXCrypto::documentFieldIV(), kPassword);
    // Each call encrypts its string as a separate message, so every field in the archive is its
    // own ciphertext.
    const auto text = [&](const QString& s) { return *engine.cryptString(s); };

    auto catArray = Array::create();
    // The colour is archived once, then encrypted again for each of its two uses, so each category
    // has three messages.
    const QByteArray color = [] {
        auto c = OpaqueObject::create();
        c->className = "NSColor";
        c->classes = {"NSColor", "NSObject"};
        OpaqueObject::Node space, rgb;
        space.value = qint64{1};
        rgb.value = QByteArray("0.25 0.5 1", 10);
        c->fields = {{"NSColorSpace", space}, {"NSRGB", rgb}};
        return KeyedArchiver::archivedData(Value(c));
    }();
    for (int i = 0; i < kCategories; ++i) {
        catArray->append(Dictionary::create({{"cat_category", text(QString("Category %1").arg(i))},
                                             {"cat_backColor", *engine.cryptData(color)},
                                             {"cat_textColor", *engine.cryptData(color)}}));
    }
    auto dataArray = Array::create();
    dataArray->reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The plaintext record i supplies the text. Only the category, the dates and the usage
        // count are made up here.
        const DictionaryPtr r = bench::makeRecord(static_cast<std::uint32_t>(i));
        dataArray->append(Dictionary::create({
            {"category", text(QString("Category %1").arg(i % kCategories))},
            {"account", text(r->value("account").toString())},
            {"name", text(r->value("name").toString())},
            {"note", text(r->value("note").toString())},
            {"password", text(r->value("password").toString())},
            {"url", text(r->value("url").toString())},
            {"email", text(r->value("email").toString())},
            {"userID", text(r->value("userID").toString())},
            {"creationDate", text("2012-06-01 10:20:30 +0200")},
            {"modificationDate", text("2013-07-02 11:21:31 +0200")},
            {"usageCount", *engine.cryptLongToInt32(qint64(i % 50))},
        }));
    }
    auto root = Dictionary::create({{"appversion", quint64{21207}}, {"dataArray", dataArray},
                                    {"catArray", catArray}});
    return KeyedArchiver::archivedData(Value(root));
}

void run(std::size_t count)
{
    const QByteArray file = olderDocument(count);
    // Starting this high means the first measured time always replaces it.
    double fastest = 1e9;
    std::size_t records = 0;
    for (int i = 0; i < kRepeats; ++i) {
        // A new document on each repeat keeps one run's decrypted state out of the next run's
        // timing.
        QXCryptoDoc doc;
        qint32 status = -1;
        const double t = bench::seconds([&] {
            doc.readFromData(file);
            doc.setPlainPassword(kPassword);
            status = doc.Decript();
        });
        if (status != 0) {
            std::printf("older %zu records: unlock failed with status %d\n", count, status);
            return;
        }
        // The printed count comes from the decrypted content rather than from the count requested.
        records = doc.content()->records()->size();
        fastest = std::min(fastest, t);
    }
    // There are eleven fields per record and three per category. For 10000 records this gives
    // 110000 + 24 = 110024 fields.
    const std::size_t fields = count * 11 + kCategories * 3;
    std::printf("older generation (21207), %zu records, %.1f MiB file: open + unlock %.3f s "
                "(%zu fields, %.2f us each), peak memory %.0f MiB\n",
                records, file.size() / 1048576.0, fastest, fields, fastest * 1e6 / double(fields),
                bench::peakMemoryMiB());
}

} // namespace

int main(int argc, char** argv)
{
    MemoryTuning::forLargeDocuments();
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)));
    if (counts.empty())
        counts = {10000};
    bench::forEachSizeInChild(counts, run);
    return 0;
}
