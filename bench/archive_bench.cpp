// Times the keyed archive both ways on record-like dictionaries and prints peak memory.
//   keymora_bench_archive [count...]     (default: 10000 100000 200000)

#include "bench_support.h"

#include "platform/archive/keyed_archive.h"
#include "platform/services/memory_tuning.h"

#include <cstdio>
#include <cstdlib>

// Reads record counts from the arguments, or uses three default sizes. For each count it generates
// records, times archiving them to bytes and unarchiving them back, and prints one row with the
// archive size, the three timings and the peak memory.
int main(int argc, char** argv)
{
    MemoryTuning::forLargeDocuments();
    std::vector<std::size_t> counts;
    // An argument that is not a number parses as 0, so it runs an empty benchmark.
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::strtoull(argv[i], nullptr, 10));
    if (counts.empty())
        counts = {10000, 100000, 200000};

    std::printf("%10s %12s %12s %12s %12s %12s\n", "records", "archive MiB", "generate s",
                "archive s", "unarchive s", "peak MiB");
    // Each count runs in a child process, so every row's peak is its own.
    bench::forEachSizeInChild(counts, [](std::size_t count) {
        ArrayPtr records;
        const double generate = bench::seconds([&] { records = bench::makeRecords(count); });
        QByteArray bytes;
        const double archive = bench::seconds([&] { bytes = KeyedArchiver::archivedData(Value(records)); });
        std::optional<Value> back;
        const double unarchive = bench::seconds([&] { back = KeyedUnarchiver::unarchive(bytes); });
        // A round trip counts as good only if it gives back an array of the same length.
        if (bytes.isEmpty() || !back || !back->isArray() || back->toArray()->size() != count) {
            std::printf("%10zu  FAILED\n", count);
            return;
        }
        std::printf("%10zu %12.1f %12.3f %12.3f %12.3f %12.1f\n", count,
                    static_cast<double>(bytes.size()) / (1024.0 * 1024.0), generate, archive,
                    unarchive, bench::peakMemoryMiB());
    });
    return 0;
}
