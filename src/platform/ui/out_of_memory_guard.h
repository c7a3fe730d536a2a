#pragma once

// The last line against memory that runs out: the application hands every event it delivers
// through deliver(), so that a std::bad_alloc that no part of the program caught nearer ends
// the handling of that one event, not the program with its unsaved documents.
//
// - deliver() runs `handle` and gives its answer; when it throws std::bad_alloc, it gives false
//   (the event counts as not handled) and the user is told in an alert, shown from a later
//   pass of the event loop (never from inside the handler that failed). While that alert is
//   waiting or showing, further failures add no alert of their own.
// - Any other exception goes on as before.
// Main thread only. `handle` is called as it is given (no copy, nothing allocated): it runs
// for every event.

#include <new>

class OutOfMemoryGuard {
public:
    OutOfMemoryGuard() = delete;

    template <typename Handle>
    static bool deliver(Handle&& handle)
    {
        try {
            return handle();
        } catch (const std::bad_alloc&) {
            tellOnce();
            return false;
        }
    }

private:
    static void tellOnce();
};
