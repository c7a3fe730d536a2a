#include "platform/crypto/secure_bytes.h"

#include <openssl/crypto.h>

namespace crypto {

void wipeMemory(void* p, std::size_t bytes)
{
    if (p && bytes)
        OPENSSL_cleanse(p, bytes);
}

namespace {

// Wipes the whole allocation of a sole-owned Qt array, not only [begin, end): after a
// removal from the front or a shrink the old bytes may still sit before begin or past end.
template <typename Container>
bool wipeContainer(Container& container)
{
    auto& pointer = container.data_ptr();
    const bool holdsNothing = container.isEmpty() && pointer.constAllocatedCapacity() == 0;
    if (pointer.isShared()) {
        // Shared, static or raw data: not ours to overwrite.
        container.clear();
        return holdsNothing;
    }
    auto* allocationStart = pointer.data() - pointer.freeSpaceAtBegin();
    const qsizetype elements = pointer.constAllocatedCapacity();
    if (elements > 0)
        OPENSSL_cleanse(allocationStart, static_cast<size_t>(elements) * sizeof(*allocationStart));
    container.clear();
    return true;
}

} // namespace

bool secureWipe(QByteArray& bytes)
{
    return wipeContainer(bytes);
}

bool secureWipe(QString& text)
{
    return wipeContainer(text);
}

} // namespace crypto
