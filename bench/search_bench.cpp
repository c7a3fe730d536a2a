// Times the record table's search and sort over generated documents and prints peak memory:
// the first search (every record's text folded once), one keystroke of a search (filter and
// re-arrange, while the table is sorted by name), and sorts by name and by a date.
//
//   keymora_bench_search [count...]     (default: 10000 100000)
//
// Targets at 100,000 records: a keystroke at most 16 ms, a sort by name at most 150 ms, a
// sort by a date at most 50 ms. Each size runs in a process of its own, so that each prints
// its own peak memory. Text is collated in the en_US locale (the "C" locale has no collation).

#include "bench_support.h"

#include "document/model/record.h"
#include "document/search/record_search_filter.h"
#include "document/search/table_sort_rules.h"
#include "platform/services/memory_tuning.h"

#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kRepeats = 5;

// The best and the worst of a few runs: the machine is shared.
struct Timing {
    double best = 1e9;
    double worst = 0;
};

Timing timed(const std::function<void()>& prepare, const std::function<void()>& f)
{
    Timing t;
    for (int i = 0; i < kRepeats; ++i) {
        if (prepare)
            prepare();
        const double s = bench::seconds(f);
        t.best = std::min(t.best, s);
        t.worst = std::max(t.worst, s);
    }
    return t;
}

// A share of the names carry letters outside ASCII, so that folding takes its full path.
ArrayPtr makeContent(std::size_t count)
{
    ArrayPtr records = bench::makeRecords(count);
    static const QString prefixes[] = {QStringLiteral("Stra\u00dfe "), QStringLiteral("\u0130zmir "),
                                       QStringLiteral("Cafe\u0301 "), QStringLiteral("\U0001F511 ")};
    for (std::size_t i = 0; i < records->size(); i += 10) {
        const DictionaryPtr r = records->at(i).toDictionary();
        r->insert(RecordKey::name, prefixes[(i / 10) % 4] + r->value(RecordKey::name).toString());
    }
    return records;
}

ArrayController::SortDescriptor columnSort(const char* column, bool ascending = true)
{
    return *TableSortRules::descriptorForColumn(QString::fromLatin1(column), ascending, 2);
}

void run(std::size_t count)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const ArrayPtr content = makeContent(count);
    ArrayController controller;
    controller.setContent(content);
    auto index = std::make_shared<RecordSearchIndex>();

    auto search = [&](const QString& text) {
        controller.setFilterPredicate(RecordSearchFilter::predicate(index, QString(), text));
    };

    // Sorts, without a filter.
    const Timing byName = timed([&] { controller.setSortDescriptors({}); },
                                [&] { controller.setSortDescriptors({columnSort("name")}); });
    const Timing byDate =
        timed([&] { controller.setSortDescriptors({}); },
              [&] { controller.setSortDescriptors({columnSort("modificationDate", false)}); });

    // Searching while sorted by name, as a user types "bank" letter by letter: the first
    // keystroke folds every record once; later ones reuse the folded text and the order.
    controller.setSortDescriptors({columnSort("name")});
    const double firstSearch = bench::seconds([&] { search(QStringLiteral("b")); });
    const QString typed = QStringLiteral("bank7");
    Timing keystroke;
    for (int round = 0; round < kRepeats; ++round) {
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            const double s = bench::seconds([&] { search(typed.left(n)); });
            if (std::getenv("KEYMORA_BENCH_VERBOSE"))
                std::fprintf(stderr, "  keystroke %lld (%s): %.1f ms, %lld shown\n", static_cast<long long>(n),
                             qPrintable(typed.left(n)), s * 1e3, static_cast<long long>(controller.arrangedCount()));
            keystroke.best = std::min(keystroke.best, s);
            keystroke.worst = std::max(keystroke.worst, s);
        }
        search(QString());
    }
    // A keystroke with a search text outside ASCII (folded by the Unicode library).
    const Timing unicodeKeystroke = timed({}, [&] { search(QStringLiteral("STRASSE")); });
    const qsizetype shown = controller.arrangedCount();

    std::printf("%10zu | %8.1f %8.1f %8.1f %8.1f | %8.1f %8.1f | %8.1f %8.1f | %7lld | %8.1f\n",
                count, firstSearch * 1e3, keystroke.best * 1e3, keystroke.worst * 1e3,
                unicodeKeystroke.worst * 1e3, byName.best * 1e3, byName.worst * 1e3,
                byDate.best * 1e3, byDate.worst * 1e3, static_cast<long long>(shown),
                bench::peakMemoryMiB());
}

} // namespace

int main(int argc, char** argv)
{
    MemoryTuning::forLargeDocuments();
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::strtoull(argv[i], nullptr, 10));
    if (counts.empty())
        counts = {10000, 100000};

    std::printf("Search and sort, milliseconds (targets at 100,000 records: keystroke <= 16, "
                "name sort <= 150, date sort <= 50); each size in its own process\n");
    std::printf("%10s | %8s %8s %8s %8s | %8s %8s | %8s %8s | %7s | %8s\n", "records",
                "1st srch", "key best", "key worst", "key utf", "name best", "name worst",
                "date best", "date worst", "shown", "peak MiB");
    bench::forEachSizeInChild(counts, run);
    return 0;
}
