#pragma once

// Address syntax checks. Each check matches its pattern against the whole text after blanks
// (U+0020 only) are removed at both ends.

#include <QString>

class QXNetValidator {
public:
    QXNetValidator() = delete;

    // local part "@" domain "." two to six letters
    static bool isValidEmail(const QString& text);
    // Comma-separated addresses: an element that is exactly empty is skipped, every other one
    // must be a valid address once trimmed; true when none fails (also for no element).
    static bool isValidEmailAlsoMultiple(const QString& text);
    // Dot-separated labels of letters and digits (inner hyphens allowed) ending in a top-level
    // label of two to six letters.
    static bool isValidDomain(const QString& text);
    // Four dot-separated parts of two or more digits each.
    static bool isNumericDomain(const QString& text);
};

// The text with blanks (U+0020 only) removed at both ends.
QString qxTrimBlanks(const QString& text);
