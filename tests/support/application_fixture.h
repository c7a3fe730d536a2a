#pragma once

// The application as the program puts it together, for tests of what the user meets between
// documents: the shared document controller opening real "kymo" files, the main menu, and the
// application delegate (its delayed start-up actions and its quitting recorded, see
// RecordingAppDelegate). Files are saved documents in the test's temporary folder.

#include "document/window/mydocument_fixture.h"

#include "platform/defaults/user_defaults.h"
#include "platform/ui/standard_commands.h"
#include "shell/main_menu.h"
#include "shell/registered_defaults.h"
#include "shell/start_window.h"
#include "support/fake_file_panels.h"
#include "support/fake_status_item.h"
#include "support/recording_app_delegate.h"
#include "support/temporary_user_defaults.h"

#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace application_testing {

using namespace mydocument_testing;

class ApplicationTest : public MyDocumentTest {
public:
    void SetUp() override
    {
        MyDocumentTest::SetUp();
        previousController = DocumentController::setShared(&controller);
        controller.registerDocumentType(
            {MyDocument::kTypeName, {MyDocument::kExtension}, [] { return new MyDocument; }});
        savedMenu = CommandRegistry::shared().mainMenu();
        installMainMenu(CommandRegistry::shared());
        delegate = std::make_unique<RecordingAppDelegate>(nullptr, std::make_unique<FakeStatusItem>());
        MyDocument::setApplicationHooks(MyAppDelegate::documentHooks());
    }
    void TearDown() override
    {
        for (Document* document : controller.documents())
            document->close();
        MyDocumentTest::TearDown();
        MyDocument::setApplicationHooks({});
        delegate.reset();
        DocumentController::setShared(previousController);
        CommandRegistry::shared().mainMenu() = savedMenu;
    }

    // A protected document with one record saved as `name` in the test's folder (closed).
    QString savedFile(const QString& name)
    {
        const QString file = dir.filePath(name);
        MyDocument* doc = newProtectedDocument();
        doc->editContentToggle();
        doc->performAction(QStringLiteral("addRow"), nullptr);
        spin();
        EXPECT_TRUE(doc->writeToPath(file, MyDocument::kTypeName, true));
        doc->close();
        spin();
        return file;
    }
    // The start window as the user sees it after the event loop has run.
    bool startWindowShown()
    {
        spin();
        return delegate->startWindow()->isVisible();
    }
    // The open document windows, by file name ("Untitled" for new ones).
    QStringList openDocuments() const
    {
        QStringList names;
        for (Document* document : controller.documents())
            names << document->displayName();
        return names;
    }
    // The items of a window's File > Open Recent, as the menu shows them when opened.
    static QMenu* openRecentMenu(QWidget* window)
    {
        for (QMenu* menu : window->findChildren<QMenu*>()) {
            if (menu->title() == QStringLiteral("Open Recent")) {
                emit menu->aboutToShow();
                return menu;
            }
        }
        return nullptr;
    }
    static QStringList titles(QMenu* menu)
    {
        QStringList list;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                list << action->text();
        return list;
    }

    TemporaryUserDefaults defaults;
    FakeFilePanels panels;
    DocumentController controller;
    DocumentController* previousController = nullptr;
    QList<MenuEntry> savedMenu;
    std::unique_ptr<RecordingAppDelegate> delegate;
};

} // namespace application_testing
