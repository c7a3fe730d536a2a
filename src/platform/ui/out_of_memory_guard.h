#pragma once

// The last line against memory that runs out: the application hands every event it delivers
// through deliver(). A std::bad_alloc that no part of the program caught nearer (open, save,
// lock and unlock catch their own) has passed through the toolkit's code, which is built
// without exceptions and is left half done (a painter still active, a layout half made): the
// program does not carry on from there.
//
// - deliver() runs `handle` and gives its answer. When it throws std::bad_alloc, the program
//   ends: a line on standard error says why, the last resort (setLastResort: the application
//   writes what can be written through its close-all path) runs once, and the process ends
//   at once with status kExitStatus, without running anything else of the toolkit (no alert,
//   no further event). A last resort that fails (it throws, memory runs out again) or a
//   failure inside it still ends the program the same way. Never crashes, never returns then.
// - Any other exception goes on as before.
// Main thread only. `handle` is called as it is given (no copy, nothing allocated): it runs
// for every event.

#include <functional>
#include <new>

class OutOfMemoryGuard {
public:
    OutOfMemoryGuard() = delete;

    static constexpr int kExitStatus = 3;

    template <typename Handle>
    static bool deliver(Handle&& handle)
    {
        try {
            return handle();
        } catch (const std::bad_alloc&) {
            endAfterRunningOut();
        }
    }

    // What to run before the program ends for want of memory; nothing by default.
    static void setLastResort(std::function<void()> lastResort);

private:
    [[noreturn]] static void endAfterRunningOut();
};
