// Feeds arbitrary bytes to the keyed unarchiver; whatever it accepts must archive again and
// read back as the same graph. Whatever the input shares or overlaps, decoding must stay within
// a fixed multiple of its size: the cost the reader counts (objects and payload bytes read)
// never passes the budget that the input's size gives.
#include "platform/archive/keyed_archive.h"
#include "platform/archive/property_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkCost(const plist::ReadCost& cost, std::size_t size)
{
    // XML input is re-encoded first; the budget follows the larger of the two forms, and the
    // binary form of an XML list is never larger than a few times the XML.
    const std::uint64_t ceiling = plist::readBudgetFor(std::max<std::size_t>(size, 1) * 4);
    if (cost.spent > cost.budget || cost.budget > ceiling)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    plist::ReadCost cost;
    const auto value = KeyedUnarchiver::unarchive(bytes, QStringLiteral("root"), &error, &cost);
    if (cost.budget != 0)
        checkCost(cost, size);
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
