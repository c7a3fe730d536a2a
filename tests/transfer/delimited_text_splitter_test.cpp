// Format detection and splitting: the separator counts and their ties, the three formats,
// quoted fields (a doubled quote is one quote, line feeds inside quotes belong to the field),
// stray quotes that close nothing, spaces, empty lines, the column count, linear work on
// quote-heavy texts and the table's memory.

#include "transfer/delimited_text_splitter.h"

#include "import_entries.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Entries = std::vector<QStringList>;

struct DetectionCase {
    const char* what;
    QString text;
    qsizetype c, s, t;
    int detected;
};

// Every separator is counted the same way: the separators that part two fields of an entry
// read by the quoting rules with that separator. Ties go to tab.
TEST(DelimitedTextSplitterTest, DetectionCountsEverySeparatorAlikeAndTiesGoToTab)
{
    const DetectionCase cases[] = {
        {"three comma lines of three fields", "a,b,c\na,b,c\na,b,c", 6, 0, 0, ImportFormat::Comma},
        {"two semicolon lines of two fields", "a;b\nc;d", 0, 2, 0, ImportFormat::Semicolon},
        {"tab separated", "a\tb\tc\nd\te\tf", 0, 0, 4, ImportFormat::Tab},
        {"one comma line", "a,b\n", 1, 0, 0, ImportFormat::Comma},
        {"a comma and a semicolon per line: C = S goes to tab", "a,b;c\nd,e;f", 2, 2, 0, ImportFormat::Tab},
        {"C = T > S goes to tab", "a,b\tc", 1, 0, 1, ImportFormat::Tab},
        {"S = T > C goes to tab", "a;b\tc", 0, 1, 1, ImportFormat::Tab},
        {"single words", "one\ntwo\nthree", 0, 0, 0, ImportFormat::Tab},
        {"empty text", "", 0, 0, 0, ImportFormat::Tab},
        {"spaces only", "   \n", 0, 0, 0, ImportFormat::Tab},
        {"tab records with a comma in a note", "name\turl\tnote\nmail\thttp://x\ta, b\n", 1, 0, 4,
         ImportFormat::Tab},
        // A quoted field spanning lines is one field; split at semicolons its quotes close
        // nothing (a comma follows them), so each line is one field.
        {"quoted line feeds", "\"a\nb\nc\",x,y\n\"1\",2,3", 4, 0, 0, ImportFormat::Comma},
        // Lines of a multi-line note hold no separator and count nothing, whatever the
        // separator tried.
        {"a key in a note", "\"Group\",\"Title\",\"Notes\"\n\"Root\",\"SSH\",\"-----BEGIN KEY-----\n"
                            "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
                            "QyNTUxOQAAACDkWm+3dZq1qXk9L2d0c3QAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n"
                            "-----END KEY-----\n\"\n",
         4, 0, 0, ImportFormat::Comma},
        {"two columns, a three-line note with an empty line", "Title,Notes\nssh,\"first\n\nthird\"\n", 2, 0, 0,
         ImportFormat::Comma},
        {"tab records with a quoted note over lines", "a\t\"x\ny\"\nb\tz", 0, 0, 2, ImportFormat::Tab},
    };
    for (const DetectionCase& c : cases) {
        EXPECT_EQ(DelimitedTextSplitter::separatorCount(c.text, u','), c.c) << c.what;
        EXPECT_EQ(DelimitedTextSplitter::separatorCount(c.text, u';'), c.s) << c.what;
        EXPECT_EQ(DelimitedTextSplitter::separatorCount(c.text, u'\t'), c.t) << c.what;
        EXPECT_EQ(DelimitedTextSplitter::detectFormat(c.text), c.detected) << c.what;
    }
}

struct SplitCase {
    const char* what;
    QString text;
    int format;
    Entries entries;
    qsizetype columns;
};

TEST(DelimitedTextSplitterTest, SplitsEveryFormat)
{
    const QString q = QStringLiteral("\"");
    const SplitCase cases[] = {
        {"detected comma",
         "a,b,c\na,b,c\na,b,c",
         ImportFormat::Detect,
         {{"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c"}},
         3},
        {"detected semicolon", "a;b\nc;d", ImportFormat::Detect, {{"a", "b"}, {"c", "d"}}, 2},
        {"tie gives one field per line", "a,b;c\nd,e;f", ImportFormat::Detect, {{"a,b;c"}, {"d,e;f"}}, 1},
        // A final line feed leaves an empty last line: no entry, but one tab column.
        {"tab, final line feed", "a\tb\n", ImportFormat::Tab, {{"a", "b"}}, 2},
        {"tab, final line feed, one field", "a\n", ImportFormat::Tab, {{"a"}}, 1},
        {"empty text, tab", "", ImportFormat::Tab, {}, 1},
        {"empty text, comma", "", ImportFormat::Comma, {}, 0},
        {"tab keeps empty fields and quotes", "\"a\t\tb\"", ImportFormat::Tab, {{"\"a", "", "b\""}}, 3},
        {"tab, a line of spaces is an entry", "   \nx", ImportFormat::Tab, {{"   "}, {"x"}}, 1},
        {"comma, a line of spaces is no entry", "   \nx", ImportFormat::Comma, {{"x"}}, 1},
        {"comma, spaces around fields stay", " a , b ", ImportFormat::Comma, {{" a ", " b "}}, 2},
        {"comma, lone quote", "x,\"", ImportFormat::Comma, {{"x", q}}, 2},
        {"comma, quoted separator", "\"a,b\",c", ImportFormat::Comma, {{"a,b", "c"}}, 2},
        {"semicolon, quoted separator", "\"a;b\";c", ImportFormat::Semicolon, {{"a;b", "c"}}, 2},
        // Mended: a doubled quote inside a quoted field is one quote.
        {"doubled quote", "\"say \"\"hi\"\"\",x", ImportFormat::Comma, {{"say \"hi\"", "x"}}, 2},
        {"only doubled quotes", "\"\"\"\"\"\",\"\"\"\"", ImportFormat::Comma, {{"\"\"", q}}, 2},
        {"empty quoted field", "\"\",b", ImportFormat::Comma, {{"", "b"}}, 2},
        // Mended: a line feed inside quotes belongs to the field.
        {"quoted line feed",
         "\"line 1\nline 2\",x\ny,z",
         ImportFormat::Comma,
         {{"line 1\nline 2", "x"}, {"y", "z"}},
         2},
        {"quoted empty lines", "\"a\n\n\nb\"", ImportFormat::Comma, {{"a\n\n\nb"}}, 1},
        // A quote followed by anything but a separator or a line end closes nothing: the
        // field is an unquoted one, its quotes kept.
        {"text after the closing quote", "\"ab\"c,d", ImportFormat::Comma, {{"\"ab\"c", "d"}}, 2},
        {"closing quote at the end of the text", "a,\"b,c\"", ImportFormat::Comma, {{"a", "b,c"}}, 2},
        {"doubled quotes then the close",
         "\"\"\"\",\"a\"\"\"\n\"\"",
         ImportFormat::Comma,
         {{"\"", "a\""}, {""}},
         2},
        // Quotes inside an unquoted field stay and switch separators off.
        {"quotes in the middle", "x \"a,b\" y,z", ImportFormat::Comma, {{"x \"a,b\" y", "z"}}, 2},
        {"open quote in the middle hides the rest of its line",
         "a\"b,c,d\ne,f",
         ImportFormat::Comma,
         {{"a\"b,c,d"}, {"e", "f"}},
         2},
        // A quote that is never closed stands for itself with the rest of its line.
        {"never closed", "a,\"b,c\nd,e", ImportFormat::Comma, {{"a", "\"b,c"}, {"d", "e"}}, 2},
        {"trailing separator gives an empty field", "a,b,", ImportFormat::Comma, {{"a", "b", ""}}, 3},
        {"shorter lines are not padded", "a,b,c\nd", ImportFormat::Comma, {{"a", "b", "c"}, {"d"}}, 3},
        {"empty lines between", "a\n\n\nb", ImportFormat::Comma, {{"a"}, {"b"}}, 1},
        {"unknown format", "a,b", 7, {}, 0},
        {"negative format", "a,b", -1, {}, 0},
    };
    for (const SplitCase& c : cases) {
        const auto table = DelimitedTextSplitter::split(c.text, c.format);
        EXPECT_EQ(entriesOf(table), c.entries) << c.what;
        EXPECT_EQ(table.columns(), c.columns) << c.what;
    }
}

// A stray quote: the quote that would close its field is followed by something else, so the
// field is read as unquoted up to the end of its line and the records after it stay whole,
// while a properly quoted field still spans lines.
TEST(DelimitedTextSplitterTest, AStrayQuoteSwallowsNoRecords)
{
    const QString text = QStringLiteral("Name,Url,User,Password,Note\n"
                                        "H2-1,https://h1.example,u1,p1,note1\n"
                                        "H2-2,https://h2.example,u2,\"p2 unclosed,note2\n"
                                        "H2-3,https://h3.example,u3,p3,note3\n"
                                        "H2-4,https://h4.example,u4,p4,\"quoted note4\"\n"
                                        "H2-5,https://h5.example,u5,p5,\"two\nlines\"\n");
    const auto table = DelimitedTextSplitter::split(text, ImportFormat::Detect);
    EXPECT_EQ(entriesOf(table), (Entries{{"Name", "Url", "User", "Password", "Note"},
                                         {"H2-1", "https://h1.example", "u1", "p1", "note1"},
                                         {"H2-2", "https://h2.example", "u2", "\"p2 unclosed,note2"},
                                         {"H2-3", "https://h3.example", "u3", "p3", "note3"},
                                         {"H2-4", "https://h4.example", "u4", "p4", "quoted note4"},
                                         {"H2-5", "https://h5.example", "u5", "p5", "two\nlines"}}));
    EXPECT_EQ(table.columns(), 5);
    EXPECT_EQ(DelimitedTextSplitter::quotedFieldCount(text, u','), 29);

    struct Case {
        const char* what;
        QString text;
        Entries entries;
    };
    const Case cases[] = {
        {"the next quote opens a later field", "\"abc,d\n\"x,y", {{"\"abc,d"}, {"\"x,y"}}},
        {"never closed", "\"abc,d\nx,y", {{"\"abc,d"}, {"x", "y"}}},
        {"closed on a later line before a separator", "\"abc,d\nx\",y", {{"abc,d\nx", "y"}}},
        {"closed on a later line at its end", "a,\"b\n\nc\"\nd", {{"a", "b\n\nc"}, {"d"}}},
        {"a stray quote before a quoted field", "a,\"b\nc,\"d\",e", {{"a", "\"b"}, {"c", "d", "e"}}},
        {"a doubled quote does not close", "\"a\"\"\nb,c", {{"\"a\"\""}, {"b", "c"}}},
    };
    for (const Case& c : cases) {
        const auto split = DelimitedTextSplitter::split(c.text, ImportFormat::Comma);
        EXPECT_EQ(entriesOf(split), c.entries) << c.what;
        qsizetype fields = 0;
        for (const QStringList& entry : c.entries)
            fields += entry.size();
        EXPECT_EQ(DelimitedTextSplitter::quotedFieldCount(c.text, u','), fields) << c.what;
    }
}

// Texts whose quotes would make a naive search for each field's close read the rest of the
// text again: many stray quotes, many fields opened by quotes that close only at the end,
// runs of doubled quotes. The splitting is checked against the field count, and the work
// stays linear (a quadratic pass over these texts would not finish within the test's time).
TEST(DelimitedTextSplitterTest, QuoteHeavyTextsStayLinear)
{
    const qsizetype lines = 200000;
    struct Case {
        const char* what;
        QString line;
        QString end;
    };
    const Case cases[] = {
        {"unclosed quotes", "\"a,\"\"\n", ""},
        {"a field opened on every line", ",\"x\n", "\""},
        {"doubled quotes open every line", "\"\"\"\"\"\",a\n", "\""},
        {"a stray quote before each separator", "\"a\"b,\"c\n", ""},
    };
    for (const Case& c : cases) {
        QString text;
        text.reserve(c.line.size() * lines + c.end.size());
        for (qsizetype i = 0; i < lines; ++i)
            text += c.line;
        text += c.end;
        const auto table = DelimitedTextSplitter::split(text, ImportFormat::Comma);
        qsizetype fields = 0;
        for (qsizetype e = 0; e < table.size(); ++e)
            fields += table.fieldCount(e);
        EXPECT_GT(table.size(), 0) << c.what;
        EXPECT_EQ(DelimitedTextSplitter::quotedFieldCount(text, u','), fields) << c.what;
    }
}

// A table holds at most three times the size of its text, whatever the shape of the fields,
// and a text with more columns than asked is counted, not split.
TEST(DelimitedTextSplitterTest, MemoryStaysWithinASmallMultipleOfTheText)
{
    struct Case {
        const char* what;
        QString line;
        int format;
    };
    const Case cases[] = {
        {"empty fields", ",\n", ImportFormat::Comma},
        {"one character lines", "a\n", ImportFormat::Comma},
        {"empty quoted fields", "\"\";\"\"\n", ImportFormat::Semicolon},
        {"tabs", "\t\t\t\n", ImportFormat::Tab},
        {"long values", "a long value of a line,another long value\n", ImportFormat::Detect},
    };
    for (const Case& c : cases) {
        QString text;
        for (int i = 0; i < 50000; ++i)
            text += c.line;
        const auto table = DelimitedTextSplitter::split(text, c.format);
        EXPECT_EQ(table.size(), 50000) << c.what;
        const qsizetype textBytes = text.size() * qsizetype(sizeof(char16_t));
        EXPECT_LE(table.bytesHeld(), 3 * textBytes) << c.what;
    }

    // A line of 2,000 empty fields, asked for at most 1,000 columns: only counted.
    const QString wide = QString(1999, u',') + QStringLiteral("\na,b");
    for (const int format : {int(ImportFormat::Comma), int(ImportFormat::Detect)}) {
        const auto refused = DelimitedTextSplitter::split(wide, format, 1000);
        EXPECT_TRUE(refused.empty());
        EXPECT_EQ(refused.columns(), 2000);
        EXPECT_EQ(refused.bytesHeld(), 0);
    }
    const QString tabs = QString(1000, u'\t');
    EXPECT_EQ(DelimitedTextSplitter::split(tabs, ImportFormat::Tab, 1000).columns(), 1001);
    EXPECT_TRUE(DelimitedTextSplitter::split(tabs, ImportFormat::Tab, 1000).empty());
    EXPECT_EQ(DelimitedTextSplitter::split(tabs, ImportFormat::Tab, 1001).size(), 1);

    // More entries than asked for: only counted, in every format (a quoted field over two
    // lines is one entry; empty lines are none).
    struct Long {
        QString text;
        int format;
        qsizetype entries;
    };
    const Long longTexts[] = {
        {QStringLiteral(",,\n").repeated(1001), ImportFormat::Comma, 1001},
        {QStringLiteral("a;\"b\nc\"\n\n").repeated(1001), ImportFormat::Semicolon, 1001},
        {QStringLiteral("\t\n").repeated(1001), ImportFormat::Tab, 1001},
        {QStringLiteral("x,y\n").repeated(1001), ImportFormat::Detect, 1001},
    };
    for (const Long& c : longTexts) {
        SCOPED_TRACE(c.format);
        const auto refused = DelimitedTextSplitter::split(c.text, c.format, 1000, 1000);
        EXPECT_TRUE(refused.empty());
        EXPECT_EQ(refused.entriesInText(), c.entries);
        EXPECT_EQ(refused.bytesHeld(), 0);
        const auto taken = DelimitedTextSplitter::split(c.text, c.format, 1000, c.entries);
        EXPECT_EQ(taken.size(), c.entries);
        EXPECT_EQ(taken.entriesInText(), c.entries);
    }
}

} // namespace
