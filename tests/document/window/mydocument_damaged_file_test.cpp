// A real saved document whose root says another generation than the one it holds (made by
// tests/tools/version_change_tool.py from a file this program saved) is refused when opened:
// it never unlocks, with any password, and nothing is ever written over it.

#include "document/window/mydocument_fixture.h"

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

} // namespace
