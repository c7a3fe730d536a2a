// Memory that runs out past the catches of open, save, lock and unlock, in an event handled
// through the toolkit: the application writes what it can through its close-all path and
// ends, and the edits of a document that has a file are in that file.

#include "document/window/mydocument_fixture.h"

#include "platform/ui/out_of_memory_guard.h"

#include <QDir>
#include <QKeyEvent>

namespace {

using namespace mydocument_testing;

// A folder that the test and the child process it runs (which starts the test anew) share.
QString sharedFolder()
{
    static const char kName[] = "KEYMORA_OUT_OF_MEMORY_TEST_FOLDER";
    if (!qEnvironmentVariableIsSet(kName)) {
        static QTemporaryDir folder;
        qputenv(kName, QFile::encodeName(folder.path()));
    }
    return qEnvironmentVariable(kName);
}

TEST_F(MyDocumentTest, RunningOutOfMemoryInAnEventSavesTheEditedDocumentThenEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    path = QDir(sharedFolder()).filePath(QStringLiteral("passwords.kymo"));
    QFile::remove(path);
    EXPECT_EXIT(
        {
            MyDocument* doc = savedDocument();
            doc->performAction(QStringLiteral("addRow"), nullptr);
            spin();
            typeInto(doc->windowParts()->detailPane()->nameField(), QStringLiteral("Unsaved"));
            spin();
            if (!doc->isDocumentEdited())
                std::_Exit(100);
            DocumentController controller;
            controller.setAutosavingDelay(20); // the preference's default
            controller.addDocument(doc);
            // What the application sets.
            OutOfMemoryGuard::setLastResort([&controller] { controller.closeAllDocumentsSavingWherePossible(); });
            // A key press on the window whose handling runs out of memory.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            OutOfMemoryGuard::deliver([&]() -> bool {
                QCoreApplication::sendEvent(doc->windowParts()->detailPane()->nameField(), &press);
                throw std::bad_alloc();
            });
            std::_Exit(101);
        },
        ::testing::ExitedWithCode(OutOfMemoryGuard::kExitStatus), "memory ran out");

    MyDocument* again = reopen();
    again->submitPasswordToDecrypt(kPassword);
    EXPECT_EQ(recordNames(again), (QStringList{"Bank", "Mail", "Shop", "Unsaved"}));
}

} // namespace
