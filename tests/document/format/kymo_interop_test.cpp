// Document files against an independent reader and writer (tests/tools/kymo_tool.py: Python's
// plistlib and hashlib with the openssl command), both ways.

#include "format_test_support.h"

#include "document/format/qxcryptodoc.h"
#include "support/python_tool.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace format_test;

namespace {

// True only when the file opens and every byte is written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Empty when the file cannot be opened, so a missing file reads as no data.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Skips the test, rather than failing it, when python3 could not be started. The do/while wrapper
// makes the macro act as one statement, and KEYMORA_PYTHON3 must be a string literal to join the
// message.
#define REQUIRE_TOOL(run)                                                                      \
    do {                                                                                       \
        if (!(run).started)                                                                    \
            GTEST_SKIP() << "python3 (" KEYMORA_PYTHON3 ") could not be started";              \
    } while (false)

// 12 UTF-16 units, so its first 12 UTF-8 bytes enter the key: "pässwörd ", plus the first byte of
// the euro sign. The shorter "pässwörd" used as a wrong password below takes only 8 bytes and so
// derives another key.
const QString kPassword = QStringLiteral("p\u00e4ssw\u00f6rd \u20ac\U0001F511");

} // namespace

// Saves a filled document with a layout and has the Python reader decrypt it. The reader's root
// keys, version, parameter lengths, check text and dumped content are then compared with what the
// document holds.
TEST(KymoInteropTest, FileWeWriteDecodesInTheIndependentReader)
{
    QXCryptoDoc doc;
    fill(doc, kPassword);
    // A record key this model does not define, which must still appear in the reader's records.
    doc.content()->records()->at(1).toDictionary()->insert("otherEditionKey", Date{-12.25});
    DocumentLayout layout;
    layout.windowFrame = Rect{12.5, 40, 820, 460};
    layout.columnSizes = Array::create({Dictionary::create({{"name", "name"}, {"size", 140.0}})});
    layout.latestOrderedColumn = "name";
    layout.latestOrderedColumnAscending = true;
    // The source is called during save and captures layout by reference, so layout must outlive
    // dataOfType.
    doc.setLayoutSource([&] { return layout; });
    const std::optional<QByteArray> bytes = doc.dataOfType();
    ASSERT_TRUE(bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath("ours.kymo");
    ASSERT_TRUE(writeFile(path, *bytes));
    const PythonToolRun run = runPythonTool("kymo_tool.py", {"read", path, kPassword});
    REQUIRE_TOOL(run);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const QJsonObject& j = run.json;
    // Compared as lists, so the order of root keys matters as well as the set.
    EXPECT_EQ(j["rootKeys"].toVariant().toStringList(),
              (QStringList{"appversion", "latestPlatform", "dataArrayData", "catArrayData",
                           "emailArrayData", "documentCreationDateData", "salt", "IV", "rc",
                           "sha1-rc", "OSXPlatformDictionary"}));
    EXPECT_EQ(j["appversion"].toInt(), 40300);
    EXPECT_EQ(j["latestPlatform"].toString(), "OSX");
    EXPECT_EQ(j["saltLength"].toInt(), 8);
    EXPECT_EQ(j["ivLength"].toInt(), 16);
    EXPECT_EQ(j["checkText"].toObject()["length"].toInt(), 256);
    EXPECT_TRUE(j["checkText"].toObject()["codesInRange"].toBool());
    EXPECT_EQ(j["records"], dump(doc.getCopyOfContentArrayForSaveOperation()));
    EXPECT_EQ(j["categories"], dump(doc.getCopyOfCategoryArrayForSaveOperation()));
    EXPECT_EQ(j["emails"], dump(doc.content()->emails()));
    EXPECT_EQ(j["creationDate"], dump(*doc.content()->creationDate()));
    EXPECT_EQ(j["layout"], dump(doc.OSXPlatformDictionary()));
    // The document held no iOS dictionary, so none is written.
    EXPECT_TRUE(j["ios"].isNull());

    // The same file does not open there with another password.
    const PythonToolRun wrong = runPythonTool("kymo_tool.py", {"read", path, "p\u00e4ssw\u00f6rd"});
    EXPECT_EQ(wrong.exitCode, 3);
}

// A file from the Python writer must open here, refuse a wrong password, decrypt to the writer's
// content and keep its layout. It must also save back to a file the reader finds unchanged.
TEST(KymoInteropTest, FileTheIndependentWriterMakesOpensHere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("theirs.kymo");
    const PythonToolRun written = runPythonTool("kymo_tool.py", {"write", path, kPassword});
    REQUIRE_TOOL(written);
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const QJsonObject& expected = written.json;

    QXCryptoDoc doc;
    // readFromData parses the outer file only; decryption waits for a password set afterwards.
    ASSERT_TRUE(doc.readFromData(readFile(path)));
    EXPECT_EQ(doc.convertFormatString(), QXCryptoDoc::currentFormatText());
    doc.setPlainPassword(QStringLiteral("p\u00e4ssw\u00f6rd"));
    // Decript gives 0 on success, so a nonzero result here means the wrong password was refused.
    EXPECT_NE(doc.Decript(), 0);
    doc.setPlainPassword(kPassword);
    ASSERT_EQ(doc.Decript(), 0);
    // Called after a successful Decript, before the content is read below.
    doc.decryptDone();

    // Every key of every record and category comes back as written; the counts match.
    EXPECT_EQ(QJsonValue(dump(doc.getCopyOfContentArrayForSaveOperation())), expected["records"]);
    EXPECT_EQ(QJsonValue(dump(doc.getCopyOfCategoryArrayForSaveOperation())),
              expected["categories"]);
    EXPECT_EQ(QJsonValue(dump(doc.content()->emails())), expected["emails"]);
    EXPECT_EQ(QJsonValue(dump(*doc.content()->creationDate())), expected["creationDate"]);
    EXPECT_EQ(QJsonValue(dump(doc.myiOSPlatformDictionary())), expected["ios"]);
    const auto records = doc.content()->records();
    ASSERT_EQ(records->size(), 4u);
    // valueForKeyPath follows the categoryPtr link into the linked category's uniqueID.
    EXPECT_EQ(valueForKeyPath(records->at(0), "categoryPtr.cat_uniqueID").toInt64(), 5);
    EXPECT_FALSE(records->at(3).toDictionary()->contains("categoryPtr"));

    // The layout values, whole numbers for the window.
    EXPECT_TRUE(doc.useMyWinRect());
    EXPECT_EQ(doc.storedLayout().windowFrame, (Rect{100, -20, 900, 600}));
    EXPECT_EQ(doc.storedLayout().splitLeftFrame, (Rect{0, 0, 260, 500.5}));
    EXPECT_FALSE(doc.storedLayout().toolbarVisible);
    EXPECT_EQ(doc.storedLayout().latestOrderedColumn, std::optional<QString>("url"));
    EXPECT_TRUE(doc.storedLayout().latestOrderedColumnAscending);
    ASSERT_TRUE(doc.storedLayout().columnSizes);
    EXPECT_EQ(doc.storedLayout().columnSizes->size(), 2u);
    ASSERT_TRUE(doc.storedLayout().customTableSettings);
    EXPECT_EQ(doc.storedLayout().customTableSettings->size(), 1u);

    // Saved again here, the other edition's dictionary goes back unchanged, unknown classes
    // included, and the independent reader finds the same content.
    const std::optional<QByteArray> resaved = doc.dataOfType();
    ASSERT_TRUE(resaved);
    const QString again = dir.filePath("again.kymo");
    ASSERT_TRUE(writeFile(again, *resaved));
    const PythonToolRun reread = runPythonTool("kymo_tool.py", {"read", again, kPassword});
    ASSERT_EQ(reread.exitCode, 0) << reread.err.toStdString();
    // The iOS dictionary is passed through untouched, so it must equal what the writer made.
    EXPECT_EQ(reread.json["ios"], expected["ios"]);
    EXPECT_EQ(reread.json["records"], expected["records"]);
    EXPECT_EQ(reread.json["categories"], expected["categories"]);
    EXPECT_EQ(reread.json["emails"], expected["emails"]);
    EXPECT_EQ(reread.json["creationDate"], expected["creationDate"]);
}

// A version 30000 file opens in the old format and reports itself as compatible. It has no window
// layout, and after decryption its pin and security are empty while passwords are kept; saving
// writes version 40300.
TEST(KymoInteropTest, FirstAESGenerationFileUnlocksWithoutPinAndSecurity)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("v30000.kymo");
    const PythonToolRun written = runPythonTool("kymo_tool.py", {"write", path, "secret-1", "--version", "30000", "--bare"});
    REQUIRE_TOOL(written);
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();

    QXCryptoDoc doc;
    ASSERT_TRUE(doc.readFromData(readFile(path)));
    EXPECT_EQ(doc.convertFormatString(), QXCryptoDoc::oldFormatText());
    EXPECT_EQ(doc.moreDocDescription(), QXCryptoDoc::compatibleText());
    EXPECT_FALSE(doc.useMyWinRect());
    doc.setPlainPassword("secret-1");
    ASSERT_EQ(doc.Decript(), 0);
    doc.decryptDone();
    for (const Value& r : *doc.content()->records()) {
        EXPECT_EQ(r.toDictionary()->value("pin"), Value(""));
        EXPECT_EQ(r.toDictionary()->value("security"), Value(""));
        EXPECT_FALSE(r.toDictionary()->value("password").toString().isEmpty());
    }

    // Its first save converts it to the current version.
    const std::optional<QByteArray> converted = doc.dataOfType();
    ASSERT_TRUE(converted);
    const QString out = dir.filePath("converted.kymo");
    ASSERT_TRUE(writeFile(out, *converted));
    const PythonToolRun reread = runPythonTool("kymo_tool.py", {"read", out, "secret-1"});
    ASSERT_EQ(reread.exitCode, 0) << reread.err.toStdString();
    EXPECT_EQ(reread.json["appversion"].toInt(), 40300);
    // No iOS dictionary appears after conversion.
    EXPECT_TRUE(reread.json["ios"].isNull());
}
