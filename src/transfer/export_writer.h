#pragma once

// The text of one export, as UTF-8 bytes without a byte-order mark.
//
// The file start; then, when asked, a header row of the chosen fields' display names; then
// one row per record in the given order, each value read from the record at the field's
// key path (innerKey) and made safe by the value rules of `code` (ExportFormat::prepareValue;
// ExportFormat::valueRules gives the code); then the file end. A row is closed by the record
// end when another row follows, and the last row too when the frame says so; the header row
// counts as a row followed by the records.
//
// Value text: a string as it is; a number as its decimal text (a boolean as 1 or 0); a date
// as the short date of the given locale in local time, without the time; anything else,
// and no value at all, as the empty text.
//
// The bytes hold every exported secret in clear: the caller wipes them once written
// (crypto::secureWipe). Buffers outgrown while building are wiped before they are freed.
// Nothing fails here; records that are not dictionaries give rows of empty values.

#include "platform/value/value.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

struct ExportFrame;

class ExportWriter {
public:
    ExportWriter() = delete;

    // `fields` holds FieldDescriptor dictionaries {publicKey, innerKey}, in column order.
    static QByteArray exportData(const Array& records, const Array& fields, qint64 code,
                                 const ExportFrame& frame, bool useFieldNamesAsFirstRow,
                                 const QLocale& locale);

    // The text of one value read from a record.
    static QString valueText(const Value& value, const QLocale& locale);
};
