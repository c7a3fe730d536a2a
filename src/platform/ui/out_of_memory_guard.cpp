#include "platform/ui/out_of_memory_guard.h"

#include <cstdlib>
#include <utility>

#include <unistd.h>

namespace {

std::function<void()>& lastResort()
{
    static std::function<void()> function;
    return function;
}

bool ending = false;

// Straight to the descriptor: nothing allocated.
void say(const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= std::size_t(n);
    }
}

template <std::size_t N>
void say(const char (&text)[N])
{
    say(text, N - 1);
}

} // namespace

void OutOfMemoryGuard::setLastResort(std::function<void()> function)
{
    lastResort() = std::move(function);
}

void OutOfMemoryGuard::endAfterRunningOut()
{
    // Memory that runs out again within the last resort (an event it lets through) ends at once.
    if (ending)
        std::_Exit(kExitStatus);
    ending = true;
    say("Keymora: memory ran out while an event was handled; writing what can be written, then ending.\n");
    if (lastResort()) {
        try {
            lastResort()();
        } catch (...) {
            say("Keymora: not everything could be written.\n");
        }
    }
    std::_Exit(kExitStatus);
}
