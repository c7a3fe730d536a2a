#pragma once

// How the transformers read a dynamically typed value as a number, a flag, a count or a
// string. These are the classic object readings (`shortValue`, `intValue`, `longValue`,
// `floatValue`, `boolValue`, `count`), written out here so that their exact results (the
// 16-bit wrap-around, the string parsing rules) do not depend on QVariant's conversions.
//
// Each reading gives no value (std::nullopt) for no value and for a value of a kind that has
// no such reading; the transformers treat both alike.
//
// Numbers: bool (0 / 1), every integer type and float / double; a QVariant holding a Value
// reads as that Value. A real number is first truncated toward zero (NaN reads 0, values
// beyond the 64-bit range saturate); integers then keep their low 16, 32 or 64 bits.
//
// Strings: `intValue`, `floatValue` and `boolValue` parse a leading decimal number after
// leading white space, as text fields hold them; the 16- and 64-bit readings take numbers only.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace ValueReadings {

// The value itself when it holds a model Value, unwrapped to its plain QVariant form.
QVariant plain(const QVariant& value);

bool isNumber(const QVariant& value);

// Numbers only: cut to the low 16 bits, signed.
std::optional<std::int16_t> shortValue(const QVariant& value);
// Numbers: the low 32 bits, signed. Strings: an optional sign and decimal digits after leading
// white space; INT32_MAX / INT32_MIN when out of range; 0 when no digit begins the text.
std::optional<std::int32_t> intValue(const QVariant& value);
// Numbers only: 64-bit signed (an unsigned value keeps its bits).
std::optional<std::int64_t> longValue(const QVariant& value);
// Numbers: single precision (beyond its range: infinity). Strings: a leading decimal number
// with optional fraction and exponent after leading white space, 0 when there is none.
std::optional<float> floatValue(const QVariant& value);
// Numbers: non-zero. Strings: after leading white space, an optional sign and any zeros, the
// next character is one of "YyTt123456789".
std::optional<bool> boolValue(const QVariant& value);
// Arrays only (a Value array, a QVariantList or a QStringList): the number of elements.
std::optional<std::int64_t> count(const QVariant& value);

// Strings only.
std::optional<QString> stringValue(const QVariant& value);
// Data only.
std::optional<QByteArray> dataValue(const QVariant& value);

// The string readings on their own.
std::int32_t intValueOfString(const QString& s);
float floatValueOfString(const QString& s);
double doubleValueOfString(const QString& s);
bool boolValueOfString(const QString& s);

// Object equality as collections test membership: numbers equal by value across kinds
// (1 == 1.0 == true), strings character for character, data byte for byte, arrays element by
// element, model containers by content; no value equals only no value; a number never equals
// a string.
bool isEqualObject(const QVariant& a, const QVariant& b);

} // namespace ValueReadings
