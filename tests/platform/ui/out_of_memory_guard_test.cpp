#include "platform/ui/out_of_memory_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include <unistd.h>

namespace {

// A handler that does not fail is answered as it answered; an exception other than running
// out of memory is not the guard's.
TEST(OutOfMemoryGuardTest, HandlersThatDoNotRunOutAreAnsweredAsTheyAnswer)
{
    EXPECT_TRUE(OutOfMemoryGuard::deliver([] { return true; }));
    EXPECT_FALSE(OutOfMemoryGuard::deliver([] { return false; }));
    EXPECT_THROW(OutOfMemoryGuard::deliver([]() -> bool { throw std::runtime_error("not memory"); }),
                 std::runtime_error);
}

// Memory that runs out in an event's handler ends the program, in every case with the guard's
// status and a line saying why, after the last resort ran: also when there is none, when the
// last resort itself runs out of memory, and when it delivers an event that runs out again.
// Each case runs in a child process.
TEST(OutOfMemoryGuardTest, RunningOutEndsTheProgramAfterTheLastResort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto runOut = []() -> bool { throw std::bad_alloc(); };
    struct Case {
        const char* what;
        std::function<void()> lastResort;
        const char* says;
    };
    const Case cases[] = {
        {"no last resort", {}, "memory ran out while an event was handled"},
        {"a last resort that writes",
         [] {
             const char line[] = "written by the last resort\n";
             [[maybe_unused]] const auto n = ::write(STDERR_FILENO, line, sizeof line - 1);
         },
         "then ending.\nwritten by the last resort\n"},
        {"a last resort that runs out", [] { throw std::bad_alloc(); }, "not everything could be written"},
        {"a last resort whose event runs out",
         [runOut] { OutOfMemoryGuard::deliver(runOut); }, "memory ran out while an event was handled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                OutOfMemoryGuard::setLastResort(c.lastResort);
                OutOfMemoryGuard::deliver(runOut);
                std::abort(); // never reached: deliver does not return
            },
            ::testing::ExitedWithCode(OutOfMemoryGuard::kExitStatus), c.says);
    }
}

} // namespace
