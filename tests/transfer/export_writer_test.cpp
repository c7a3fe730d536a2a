// The text of an export: frames, header row, last-row rule, value texts, and files that
// Python's own CSV and HTML parsers read back value for value.

#include "transfer/export_writer.h"

#include "export_fixture.h"
#include "transfer/export_format.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace export_fixture;

namespace {

// A fixed US English locale makes the date in the numbers test print as 12/31/20 on any machine.
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// Builds the frame from the code and custom strings, passes it with the same code to the writer,
// and decodes the UTF-8 bytes for comparison.
QString exportText(const ArrayPtr& recs, const ArrayPtr& chosen, qint64 code, bool header,
                   const CustomExportStrings& custom = {})
{
    return QString::fromUtf8(
        ExportWriter::exportData(*recs, *chosen, code, ExportFormat::frame(code, custom), header, kUs));
}

ArrayPtr nameAccount()
{
    return fields({{"Name", "name"}, {"Account", "account"}});
}

ArrayPtr twoRecords()
{
    return records({record({{"name", "Bank"}, {"account", "acc1"}}), record({{"name", "Mail"}, {"account", "acc2"}})});
}

TEST(ExportWriterTest, EdgeCasesOfFramesAndRows)
{
    struct Case {
        const char* what;
        ArrayPtr recs;
        ArrayPtr chosen;
        qint64 code;
        bool header;
        const char* text;
    };
    const ArrayPtr none = Array::create();
    const ArrayPtr three = records({record({{"name", "a"}}), record({{"name", "b"}}), record({{"name", "c"}})});
    // With no header and no records, TSV and CSV write nothing while the HTML formats still write
    // their table frame. The last row never gets a line feed, so three empty rows are "\n\n" and
    // four with the header are "\n\n\n". Codes outside 0 to 5 frame nothing and run the values
    // together.
    const Case cases[] = {
        {"tsv header, no records", none, nameAccount(), 1, true, "Name\tAccount"},
        {"tsv header, two records", twoRecords(), nameAccount(), 1, true, "Name\tAccount\nBank\tacc1\nMail\tacc2"},
        {"html table header, one record", records({record({{"name", "Bank"}, {"account", "acc1"}})}), nameAccount(), 3,
         true,
         "<meta charset=\"utf-8\"><table><tr><td>Name</td><td>Account</td></tr><tr><td>Bank</td><td>acc1</td></tr></table>"},
        {"tsv no records no header", none, nameAccount(), 1, false, ""},
        {"quoted csv no records no header", none, nameAccount(), 2, false, ""},
        {"plain csv no records no header", none, nameAccount(), 5, false, ""},
        {"html table no records no header", none, nameAccount(), 3, false, "<meta charset=\"utf-8\"><table></table>"},
        {"html table header only", none, nameAccount(), 3, true,
         "<meta charset=\"utf-8\"><table><tr><td>Name</td><td>Account</td></tr></table>"},
        {"empty right list, three records", three, Array::create(), 1, false, "\n\n"},
        {"empty right list, three records, header", three, Array::create(), 1, true, "\n\n\n"},
        {"quoted csv two records", twoRecords(), nameAccount(), 2, true,
         "\"Name\",\"Account\"\n\"Bank\",\"acc1\"\n\"Mail\",\"acc2\""},
        {"code outside 0 to 5", twoRecords(), nameAccount(), 7, true, "NameAccountBankacc1Mailacc2"},
        {"negative code", twoRecords(), nameAccount(), -2, false, "Bankacc1Mailacc2"},
        {"html page", records({record({{"name", "<b>&"}, {"account", "it's"}})}), nameAccount(), 4, false,
         "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><table><tr><td>&lt;b&gt;&amp;</td>"
         "<td>it&#39;s</td></tr></table></body></html>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportText(c.recs, c.chosen, c.code, c.header), QString::fromUtf8(c.text)) << c.what;
}

TEST(ExportWriterTest, CustomFormatAfterPresetOneKeepsTabsAndLineBreaks)
{
    const ArrayPtr recs = records({record({{"name", "a\tb"}, {"account", "line1\nline2"}}), record({{"name", "c"}})});
    // Code 0 writes values as they are, so a preset-1 custom frame keeps the tab and line feed
    // that code 1 turns into spaces. The missing account still leaves a trailing separator after
    // "c".
    EXPECT_EQ(exportText(recs, nameAccount(), 0, true, ExportFormat::preset(1)),
              "Name\tAccount\na\tb\tline1\nline2\nc\t");
    // The same values in the built-in format are cleaned.
    EXPECT_EQ(exportText(recs, nameAccount(), 1, true), "Name\tAccount\na b\tline1 line2\nc\t");

    CustomExportStrings custom;
    custom.start_of_record = "{";
    custom.end_of_record = "}\\n";
    custom.field_open_tag = "\\t(";
    custom.field_close_tag = ")\\q";
    custom.field_separator = ";";
    custom.use_end_of_record_in_last_record = "YES";
    // The unknown escape \q stays literal, and YES adds the record end after the only record.
    EXPECT_EQ(exportText(records({record({{"name", "x"}})}), fields({{"Name", "name"}}), 0, false, custom),
              "{\t(x)\\q}\n");
}

TEST(ExportWriterTest, NumbersDatesCategoriesAndMissingValues)
{
    auto category = Dictionary::create({{"cat_category", "Banks, & <Co>"}});
    // 2020-12-31 12:00 UTC: the same calendar day in every time zone within 11 hours.
    const Date date = Date::fromDateTime(QDateTime(QDate(2020, 12, 31), QTime(12, 0), QTimeZone::utc()));
    // A key path through a string value ("name.deeper"), a missing key and byte data all come out
    // empty, while the link is followed to read the category name.
    const DictionaryPtr r = record({{"name", "n"},
                                    {"count", qint64(-42)},
                                    {"big", quint64(18446744073709551615ull)},
                                    {"real", 2.5},
                                    {"flag", true},
                                    {"created", date},
                                    {"data", QByteArray("xyz")},
                                    {"categoryPtr", Value::linkTo(category)}});
    const ArrayPtr chosen = fields({{"Count", "count"},
                                    {"Big", "big"},
                                    {"Real", "real"},
                                    {"Flag", "flag"},
                                    {"Created", "created"},
                                    {"Data", "data"},
                                    {"Missing", "missing"},
                                    {"Deep", "name.deeper"},
                                    {"Category", "categoryPtr.cat_category"}});
    // The empty first entry lets the array be indexed by format code 1 to 5. Booleans print as 1,
    // the largest unsigned value prints in full, and plain CSV drops the comma from the category.
    const char* expected[] = {
        "",
        "-42\t18446744073709551615\t2.5\t1\t12/31/20\t\t\t\tBanks, & <Co>",
        "\"-42\",\"18446744073709551615\",\"2.5\",\"1\",\"12/31/20\",\"\",\"\",\"\",\"Banks, & <Co>\"",
        "<meta charset=\"utf-8\"><table><tr><td>-42</td><td>18446744073709551615</td><td>2.5</td><td>1</td>"
        "<td>12/31/20</td><td></td><td></td><td></td><td>Banks, &amp; &lt;Co&gt;</td></tr></table>",
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><table><tr><td>-42</td>"
        "<td>18446744073709551615</td><td>2.5</td><td>1</td><td>12/31/20</td><td></td><td></td><td></td>"
        "<td>Banks, &amp; &lt;Co&gt;</td></tr></table></body></html>",
        "-42,18446744073709551615,2.5,1,12/31/20,,,,Banks & <Co>",
    };
    for (qint64 code = 1; code <= 5; ++code)
        EXPECT_EQ(exportText(records({r}), chosen, code, false), QString::fromUtf8(expected[code])) << code;
    // A record without a category gives an empty value.
    EXPECT_EQ(exportText(records({record({{"name", "n"}})}), fields({{"Category", "categoryPtr.cat_category"}}), 1,
                         false),
              "");
}

TEST(ExportWriterTest, TextIsUtf8WithoutByteOrderMark)
{
    const QByteArray bytes = ExportWriter::exportData(*records({record({{"name", "\u00e9\U0001F511"}})}),
                                                      *fields({{"Name", "name"}}), 1, ExportFormat::frame(1, {}),
                                                      false, kUs);
    // é takes two bytes and the key emoji four, and no byte order mark precedes them.
    EXPECT_EQ(bytes, QByteArray("\xc3\xa9\xf0\x9f\x94\x91"));
}

// ---------------------------------------------------------------- Python's parsers

struct ReadBack {
    // Stays false when the interpreter fails to start, so the test can skip instead of failing.
    bool started = false;
    // Left at -1 unless the process exited normally.
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

// Runs the interpreter named at build time on export_reader.py with the parser kind and the file
// path. It waits up to a minute for the start and two minutes for the finish, then reads standard
// output as one JSON object.
ReadBack readWithPython(const QString& kind, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral(KEYMORA_PYTHON3),
            {QStringLiteral(KEYMORA_TEST_TOOLS_DIR "/export_reader.py"), kind, path});
    ReadBack r;
    if (!p.waitForStarted(60000))
        return r;
    r.started = true;
    p.waitForFinished(120000);
    // A crash yields -1 rather than an exit code.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return r;
}

// Values that break naive writers: markup, quotes of both kinds, commas, line breaks of
// every kind, tabs, references that look already escaped, non-ASCII text.
ArrayPtr hostileRecords()
{
    // Each row supplies the name, the password and the note, in that order.
    const char* values[][3] = {
        {"<script>alert(\"x\")</script>", "it's \"quoted\"", "a,b,,c"},
        {"Tom & Jerry &amp; &lt;", "line1\nline2\r\nline3", "\"\"\"\""},
        {"", "tab\there", "\u00e9\u00e8 \u65e5\u672c \U0001F511"},
        {"<td>cell</td></tr>", "' OR '1'='1", "end with quote\""},
        {" leading and trailing ", ",", "\n"},
    };
    auto list = Array::create();
    for (const auto& row : values)
        list->append(record({{"name", row[0]}, {"password", row[1]}, {"note", row[2]}}));
    return list;
}

ArrayPtr hostileFields()
{
    // The header name carries markup, an ampersand and quotes, so header escaping is read back
    // too.
    return fields({{"Name", "name"}, {"Pass<word> & \"key\"", "password"}, {"Note", "note"}});
}

// Builds the rows the parser should return: the public keys as a header row, then each record's
// values read as text through their key paths, unescaped.
QJsonArray expectedRows(const ArrayPtr& recs, const ArrayPtr& chosen, bool header)
{
    QJsonArray rows;
    if (header) {
        QJsonArray names;
        for (const Value& f : *chosen)
            names.append(f.toDictionary()->value("publicKey").toString());
        rows.append(names);
    }
    for (const Value& r : *recs) {
        QJsonArray row;
        for (const Value& f : *chosen)
            row.append(valueForKeyPath(r, f.toDictionary()->value("innerKey").toString()).toString());
        rows.append(row);
    }
    return rows;
}

class ExportReadBackTest : public ::testing::TestWithParam<qint64> {};

TEST_P(ExportReadBackTest, PythonParserGivesBackEveryValueExactly)
{
    const qint64 code = GetParam();
    // HTML codes go to the html parser and the rest to the csv one.
    const bool html = code == ExportFormat::HtmlTable || code == ExportFormat::HtmlPage;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("export.") + ExportFormat::extension(code));
    const ArrayPtr recs = hostileRecords();
    const ArrayPtr chosen = hostileFields();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ExportWriter::exportData(*recs, *chosen, code, ExportFormat::frame(code, {}), true, kUs));
    file.close();

    const ReadBack back = readWithPython(html ? QStringLiteral("html") : QStringLiteral("csv"), path);
    // The test is skipped, not failed, when no interpreter could be started.
    if (!back.started)
        GTEST_SKIP() << "python3 (" KEYMORA_PYTHON3 ") could not be started";
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_EQ(back.json["rows"].toArray(), expectedRows(recs, chosen, true));
    if (html) {
        EXPECT_EQ(back.json["charset"].toString(), "utf-8");
        // Any other tag the parser saw means a value was read as markup.
        EXPECT_TRUE(back.json["otherTags"].toArray().isEmpty()) << "a value was read as markup";
    }
}

// Only quoted CSV and the two HTML formats are read back, since TSV and plain CSV clean these
// values and could not return them unchanged.
INSTANTIATE_TEST_SUITE_P(QuotedCsvAndHtml, ExportReadBackTest,
                         ::testing::Values(qint64(ExportFormat::QuotedCsv), qint64(ExportFormat::HtmlTable),
                                           qint64(ExportFormat::HtmlPage)));

} // namespace
