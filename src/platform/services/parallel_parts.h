#pragma once

// Work on a large number of items (a document's records) split into parts that run at once,
// one thread each. Parts must touch disjoint data, or shared data only atomically.
//
// run() returns once every part has ended. The calling thread runs part 0; a part for which
// no thread can be had runs on the calling thread too, after the others have started, so
// every part always runs exactly once. A part that throws (memory that ran out) ends there;
// the others run on, and once all have ended run() throws the first such exception on the
// calling thread, where the caller can tell the user: it never ends the process.

#include <cstddef>
#include <functional>

class ParallelParts {
public:
    // How many parts `items` make with at least `itemsPerPart` each, within the machine's
    // threads (and at most kMaxParts): 1 when splitting would not pay.
    static std::size_t countFor(std::size_t items, std::size_t itemsPerPart);

    // The first item of `part` when `items` are split into `parts` runs of near-equal size;
    // part `parts` gives `items`.
    static std::size_t begin(std::size_t items, std::size_t parts, std::size_t part)
    {
        return items * part / parts;
    }

    static void run(std::size_t parts, const std::function<void(std::size_t part)>& work);

    // run() over `items` split as begin() does: each(i) once for every item i, a part's items
    // in order on that part's thread.
    template <typename Each>
    static void forEachItem(std::size_t items, std::size_t parts, const Each& each)
    {
        run(parts, [&](std::size_t part) {
            const std::size_t end = begin(items, parts, part + 1);
            for (std::size_t i = begin(items, parts, part); i < end; ++i)
                each(i);
        });
    }

    static constexpr std::size_t kMaxParts = 8;
};
