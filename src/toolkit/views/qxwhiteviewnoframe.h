#pragma once

// A plain view that fills its area with white, without a frame: the same drawing as
// WhiteView, under the name the other interface descriptions use.
//
// Failure rules: none.

#include "toolkit/views/whiteview.h"

class QXWhiteViewNoFrame : public WhiteView {
public:
    using WhiteView::WhiteView;
};
