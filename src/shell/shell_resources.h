#pragma once

// The application's images and user guide, compiled into the shell library. They are
// reachable under ":/" once ensureShellResources() has run; it may be called any number
// of times, from the main thread.

void ensureShellResources();
