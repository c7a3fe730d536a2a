#include "toolkit/transformers/value_readings.h"

#include "platform/ui/value_transformer.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <limits>

using namespace ValueReadings;

namespace {

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

TEST(ValueReadings, IntValueOfString)
{
    struct Row {
        const char* text;
        std::int32_t expected;
    };
    const Row rows[] = {
        {"42", 42},           {"  42abc", 42},          {"\n\t-17", -17},
        {"+5", 5},            {"abc", 0},               {"", 0},
        {"--1", 0},           {"- 1", 0},               {"2147483647", kIntMax},
        {"2147483648", kIntMax}, {"99999999999999999999", kIntMax},
        {"-2147483648", kIntMin}, {"-2147483649", kIntMin}, {"007", 7},
        {"12.9", 12},         {"\u0661", 0}, // other scripts' digits are not read
    };
    for (const Row& r : rows)
        EXPECT_EQ(intValueOfString(QString::fromUtf8(r.text)), r.expected) << r.text;
}

TEST(ValueReadings, FloatValueOfString)
{
    struct Row {
        const char* text;
        float expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Row rows[] = {
        {"12.5", 12.5f}, {" 1e2x", 100.0f}, {".5", 0.5f},   {"-.25", -0.25f},
        {"1e", 1.0f},    {"1e+", 1.0f},     {"2E-1", 0.2f}, {"abc", 0.0f},
        {".", 0.0f},     {"1,5", 1.0f},     {"1e999", inf}, {"-1e999", -inf},
        {"1e-999", 0.0f}, {"+3", 3.0f},
    };
    for (const Row& r : rows)
        EXPECT_EQ(floatValueOfString(QString::fromUtf8(r.text)), r.expected) << r.text;
}

TEST(ValueReadings, FloatValueOfStringIgnoresTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // A locale with a decimal comma, when the machine has one; the reading must not change.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(floatValueOfString(u"2.5"_qs), 2.5f);
        EXPECT_EQ(floatValueOfString(u"2,5"_qs), 2.0f);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(floatValueOfString(u"2.5"_qs), 2.5f);
}

TEST(ValueReadings, BoolValueOfString)
{
    struct Row {
        const char* text;
        bool expected;
    };
    const Row rows[] = {
        {"YES", true}, {"yes", true}, {"true", true}, {"T", true},   {"no", false},
        {"NO", false}, {"0", false},  {"007", true},  {"-1", true},  {" +0", false},
        {"00", false}, {"", false},   {"x", false},   {"  y", true}, {"0y", true},
        {"9", true},   {"+-1", false}, {"false", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(boolValueOfString(QString::fromUtf8(r.text)), r.expected) << r.text;
}

TEST(ValueReadings, NumbersAreCutToTheirWidth)
{
    struct Row {
        QVariant value;
        std::optional<std::int16_t> s16;
        std::optional<std::int32_t> s32;
        std::optional<std::int64_t> s64;
    };
    const qulonglong uMax = std::numeric_limits<qulonglong>::max();
    const Row rows[] = {
        {QVariant(65536), 0, 65536, 65536},
        {QVariant(40000), -25536, 40000, 40000},
        {QVariant(qlonglong(4294967301LL)), 5, 5, 4294967301LL},
        {QVariant(-1), -1, -1, -1},
        {QVariant(uMax), -1, -1, -1},
        {QVariant(true), 1, 1, 1},
        {QVariant(1.9), 1, 1, 1},
        {QVariant(-1.9), -1, -1, -1},
        {QVariant(std::nan("")), 0, 0, 0},
        {QVariant(1e300), -1, -1, std::numeric_limits<std::int64_t>::max()},
        {QVariant(65537.0f), 1, 65537, 65537},
        {QVariant::fromValue(Value(65537)), 1, 65537, 65537},
        {QVariant(u"5"_qs), std::nullopt, 5, std::nullopt},
        {QVariant(QByteArray("5")), std::nullopt, std::nullopt, std::nullopt},
        {QVariant(), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(shortValue(r.value), r.s16) << r.value.toString().toStdString();
        EXPECT_EQ(intValue(r.value), r.s32) << r.value.toString().toStdString();
        EXPECT_EQ(longValue(r.value), r.s64) << r.value.toString().toStdString();
    }
}

TEST(ValueReadings, FloatBoolAndCount)
{
    EXPECT_EQ(floatValue(QVariant(12)), 12.0f);
    EXPECT_EQ(floatValue(QVariant(1e300)), std::numeric_limits<float>::infinity());
    EXPECT_EQ(floatValue(QVariant(u" 3.5"_qs)), 3.5f);
    EXPECT_EQ(floatValue(QVariant()), std::nullopt);
    EXPECT_EQ(boolValue(QVariant(0.5)), true);
    EXPECT_EQ(boolValue(QVariant(qulonglong(0))), false);
    EXPECT_EQ(boolValue(QVariant(QVariantList{1})), std::nullopt);
    EXPECT_EQ(count(QVariant(QVariantList{1, 2, 3})), 3);
    EXPECT_EQ(count(QVariant::fromValue(Value(Array::create()))), 0);
    EXPECT_EQ(count(QVariant::fromValue(Value(Dictionary::create()))), std::nullopt);
    EXPECT_EQ(count(QVariant(u"abc"_qs)), std::nullopt);
}

TEST(ValueReadings, EqualityAcrossKinds)
{
    EXPECT_TRUE(isEqualObject(QVariant(1), QVariant(1.0)));
    EXPECT_TRUE(isEqualObject(QVariant(true), QVariant(qulonglong(1))));
    EXPECT_TRUE(isEqualObject(QVariant(qlonglong(9007199254740993LL)),
                              QVariant(qulonglong(9007199254740993ULL))));
    EXPECT_FALSE(isEqualObject(QVariant(qlonglong(9007199254740993LL)),
                               QVariant(9007199254740992.0)));
    EXPECT_FALSE(isEqualObject(QVariant(1), QVariant(u"1"_qs)));
    EXPECT_FALSE(isEqualObject(QVariant(), QVariant(0)));
    EXPECT_TRUE(isEqualObject(QVariant(), QVariant()));
    EXPECT_TRUE(isEqualObject(QVariant(QStringList{u"a"_qs}),
                              QVariant::fromValue(Value(Array::create({Value("a")})))));
    EXPECT_FALSE(isEqualObject(QVariant(QVariantList{1}), QVariant(QVariantList{1, 1})));
    auto dict = Dictionary::create({{u"k"_qs, Value(1)}});
    EXPECT_TRUE(isEqualObject(QVariant::fromValue(Value(dict)),
                              QVariant::fromValue(Value(dict->shallowCopy()))));
}

TEST(ValueVariants, ModelValuesCrossTheEdgeUnchanged)
{
    const Value scalars[] = {Value(), Value(true), Value(-5), Value(std::uint64_t(7)),
                             Value(2.5), Value("text"), Value(QByteArray("\x01\x02", 2))};
    for (const Value& v : scalars)
        EXPECT_EQ(valueFromVariant(variantFromValue(v)), v) << Value::typeName(v.type());

    // Containers travel as themselves, so a binding writes back the same object.
    auto array = Array::create({Value(1)});
    const Value back = valueFromVariant(variantFromValue(Value(array)));
    EXPECT_EQ(back.toArray(), array);

    EXPECT_EQ(valueFromVariant(QVariant(3.5f)), Value(3.5));
    EXPECT_EQ(valueFromVariant(QVariant(QVariantList{1, u"a"_qs})),
              Value(Array::create({Value(1), Value("a")})));
    EXPECT_TRUE(valueFromVariant(QVariant(QLocale())).isNull());
}

} // namespace
