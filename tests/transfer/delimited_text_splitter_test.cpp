// Format detection and splitting: the sums and their ties, the three formats, quoted fields
// (a doubled quote is one quote, line feeds inside quotes belong to the field), quotes that
// are never closed, spaces, empty lines and the column count.

#include "transfer/delimited_text_splitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Entries = std::vector<QStringList>;

struct SumsCase {
    const char* what;
    QString text;
    qsizetype c, s, t;
    int detected;
};

TEST(DelimitedTextSplitterTest, DetectionSumsAndTies)
{
    const SumsCase cases[] = {
        {"three comma lines of three fields", "a,b,c\na,b,c\na,b,c", 9, 3, 3, ImportFormat::Comma},
        {"two semicolon lines of two fields", "a;b\nc;d", 2, 4, 2, ImportFormat::Semicolon},
        {"a comma and a semicolon per line: tie goes to tab", "a,b;c\nd,e;f", 4, 4, 2, ImportFormat::Tab},
        {"single words", "one\ntwo\nthree", 3, 3, 3, ImportFormat::Tab},
        {"tab separated", "a\tb\tc\nd\te\tf", 2, 2, 6, ImportFormat::Tab},
        {"C = T > S goes to tab", "a,b\n", 2, 1, 2, ImportFormat::Tab},
        {"empty text", "", 0, 0, 1, ImportFormat::Tab},
        {"spaces only count nothing quoted", "   \n", 0, 0, 2, ImportFormat::Tab},
        // A quoted field spanning lines counts once.
        {"quoted line feeds", "\"a\nb\nc\",x,y\n\"1\",2,3", 6, 2, 4, ImportFormat::Comma},
    };
    for (const SumsCase& c : cases) {
        EXPECT_EQ(DelimitedTextSplitter::quotedFieldCount(c.text, u','), c.c) << c.what;
        EXPECT_EQ(DelimitedTextSplitter::quotedFieldCount(c.text, u';'), c.s) << c.what;
        EXPECT_EQ(DelimitedTextSplitter::tabFieldCount(c.text), c.t) << c.what;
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
        {"detected comma", "a,b,c\na,b,c\na,b,c", ImportFormat::Detect,
         {{"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c"}}, 3},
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
        {"quoted line feed", "\"line 1\nline 2\",x\ny,z", ImportFormat::Comma,
         {{"line 1\nline 2", "x"}, {"y", "z"}}, 2},
        {"quoted empty lines", "\"a\n\n\nb\"", ImportFormat::Comma, {{"a\n\n\nb"}}, 1},
        {"text after the closing quote is kept", "\"ab\"c,d", ImportFormat::Comma, {{"abc", "d"}}, 2},
        // Quotes inside an unquoted field stay and switch separators off.
        {"quotes in the middle", "x \"a,b\" y,z", ImportFormat::Comma, {{"x \"a,b\" y", "z"}}, 2},
        {"open quote in the middle hides the rest of its line", "a\"b,c,d\ne,f", ImportFormat::Comma,
         {{"a\"b,c,d"}, {"e", "f"}}, 2},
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
        EXPECT_EQ(table.entries, c.entries) << c.what;
        EXPECT_EQ(table.columns, c.columns) << c.what;
    }
}

// A quoted field ends at the next single quote, on whatever line it stands; only a quote
// with no close anywhere after it stands for itself.
TEST(DelimitedTextSplitterTest, QuotedFieldsCloseAtTheNextSingleQuote)
{
    auto table = DelimitedTextSplitter::split(QStringLiteral("\"abc,d\n\"x,y"), ImportFormat::Comma);
    EXPECT_EQ(table.entries, (Entries{{"abc,d\nx", "y"}}));
    table = DelimitedTextSplitter::split(QStringLiteral("\"abc,d\nx,y"), ImportFormat::Comma);
    EXPECT_EQ(table.entries, (Entries{{"\"abc,d"}, {"x", "y"}}));
    EXPECT_EQ(table.columns, 2);
}

// Many unclosed quotes take linear time: every later field-opening quote finds its close.
TEST(DelimitedTextSplitterTest, ManyOpenQuotesStayLinear)
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("\"a,\"\"\n");
    const auto table = DelimitedTextSplitter::split(text, ImportFormat::Comma);
    EXPECT_GT(table.entries.size(), 0u);
    EXPECT_EQ(DelimitedTextSplitter::quotedFieldCount(text, u','),
              qsizetype([&] {
                  qsizetype n = 0;
                  for (const auto& e : table.entries)
                      n += e.size();
                  return n;
              }()));
}

} // namespace
