#pragma once

// The toolkit's value transformers. Each is a small stateless object with at most one
// reference value fixed when it is made. Values are read with ValueReadings; a value of a kind
// that a transformer cannot read is treated as no value, so a wrong binding shows the
// "no value" result instead of failing.
//
// Results: "integer" is a QVariant(int), "boolean" a QVariant(bool), "single" a
// QVariant(float); no value is an invalid QVariant.

#include "platform/ui/value_transformer.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>

// ---------------------------------------------------------------- one-way, no reference

// Replaces the date tags <yy> <YY> <mm> <dd> <hh> <ii> <ss> with the parts of the current
// local date and time (one reading of the clock per call). No value gives "".
class QXDateTagElaborated : public ValueTransformer {
public:
    using Clock = std::function<QDateTime()>;
    QXDateTagElaborated();
    explicit QXDateTagElaborated(Clock clock);
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    QVariant transformedValue(const QVariant& value) const override;

private:
    Clock m_clock;
};

// Integer 1 when the 32-bit reading is not 0, else 0 (also for no value).
class QX1IfNot0 : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    QVariant transformedValue(const QVariant& value) const override;
};

// The row height for a font size: size x 1.4 + 2 in single precision, truncated.
class QXHeightForFontSize : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    QVariant transformedValue(const QVariant& value) const override;
};

// True when the string with blanks (U+0020) removed at both ends is empty; no value: true.
class QXEmptyTrimmedString : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    QVariant transformedValue(const QVariant& value) const override;
};

// True when the string with blanks (U+0020) removed at both ends is not empty; no value: false.
class QXFilledTrimmedString : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    QVariant transformedValue(const QVariant& value) const override;
};

// The plain text of archived data whose root is a string or an attributed string.
class QXUnarchivieFromDataToText : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    QVariant transformedValue(const QVariant& value) const override;
};

// The path of the file that bookmark data leads to; no value when it leads nowhere; "" for
// no value.
class QXPathFromBookmark : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    QVariant transformedValue(const QVariant& value) const override;
};

// As QXPathFromBookmark, the file's name only.
class QXNameFromBookmark : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    QVariant transformedValue(const QVariant& value) const override;
};

// ---------------------------------------------------------------- reversible, no reference

// Forward: a QImage decoded from data (no value when the data is no image; an empty QImage for
// no value). Reverse: the image as TIFF data.
class QXImgData : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Image; }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;
};

// Forward: boolean, the 32-bit reading is not 0. Reverse: integer 1 for true, else 0.
class QXIntToBool : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;
};

// Forward: boolean, the 32-bit reading is 0. Reverse: integer 1 for false, else 0.
class QXNegateIntToBool : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;
};

// Forward: integer 1 when the array holds two or more elements, else 0. Its reverse is always
// an empty array, which would wipe the bound array: it is never bound two-way.
class QXOneIfOneInArray : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    bool allowsTwoWayBinding() const override { return false; }
    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;
};

// Forward: integer 1 when the value reads true, else 0. Reverse: boolean, the 64-bit reading
// is not 0.
class QXNumberBoolToNumberNum : public ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    bool allowsReverseTransformation() const override { return true; }
    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;
};

// ---------------------------------------------------------------- integer reference

// Compares the 16-bit reading of a number, widened with its sign, with a 32-bit reference:
// integer 1 when the comparison holds, else 0; no value (and a value that is no number)
// gives no value.
class QXIntegerRefComparison : public ValueTransformer {
public:
    explicit QXIntegerRefComparison(std::int32_t refValue = 0) : m_myRefValue(refValue) {}
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    QVariant transformedValue(const QVariant& value) const override;
    std::int32_t myRefValue() const { return m_myRefValue; }

protected:
    virtual bool holds(std::int32_t value) const = 0;

private:
    std::int32_t m_myRefValue;
};

class QX1IfEqualToRef : public QXIntegerRefComparison {
public:
    using QXIntegerRefComparison::QXIntegerRefComparison;

protected:
    bool holds(std::int32_t v) const override { return v == myRefValue(); }
};

// Reversible: a true value gives the integer reference back, anything else no value.
class QXValueIsEqualToRef : public QXIntegerRefComparison {
public:
    using QXIntegerRefComparison::QXIntegerRefComparison;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override;

protected:
    bool holds(std::int32_t v) const override { return v == myRefValue(); }
};

// QXValueIs0 ... QXValueIs9: QXValueIsEqualToRef whose plain construction fixes the digit.
template <int Digit>
class QXValueIsDigit : public QXValueIsEqualToRef {
    static_assert(Digit >= 0 && Digit <= 9);

public:
    QXValueIsDigit() : QXValueIsEqualToRef(Digit) {}
};
using QXValueIs0 = QXValueIsDigit<0>;
using QXValueIs1 = QXValueIsDigit<1>;
using QXValueIs2 = QXValueIsDigit<2>;
using QXValueIs3 = QXValueIsDigit<3>;
using QXValueIs4 = QXValueIsDigit<4>;
using QXValueIs5 = QXValueIsDigit<5>;
using QXValueIs6 = QXValueIsDigit<6>;
using QXValueIs7 = QXValueIsDigit<7>;
using QXValueIs8 = QXValueIsDigit<8>;
using QXValueIs9 = QXValueIsDigit<9>;

class QXValueIsGreaterOfRef : public QXIntegerRefComparison {
public:
    using QXIntegerRefComparison::QXIntegerRefComparison;

protected:
    bool holds(std::int32_t v) const override { return v > myRefValue(); }
};

class QXValueIsSmallerOfRef : public QXIntegerRefComparison {
public:
    using QXIntegerRefComparison::QXIntegerRefComparison;

protected:
    bool holds(std::int32_t v) const override { return v < myRefValue(); }
};

class QXValueNotEqualToRef : public QXIntegerRefComparison {
public:
    using QXIntegerRefComparison::QXIntegerRefComparison;

protected:
    bool holds(std::int32_t v) const override { return v != myRefValue(); }
};

// ---------------------------------------------------------------- other references

// Single: the value's single-precision reading times the reference's (no reference: 0).
class QXValueMultipliedBy : public ValueTransformer {
public:
    QXValueMultipliedBy() = default;
    explicit QXValueMultipliedBy(const QVariant& refValue) : m_myRefValue(refValue) {}
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    QVariant transformedValue(const QVariant& value) const override;

private:
    QVariant m_myRefValue;
};

// Always the reference string, whatever the value (no reference: no value).
class QXReturnInitStr : public ValueTransformer {
public:
    QXReturnInitStr() = default;
    explicit QXReturnInitStr(const QString& refString) : m_myRefString(refString) {}
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    QVariant transformedValue(const QVariant& value) const override;

private:
    QString m_myRefString;
};

// Boolean: the value is a string equal, character for character, to the reference.
class QXValueIsEqualToStr : public ValueTransformer {
public:
    QXValueIsEqualToStr() = default;
    explicit QXValueIsEqualToStr(const QString& refString) : m_myRefString(refString) {}
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    QVariant transformedValue(const QVariant& value) const override;

private:
    QString m_myRefString;
};

// Boolean: the reference set holds an object equal to the value.
class QXValueIsInSet : public ValueTransformer {
public:
    QXValueIsInSet() = default;
    explicit QXValueIsInSet(const QVariantList& refSet) : m_myRefSet(refSet) {}
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    QVariant transformedValue(const QVariant& value) const override;

private:
    QVariantList m_myRefSet;
};

// Boolean: the reference array holds an object equal to the value.
class QXValueIsInArray : public ValueTransformer {
public:
    QXValueIsInArray() = default;
    explicit QXValueIsInArray(const QVariantList& refArray) : m_myRefArray(refArray) {}
    ValueClass transformedValueClass() const override { return ValueClass::Number; }
    QVariant transformedValue(const QVariant& value) const override;

private:
    QVariantList m_myRefArray;
};

// ---------------------------------------------------------------- registration

// Makes every transformer class above known by its class name (so that a view may name a
// class, which is then created on first lookup) and stores the application's named instances:
// "valueIs0", "valueIs1", "valueIs3", "valueNot0", "ret1ifnot0", "heightAmplifier",
// "bool2Num". ("dictToNSColor" belongs with the colour dictionaries and is stored there.)
// Calling it again replaces the named instances with new, equal ones.
void registerToolkitValueTransformers();
