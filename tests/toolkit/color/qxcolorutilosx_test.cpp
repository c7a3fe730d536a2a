/*
 * Tests conversion between RGBA colours and dictionaries keyed r, g, b and a. Writing gives four
 * reals, and reading copes with missing, mixed, null or non-numeric values. The named transformer
 * converts in both directions for views, and colours in other models are stored as RGB.
 */
#include "toolkit/color/qxcolorutilosx.h"

#include <gtest/gtest.h>

namespace {

TEST(QXColorUtilOSX, DictFromColorGivesFourDoubles)
{
    // 0.5 and 1.0 are exact in float, so exact comparisons hold after the single-precision read.
    const DictionaryPtr d = QXColorUtilOSX::dictFromNSColor(RgbaColor{0.5, 0.5, 0.5, 1.0});
    EXPECT_EQ(d->keys(), (QStringList{"r", "g", "b", "a"}));
    // Every value must be a real, even alpha's 1.0. The key is streamed so a failure names it.
    for (const auto& [key, value] : *d)
        EXPECT_TRUE(value.isReal()) << key.toStdString();
    EXPECT_EQ(d->value("r").toDouble(), 0.5);
    EXPECT_EQ(d->value("a").toDouble(), 1.0);
    EXPECT_EQ(QXColorUtilOSX::NSColorFromDict(d), (RgbaColor{0.5, 0.5, 0.5, 1.0}));
}

struct ReadCase {
    const char* label;
    DictionaryPtr dict;
    RgbaColor expected;
};

// Names each parameter case after its label in test output.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class ColorFromDictTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ColorFromDictTest, Reads)
{
    EXPECT_EQ(QXColorUtilOSX::NSColorFromDict(GetParam().dict), GetParam().expected);
}

// A missing alpha reads 0 and so is transparent, and null reads all zeros. 0.1 comes back as
// double(0.1f), and the string "1" reads 0.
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
    // The components are exact binary fractions, so the float read keeps them equal.
    const Value back = QXDictToNSColor::valueFromColor(QXDictToNSColor::colorFromValue(Value(stored)));
    ASSERT_TRUE(back.isDictionary());
    EXPECT_EQ(back.toDictionary()->value("r").toDouble(), 0.75);
    EXPECT_EQ(back.toDictionary()->value("g").toDouble(), 0.25);
    EXPECT_EQ(back.toDictionary()->value("b").toDouble(), 0.125);
    EXPECT_EQ(back.toDictionary()->value("a").toDouble(), 1.0);

    // Through the registry, as a view binds it: a dictionary shows as a colour and a picked
    // colour is stored as a dictionary.
    registerColorValueTransformers();
    // Found by name only after registerColorValueTransformers has run.
    const auto named = ValueTransformer::valueTransformerForName("dictToNSColor");
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->allowsReverseTransformation());
    const QVariant shown = named->transformedValue(variantFromValue(Value(stored)));
    ASSERT_TRUE(shown.canConvert<QColor>());
    EXPECT_EQ(shown.value<QColor>(), QColor::fromRgbF(0.75f, 0.25f, 0.125f, 1.0f));
    // A picked pure red must come back as a dictionary with r 1 and g 0.
    const Value picked = valueFromVariant(named->reverseTransformedValue(QColor(Qt::red)));
    ASSERT_TRUE(picked.isDictionary());
    EXPECT_EQ(picked.toDictionary()->value("r").toDouble(), 1.0);
    EXPECT_EQ(picked.toDictionary()->value("g").toDouble(), 0.0);
    // A string is not a dictionary, so no colour results and the variant is invalid.
    EXPECT_FALSE(named->transformedValue(QVariant(QStringLiteral("red"))).isValid());
}

TEST(QXColorUtilOSX, OtherColorModelsAreConvertedToRgb)
{
    // Hue 0 with full saturation and value is red. The tolerance covers the HSV to RGB conversion.
    const DictionaryPtr fromHsv = QXColorUtilOSX::dictFromNSColor(QColor::fromHsvF(0.0f, 1.0f, 1.0f));
    EXPECT_NEAR(fromHsv->value("r").toDouble(), 1.0, 1e-4);
    EXPECT_NEAR(fromHsv->value("g").toDouble(), 0.0, 1e-4);
    EXPECT_NEAR(fromHsv->value("a").toDouble(), 1.0, 1e-4);
    // An invalid QColor stores a dictionary that reads back as all zeros.
    const DictionaryPtr invalid = QXColorUtilOSX::dictFromNSColor(QColor());
    EXPECT_EQ(QXColorUtilOSX::NSColorFromDict(invalid), (RgbaColor{0, 0, 0, 0}));
}

} // namespace
