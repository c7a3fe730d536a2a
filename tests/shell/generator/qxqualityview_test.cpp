/*
 * Renders the two star-rating views into transparent images and reads back the stars drawn,
 * checking how many there are and their colour. starAt samples one pixel at the point the test
 * takes as the middle of a star 16 pixels wide, and sorts it into red, yellow, green or nothing by
 * its channels. stars walks the image from the left at the view's spacing and stops at the first
 * slot without a star.
 */
#include "shell/generator/passwordqualityview.h"
#include "shell/generator/qxqualityview.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

enum class Star { None, Red, Yellow, Green };

// What is drawn at the middle of the star that starts at x.
Star starAt(const QImage& image, int x)
{
    // Samples 8 pixels right of the star's start and 9 pixels from the top, the middle of a star
    // drawn 2 pixels below the top edge.
    const QColor c = image.pixelColor(x + 8, 2 + 7);
    // The image starts transparent, so a nearly transparent pixel means nothing was painted there.
    if (c.alpha() < 128)
        return Star::None;
    if (c.red() > 180 && c.green() < 100)
        return Star::Red;
    if (c.red() > 180 && c.green() > 140)
        return Star::Yellow;
    if (c.green() > 120 && c.red() < 100)
        return Star::Green;
    // Colours between the three bands count as no star, which also ends the row in stars.
    return Star::None;
}

QImage render(QWidget& view)
{
    view.resize(260, 19);
    QImage image(view.size(), QImage::Format_ARGB32);
    // Filling with transparency makes unpainted areas read as Star::None instead of leftover image
    // memory.
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The stars drawn, from the left, at `spacing`.
QList<Star> stars(const QImage& image, int spacing)
{
    QList<Star> found;
    // Stops once a whole 16-pixel star would no longer fit: at width 260 and spacing 15 the last
    // slot is i = 16, since 15 * 16 + 16 = 256.
    for (int i = 0; spacing * i + 16 <= image.width(); ++i) {
        const Star s = starAt(image, spacing * i);
        // The first empty slot ends the row, so stars after a gap are not counted.
        if (s == Star::None)
            break;
        found.append(s);
    }
    return found;
}

TEST(QXQualityViewTest, DrawsOneStarPerPointInTheColourOfTheRating)
{
    const struct {
        int value;
        int count;
        Star colour;
    } cases[] = {{1, 1, Star::Red},   {2, 2, Star::Red},     {3, 3, Star::Yellow}, {4, 4, Star::Yellow},
                 {5, 5, Star::Green}, {10, 10, Star::Green}, {0, 0, Star::None},   {11, 0, Star::None},
                 {-1, 0, Star::None}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        QXQualityView view;
        EXPECT_EQ(view.qualityValue(), 2);
        view.SetQualityValue(c.value);
        // Values outside 1 to 10 are stored as given but draw no star, as the cases 0, 11 and -1
        // show.
        EXPECT_EQ(view.qualityValue(), c.value); // stored unchanged
        const QList<Star> drawn = stars(render(view), 15);
        EXPECT_EQ(drawn.size(), c.count);
        for (Star s : drawn)
            EXPECT_EQ(s, c.colour);
    }
}

TEST(PasswordQualityViewTest, StoresOneLessWithinOneToTenAndWritesTheRating)
{
    const struct {
        int given;
        int value;
        Star colour;
    } cases[] = {{1, 1, Star::Red}, {-7, 1, Star::Red}, {5, 4, Star::Yellow}, {11, 10, Star::Green},
                 {INT_MIN, 1, Star::Red}, {INT_MAX, 10, Star::Green}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        PasswordQualityView view;
        // The cases show that the stored value is one less than the value given, kept within 1 to
        // 10: 5 gives 4, 1 gives 1, -7 gives 1, 11 gives 10, and the two ends of int land on the
        // bounds.
        view.SetQualityValue(c.given);
        EXPECT_EQ(view.qualityValue(), c.value);
        EXPECT_EQ(view.qualityText(), QStringLiteral("%1/10").arg(c.value));
        // This view spaces its stars 19 pixels apart, against 15 for QXQualityView.
        const QList<Star> drawn = stars(render(view), 19);
        EXPECT_EQ(drawn.size(), c.value);
        for (Star s : drawn)
            EXPECT_EQ(s, c.colour);
    }
}

} // namespace
