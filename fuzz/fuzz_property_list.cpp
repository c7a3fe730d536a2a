// Feeds arbitrary bytes to the property-list readers. Whatever they accept must write back as a
// binary plist and read again as the same graph; every object of a binary plist that opens must
// decode or fail cleanly, reachable from the top or not. XML input must also agree with its
// re-encoding through our binary writer and survive being written as XML again. (Values read
// from binary input are not written as XML: XML has no sharing, so a small file can hold a
// graph that expands enormously.)
#include "platform/archive/property_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The binary form of a value as our writer makes it; equal graphs (sharing included) give
// equal bytes, so comparing these stays linear where a deep comparison of a heavily shared
// graph would not.
QByteArray canonicalBytes(const Value& v, bool* nullInside)
{
    QString error;
    const QByteArray bytes = plist::writeBinary(v, &error);
    if (bytes.isEmpty()) {
        // A null object reads as a null Value, which has no property-list form to write.
        if (!error.contains(QLatin1String("null value")))
            std::abort();
        *nullInside = true;
    }
    return bytes;
}

void walkObjects(const QByteArray& bytes)
{
    plist::BinaryPlistReader reader;
    if (!reader.open(bytes))
        return;
    plist::BinaryPlistReader::Object o;
    for (plist::Ref i = 0; i < reader.objectCount() && i < 4096; ++i) {
        plist::BinaryPlistReader::Kind kind;
        const bool known = reader.kind(i, &kind);
        const bool decoded = reader.read(i, o);
        if (decoded && (!known || kind != o.kind))
            std::abort();
        if (decoded && o.refs.size() != (o.kind == plist::BinaryPlistReader::Kind::Dictionary ? 2 * o.count
                                         : o.kind == plist::BinaryPlistReader::Kind::Array
                                                 || o.kind == plist::BinaryPlistReader::Kind::Set
                                             ? o.count
                                             : 0))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto value = plist::read(bytes, &error);
    if (!bytes.startsWith("bplist")) {
        // The XML path: re-encoding through our writer must agree with reading as Values.
        const QByteArray binary = plist::xmlToBinary(bytes);
        if (value.has_value() != !binary.isEmpty())
            std::abort();
        if (value) {
            const auto fromBinary = plist::readBinary(binary);
            if (!fromBinary)
                std::abort();
            bool nullA = false, nullB = false;
            if (canonicalBytes(*value, &nullA) != canonicalBytes(*fromBinary, &nullB) || nullA || nullB)
                std::abort();
            // XML out and in again: after one pass (dates to whole seconds) it must be stable.
            const QByteArray xml = plist::writeXml(*value);
            if (!xml.isEmpty()) {
                const auto reread = plist::readXml(xml);
                if (!reread || plist::writeXml(*reread) != xml)
                    std::abort();
            }
        }
    } else {
        walkObjects(bytes);
    }
    if (!value) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }

    bool nullInside = false;
    const QByteArray again = canonicalBytes(*value, &nullInside);
    if (nullInside)
        return 0;
    const auto back = plist::readBinary(again, &error);
    if (!back)
        std::abort();
    bool nullBack = false;
    if (canonicalBytes(*back, &nullBack) != again)
        std::abort();
    return 0;
}
