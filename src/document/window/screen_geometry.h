#pragma once

// The screen as the document window sees it, and the conversion of stored lengths to pixels.
// Stored lengths come from files: anything not finite reads as 0, everything else is kept
// within the given bounds.

#include <QRect>

namespace screen_geometry {

// The primary screen's area free for windows (a 1920 x 1080 screen without one).
QRect availableArea();
// The primary screen's full height (1080 without a screen).
int screenHeight();
// A length read from a file, limited to [lo, hi]; 0 for anything not finite.
int clampedLength(double value, int lo, int hi);

} // namespace screen_geometry
