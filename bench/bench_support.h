#pragma once

// Shared pieces of the benchmark programs: realistic generated records, a clock, and the
// process's peak memory.

#include "platform/value/value.h"

#include <chrono>
#include <functional>
#include <vector>

namespace bench {

// What the generated texts hold. Ascii: plain ASCII in every field. NonAscii: as Ascii, but
// every name also holds an accented Latin letter and a CJK character, and every note is two
// lines, each with an accented letter (so that names and notes are archived as UTF-16).
enum class TextKind { Ascii, NonAscii };

// A record as a document file holds it: 13 keys (one shared string each, as in a document
// read from a file), realistic field lengths, deterministic. The records of makeRecords share
// one key list, as records read from a file do.
DictionaryPtr makeRecord(std::uint32_t index, std::uint32_t seed = 1, TextKind kind = TextKind::Ascii);
ArrayPtr makeRecords(std::size_t count, std::uint32_t seed = 1, TextKind kind = TextKind::Ascii);

// Seconds taken by f.
double seconds(const std::function<void()>& f);

// Peak resident memory of this process so far (or since resetPeakMemory()), in MiB.
double peakMemoryMiB();
// Starts the peak over from the memory in use now (Linux with glibc).
void resetPeakMemory();

// Runs f(count) in a child process for each count, so that each reports its own peak memory.
void forEachSizeInChild(const std::vector<std::size_t>& counts,
                        const std::function<void(std::size_t)>& f);

} // namespace bench
