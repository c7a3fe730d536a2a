#pragma once

// A colour as four floating-point components (red, green, blue, alpha, 0.0 to 1.0, in the
// calibrated RGB space of the documents). Colours are held this way, not as QColor, so
// that a component read from a document is written back as it was read (QColor keeps
// 16 bits per component).

#include <QColor>

struct RgbaColor {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;

    // For drawing: components clamped to 0..1, a non-finite one read as 0.
    QColor toQColor() const;
    // Any QColor (RGB, HSV, HSL, CMYK, named) converted to RGB; an invalid one gives all 0.
    static RgbaColor fromQColor(const QColor& color);

    friend bool operator==(const RgbaColor&, const RgbaColor&) = default;
};
