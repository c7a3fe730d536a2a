// Feeds arbitrary bytes to the keyed unarchiver; whatever it accepts must archive again and
// read back as the same graph.
#include "platform/archive/keyed_archive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto value = KeyedUnarchiver::unarchive(bytes);
    if (!value)
        return 0;
    const QByteArray again = KeyedArchiver::archivedData(*value);
    if (again.isEmpty())
        return 0; // graphs with shared nodes deeper than the limit may be refused on the way out
    const auto back = KeyedUnarchiver::unarchive(again);
    if (!back || !(*back == *value))
        std::abort();
    return 0;
}
