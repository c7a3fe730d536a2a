#pragma once

// Conversions between colour dictionaries ({r, g, b, a} of numbers, the form colours
// take in categories and documents) and colours, and the value transformer that shows a
// colour dictionary as a colour in an editor.

#include "platform/ui/value_transformer.h"
#include "platform/value/value.h"
#include "toolkit/color/rgba_color.h"

#include <QColor>

class QXColorUtilOSX {
public:
    QXColorUtilOSX() = delete;

    // The colour of a dictionary: each component read as a single-precision number and
    // widened; a missing key or a value that is not a number reads as 0, a missing
    // dictionary as transparent black.
    static RgbaColor NSColorFromDict(const DictionaryPtr& dict);
    static RgbaColor NSColorFromDict(const Value& dict);

    // A new dictionary {r, g, b, a} of double numbers.
    static DictionaryPtr dictFromNSColor(const RgbaColor& color);
    // A QColor in any colour model is converted to RGB first; an invalid one gives all 0.
    static DictionaryPtr dictFromNSColor(const QColor& color);
};

// The "dictToNSColor" transformer: a colour dictionary to a colour (a QColor in views),
// and back. The typed forms keep every component as the double it is stored as.
class QXDictToNSColor : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Color; }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;

    static RgbaColor colorFromValue(const Value& value);
    static Value valueFromColor(const RgbaColor& color);
};

// Registers QXDictToNSColor under its class name and under "dictToNSColor".
void registerColorValueTransformers();
