#pragma once

// What the record table shows in the password, PIN and security columns: the value in
// clear only while the document's "Show Passwords in Table" switch is on, otherwise one
// bullet (U+2022) per UTF-16 unit of the value. A missing value, or one that is not a
// string, shows as an empty cell either way.
//
// Failure rules: none.

#include "platform/value/value.h"

#include <QString>

class SecretColumnText {
public:
    SecretColumnText() = delete;

    // Whether the column with this identifier holds a secret ("password", "pin", "security").
    static bool isSecretColumn(const QString& identifier);
    // The record key of a secret column; empty for any other column.
    static QString recordKeyOfColumn(const QString& identifier);

    static QString displayText(const Value& value, bool showPasswordsInTable);
};
