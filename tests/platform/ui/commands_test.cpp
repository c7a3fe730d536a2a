/*
 * Checks a command layer in which a registry describes commands by name, title, shortcut and
 * checkability, and a CommandSet builds one QAction per command for a window. Triggering an action
 * goes to the first responder that handles it, following nextResponder, with a process-wide
 * application responder as the fallback; SetUp installs that responder and TearDown restores the
 * one before it. Validation sets enabled and checked states from the responder that would perform
 * the action, and menus and toolbars built from the registry reuse the same QActions.
 */
#include "platform/ui/commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

#include <memory>

namespace {

// A responder whose handle records each performed action in performed, and whose validation
// disables the names in disabled and reports checked for "toggle".
class Responder : public CommandResponder {
public:
    explicit Responder(CommandResponder* next = nullptr) : m_next(next) {}
    CommandResponder* nextResponder() const override { return m_next; }

    // The handler captures this, so the responder must outlive every trigger that can reach it.
    void handle(const QString& action) { addActionHandler(action, [this, action](QObject*) { performed << action; }); }
    bool validateUserInterfaceItem(UserInterfaceItem& item) override
    {
        // Only "toggle" takes a checked state, and it comes from this responder.
        if (item.action() == "toggle")
            item.setChecked(checked);
        // Returning false disables the item.
        return !disabled.contains(item.action());
    }

    QStringList performed;
    QStringList disabled;
    bool checked = false;

private:
    CommandResponder* m_next;
};

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry.registerCommand({"saveDocument", "Save", QKeySequence::Save});
        // The fourth field makes toggle checkable; it has no shortcut.
        registry.registerCommand({"toggle", "Toggle", {}, true});
        registry.registerCommand({"newDocument", "New", QKeySequence::New});
        // The main menu is filled before the CommandSet is made: File holds New, a separator and
        // Save.
        registry.mainMenu() = {MenuEntry::submenu("File", {MenuEntry::command("newDocument"),
                                                           MenuEntry::separator(),
                                                           MenuEntry::command("saveDocument")})};
        window = std::make_unique<QWidget>();
        // Made after the registry is filled, so its actions take these titles and shortcuts.
        commands = new CommandSet(window.get(), registry);
        application.handle("newDocument");
        // The application responder is global state, so the previous one is kept for TearDown to
        // restore.
        previous = CommandSet::applicationResponder();
        CommandSet::setApplicationResponder(&application);
    }
    void TearDown() override { CommandSet::setApplicationResponder(previous); }

    CommandRegistry registry;
    Responder application;
    CommandResponder* previous = nullptr;
    std::unique_ptr<QWidget> window;
    CommandSet* commands = nullptr;
};

TEST_F(CommandsTest, ActionsComeFromTheRegistry)
{
    QAction* save = commands->action("saveDocument");
    EXPECT_EQ(save->text(), "Save");
    EXPECT_EQ(save->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(commands->action("saveDocument"), save); // one QAction per command and window
    EXPECT_TRUE(commands->action("toggle")->isCheckable());
}

TEST_F(CommandsTest, TheFirstResponderThatHasTheActionPerformsIt)
{
    Responder document(nullptr);
    document.handle("saveDocument");
    // Handling an application command is allowed, but only Save is triggered here.
    document.handle("newDocument"); // a document may take an application command itself
    commands->setFirstResponder(&document);
    commands->action("saveDocument")->trigger();
    EXPECT_EQ(document.performed, QStringList{"saveDocument"});

    Responder other;
    other.handle("saveDocument");
    commands->setFirstResponder(&other);
    // other lacks newDocument and has no next responder, so the command falls to the application
    // responder.
    commands->action("newDocument")->trigger(); // only the application responder has it
    EXPECT_EQ(application.performed, QStringList{"newDocument"});
    // No responder has the name, so perform returns false.
    EXPECT_FALSE(commands->perform("unknownAction"));
}

TEST_F(CommandsTest, ValidationEnablesAndChecksFromTheResponder)
{
    Responder document;
    document.handle("saveDocument");
    document.handle("toggle");
    commands->setFirstResponder(&document);
    QAction* save = commands->action("saveDocument");
    QAction* toggle = commands->action("toggle");
    // Asking for a name outside the registry still gives an action, disabled because nobody
    // performs it.
    QAction* orphan = commands->action("printDocument"); // nobody performs it

    document.disabled = {"saveDocument"};
    document.checked = true;
    // validate runs at once: Save is disabled and toggle checked, both from the document.
    commands->validate();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(orphan->isEnabled());

    // A state change asks for a refresh, which runs on the next pass of the event loop.
    document.disabled.clear();
    document.checked = false;
    // This only schedules validation; Save stays disabled until the event loop runs.
    commands->setNeedsValidation();
    EXPECT_FALSE(save->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(toggle->isChecked());

    // Triggering a checkable command does not flip it by itself: the responder decides.
    toggle->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(CommandsTest, MenuBarFollowsTheMainMenuAndValidatesBeforeShowing)
{
    Responder document;
    document.handle("saveDocument");
    document.disabled = {"saveDocument"};
    commands->setFirstResponder(&document);
    // Save is already disabled after building, with no validate call made.
    QMenuBar* bar = commands->buildMenuBar(window.get());
    ASSERT_EQ(bar->actions().size(), 1);
    QMenu* file = bar->actions().first()->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), "File");
    ASSERT_EQ(file->actions().size(), 3);
    EXPECT_TRUE(file->actions().at(1)->isSeparator());
    QAction* save = file->actions().at(2);
    EXPECT_EQ(save, commands->action("saveDocument"));
    EXPECT_FALSE(save->isEnabled());
    document.disabled.clear();
    // Showing the menu validates first, so clearing disabled enables Save.
    emit file->aboutToShow();
    EXPECT_TRUE(save->isEnabled());

    QToolBar toolBar;
    // An empty name becomes a separator, giving three actions; Save is the menu's QAction.
    commands->fillToolBar(&toolBar, {"newDocument", "", "saveDocument"});
    EXPECT_EQ(toolBar.actions().size(), 3);
    EXPECT_EQ(toolBar.actions().at(2), save);
}

TEST_F(CommandsTest, TextEditingCommandsGoToTheFocusedField)
{
    Responder document;
    document.handle("selectAll");
    commands->setFirstResponder(&document);
    auto* field = new QLineEdit("some text", window.get());
    window->show();
    QApplication::setActiveWindow(window.get());
    field->setFocus();
    // Some headless platforms give no keyboard focus, so the test is skipped there.
    if (QApplication::focusWidget() != field)
        GTEST_SKIP() << "no keyboard focus on this platform";
    commands->validate();
    // No responder handles paste, yet it is enabled because the focused line edit can do it.
    EXPECT_TRUE(commands->action("paste")->isEnabled()); // the field has it; no responder does
    // selectAll goes to the focused field first, so the document's handler does not run.
    EXPECT_TRUE(commands->perform("selectAll"));
    EXPECT_EQ(field->selectedText(), "some text");
    EXPECT_TRUE(document.performed.isEmpty());

    field->clearFocus();
    EXPECT_TRUE(commands->perform("selectAll")); // without a focused field: the chain
    EXPECT_EQ(document.performed, QStringList{"selectAll"});
}

} // namespace
