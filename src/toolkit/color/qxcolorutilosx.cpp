/*
 * Converts between colour dictionaries with keys r, g, b and a and RgbaColor values, and puts that
 * conversion behind a value transformer. Reading goes through NSColorFromDict, which narrows each
 * number to float before widening it again. Writing builds a new dictionary of doubles, and QColor
 * input is first passed through RgbaColor::fromQColor. The transformer converts between QVariant
 * and Value and then calls these helpers, so a view sees a QColor while the stored form stays a
 * dictionary.
 */
#include "toolkit/color/qxcolorutilosx.h"

namespace {

// A missing key gives a value that is not a number, so it reads as 0. The float round trip turns
// 0.1 into 0.100000001490116.
double component(const DictionaryPtr& dict, const char* key)
{
    const Value v = dict->value(QString::fromLatin1(key));
    // Read as the colour class reads it: a single-precision number.
    return v.isNumber() ? double(float(v.toDouble())) : 0.0;
}

} // namespace

RgbaColor QXColorUtilOSX::NSColorFromDict(const DictionaryPtr& dict)
{
    if (!dict)
        return {};
    return {component(dict, "r"), component(dict, "g"), component(dict, "b"),
            component(dict, "a")};
}

RgbaColor QXColorUtilOSX::NSColorFromDict(const Value& dict)
{
    // A value that is not a dictionary is passed on as a null pointer, so it gives transparent
    // black instead of failing.
    return NSColorFromDict(dict.isDictionary() ? dict.toDictionary() : nullptr);
}

DictionaryPtr QXColorUtilOSX::dictFromNSColor(const RgbaColor& color)
{
    return Dictionary::create({{QStringLiteral("r"), Value(color.red)},
                               {QStringLiteral("g"), Value(color.green)},
                               {QStringLiteral("b"), Value(color.blue)},
                               {QStringLiteral("a"), Value(color.alpha)}});
}

DictionaryPtr QXColorUtilOSX::dictFromNSColor(const QColor& color)
{
    return dictFromNSColor(RgbaColor::fromQColor(color));
}

RgbaColor QXDictToNSColor::colorFromValue(const Value& value)
{
    return QXColorUtilOSX::NSColorFromDict(value);
}

Value QXDictToNSColor::valueFromColor(const RgbaColor& color)
{
    return Value(QXColorUtilOSX::dictFromNSColor(color));
}

QVariant QXDictToNSColor::transformedValue(const QVariant& value) const
{
    const Value v = valueFromVariant(value);
    // Anything that is not a dictionary gives an empty QVariant.
    if (!v.isDictionary())
        return {};
    return QVariant::fromValue(colorFromValue(v).toQColor());
}

QVariant QXDictToNSColor::reverseTransformedValue(const QVariant& value) const
{
    if (!value.canConvert<QColor>())
        return {};
    const QColor color = value.value<QColor>();
    // An invalid colour is refused here, so this path never writes the all-zero dictionary that
    // dictFromNSColor would make from it.
    if (!color.isValid())
        return {};
    return variantFromValue(Value(QXColorUtilOSX::dictFromNSColor(color)));
}

void registerColorValueTransformers()
{
    // Registered twice: by class name, through a factory that makes a new transformer on each
    // call, and by name, as one shared instance.
    ValueTransformer::registerTransformerClass(QStringLiteral("QXDictToNSColor"),
                                               [] { return std::make_shared<QXDictToNSColor>(); });
    ValueTransformer::setValueTransformer(std::make_shared<QXDictToNSColor>(),
                                          QStringLiteral("dictToNSColor"));
}
