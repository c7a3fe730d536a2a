// A real saved document whose root says another generation than the one it holds (made by
// tests/tools/version_change_tool.py from a file this program saved) is refused when opened:
// it never unlocks, with any password, and nothing is ever written over it.

#include "document/window/mydocument_fixture.h"

#include "platform/archive/property_list.h"
#include "support/python_tool.h"

namespace {

using namespace mydocument_testing;

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(MyDocumentTest, FileWhoseVersionDoesNotMatchItsPartsIsRefusedAndNeverWritten)
{
    MyDocument* saved = savedDocument();
    const int records = int(saved->content()->records()->size());
    ASSERT_EQ(records, 3);
    saved->close();
    spin();

    struct Case {
        const char* version;
        bool olderArrays;
    };
    const Case cases[] = {{"1000", false}, {"2100", false}, {"21000", false}, {"21207", false},
                          {"40300", true}, {"30000", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.olderArrays ? " with older arrays" : ""));
        const QString damaged = dir.filePath(QStringLiteral("damaged-%1-%2.kymo").arg(c.version).arg(c.olderArrays));
        QStringList args = {path, damaged, QString::fromLatin1(c.version)};
        if (c.olderArrays)
            args << QStringLiteral("--older-arrays");
        const PythonToolRun run = runPythonTool(QStringLiteral("version_change_tool.py"), args);
        if (!run.started)
            GTEST_SKIP() << "python3 could not be started";
        ASSERT_EQ(run.exitCode, 0) << run.problem();
        const QByteArray before = fileBytes(damaged);
        ASSERT_FALSE(before.isEmpty());

        auto* doc = track(new MyDocument);
        QString error;
        EXPECT_FALSE(doc->readFromPath(damaged, MyDocument::kTypeName, &error));
        // Nothing was taken in: no unlock with the right password nor with any other.
        for (const QString& password : {kPassword, QStringLiteral("anything")}) {
            doc->submitPasswordToDecrypt(password);
            spin();
            EXPECT_TRUE(doc->content()->records()->isEmpty());
            if (Sheets::attachedSheet(doc->window()))
                Sheets::endSheet(doc->window(), 1000);
        }
        EXPECT_FALSE(doc->dataOfType(MyDocument::kTypeName));
        EXPECT_FALSE(doc->writeToPath(damaged, MyDocument::kTypeName, true));
        EXPECT_EQ(fileBytes(damaged), before);
    }
}

// A file that does not begin as a document (a large file of zeros or of random bytes, random
// bytes after a "<", a text)
// is refused as damaged, the document taking in nothing; a document opens and unlocks as a
// binary property list and as XML.
TEST_F(MyDocumentTest, OnlyAFileThatBeginsAsADocumentIsReadWhole)
{
    MyDocument* saved = savedDocument();
    saved->close();
    spin();
    const QByteArray binary = fileBytes(path);
    const std::optional<Value> root = plist::read(binary);
    ASSERT_TRUE(root.has_value());
    const QByteArray xml = plist::writeXml(*root);
    ASSERT_TRUE(xml.startsWith("<?xml"));

    QByteArray random(8 << 20, '\0');
    quint32 state = 12345;
    for (char& c : random) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    random[0] = '\x9B'; // neither markup nor the binary magic number
    struct Case {
        const char* name;
        QByteArray bytes;
        bool opens;
    };
    const Case cases[] = {
        {"binary.kymo", binary, true},
        {"xml.kymo", xml, true},
        {"zeros.kymo", QByteArray(16 << 20, '\0'), false},
        {"random.kymo", random, false},
        {"markup.kymo", "<" + random, false},
        {"text.kymo", "Bank,secret\n" + QByteArray(1 << 20, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        }
        auto* doc = track(new MyDocument);
        QString error;
        ASSERT_EQ(doc->readFromPath(file, MyDocument::kTypeName, &error), c.opens) << error.toStdString();
        if (!c.opens) {
            EXPECT_EQ(error, QStringLiteral("The file is damaged or is not in a format this application can read."));
            EXPECT_TRUE(doc->filePath().isEmpty());
            continue;
        }
        doc->showWindows();
        spin();
        doc->submitPasswordToDecrypt(kPassword);
        spin();
        EXPECT_EQ(recordNames(doc), (QStringList{"Bank", "Mail", "Shop"}));
    }
}

} // namespace
