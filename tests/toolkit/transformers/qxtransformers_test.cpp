/*
 * Checks value transformers, which map a QVariant forward and, for some, back. Every expected
 * value is compared through sameResult, which also demands the same metatype, so each row pins the
 * kind of result as well as its value. The main table covers 16-bit and 32-bit number readings,
 * row heights, arrays, strings, products and membership. After registerToolkitValueTransformers
 * fills the name registry, other tests check each registered name's declared result class and
 * reversibility, the registry's replace and remove rules, class-name caching, and one-way binding
 * of the array count. The rest cover date tags read from one clock reading, PNG to image to TIFF,
 * and text taken out of keyed archives.
 */
#include "toolkit/transformers/qxtransformers.h"

#include "platform/archive/keyed_archive.h"
#include "platform/ui/binding.h"
#include "toolkit/transformers/value_readings.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>

namespace {

using TransformerPtr = std::shared_ptr<ValueTransformer>;

// An invalid QVariant, used throughout as "no value" for both inputs and expected results.
const QVariant kNone;

QString describe(const QVariant& v)
{
    // Checked first because an invalid variant has no type name to print.
    if (!v.isValid())
        return QStringLiteral("<no value>");
    QString text;
    // Lists are shown by item count rather than by their text.
    if (v.metaType().id() == QMetaType::QVariantList)
        text = QStringLiteral("list of %1").arg(v.toList().size());
    else
        text = v.toString();
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.metaType().name()), text);
}

// Same kind (int, bool, float, string, ...) and same value; no value matches only no value.
::testing::AssertionResult sameResult(const QVariant& actual, const QVariant& expected)
{
    if (!expected.isValid() && !actual.isValid())
        return ::testing::AssertionSuccess();
    // QVariant equality alone compares numbers across types, so int 1 and double 1.0 would match;
    // the metatype check makes i(1) and b(true) different results.
    if (actual.isValid() && expected.isValid() && actual.metaType() == expected.metaType() &&
        actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << describe(actual).toStdString() << ", expected "
           << describe(expected).toStdString();
}

// One table row: `reverse` picks reverseTransformedValue over transformedValue, and `transformer`
// may be shared by several rows.
struct Case {
    const char* label;
    TransformerPtr transformer;
    bool reverse;
    QVariant input;
    QVariant expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.label;
}

template <typename T, typename... Args>
TransformerPtr make(Args&&... args)
{
    // Forwards constructor arguments and hands the object back through the base pointer the table
    // stores.
    return std::make_shared<T>(std::forward<Args>(args)...);
}

// Shared instances named like the registry entries checked later, reused across rows.
const TransformerPtr valueIs0 = make<QXValueIsEqualToRef>(0);
const TransformerPtr valueIs1 = make<QXValueIsEqualToRef>(1);
const TransformerPtr valueIs3 = make<QXValueIsEqualToRef>(3);
const TransformerPtr valueNot0 = make<QXValueNotEqualToRef>(0);
const TransformerPtr ret1ifnot0 = make<QX1IfNot0>();
const TransformerPtr heightAmplifier = make<QXHeightForFontSize>();
const TransformerPtr bool2Num = make<QXNumberBoolToNumberNum>();

constexpr bool F = false; // forward
constexpr bool R = true;  // reverse

// Each helper builds a QVariant of one exact type, so an expected value fixes the kind as well as
// the number.
QVariant i(int n) { return QVariant(n); }
QVariant b(bool v) { return QVariant(v); }
QVariant f(float v) { return QVariant(v); }
QVariant s(const char* text) { return QVariant(QString::fromUtf8(text)); }
QVariant ll(qlonglong n) { return QVariant(n); }
QVariant d(double v) { return QVariant(v); }
// A list of n ints, 0 to n-1; only its length matters to the array rows.
QVariant list(int n)
{
    QVariantList items;
    for (int k = 0; k < n; ++k)
        items.append(k);
    return items;
}

class TransformerTable : public ::testing::TestWithParam<Case> {};

TEST_P(TransformerTable, GivesValueOfItsKind)
{
    const Case& c = GetParam();
    const QVariant actual = c.reverse ? c.transformer->reverseTransformedValue(c.input)
                                      : c.transformer->transformedValue(c.input);
    EXPECT_TRUE(sameResult(actual, c.expected));
}

// 16-bit rows: 65536 wraps to 0 and 65537 to 1, while 40000 reads as 40000 - 65536 = -25536, so it
// is not greater than 0 but is smaller. A reference of 40000 is never equal because the input read
// as -25536 never matches it. Strings and byte arrays are not numbers and give no value.
INSTANTIATE_TEST_SUITE_P(
    NamedAndClasses, TransformerTable,
    ::testing::Values(
        // 16-bit comparisons: no value stays no value; numbers are cut to 16 bits.
        Case{"valueIs0 no value", valueIs0, F, kNone, kNone},
        Case{"valueIs0 0", valueIs0, F, i(0), i(1)},
        Case{"valueIs0 65536 wraps to 0", valueIs0, F, ll(65536), i(1)},
        Case{"valueIs0 65537", valueIs0, F, ll(65537), i(0)},
        Case{"valueIs1 65537 wraps to 1", valueIs1, F, ll(65537), i(1)},
        Case{"valueIs1 true", valueIs1, F, b(true), i(1)},
        Case{"valueIs1 1.9 truncates", valueIs1, F, d(1.9), i(1)},
        Case{"valueIs3 unsigned 3", valueIs3, F, QVariant(qulonglong(3)), i(1)},
        Case{"valueIs0 string is no number", valueIs0, F, s("0"), kNone},
        Case{"valueIs0 data is no number", valueIs0, F, QVariant(QByteArray("\0", 1)), kNone},
        Case{"valueIs0 model Value", valueIs0, F, QVariant::fromValue(Value(0)), i(1)},
        Case{"valueNot0 no value", valueNot0, F, kNone, kNone},
        Case{"valueNot0 0", valueNot0, F, i(0), i(0)},
        Case{"valueNot0 5", valueNot0, F, i(5), i(1)},
        Case{"valueNot0 65536 reads 0", valueNot0, F, ll(65536), i(0)},
        Case{"greater: 40000 reads -25536", make<QXValueIsGreaterOfRef>(0), F, ll(40000), i(0)},
        Case{"greater: 32767", make<QXValueIsGreaterOfRef>(0), F, i(32767), i(1)},
        Case{"smaller: 40000 reads -25536", make<QXValueIsSmallerOfRef>(0), F, ll(40000), i(1)},
        Case{"1IfEqual: 40000 equals -25536", make<QX1IfEqualToRef>(-25536), F, ll(40000), i(1)},
        Case{"1IfEqual: ref beyond 16 bits never equal", make<QX1IfEqualToRef>(40000), F,
             ll(40000), i(0)},
        Case{"1IfEqual no value", make<QX1IfEqualToRef>(), F, kNone, kNone},
        Case{"QXValueIs7 plain init", make<QXValueIs7>(), F, i(7), i(1)},
        Case{"QXValueIs7 other", make<QXValueIs7>(), F, i(6), i(0)},
        // Reverse of the equality: the reference for true, no value otherwise.
        Case{"valueIs3 reverse true", valueIs3, R, b(true), i(3)},
        Case{"valueIs3 reverse false", valueIs3, R, b(false), kNone},
        Case{"valueIs3 reverse no value", valueIs3, R, kNone, kNone},
        Case{"valueIs3 reverse number 2", valueIs3, R, i(2), i(3)},
        Case{"valueIs3 reverse string YES", valueIs3, R, s("YES"), i(3)},
        // 32-bit readings.
        Case{"ret1ifnot0 no value", ret1ifnot0, F, kNone, i(0)},
        Case{"ret1ifnot0 0", ret1ifnot0, F, i(0), i(0)},
        Case{"ret1ifnot0 7", ret1ifnot0, F, i(7), i(1)},
        Case{"ret1ifnot0 65536 (32 bits)", ret1ifnot0, F, ll(65536), i(1)},
        Case{"ret1ifnot0 2^32 wraps to 0", ret1ifnot0, F, ll(4294967296LL), i(0)},
        Case{"ret1ifnot0 0.5 truncates", ret1ifnot0, F, d(0.5), i(0)},
        Case{"ret1ifnot0 string 12abc", ret1ifnot0, F, s(" 12abc"), i(1)},
        Case{"ret1ifnot0 string abc", ret1ifnot0, F, s("abc"), i(0)},
        Case{"ret1ifnot0 data", ret1ifnot0, F, QVariant(QByteArray("1")), i(0)},
        Case{"IntToBool no value", make<QXIntToBool>(), F, kNone, b(false)},
        Case{"IntToBool 3", make<QXIntToBool>(), F, i(3), b(true)},
        Case{"IntToBool string 0", make<QXIntToBool>(), F, s("0"), b(false)},
        Case{"IntToBool reverse true", make<QXIntToBool>(), R, b(true), i(1)},
        Case{"IntToBool reverse false", make<QXIntToBool>(), R, b(false), i(0)},
        Case{"IntToBool reverse no value", make<QXIntToBool>(), R, kNone, i(0)},
        Case{"NegateIntToBool no value", make<QXNegateIntToBool>(), F, kNone, b(true)},
        Case{"NegateIntToBool 0", make<QXNegateIntToBool>(), F, i(0), b(true)},
        Case{"NegateIntToBool 2", make<QXNegateIntToBool>(), F, i(2), b(false)},
        Case{"NegateIntToBool reverse no value", make<QXNegateIntToBool>(), R, kNone, i(1)},
        Case{"NegateIntToBool reverse true", make<QXNegateIntToBool>(), R, b(true), i(0)},
        Case{"NegateIntToBool reverse false", make<QXNegateIntToBool>(), R, b(false), i(1)},
        // Row heights in single precision.
        Case{"heightAmplifier 12", heightAmplifier, F, i(12), i(18)},
        Case{"heightAmplifier 10", heightAmplifier, F, i(10), i(16)},
        Case{"heightAmplifier 13", heightAmplifier, F, i(13), i(20)},
        Case{"heightAmplifier 14", heightAmplifier, F, i(14), i(21)},
        Case{"heightAmplifier 0", heightAmplifier, F, i(0), i(2)},
        Case{"heightAmplifier 85 (single precision)", heightAmplifier, F, i(85), i(121)},
        Case{"heightAmplifier 12.0", heightAmplifier, F, d(12.0), i(18)},
        Case{"heightAmplifier string 12", heightAmplifier, F, s("12"), i(18)},
        Case{"heightAmplifier no value", heightAmplifier, F, kNone, kNone},
        Case{"heightAmplifier NaN", heightAmplifier, F, d(std::nan("")), i(0)},
        Case{"heightAmplifier huge", heightAmplifier, F, d(1e30),
             i(std::numeric_limits<int>::max())},
        Case{"heightAmplifier huge negative", heightAmplifier, F, d(-1e30),
             i(std::numeric_limits<int>::min())},
        // bool2Num both ways.
        Case{"bool2Num 2", bool2Num, F, i(2), i(1)},
        Case{"bool2Num 0", bool2Num, F, i(0), i(0)},
        Case{"bool2Num no value", bool2Num, F, kNone, i(0)},
        Case{"bool2Num true", bool2Num, F, b(true), i(1)},
        Case{"bool2Num string YES", bool2Num, F, s("YES"), i(1)},
        Case{"bool2Num string no", bool2Num, F, s("no"), i(0)},
        Case{"bool2Num reverse 5", bool2Num, R, i(5), b(true)},
        Case{"bool2Num reverse 0", bool2Num, R, i(0), b(false)},
        Case{"bool2Num reverse no value", bool2Num, R, kNone, b(false)},
        Case{"bool2Num reverse 2^32 (64 bits)", bool2Num, R, ll(4294967296LL), b(true)},
        Case{"bool2Num reverse string", bool2Num, R, s("1"), b(false)},
        // Arrays.
        Case{"OneIfOneInArray none", make<QXOneIfOneInArray>(), F, list(0), i(0)},
        Case{"OneIfOneInArray one", make<QXOneIfOneInArray>(), F, list(1), i(0)},
        Case{"OneIfOneInArray two", make<QXOneIfOneInArray>(), F, list(2), i(1)},
        Case{"OneIfOneInArray no value", make<QXOneIfOneInArray>(), F, kNone, i(0)},
        Case{"OneIfOneInArray string", make<QXOneIfOneInArray>(), F, s("ab"), i(0)},
        Case{"OneIfOneInArray model array", make<QXOneIfOneInArray>(), F,
             QVariant::fromValue(Value(Array::create({Value(1), Value(2)}))), i(1)},
        Case{"OneIfOneInArray string list", make<QXOneIfOneInArray>(), F,
             QVariant(QStringList{u"a"_qs, u"b"_qs}), i(1)},
        Case{"OneIfOneInArray reverse", make<QXOneIfOneInArray>(), R, i(1), QVariant(QVariantList{})},
        // Strings.
        Case{"EmptyTrimmed blanks", make<QXEmptyTrimmedString>(), F, s("   "), b(true)},
        Case{"EmptyTrimmed tab", make<QXEmptyTrimmedString>(), F, s("\t"), b(false)},
        Case{"EmptyTrimmed no value", make<QXEmptyTrimmedString>(), F, kNone, b(true)},
        Case{"EmptyTrimmed number", make<QXEmptyTrimmedString>(), F, i(5), b(true)},
        Case{"EmptyTrimmed text", make<QXEmptyTrimmedString>(), F, s(" a"), b(false)},
        Case{"FilledTrimmed ' a '", make<QXFilledTrimmedString>(), F, s(" a "), b(true)},
        Case{"FilledTrimmed blanks", make<QXFilledTrimmedString>(), F, s("  "), b(false)},
        Case{"FilledTrimmed no value", make<QXFilledTrimmedString>(), F, kNone, b(false)},
        Case{"FilledTrimmed no-break space", make<QXFilledTrimmedString>(), F, s("\u00a0"), b(true)},
        Case{"EqualToStr same", make<QXValueIsEqualToStr>(u"abc"_qs), F, s("abc"), b(true)},
        Case{"EqualToStr case differs", make<QXValueIsEqualToStr>(u"abc"_qs), F, s("ABC"), b(false)},
        Case{"EqualToStr no value", make<QXValueIsEqualToStr>(u"abc"_qs), F, kNone, kNone},
        Case{"EqualToStr number", make<QXValueIsEqualToStr>(u"1"_qs), F, i(1), kNone},
        Case{"EqualToStr no reference", make<QXValueIsEqualToStr>(), F, s(""), b(false)},
        Case{"ReturnInitStr", make<QXReturnInitStr>(u"x"_qs), F, i(3), s("x")},
        Case{"ReturnInitStr no value", make<QXReturnInitStr>(u"x"_qs), F, kNone, s("x")},
        Case{"ReturnInitStr no reference", make<QXReturnInitStr>(), F, i(3), kNone},
        // Products in single precision.
        Case{"MultipliedBy 2.5 x 4", make<QXValueMultipliedBy>(QVariant(2.5)), F, i(4), f(10.0f)},
        Case{"MultipliedBy string", make<QXValueMultipliedBy>(QVariant(2.5)), F, s("2"), f(5.0f)},
        Case{"MultipliedBy no value", make<QXValueMultipliedBy>(QVariant(2.5)), F, kNone, kNone},
        Case{"MultipliedBy no reference", make<QXValueMultipliedBy>(), F, i(4), f(0.0f)},
        // Membership.
        Case{"InSet number across kinds", make<QXValueIsInSet>(QVariantList{1, u"a"_qs}), F,
             d(1.0), b(true)},
        Case{"InSet true equals 1", make<QXValueIsInSet>(QVariantList{1}), F, b(true), b(true)},
        Case{"InSet string is no number", make<QXValueIsInSet>(QVariantList{1}), F, s("1"),
             b(false)},
        Case{"InSet string", make<QXValueIsInSet>(QVariantList{1, u"a"_qs}), F, s("a"), b(true)},
        Case{"InSet no value", make<QXValueIsInSet>(QVariantList{1}), F, kNone, kNone},
        Case{"InArray unsigned max vs -1",
             make<QXValueIsInArray>(QVariantList{qlonglong(-1)}), F,
             QVariant(std::numeric_limits<qulonglong>::max()), b(false)},
        Case{"InArray model value", make<QXValueIsInArray>(QVariantList{u"x"_qs}), F,
             QVariant::fromValue(Value("x")), b(true)},
        Case{"InArray nested list", make<QXValueIsInArray>(QVariantList{QVariantList{1, 2}}), F,
             QVariant(QVariantList{1.0, 2}), b(true)},
        Case{"InArray empty", make<QXValueIsInArray>(), F, i(1), b(false)}));

// ---------------------------------------------------------------- classes

struct ClassCase {
    const char* name;
    ValueTransformer::ValueClass valueClass;
    bool reversible;
};

void PrintTo(const ClassCase& c, std::ostream* os)
{
    *os << c.name;
}

class TransformerClassTable : public ::testing::TestWithParam<ClassCase> {
protected:
    // Runs once per suite, before any row looks up a name.
    static void SetUpTestSuite() { registerToolkitValueTransformers(); }
};

TEST_P(TransformerClassTable, DeclaresResultClassAndReversibility)
{
    const ClassCase& c = GetParam();
    // Names are used exactly as registered.
    const auto t = ValueTransformer::valueTransformerForName(QString::fromLatin1(c.name));
    ASSERT_TRUE(t) << c.name;
    EXPECT_EQ(t->transformedValueClass(), c.valueClass);
    EXPECT_EQ(t->allowsReverseTransformation(), c.reversible);
}

using VC = ValueTransformer::ValueClass;
INSTANTIATE_TEST_SUITE_P(
    EveryClass, TransformerClassTable,
    ::testing::Values(ClassCase{"QXDateTagElaborated", VC::String, false},
                      ClassCase{"QXImgData", VC::Image, true},
                      ClassCase{"QXIntToBool", VC::Number, true},
                      ClassCase{"QXNegateIntToBool", VC::Number, true},
                      ClassCase{"QXOneIfOneInArray", VC::Number, true},
                      ClassCase{"QXPathFromBookmark", VC::String, false},
                      ClassCase{"QXNameFromBookmark", VC::String, false},
                      ClassCase{"QX1IfNot0", VC::Number, false},
                      ClassCase{"QXNumberBoolToNumberNum", VC::Number, true},
                      ClassCase{"QX1IfEqualToRef", VC::Number, false},
                      ClassCase{"QXValueIsEqualToRef", VC::Number, true},
                      ClassCase{"QXValueIs0", VC::Number, true},
                      ClassCase{"QXValueIs9", VC::Number, true},
                      ClassCase{"QXValueIsGreaterOfRef", VC::Number, false},
                      ClassCase{"QXValueIsSmallerOfRef", VC::Number, false},
                      ClassCase{"QXReturnInitStr", VC::String, false},
                      ClassCase{"QXValueNotEqualToRef", VC::Number, false},
                      ClassCase{"QXValueMultipliedBy", VC::Number, false},
                      ClassCase{"QXHeightForFontSize", VC::Number, false},
                      ClassCase{"QXValueIsEqualToStr", VC::Number, false},
                      ClassCase{"QXUnarchivieFromDataToText", VC::String, false},
                      ClassCase{"QXValueIsInSet", VC::Number, false},
                      ClassCase{"QXValueIsInArray", VC::Number, false},
                      ClassCase{"QXEmptyTrimmedString", VC::Number, false},
                      ClassCase{"QXFilledTrimmedString", VC::Number, false}));

TEST(TransformerClasses, DigitClassesFixTheirReference)
{
    registerToolkitValueTransformers();
    // QXValueIs0 to QXValueIs9 each hold their digit as reference: the digit gives 1, the next
    // number gives 0, and the reverse of true gives the digit back.
    for (int digit = 0; digit <= 9; ++digit) {
        const auto t = ValueTransformer::valueTransformerForName(QStringLiteral("QXValueIs%1").arg(digit));
        ASSERT_TRUE(t) << digit;
        EXPECT_TRUE(sameResult(t->transformedValue(digit), i(1))) << digit;
        EXPECT_TRUE(sameResult(t->transformedValue(digit + 1), i(0))) << digit;
        EXPECT_TRUE(sameResult(t->reverseTransformedValue(true), i(digit))) << digit;
    }
}

TEST(TransformerClasses, OnlyTheArrayCountIsKeptOutOfTwoWayBindings)
{
    // QXOneIfOneInArray allows reverse transformation yet refuses two-way binding; QX1IfNot0,
    // which is not reversible, refuses it as well.
    EXPECT_FALSE(QXOneIfOneInArray().allowsTwoWayBinding());
    EXPECT_TRUE(QXIntToBool().allowsTwoWayBinding());
    EXPECT_TRUE(QXValueIs1().allowsTwoWayBinding());
    EXPECT_FALSE(QX1IfNot0().allowsTwoWayBinding());
}

TEST(TransformerClasses, TheArrayCountIsNeverBoundTwoWay)
{
    registerToolkitValueTransformers();
    auto entry = Dictionary::create({{u"items"_qs, Value(Array::create({Value(1), Value(2)}))}});
    QCheckBox box;
    // Even with the final argument true, the binding below must come out one-way.
    auto* binding = PropertyBinding::bindKey(&box, "checked", entry, u"items"_qs,
                                             u"QXOneIfOneInArray"_qs, true);
    ASSERT_TRUE(binding->isValid());
    EXPECT_FALSE(binding->isTwoWay());
    // Two items give 1, so the box starts checked.
    EXPECT_TRUE(box.isChecked());
    // Unchecking must not write back; a reverse would have put an empty list under "items".
    box.setChecked(false);
    const ArrayPtr items = entry->value(u"items"_qs).toArray();
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 2u);
}

// ---------------------------------------------------------------- registry

TEST(TransformerRegistry, RegistersTheApplicationNames)
{
    registerToolkitValueTransformers();
    struct Named {
        const char* name;
        QVariant input;
        QVariant expected;
    };
    // Lower-case application names map to configured instances: valueIs1 reads 65537 as 1 through
    // the 16-bit wrap, and heightAmplifier maps 12 to 18.
    const Named named[] = {
        {"valueIs0", i(0), i(1)},          {"valueIs1", ll(65537), i(1)},
        {"valueIs3", i(3), i(1)},          {"valueNot0", kNone, kNone},
        {"valueNot0", i(2), i(1)},         {"ret1ifnot0", kNone, i(0)},
        {"heightAmplifier", i(12), i(18)}, {"bool2Num", i(2), i(1)},
    };
    for (const Named& n : named) {
        const auto t = ValueTransformer::valueTransformerForName(QString::fromLatin1(n.name));
        ASSERT_TRUE(t) << n.name;
        EXPECT_TRUE(sameResult(t->transformedValue(n.input), n.expected)) << n.name;
    }
}

TEST(TransformerRegistry, StoreReplacesAndNullRemoves)
{
    const QString name = u"test.replace"_qs;
    auto first = std::make_shared<QXReturnInitStr>(u"first"_qs);
    auto second = std::make_shared<QXReturnInitStr>(u"second"_qs);
    // Storing under an existing name replaces the entry, and storing nullptr removes it, so this
    // test leaves no entry behind.
    ValueTransformer::setValueTransformer(first, name);
    EXPECT_EQ(ValueTransformer::valueTransformerForName(name), first);
    ValueTransformer::setValueTransformer(second, name);
    EXPECT_EQ(ValueTransformer::valueTransformerForName(name), second);
    ValueTransformer::setValueTransformer(nullptr, name);
    EXPECT_EQ(ValueTransformer::valueTransformerForName(name), nullptr);
    EXPECT_EQ(ValueTransformer::valueTransformerForName(u"no such transformer"_qs), nullptr);
}

TEST(TransformerRegistry, ClassNameLookupCreatesOnceAndCaches)
{
    int created = 0;
    // The factory counts its calls, which shows how many lookups actually build an object.
    ValueTransformer::registerTransformerClass(u"TestCountingClass"_qs, [&created] {
        ++created;
        return std::make_shared<QX1IfNot0>();
    });
    const auto a = ValueTransformer::valueTransformerForName(u"TestCountingClass"_qs);
    const auto b2 = ValueTransformer::valueTransformerForName(u"TestCountingClass"_qs);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b2);
    // Two lookups give the same object, built once and kept.
    EXPECT_EQ(created, 1);
    // A stored instance under a class name wins over creating one.
    auto stored = std::make_shared<QX1IfNot0>();
    ValueTransformer::setValueTransformer(stored, u"TestCountingClass"_qs);
    // An instance stored under a class name is returned in place of the cached one, and the
    // factory is not called again.
    EXPECT_EQ(ValueTransformer::valueTransformerForName(u"TestCountingClass"_qs), stored);
    EXPECT_EQ(created, 1);
}

// ---------------------------------------------------------------- date tags

QDateTime localTime(int year, int month, int day, int h, int m, int sec)
{
    // Qt::LocalTime, so the fields read back are the ones given here.
    return QDateTime(QDate(year, month, day), QTime(h, m, sec), Qt::LocalTime);
}

TEST(QXDateTagElaboratedTest, ReplacesEveryTagFromOneClockReading)
{
    int readings = 0;
    // The clock counts its readings, so each row can check that all its tags came from one
    // reading.
    const QXDateTagElaborated t([&readings] {
        ++readings;
        return localTime(2026, 3, 5, 7, 4, 9);
    });
    struct Row {
        const char* in;
        const char* out;
    };
    // Lower-case yy, mm, dd, hh, ii and ss are tags, and YY gives the four-digit year; MM and Yy
    // are not tags and stay as written. "<<yy>yy>" gives "<26yy>", so inserted text is not scanned
    // for tags again.
    const Row rows[] = {
        {"<YY>-<mm>-<dd>", "2026-03-05"},
        {"<yy><hh><ii><ss>", "26070409"},
        {"<dd>/<dd>", "05/05"},
        {"<MM> <Yy> <yy>", "<MM> <Yy> 26"},
        {"no tags", "no tags"},
        {"<<yy>yy>", "<26yy>"},
        {"", ""},
    };
    for (const Row& r : rows) {
        readings = 0;
        EXPECT_TRUE(sameResult(t.transformedValue(s(r.in)), s(r.out))) << r.in;
        // At most one reading: a row with no tags may not read the clock at all.
        EXPECT_LE(readings, 1) << r.in;
    }
    // No value and non-string input give an empty string, not no value.
    EXPECT_TRUE(sameResult(t.transformedValue(kNone), s("")));
    EXPECT_TRUE(sameResult(t.transformedValue(i(5)), s("")));
}

TEST(QXDateTagElaboratedTest, ShortYearKeepsTwoDigits)
{
    const QXDateTagElaborated t([] { return localTime(2005, 12, 31, 23, 59, 58); });
    // The short year keeps its leading zero: 2005 gives "05".
    EXPECT_TRUE(sameResult(t.transformedValue(s("<yy>|<YY>|<hh>:<ii>:<ss>")),
                           s("05|2005|23:59:58")));
}

// ---------------------------------------------------------------- images

QByteArray pngOf(const QImage& image)
{
    // Encodes the image as PNG into memory, giving the byte form the transformer decodes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(QXImgDataTest, DecodesImagesAndGivesTiffBack)
{
    // A 3 by 2 image with one red pixel, so the round trip can check both position and colour.
    QImage source(3, 2, QImage::Format_ARGB32);
    source.fill(QColor(10, 200, 30));
    source.setPixelColor(2, 1, QColor(255, 0, 0));

    const QXImgData t;
    const QVariant image = t.transformedValue(QVariant(pngOf(source)));
    ASSERT_EQ(image.metaType().id(), QMetaType::QImage);
    EXPECT_EQ(image.value<QImage>().size(), source.size());

    const QVariant tiff = t.reverseTransformedValue(image);
    ASSERT_EQ(tiff.metaType().id(), QMetaType::QByteArray);
    const QByteArray bytes = tiff.toByteArray();
    // The reverse must give TIFF bytes, recognised by a TIFF byte-order header.
    EXPECT_TRUE(bytes.startsWith("II*") || bytes.startsWith("MM\0*")) << bytes.left(4).toHex().constData();
    const QImage back = QImage::fromData(bytes, "TIFF");
    ASSERT_FALSE(back.isNull());
    // Exact colours are checked after PNG and TIFF, so both steps keep these pixels unchanged.
    EXPECT_EQ(back.pixelColor(2, 1), QColor(255, 0, 0));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(10, 200, 30));
}

TEST(QXImgDataTest, NoValueUndecodableAndWrongKinds)
{
    const QXImgData t;
    // No value: a new, empty image (not no value).
    const QVariant empty = t.transformedValue(kNone);
    ASSERT_EQ(empty.metaType().id(), QMetaType::QImage);
    EXPECT_TRUE(empty.value<QImage>().isNull());
    // Bytes that do not decode give no value, while a string gives a QImage.
    EXPECT_TRUE(sameResult(t.transformedValue(QVariant(QByteArray("not an image"))), kNone));
    EXPECT_EQ(t.transformedValue(s("text")).metaType().id(), QMetaType::QImage);
    // The reverse needs a non-null image; no value, a null image and a string all give no value.
    EXPECT_TRUE(sameResult(t.reverseTransformedValue(kNone), kNone));
    EXPECT_TRUE(sameResult(t.reverseTransformedValue(QVariant(QImage())), kNone));
    EXPECT_TRUE(sameResult(t.reverseTransformedValue(s("text")), kNone));
}

// ---------------------------------------------------------------- archived text

// A keyed archive of a mutable attributed string as the platform writes it.
QByteArray attributedStringArchive(const char* text)
{
    // Property-list XML of a keyed archive: the root at UID 1 is a mutable attributed string whose
    // NSString points at UID 2, and that object holds the text %1 under NS.string. Its attributes
    // point at an empty dictionary, and UIDs 3, 6 and 7 describe the classes.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>$archiver</key><string>NSKeyedArchiver</string>
  <key>$objects</key>
  <array>
    <string>$null</string>
    <dict>
      <key>$class</key><dict><key>CF$UID</key><integer>7</integer></dict>
      <key>NSAttributes</key><dict><key>CF$UID</key><integer>4</integer></dict>
      <key>NSString</key><dict><key>CF$UID</key><integer>2</integer></dict>
    </dict>
    <dict>
      <key>$class</key><dict><key>CF$UID</key><integer>3</integer></dict>
      <key>NS.string</key><string>%1</string>
    </dict>
    <dict>
      <key>$classes</key><array><string>NSMutableString</string><string>NSString</string><string>NSObject</string></array>
      <key>$classname</key><string>NSMutableString</string>
    </dict>
    <dict>
      <key>$class</key><dict><key>CF$UID</key><integer>6</integer></dict>
      <key>NS.keys</key><array/>
      <key>NS.objects</key><array/>
    </dict>
    <string>unused</string>
    <dict>
      <key>$classes</key><array><string>NSDictionary</string><string>NSObject</string></array>
      <key>$classname</key><string>NSDictionary</string>
    </dict>
    <dict>
      <key>$classes</key><array><string>NSMutableAttributedString</string><string>NSAttributedString</string><string>NSObject</string></array>
      <key>$classname</key><string>NSMutableAttributedString</string>
    </dict>
  </array>
  <key>$top</key><dict><key>root</key><dict><key>CF$UID</key><integer>1</integer></dict></dict>
  <key>$version</key><integer>100000</integer>
</dict>
</plist>
)")
        .arg(QString::fromUtf8(text))
        .toUtf8();
}

TEST(QXUnarchivieFromDataToTextTest, TakesStringAndAttributedStringRootsOnly)
{
    const QXUnarchivieFromDataToText t;
    // An attributed-string root and a plain string root both give their text.
    EXPECT_TRUE(sameResult(t.transformedValue(QVariant(attributedStringArchive("Note é"))),
                           s("Note é")));
    EXPECT_TRUE(sameResult(
        t.transformedValue(QVariant(KeyedArchiver::archivedData(Value("plain")))), s("plain")));

    // A dictionary root gives no value even though it has an NSString key, so only string and
    // attributed-string roots are read.
    auto dict = Dictionary::create({{u"NSString"_qs, Value("not text")}});
    EXPECT_TRUE(sameResult(t.transformedValue(QVariant(KeyedArchiver::archivedData(Value(dict)))),
                           kNone));
    EXPECT_TRUE(sameResult(t.transformedValue(QVariant(KeyedArchiver::archivedData(Value(42)))),
                           kNone));
    // Bytes that start like a binary property list but are not one give no value.
    EXPECT_TRUE(sameResult(t.transformedValue(QVariant(QByteArray("bplist00garbage"))), kNone));
    QByteArray truncated = attributedStringArchive("x");
    // Cutting 40 bytes leaves the XML unclosed, and the result must be no value, not part of the
    // text.
    truncated.chop(40);
    EXPECT_TRUE(sameResult(t.transformedValue(QVariant(truncated)), kNone));
    // Only data is read: no value and a string both give no value.
    EXPECT_TRUE(sameResult(t.transformedValue(kNone), kNone));
    EXPECT_TRUE(sameResult(t.transformedValue(s("text")), kNone));
}

} // namespace
