/*
 * Implements the toolkit's transformers and their registration. Each transformedValue reads its
 * input with a ValueReadings helper, which gives an empty optional when it cannot read the value;
 * the method then either substitutes a fallback through value_or or returns an invalid QVariant.
 * registerToolkitValueTransformers publishes the classes by name and stores preconfigured
 * instances under short names.
 */
#include "toolkit/transformers/qxtransformers.h"

#include "toolkit/transformers/value_readings.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <limits>

using namespace ValueReadings;

namespace {

// Builds the 0/1 integer results, so these transformers answer QVariant(int), not QVariant(bool).
QVariant integerResult(bool holds)
{
    return QVariant(holds ? 1 : 0);
}

// The text with blanks (U+0020 only) removed at both ends.
QString trimBlanks(const QString& s)
{
    // Example: "  a b " becomes "a b"; for "   ", begin moves to 3, which equals end, so mid gives
    // an empty string.
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin) == u' ')
        ++begin;
    while (end > begin && s.at(end - 1) == u' ')
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

// ---------------------------------------------------------------- QXDateTagElaborated

QXDateTagElaborated::QXDateTagElaborated() : m_clock([] { return QDateTime::currentDateTime(); })
{
}

QXDateTagElaborated::QXDateTagElaborated(Clock clock) : m_clock(std::move(clock))
{
}

QVariant QXDateTagElaborated::transformedValue(const QVariant& value) const
{
    const auto text = stringValue(value);
    if (!text)
        return QVariant(QStringLiteral(""));
    QString result = *text;
    // One reading of the clock serves all tags, so a call near midnight cannot mix two days. An
    // empty clock falls back to the system clock here.
    const QDateTime now = (m_clock ? m_clock() : QDateTime::currentDateTime()).toLocalTime();
    const QDate date = now.date();
    const QTime time = now.time();
    // %02li pads and never cuts: 7 gives "07", and 123 stays "123".
    const auto twoDigits = [](long n) { return QString::asprintf("%02li", n); };
    const long year = date.year();
    // <yy> is the year modulo 100: 2026 gives "26", and 2005 gives "05".
    result.replace(u"<yy>"_qs, twoDigits(year % 100));
    result.replace(u"<YY>"_qs, QString::asprintf("%li", year));
    result.replace(u"<mm>"_qs, twoDigits(date.month()));
    result.replace(u"<dd>"_qs, twoDigits(date.day()));
    result.replace(u"<hh>"_qs, twoDigits(time.hour()));
    result.replace(u"<ii>"_qs, twoDigits(time.minute()));
    result.replace(u"<ss>"_qs, twoDigits(time.second()));
    return result;
}

// ---------------------------------------------------------------- simple one-way

QVariant QX1IfNot0::transformedValue(const QVariant& value) const
{
    return integerResult(intValue(value).value_or(0) != 0);
}

QVariant QXHeightForFontSize::transformedValue(const QVariant& value) const
{
    const auto size = floatValue(value);
    if (!size)
        return {};
    // Each step in single precision, as the row heights have always been computed:
    // 85 gives 121 here, where double arithmetic would give 120.
    const float scaled = *size * 1.4f;
    const float height = scaled + 2.0f;
    // Truncate toward zero; NaN and values beyond 32 bits would be undefined, so clamp them.
    if (std::isnan(height))
        return QVariant(0);
    // 2147483648 is 2^31 and is exact in float. 1.6e9 x 1.4 + 2 lies above it, so it gives INT_MAX
    // instead of an undefined cast.
    if (height >= 2147483648.0f)
        return QVariant(std::numeric_limits<int>::max());
    if (height <= -2147483648.0f)
        return QVariant(std::numeric_limits<int>::min());
    // The cast truncates toward zero: a size of 12 gives 18.8, hence 18; a size of -3 gives -2.2,
    // hence -2.
    return QVariant(static_cast<int>(height));
}

QVariant QXEmptyTrimmedString::transformedValue(const QVariant& value) const
{
    const auto text = stringValue(value);
    // No value counts as empty. QXFilledTrimmedString below is the exact negation and gives false
    // for no value.
    if (!text)
        return QVariant(true);
    return QVariant(trimBlanks(*text).isEmpty());
}

QVariant QXFilledTrimmedString::transformedValue(const QVariant& value) const
{
    const auto text = stringValue(value);
    if (!text)
        return QVariant(false);
    return QVariant(!trimBlanks(*text).isEmpty());
}

// ---------------------------------------------------------------- reversible

QVariant QXIntToBool::transformedValue(const QVariant& value) const
{
    // Unreadable input counts as 0. A round trip of 5 gives true, then integer 1, so any nonzero
    // integer comes back as 1.
    return QVariant(intValue(value).value_or(0) != 0);
}

QVariant QXIntToBool::reverseTransformedValue(const QVariant& value) const
{
    return integerResult(boolValue(value).value_or(false));
}

QVariant QXNegateIntToBool::transformedValue(const QVariant& value) const
{
    return QVariant(intValue(value).value_or(0) == 0);
}

QVariant QXNegateIntToBool::reverseTransformedValue(const QVariant& value) const
{
    // False or an unreadable value gives 1, and true gives 0. A forward 5 gives false, which comes
    // back as 1.
    return integerResult(!boolValue(value).value_or(false));
}

QVariant QXOneIfOneInArray::transformedValue(const QVariant& value) const
{
    // A single element gives 0: only a count above 1 gives 1, and an unreadable count gives 0.
    return integerResult(count(value).value_or(0) > 1);
}

QVariant QXOneIfOneInArray::reverseTransformedValue(const QVariant&) const
{
    return QVariant(QVariantList{});
}

QVariant QXNumberBoolToNumberNum::transformedValue(const QVariant& value) const
{
    return integerResult(boolValue(value).value_or(false));
}

QVariant QXNumberBoolToNumberNum::reverseTransformedValue(const QVariant& value) const
{
    // The reverse reads the value as a 64-bit integer, while the forward direction reads it as a
    // boolean. An unreadable value gives false.
    return QVariant(longValue(value).value_or(0) != 0);
}

// ---------------------------------------------------------------- integer reference

QVariant QXIntegerRefComparison::transformedValue(const QVariant& value) const
{
    // Unreadable input gives no value rather than 0. The subclass's holds supplies the comparison,
    // so this one method serves each reference comparison.
    const auto v = shortValue(value);
    if (!v)
        return {};
    return integerResult(holds(static_cast<std::int32_t>(*v)));
}

QVariant QXValueIsEqualToRef::reverseTransformedValue(const QVariant& value) const
{
    // QXValueIs3 maps true back to 3. False or an unreadable value gives no value.
    if (boolValue(value).value_or(false))
        return QVariant(static_cast<int>(myRefValue()));
    return {};
}

// ---------------------------------------------------------------- other references

QVariant QXValueMultipliedBy::transformedValue(const QVariant& value) const
{
    const auto v = floatValue(value);
    if (!v)
        return {};
    // A missing or non-numeric reference multiplies by 0, giving 0.0 rather than no value. For
    // example, value 2.5 with reference 4 gives 10.0.
    return QVariant(*v * floatValue(m_myRefValue).value_or(0.0f));
}

QVariant QXReturnInitStr::transformedValue(const QVariant&) const
{
    // A default-constructed transformer holds a null string and gives no value. An empty but
    // non-null reference comes back as "".
    if (m_myRefString.isNull())
        return {};
    return QVariant(m_myRefString);
}

QVariant QXValueIsEqualToStr::transformedValue(const QVariant& value) const
{
    const auto text = stringValue(value);
    if (!text)
        return {};
    // The null check is needed because QString treats null and empty strings as equal: without it,
    // an empty input would match a null reference.
    return QVariant(!m_myRefString.isNull() && *text == m_myRefString);
}

QVariant QXValueIsInSet::transformedValue(const QVariant& value) const
{
    // An invalid value gives no value before any search. The first item that isEqualObject accepts
    // ends the loop with true.
    if (!plain(value).isValid())
        return {};
    for (const QVariant& item : m_myRefSet)
        if (isEqualObject(item, value))
            return QVariant(true);
    return QVariant(false);
}

QVariant QXValueIsInArray::transformedValue(const QVariant& value) const
{
    if (!plain(value).isValid())
        return {};
    for (const QVariant& item : m_myRefArray)
        if (isEqualObject(item, value))
            return QVariant(true);
    return QVariant(false);
}

// ---------------------------------------------------------------- registration

namespace {

// The factory default-constructs a new T each time it runs, so each registered class needs a
// default constructor. That is how QXValueIs0 to QXValueIs9 fix their digit.
template <typename T>
void registerClass(const char* name)
{
    ValueTransformer::registerTransformerClass(QString::fromLatin1(name),
                                               [] { return std::make_shared<T>(); });
}

} // namespace

void registerToolkitValueTransformers()
{
    registerClass<QXDateTagElaborated>("QXDateTagElaborated");
    registerClass<QXImgData>("QXImgData");
    registerClass<QXIntToBool>("QXIntToBool");
    registerClass<QXNegateIntToBool>("QXNegateIntToBool");
    registerClass<QXOneIfOneInArray>("QXOneIfOneInArray");
    registerClass<QXPathFromBookmark>("QXPathFromBookmark");
    registerClass<QXNameFromBookmark>("QXNameFromBookmark");
    registerClass<QX1IfNot0>("QX1IfNot0");
    registerClass<QXNumberBoolToNumberNum>("QXNumberBoolToNumberNum");
    // Registered by class name, the reference comparisons get reference 0 from the default
    // constructor argument. The string, set and multiplier transformers get no reference.
    registerClass<QX1IfEqualToRef>("QX1IfEqualToRef");
    registerClass<QXValueIsEqualToRef>("QXValueIsEqualToRef");
    registerClass<QXValueIs0>("QXValueIs0");
    registerClass<QXValueIs1>("QXValueIs1");
    registerClass<QXValueIs2>("QXValueIs2");
    registerClass<QXValueIs3>("QXValueIs3");
    registerClass<QXValueIs4>("QXValueIs4");
    registerClass<QXValueIs5>("QXValueIs5");
    registerClass<QXValueIs6>("QXValueIs6");
    registerClass<QXValueIs7>("QXValueIs7");
    registerClass<QXValueIs8>("QXValueIs8");
    registerClass<QXValueIs9>("QXValueIs9");
    registerClass<QXValueIsGreaterOfRef>("QXValueIsGreaterOfRef");
    registerClass<QXValueIsSmallerOfRef>("QXValueIsSmallerOfRef");
    registerClass<QXReturnInitStr>("QXReturnInitStr");
    registerClass<QXValueNotEqualToRef>("QXValueNotEqualToRef");
    registerClass<QXValueMultipliedBy>("QXValueMultipliedBy");
    registerClass<QXHeightForFontSize>("QXHeightForFontSize");
    registerClass<QXValueIsEqualToStr>("QXValueIsEqualToStr");
    registerClass<QXUnarchivieFromDataToText>("QXUnarchivieFromDataToText");
    registerClass<QXValueIsInSet>("QXValueIsInSet");
    registerClass<QXValueIsInArray>("QXValueIsInArray");
    registerClass<QXEmptyTrimmedString>("QXEmptyTrimmedString");
    registerClass<QXFilledTrimmedString>("QXFilledTrimmedString");

    // Named instances carry their own reference: valueIs3 compares with 3. heightAmplifier is
    // QXHeightForFontSize under another name.
    ValueTransformer::setValueTransformer(std::make_shared<QXValueIsEqualToRef>(0), u"valueIs0"_qs);
    ValueTransformer::setValueTransformer(std::make_shared<QXValueIsEqualToRef>(1), u"valueIs1"_qs);
    ValueTransformer::setValueTransformer(std::make_shared<QXValueIsEqualToRef>(3), u"valueIs3"_qs);
    ValueTransformer::setValueTransformer(std::make_shared<QXValueNotEqualToRef>(0),
                                          u"valueNot0"_qs);
    ValueTransformer::setValueTransformer(std::make_shared<QX1IfNot0>(), u"ret1ifnot0"_qs);
    ValueTransformer::setValueTransformer(std::make_shared<QXHeightForFontSize>(),
                                          u"heightAmplifier"_qs);
    ValueTransformer::setValueTransformer(std::make_shared<QXNumberBoolToNumberNum>(),
                                          u"bool2Num"_qs);
}
