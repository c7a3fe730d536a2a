/*
 * Tests the colour helpers and the label drawer side by side. The colour tests cover converting
 * between RGBA values and dictionaries keyed r, g, b and a, reading partial or malformed
 * dictionaries, the named value transformer that links the two for views, and clamping when a
 * colour is drawn. The label tests check fixed-size geometry for rounded, capsule and arrow
 * shapes, and the limits on image size. The painting test draws into a transparent image and reads
 * pixels back to see where the body landed.
 */
#include "toolkit/color/qxcolorutilosx.h"
#include "toolkit/color/qxlabeldrawer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <limits>

namespace {

TEST(QXColorUtilOSX, DictFromColorGivesFourDoubles)
{
    // 0.5 and 1.0 are exact in both float and double, so the exact equalities below hold even
    // though components are read in single precision.
    const DictionaryPtr d = QXColorUtilOSX::dictFromNSColor(RgbaColor{0.5, 0.5, 0.5, 1.0});
    // The expected list also fixes the order keys() reports, r, g, b, a.
    EXPECT_EQ(d->keys(), (QStringList{"r", "g", "b", "a"}));
    // Every value must be stored as a real, even a whole one such as alpha's 1.0. The key is
    // streamed so a failure names it.
    for (const auto& [key, value] : *d)
        EXPECT_TRUE(value.isReal()) << key.toStdString();
    EXPECT_EQ(d->value("r").toDouble(), 0.5);
    EXPECT_EQ(d->value("a").toDouble(), 1.0);
    // Reading the written dictionary back gives the colour it was made from.
    EXPECT_EQ(QXColorUtilOSX::NSColorFromDict(d), (RgbaColor{0.5, 0.5, 0.5, 1.0}));
}

// One parameter row: a label for the test name, the dictionary to read (which may be null) and the
// colour expected from it.
struct ReadCase {
    const char* label;
    DictionaryPtr dict;
    RgbaColor expected;
};

// Lets googletest show each case by its label instead of dumping the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class ColorFromDictTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ColorFromDictTest, Reads)
{
    EXPECT_EQ(QXColorUtilOSX::NSColorFromDict(GetParam().dict), GetParam().expected);
}

// Each row covers one reading rule. A missing alpha reads 0, so the colour is transparent, and a
// null dictionary reads all zeros. Integers and reals mix freely. Each component passes through
// float, so 0.1 comes back as double(0.1f) rather than 0.1. A string such as "1" is not converted
// and reads 0.
INSTANTIATE_TEST_SUITE_P(
    QXColorUtilOSX, ColorFromDictTest,
    ::testing::Values(
        ReadCase{"missing alpha is transparent", Dictionary::create({{"r", 1}, {"g", 0}, {"b", 0}}),
                 {1, 0, 0, 0}},
        ReadCase{"no dictionary", nullptr, {0, 0, 0, 0}},
        ReadCase{"integers and reals mixed (category default)",
                 Dictionary::create({{"r", 0.75}, {"g", 0.75}, {"b", 0.75}, {"a", 1}}),
                 {0.75, 0.75, 0.75, 1}},
        ReadCase{"components read in single precision",
                 Dictionary::create({{"r", 0.1}, {"g", 0.2}, {"b", 0.3}, {"a", 1.0}}),
                 {double(0.1f), double(0.2f), double(0.3f), 1}},
        ReadCase{"a value that is not a number reads 0",
                 Dictionary::create({{"r", "1"}, {"g", 1}, {"b", 1}, {"a", 1}}), {0, 1, 1, 1}}));

TEST(QXColorUtilOSX, RoundTripKeepsComponents)
{
    // A dictionary read from a document, shown as a colour and stored again.
    const DictionaryPtr stored =
        Dictionary::create({{"r", 0.75}, {"g", 0.25}, {"b", 0.125}, {"a", 1}});
    // 0.75, 0.25 and 0.125 are sums of powers of two and exact in float, so the trip through the
    // single-precision read must return them unchanged.
    const Value back = QXDictToNSColor::valueFromColor(QXDictToNSColor::colorFromValue(Value(stored)));
    ASSERT_TRUE(back.isDictionary());
    EXPECT_EQ(back.toDictionary()->value("r").toDouble(), 0.75);
    EXPECT_EQ(back.toDictionary()->value("g").toDouble(), 0.25);
    EXPECT_EQ(back.toDictionary()->value("b").toDouble(), 0.125);
    EXPECT_EQ(back.toDictionary()->value("a").toDouble(), 1.0);

    // Through the registry, as a view binds it: a dictionary shows as a colour and a picked
    // colour is stored as a dictionary.
    registerColorValueTransformers();
    // The lookup by name only works after registerColorValueTransformers has run.
    const auto named = ValueTransformer::valueTransformerForName("dictToNSColor");
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->allowsReverseTransformation());
    // The stored dictionary goes in wrapped as a variant and must come out convertible to QColor.
    const QVariant shown = named->transformedValue(variantFromValue(Value(stored)));
    ASSERT_TRUE(shown.canConvert<QColor>());
    EXPECT_EQ(shown.value<QColor>(), QColor::fromRgbF(0.75f, 0.25f, 0.125f, 1.0f));
    // In the reverse direction a picked QColor becomes a dictionary; pure red reads r 1 and g 0.
    const Value picked = valueFromVariant(named->reverseTransformedValue(QColor(Qt::red)));
    ASSERT_TRUE(picked.isDictionary());
    EXPECT_EQ(picked.toDictionary()->value("r").toDouble(), 1.0);
    EXPECT_EQ(picked.toDictionary()->value("g").toDouble(), 0.0);
    // Input that is not a dictionary, here a colour name given as a string, yields an invalid
    // variant rather than a colour.
    EXPECT_FALSE(named->transformedValue(QVariant(QStringLiteral("red"))).isValid());
}

TEST(QXColorUtilOSX, OtherColorModelsAreConvertedToRgb)
{
    // Hue 0 with full saturation and value is pure red, so the stored RGB is about 1 and 0 with
    // alpha 1. The tolerance allows for the HSV to RGB conversion.
    const DictionaryPtr fromHsv = QXColorUtilOSX::dictFromNSColor(QColor::fromHsvF(0.0f, 1.0f, 1.0f));
    EXPECT_NEAR(fromHsv->value("r").toDouble(), 1.0, 1e-4);
    EXPECT_NEAR(fromHsv->value("g").toDouble(), 0.0, 1e-4);
    EXPECT_NEAR(fromHsv->value("a").toDouble(), 1.0, 1e-4);
    // A default-constructed QColor is invalid, and its dictionary reads back as all zeros.
    const DictionaryPtr invalid = QXColorUtilOSX::dictFromNSColor(QColor());
    EXPECT_EQ(QXColorUtilOSX::NSColorFromDict(invalid), (RgbaColor{0, 0, 0, 0}));
}

TEST(RgbaColor, DrawingColourIsClampedAndFinite)
{
    // Each component is clamped before scaling: 2.0 gives 255, -1.0 gives 0 and NaN gives 0. Alpha
    // 0.5 is 127.5, which rounds to 128.
    const QColor c = RgbaColor{2.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 0.5}.toQColor();
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 0);
    EXPECT_EQ(c.blue(), 0);
    EXPECT_EQ(c.alpha(), 128);
}

// ---------------------------------------------------------------- label geometry

TEST(QXLabelDrawer, RoundedLabelGeometry)
{
    // For 100 by 15 the body starts at x 1 and is 97 wide, so it ends at 98, leaving columns 0 and
    // 99 outside it. The text is inset 5.2 on each side, 89.6 wide. A title measuring up to
    // fitWidth 89 fits.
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
    // At height 17 each end circle is 17 wide. The left one starts at 1 and the right at 81, so it
    // ends at 98. The straight body runs between them from 9 to 92.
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
    // The left tip sits at x 1, halfway down the height of 20. The corners are at 7 and 97, and
    // the notch cuts 6 in from the right end, to 91.
    EXPECT_EQ(left.arrow, (QPolygonF{{1, 10}, {7, 0}, {97, 0}, {91, 10}, {97, 20}, {7, 20}}));
    const QXLabelGeometry right = QXLabelDrawerExt::rightArrowGeometry(100, 20);
    // The right arrow mirrors it, with the notch at 7 and the tip at 97. Its text starts at 8,
    // just past the notch, and may measure up to 84.
    EXPECT_EQ(right.arrow, (QPolygonF{{7, 10}, {1, 0}, {91, 0}, {97, 10}, {91, 20}, {1, 20}}));
    EXPECT_EQ(right.textRect.x(), 8);
    EXPECT_EQ(right.fitWidth, 84);
}

TEST(QXLabelDrawer, LabelImageSizeIsCheckedAndCapped)
{
    // The image is 2 smaller than the label each way, so 100 by 17 gives 98 by 15. A width of 2
    // leaves nothing, and a height of 0 or a negative width gives no size.
    EXPECT_EQ(QXLabelDrawerExt::labelImageSize(100, 17), QSize(98, 15));
    EXPECT_EQ(QXLabelDrawerExt::labelImageSize(2, 17), std::nullopt);
    EXPECT_EQ(QXLabelDrawerExt::labelImageSize(100, 0), std::nullopt);
    EXPECT_EQ(QXLabelDrawerExt::labelImageSize(std::numeric_limits<qint64>::min(), 17), std::nullopt);
    // A width too large for an image is capped at kMaxLabelExtent instead of overflowing, while
    // the height still loses 2.
    EXPECT_EQ(QXLabelDrawerExt::labelImageSize(std::numeric_limits<qint64>::max(), 17),
              QSize(kMaxLabelExtent, 15));
    // Geometry built from the largest 32-bit sizes must stay within the same cap.
    const QXLabelGeometry huge = QXLabelDrawerExt::roundedLabelGeometry(
        std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::max());
    EXPECT_LE(huge.body.width(), kMaxLabelExtent);
}

// Test measurer: every character is 10 wide, and calls counts how often the drawer asks for a
// width.
class RecordingMeasurer : public QXTextMeasurer {
public:
    double widthOf(const QString& text) const override
    {
        calls++;
        return 10.0 * double(text.size());
    }
    // Mutable because widthOf is const yet must count.
    mutable int calls = 0;
};

TEST(QXLabelDrawer, PaintsTheBackgroundAndFitsTheTitle)
{
    // Same 100 by 15 size as the rounded geometry above, so the empty columns 0 and 99 follow from
    // that body.
    QImage image(100, 15, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    RecordingMeasurer measurer;
    {
        // Scoped so the painter is destroyed and painting ends before any pixel is read.
        QPainter painter(&image);
        // "Generic" has 7 characters, 70 wide with this measurer, which is under the fitWidth of
        // 89.
        QXLabelDrawerExt::drawString(painter, "Generic", {QFont(), Qt::white}, 100, 15,
                                     QColor(255, 0, 0), Qt::black, &measurer);
    }
    EXPECT_EQ(measurer.calls, 1); // 70 points fit in 89
    EXPECT_EQ(image.pixelColor(0, 7).alpha(), 0);          // left of the body
    EXPECT_EQ(image.pixelColor(99, 7).alpha(), 0);         // right of the body
    EXPECT_EQ(image.pixelColor(95, 7), QColor(255, 0, 0)); // inside, past the text

    // A second image checks that a zero width or a negative height draws nothing, so its centre
    // stays transparent.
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
