#pragma once

// Clearing secrets held in Qt's implicitly shared containers.
//
// QByteArray and QString share their buffer between copies. Writing through data() on a
// shared buffer would detach first and wipe only a fresh copy, leaving the secret where it
// was; writing through constData() would change every other holder behind its back (and
// crash on raw, read-only data). So a buffer is overwritten only when this object is its
// sole owner; a shared buffer is merely released here and stays the other owner's to wipe.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <new>

namespace crypto {

// Zeros `bytes` bytes at `p` (OPENSSL_cleanse: not optimised away).
void wipeMemory(void* p, std::size_t bytes);

// An allocator whose memory is wiped before it is freed, for scratch buffers that hold secrets
// on their way elsewhere: a std::vector that grows frees its old buffer through it too.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept
    {
        wipeMemory(p, n * sizeof(T));
        ::operator delete(p);
    }
    template <typename U>
    friend bool operator==(const WipingAllocator&, const WipingAllocator<U>&) { return true; }
};

// Overwrites the bytes of `bytes` with zeros (OPENSSL_cleanse) when `bytes` is the only
// owner of its buffer, then empties `bytes`. Returns true when the buffer was wiped (or
// held nothing), false when it was shared or raw data and was only released.
bool secureWipe(QByteArray& bytes);

// The same for the UTF-16 buffer of a string.
bool secureWipe(QString& text);

// Wipes the given buffer when the scope ends, whichever way it ends.
template <typename T>
class WipeOnExit {
public:
    explicit WipeOnExit(T& buffer) : m_buffer(buffer) {}
    ~WipeOnExit() { secureWipe(m_buffer); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    T& m_buffer;
};

} // namespace crypto
