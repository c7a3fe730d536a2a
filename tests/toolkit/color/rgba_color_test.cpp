/*
 * Checks that drawing clamps components, turning 2.0 into 255 and -1 and NaN into 0, and rounds
 * alpha 0.5 to 128.
 */
#include "toolkit/color/rgba_color.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(RgbaColor, DrawingColourIsClampedAndFinite)
{
    const QColor c = RgbaColor{2.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 0.5}.toQColor();
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 0);
    EXPECT_EQ(c.blue(), 0);
    EXPECT_EQ(c.alpha(), 128);
}

} // namespace
