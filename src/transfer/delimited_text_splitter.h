#pragma once

// DelimitedTextSplitter cuts an import text (line ends already single line feeds) into
// entries of fields, in one of three formats, or detects the format.
//
// Tab format: every line is split at every tab, with no quote handling and no trimming.
// Every line except the empty one is an entry (a line of spaces is a one-field entry);
// every line, the empty one included (it counts one field), counts toward the columns.
//
// Comma and semicolon formats (the separator is the only difference):
// - A field that begins with a double quote is quoted: up to the closing quote, a doubled
//   quote ("") stands for one quote and separators and line feeds belong to the field.
//   Text after the closing quote, up to the field's end, is added to the field as written.
// - A quote that is never closed stands for itself: that field is the rest of its line as
//   written, and no separator after it on that line ends a field (so "x,\"" gives x and a
//   lone quote).
// - In a field that does not begin with a quote, quotes stay in the value and only switch
//   the separators between them off; a line feed always ends such a field and its entry.
// - Spaces around fields stay. A line that is empty or holds only spaces (U+0020) gives no
//   entry and counts nothing.
//
// Detection sums, over the whole text, the fields of the comma splitting (C), of the
// semicolon splitting (S) and the tab pieces of every line (T, at least one per line):
// comma when C > T and C > S, semicolon when S > C and S > T, tab otherwise (every tie).
//
// Time and memory are linear in the text's length, whatever it holds.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace ImportFormat {
inline constexpr int Detect = 0;
inline constexpr int Tab = 1;
inline constexpr int Comma = 2;
inline constexpr int Semicolon = 3;
} // namespace ImportFormat

class DelimitedTextSplitter {
public:
    DelimitedTextSplitter() = delete;

    struct Table {
        std::vector<QStringList> entries;
        // The largest number of fields in one entry (for tab, in one line).
        qsizetype columns = 0;
    };

    // The text in a format (ImportFormat::Detect detects it first). Any other code gives
    // an empty table with no columns.
    static Table split(QStringView text, int format);
    // Tab, comma or semicolon, by the sums above.
    static int detectFormat(QStringView text);

    // The sums of the detection.
    static qsizetype quotedFieldCount(QStringView text, QChar separator);
    static qsizetype tabFieldCount(QStringView text);
};
