#pragma once

// Ends the application in an orderly way when the session or a user asks the process to
// stop (SIGTERM, SIGINT, SIGHUP): the handler only wakes the event loop, which then runs
// `onTermination` on the main thread.

#include <functional>

void installTerminationHandler(std::function<void()> onTermination);
