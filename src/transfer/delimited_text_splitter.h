#pragma once

// DelimitedTextSplitter cuts an import text (line ends already single line feeds) into
// entries of fields, in one of three formats, or detects the format.
//
// Tab format: every line is split at every tab, with no quote handling and no trimming.
// Every line except the empty one is an entry (a line of spaces is a one-field entry);
// every line, the empty one included (it counts one field), counts toward the columns.
//
// Comma and semicolon formats (the separator is the only difference):
// - A field that begins with a double quote is quoted when its closing quote is a real one:
//   the closing quote is the first quote after the opening one that is not one of a doubled
//   pair (""), and it is real when a separator, a line feed or the end of the text follows
//   it. Between the two quotes a doubled quote stands for one quote, and separators and line
//   feeds belong to the field (a quoted field may span lines).
// - When the quote that would close the field is followed by anything else, or there is
//   none, the opening quote was no quote: the field is read as an unquoted one (below), so
//   it ends on its own line at the latest, and the entries after it are split as they stand
//   (one stray quote never swallows the records after it).
// - In an unquoted field quotes stay in the value and only switch the separators between
//   them off; a line feed always ends such a field and its entry (so "x,\"" gives x and a
//   lone quote).
// - Spaces around fields stay. A line that is empty or holds only spaces (U+0020) gives no
//   entry and counts nothing.
//
// Detection reads the text's entries by the quoting rules above three times, with the
// comma, the semicolon and the tab as the separator, and counts the separators that part
// two fields of an entry (each entry's fields less one): C, S and T. Every separator is
// weighed the same way, so a quoted field over many lines (a note holding a key) is one
// field whichever separator is tried, and lines that hold none of the separator count
// nothing. Comma when C > T and C > S, semicolon when S > C and S > T, tab otherwise
// (every tie, a text with none of the three among them).
//
// Time is linear in the text's length, whatever it holds. The fields are counted before
// anything is built: a text with more columns or entries than the caller can take is not
// split at all, and the table of a text that is split is sized once and holds at most three
// times the text's size (ImportTable).

#include "transfer/import_table.h"

#include <QChar>
#include <QStringView>

#include <limits>

namespace ImportFormat {
inline constexpr int Detect = 0;
inline constexpr int Tab = 1;
inline constexpr int Comma = 2;
inline constexpr int Semicolon = 3;
} // namespace ImportFormat

class DelimitedTextSplitter {
public:
    DelimitedTextSplitter() = delete;

    // The text in a format (ImportFormat::Detect detects it first). Any other code gives an
    // empty table with no columns. A text with more than `maxColumns` columns, or more than
    // `maxEntries` entries, gives a table without entries whose columns() and
    // entriesInText() are the text's counts.
    static ImportTable split(QStringView text, int format,
                             qsizetype maxColumns = std::numeric_limits<qsizetype>::max(),
                             qsizetype maxEntries = std::numeric_limits<qsizetype>::max());
    // Tab, comma or semicolon, by the counts above.
    static int detectFormat(QStringView text);

    // The fields of all entries read by the quoting rules with `separator`.
    static qsizetype quotedFieldCount(QStringView text, QChar separator);
    // The counts of the detection: the separators that part two fields of an entry read by
    // the quoting rules with `separator`.
    static qsizetype separatorCount(QStringView text, QChar separator);
};
