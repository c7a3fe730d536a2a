// Format codes, presets, escapes and the per-format preparation of values.

#include "transfer/export_format.h"

#include <gtest/gtest.h>

namespace {

// Codes 1, 2, 4 and 5 map to tsv, csv, html and csv. Code 3 gives txt although its frame is HTML,
// and 0, 6 and any out-of-range code also give txt.
TEST(ExportFormatTest, ExtensionOfEveryCode)
{
    const std::pair<qint64, const char*> cases[] = {
        {0, "txt"}, {1, "tsv"}, {2, "csv"}, {3, "txt"}, {4, "html"}, {5, "csv"}, {6, "txt"}, {-1, "txt"}, {1000, "txt"},
    };
    for (const auto& [code, extension] : cases)
        EXPECT_EQ(ExportFormat::extension(code), QString::fromLatin1(extension)) << code;
}

TEST(ExportFormatTest, FramesOfTheBuiltInFormats)
{
    const ExportFrame tsv = ExportFormat::frame(1, {});
    // Frame fields in order: file start and end, record start and end, field open and close,
    // separator, and whether the last record gets its record end. TSV ends each record with a line
    // feed except the last.
    EXPECT_EQ(tsv, (ExportFrame{"", "", "", "\n", "", "", "\t", false}));
    // Quoted CSV differs from plain CSV (code 5) only in wrapping each field in quotes.
    EXPECT_EQ(ExportFormat::frame(2, {}), (ExportFrame{"", "", "", "\n", "\"", "\"", ",", false}));
    EXPECT_EQ(ExportFormat::frame(5, {}), (ExportFrame{"", "", "", "\n", "", "", ",", false}));
    // The HTML formats declare their encoding.
    EXPECT_EQ(ExportFormat::frame(3, {}),
              (ExportFrame{"<meta charset=\"utf-8\"><table>", "</table>", "<tr>", "</tr>", "<td>", "</td>", "", true}));
    EXPECT_EQ(ExportFormat::frame(4, {}),
              (ExportFrame{"<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><table>",
                           "</table></body></html>", "<tr>", "</tr>", "<td>", "</td>", "", true}));
    // Any other code frames nothing.
    for (qint64 code : {-1, 6, 42})
        EXPECT_EQ(ExportFormat::frame(code, {}), ExportFrame{}) << code;
}

// The YES flag turns on the record end after the last record, and the separator keeps \x and its
// trailing lone backslash as typed.
TEST(ExportFormatTest, CustomFrameConvertsTheEscapesAtWriteTime)
{
    CustomExportStrings custom;
    custom.start_of_file = "BEGIN\\n";
    custom.end_of_file = "\\nEND";
    custom.start_of_record = "[";
    custom.end_of_record = "]\\n";
    custom.field_open_tag = "\\t<";
    custom.field_close_tag = ">";
    custom.field_separator = "\\x|\\";
    custom.use_end_of_record_in_last_record = "YES";
    EXPECT_EQ(ExportFormat::frame(0, custom),
              (ExportFrame{"BEGIN\n", "\nEND", "[", "]\n", "\t<", ">", "\\x|\\", true}));
    custom.use_end_of_record_in_last_record = "NO";
    EXPECT_FALSE(ExportFormat::frame(0, custom).endOfRecordAfterLastRecord);
}

TEST(ExportFormatTest, EscapesAreOnlyBackslashNAndBackslashT)
{
    // A backslash never escapes another. "\\\\n" keeps the first backslash and turns the second,
    // with its n, into a line feed; capital N or T, \r and \x stay as typed.
    const std::pair<const char*, const char*> cases[] = {
        {"a\\nb", "a\nb"},   {"a\\tb", "a\tb"},     {"\\n\\t\\n", "\n\t\n"},
        {"\\r\\x\\", "\\r\\x\\"}, {"\\\\n", "\\\n"},  {"N\\T", "N\\T"},
        {"", ""},
    };
    for (const auto& [typed, converted] : cases)
        EXPECT_EQ(ExportFormat::convertEscapes(QString::fromUtf8(typed)), QString::fromUtf8(converted)) << typed;
}

// Gives true for yes or true in any case and for numbers that are not zero after leading spaces
// and a sign. So "  +007" and "-9" are true, while "000" and "x1" are false.
TEST(ExportFormatTest, LastRecordFlagReadsLikeThePlatformBoolean)
{
    const std::pair<const char*, bool> cases[] = {
        {"YES", true}, {"yes", true}, {"True", true}, {"1", true}, {"  +007", true}, {"-9", true},
        {"NO", false}, {"", false},   {"0", false},   {"000", false}, {"false", false}, {"x1", false},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ExportFormat::readsAsTrue(QString::fromUtf8(text)), value) << text;
}

// Presets hold the typed form, with \n and \t as two characters each. Passing a preset through
// custom code 0 rebuilds the built-in frame for tags 1 to 5; any other tag gives empty strings
// with YES.
TEST(ExportFormatTest, PresetsGiveTheFrameOfTheFormatWithTheSameNumber)
{
    struct Case {
        qint64 tag;
        CustomExportStrings typed;
    };
    const Case cases[] = {
        {1, {"", "", "", "\\n", "", "", "\\t", "NO"}},
        {2, {"", "", "", "\\n", "\"", "\"", ",", "NO"}},
        {3, {"<meta charset=\"utf-8\"><table>", "</table>", "<tr>", "</tr>", "<td>", "</td>", "", "YES"}},
        {4, {"<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><table>", "</table></body></html>",
             "<tr>", "</tr>", "<td>", "</td>", "", "YES"}},
        {5, {"", "", "", "\\n", "", "", ",", "NO"}},
        {0, {"", "", "", "", "", "", "", "YES"}},
        {6, {"", "", "", "", "", "", "", "YES"}},
        {-3, {"", "", "", "", "", "", "", "YES"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(ExportFormat::preset(c.tag), c.typed);
        if (c.tag >= 1 && c.tag <= 5) {
            EXPECT_EQ(ExportFormat::frame(0, ExportFormat::preset(c.tag)), ExportFormat::frame(c.tag, {}));
        }
    }
}

TEST(ExportFormatTest, ValuesArePreparedForTheirFormat)
{
    struct Case {
        qint64 code;
        const char* value;
        const char* written;
    };
    // In TSV, "a \t b" loses its tab because spaces flank it, giving two spaces, while "a\tb" gets
    // one space, and CR LF counts as one break. Plain CSV turns ", " and "," into one space each.
    // Quoted CSV only doubles quotes. HTML replaces <, >, &, ' and " but keeps line feeds.
    const Case cases[] = {
        // Tab-separated: no TAB, CR or LF; a space beside one absorbs it.
        {1, "a \t b", "a  b"},
        {1, "a\tb", "a b"},
        {1, "line1\r\nline2\rline3\nend", "line1 line2 line3 end"},
        {1, "a \n b", "a  b"},
        {1, "keep, \"this\"", "keep, \"this\""},
        // Quoted CSV: quotes doubled, commas and line breaks kept inside the quotes.
        {2, "say \"hi\"", "say \"\"hi\"\""},
        {2, "\"", "\"\""},
        {2, "a,b\r\nc\nd", "a,b\r\nc\nd"},
        // Plain CSV: no comma, CR or LF.
        {5, "x, y,z", "x y z"},
        {5, "a\r\nb", "a b"},
        {5, "\"q\"", "\"q\""},
        // HTML: markup and quotes become character references.
        {3, "<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {4, "Tom & \"Jerry\"", "Tom &amp; &quot;Jerry&quot;"},
        {4, "a\nb", "a\nb"},
        // Custom and unknown codes write the value as it is.
        {0, "a\tb\n<&>\"", "a\tb\n<&>\""},
        {9, "a\tb,c", "a\tb,c"},
        {-1, "<b>", "<b>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportFormat::prepareValue(QString::fromUtf8(c.value), c.code), QString::fromUtf8(c.written))
            << "code " << c.code << " value " << c.value;
    }
}

// Headers get the format's quote doubling and character references but keep the tabs and commas
// that values would lose.
TEST(ExportFormatTest, HeadersAreEscapedButNeverCleaned)
{
    EXPECT_EQ(ExportFormat::prepareHeader("User ID", 1), "User ID");
    EXPECT_EQ(ExportFormat::prepareHeader("a\tb", 1), "a\tb");
    EXPECT_EQ(ExportFormat::prepareHeader("a,b", 5), "a,b");
    EXPECT_EQ(ExportFormat::prepareHeader("\"q\"", 2), "\"\"q\"\"");
    EXPECT_EQ(ExportFormat::prepareHeader("<Name>", 3), "&lt;Name&gt;");
    EXPECT_EQ(ExportFormat::prepareHeader("<Name>", 0), "<Name>");
}

} // namespace
