#pragma once

// The six export formats: for a format code, the file extension, the texts that frame the
// file, each row and each value (ExportFrame), and how a value is made safe for the format
// before it is written.
//
//   0 custom       "txt"   the user's seven texts (escapes \n and \t converted) and flag
//   1 tab-separated "tsv"  rows end in LF, values separated by TAB
//   2 quoted CSV   "csv"   rows end in LF, values in double quotes separated by ","
//   3 HTML table   "txt"   <table> of <tr> rows of <td> cells
//   4 HTML page    "html"  the same table in a whole page
//   5 plain CSV    "csv"   rows end in LF, values separated by ","
//   any other code "txt"   values run together, nothing around them
//
// Values per format (prepareValue):
//   1  TAB, CR and LF become a space (one space where a space stood beside them);
//   2  every double quote is doubled (RFC 4180) and line breaks stay inside the quotes, so
//      that a CSV reader gives back exactly the value;
//   5  line breaks and commas become a space (one space where a space stood beside them);
//   3, 4  & < > " ' become character references, so that no value is read as markup;
//   0 and any other code: the value as it is (the user's own frame decides), except that a
//      custom format whose template is HTML (filled from an HTML preset, or written to a
//      file named .html or .htm) escapes values as 3 and 4 do (valueRules).
// Nothing here fails: every code, every text gives a result.

#include <QString>

// The texts around the header row, the rows and the values of one export.
struct ExportFrame {
    QString startOfFile;
    QString endOfFile;
    QString startOfRecord;
    QString endOfRecord;
    QString fieldOpen;
    QString fieldClose;
    QString separator;
    bool endOfRecordAfterLastRecord = false;

    friend bool operator==(const ExportFrame&, const ExportFrame&) = default;
};

// The custom format as the user types it (\n and \t as two characters each), and the
// last-row flag as the text "YES" or "NO".
struct CustomExportStrings {
    QString start_of_file;
    QString end_of_file;
    QString start_of_record;
    QString end_of_record;
    QString field_open_tag;
    QString field_close_tag;
    QString field_separator;
    QString use_end_of_record_in_last_record; // empty: not set

    friend bool operator==(const CustomExportStrings&, const CustomExportStrings&) = default;
};

class ExportFormat {
public:
    ExportFormat() = delete;

    enum Code { Custom = 0, TabSeparated = 1, QuotedCsv = 2, HtmlTable = 3, HtmlPage = 4, PlainCsv = 5 };

    // The extension offered in the save panel (without a dot).
    static QString extension(qint64 code);
    // The frame of a format; for Custom the user's texts with their escapes converted.
    static ExportFrame frame(qint64 code, const CustomExportStrings& custom);
    // The custom texts of a preset (tags 1 to 5 give the frame of that built-in format;
    // any other tag empties them and sets the flag to "YES").
    static CustomExportStrings preset(qint64 tag);

    // Every backslash-n becomes LF, then every backslash-t becomes TAB; nothing else changes.
    static QString convertEscapes(const QString& typed);
    // The platform's string-to-boolean reading: after leading white space, an optional sign
    // and leading zeros, the first character is one of Y y T t 1..9.
    static bool readsAsTrue(const QString& text);

    // The code whose value rules apply to an export in `code`: for a custom format whose
    // template is HTML (`filledFromHtmlPreset`, or a `path` ending in .html or .htm, in any
    // case) the HTML page's; otherwise `code` itself.
    static qint64 valueRules(qint64 code, bool filledFromHtmlPreset, const QString& path);
    static bool isHtmlPreset(qint64 tag) { return tag == HtmlTable || tag == HtmlPage; }

    // A record's value text made safe for the format (see above).
    static QString prepareValue(const QString& value, qint64 code);
    // A field's display name for the header row: quotes doubled in quoted CSV, markup
    // escaped in the HTML formats, unchanged otherwise.
    static QString prepareHeader(const QString& publicKey, qint64 code);

    // & < > " ' as character references.
    static QString escapeHtml(const QString& text);
};
