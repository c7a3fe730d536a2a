/*
 * Reports the primary screen's free area and height, with a 1920 x 1080 fallback when there is no
 * screen, and turns stored lengths into bounded whole pixels.
 */
#include "document/window/screen_geometry.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace screen_geometry {

QRect availableArea()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect(0, 0, 1920, 1080);
}

int screenHeight()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry().height();
    return 1080;
}

int clampedLength(double value, int lo, int hi)
{
    if (!std::isfinite(value))
        return 0;
    // hi below lo collapses the range to lo, which keeps std::clamp valid: value 50, lo 300, hi
    // 200 gives 300; 12.5 within range rounds to 13.
    const double bounded = std::clamp(value, double(lo), double(std::max(lo, hi)));
    return int(std::lround(bounded));
}

} // namespace screen_geometry
