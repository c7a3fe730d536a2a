#pragma once

// The Mac OS Roman single-byte text encoding, as the platform that wrote the older document
// files defines it (0xC6 is U+2206 INCREMENT, 0xDB the euro sign, 0xF0 the private-use
// U+F8FF). Qt has no codec for it and the C library's table differs, so the program carries
// its own 256 entries.

#include <QByteArray>
#include <QString>

#include <optional>

namespace mac_roman {

// The character of each byte.
char16_t toUnicode(unsigned char byte);

// Every byte decodes, so decoding never fails.
QString decode(const QByteArray& bytes);

// One byte per UTF-16 unit; no value when a unit has no byte in the encoding (a character
// outside the table, or half of a surrogate pair).
std::optional<QByteArray> encode(const QString& text);

} // namespace mac_roman
