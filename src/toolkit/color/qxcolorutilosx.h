#pragma once

// Conversions between colour dictionaries ({r, g, b, a} of numbers, the form colours
// take in categories and documents) and colours, and the value transformer that shows a
// colour dictionary as a colour in an editor.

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
    // A QColor of any spec is converted to RGB first; an invalid one gives all 0.
    static DictionaryPtr dictFromNSColor(const QColor& color);
};

// The "dictToNSColor" transformer: a colour dictionary to a colour, and back.
class QXDictToNSColor {
public:
    static bool allowsReverseTransformation() { return true; }

    RgbaColor transformedValue(const Value& value) const;
    Value reverseTransformedValue(const RgbaColor& color) const;
};
