#pragma once

// The application's images and user guide, compiled into the shell library. They are
// reachable under ":/" once ensureShellResources() has run; it may be called any number
// of times, from the main thread.

void ensureShellResources();

class QIcon;

// The application's icon for its windows: the installed theme's "keymora" icon, or, where the
// theme has none (the program run from its build folder), the one built in at every size.
QIcon applicationIcon();
