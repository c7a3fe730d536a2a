/*
 * Checks the label drawer. It covers fixed-size geometry for rounded, capsule and arrow labels and
 * the checks and cap on image size. It also paints into a transparent image through a fake text
 * measurer, to see that the body is filled and that out-of-range sizes draw nothing.
 */
#include "toolkit/color/qxlabeldrawer.h"

#include "support/fake_text_measurer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <limits>

namespace {

TEST(QXLabelDrawer, RoundedLabelGeometry)
{
    // Width 100 gives a body from 1 to 98 and text inset 5.2 on each side. A title may measure up
    // to 89.
    const QXLabelGeometry g = QXLabelDrawerExt::roundedLabelGeometry(100, 15);
    EXPECT_EQ(g.body, QRectF(1, 0, 97, 15));
    EXPECT_EQ(g.radius, 7);
    EXPECT_DOUBLE_EQ(g.textRect.x(), 5.2);
    EXPECT_DOUBLE_EQ(g.textRect.width(), 100 - 10.4);
    EXPECT_EQ(g.textRect.height(), 15);
    EXPECT_EQ(g.fitWidth, 89);
}

TEST(QXLabelDrawer, CapsuleGeometry)
{
    const QXLabelGeometry g = QXLabelDrawer::capsuleGeometry(100, 17);
    EXPECT_EQ(g.body, QRectF(9, 0, 83, 17));
    EXPECT_EQ(g.leftCircle, QRectF(1, 0, 17, 17));
    EXPECT_EQ(g.rightCircle, QRectF(81, 0, 17, 17));
    EXPECT_DOUBLE_EQ(g.textRect.x(), 5.8);
}

TEST(QXLabelDrawer, ArrowGeometry)
{
    // Points are given from the bottom edge up; the drawing runs top-down.
    const QXLabelGeometry left = QXLabelDrawerExt::leftArrowGeometry(100, 20);
    // The tip is at x 1 and mid-height 10, and the notch is at 91.
    EXPECT_EQ(left.arrow, (QPolygonF{{1, 10}, {7, 0}, {97, 0}, {91, 10}, {97, 20}, {7, 20}}));
    const QXLabelGeometry right = QXLabelDrawerExt::rightArrowGeometry(100, 20);
    EXPECT_EQ(right.arrow, (QPolygonF{{7, 10}, {1, 0}, {91, 0}, {97, 10}, {91, 20}, {1, 20}}));
    EXPECT_EQ(right.textRect.x(), 8);
    EXPECT_EQ(right.fitWidth, 84);
}

TEST(QXLabelDrawer, LabelImageSizeIsCheckedAndCapped)
{
    // Two less each way. Too narrow, zero height or negative inputs give no size, and huge widths
    // are capped.
    EXPECT_EQ(QXLabelDrawerExt::labelImageSize(100, 17), QSize(98, 15));
    EXPECT_EQ(QXLabelDrawerExt::labelImageSize(2, 17), std::nullopt);
    EXPECT_EQ(QXLabelDrawerExt::labelImageSize(100, 0), std::nullopt);
    EXPECT_EQ(QXLabelDrawerExt::labelImageSize(std::numeric_limits<qint64>::min(), 17), std::nullopt);
    EXPECT_EQ(QXLabelDrawerExt::labelImageSize(std::numeric_limits<qint64>::max(), 17),
              QSize(kMaxLabelExtent, 15));
    const QXLabelGeometry huge = QXLabelDrawerExt::roundedLabelGeometry(
        std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::max());
    EXPECT_LE(huge.body.width(), kMaxLabelExtent);
}

TEST(QXLabelDrawer, PaintsTheBackgroundAndFitsTheTitle)
{
    QImage image(100, 15, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // measured.size() is checked below as the number of measurements the drawer asked for.
    FakeTextMeasurer measurer;
    {
        // Scoped so painting ends before pixels are read.
        QPainter painter(&image);
        QXLabelDrawerExt::drawString(painter, "Generic", {QFont(), Qt::white}, 100, 15,
                                     QColor(255, 0, 0), Qt::black, &measurer);
    }
    // "Generic" is 7 characters, 70 wide, so a single measurement is enough.
    EXPECT_EQ(measurer.measured.size(), 1); // 70 points fit in 89
    EXPECT_EQ(image.pixelColor(0, 7).alpha(), 0);          // left of the body
    EXPECT_EQ(image.pixelColor(99, 7).alpha(), 0);         // right of the body
    EXPECT_EQ(image.pixelColor(95, 7), QColor(255, 0, 0)); // inside, past the text

    // A zero width and a negative height must leave this image untouched.
    QImage none(10, 10, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::transparent);
    {
        QPainter painter(&none);
        QXLabelDrawer::drawString(painter, "x", {QFont(), Qt::white}, 0, 10, Qt::red, Qt::black);
        QXLabelDrawerExt::drawString(painter, "x", {QFont(), Qt::white}, 10, -4, Qt::red, Qt::black);
    }
    EXPECT_EQ(none.pixelColor(5, 5).alpha(), 0);
}

} // namespace
