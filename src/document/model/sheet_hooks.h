#pragma once

// How a document part shows its sheet without knowing the window: `begin` shows the sheet
// on the document window through the window's sheet queue, with the completion to run when
// it ends; `end` ends it with a code when it is the sheet shown. The window hands a part its
// hooks once the sheet is built; a part without them shows nothing.

#include <functional>

struct SheetHooks {
    std::function<void(std::function<void(int returnCode)> completion)> begin;
    std::function<void(int returnCode)> end;
};
