/*
 * Converts RgbaColor to and from QColor, clamping each component to 0..1 on the way out and
 * converting any colour model to RGB on the way in.
 */
#include "toolkit/color/rgba_color.h"

#include <algorithm>
#include <cmath>

namespace {

float unit(double v)
{
    // NaN or infinity becomes 0, since std::clamp would pass NaN through unchanged.
    if (!std::isfinite(v))
        return 0.0f;
    return float(std::clamp(v, 0.0, 1.0));
}

} // namespace

QColor RgbaColor::toQColor() const
{
    return QColor::fromRgbF(unit(red), unit(green), unit(blue), unit(alpha));
}

RgbaColor RgbaColor::fromQColor(const QColor& color)
{
    if (!color.isValid())
        return {};
    const QColor rgb = color.toRgb();
    float r = 0, g = 0, b = 0, a = 0;
    rgb.getRgbF(&r, &g, &b, &a);
    return {double(r), double(g), double(b), double(a)};
}
