#pragma once

// Commands: menu items and toolbar buttons, named by their action ("saveDocument",
// "newDocument", "copyPassword", ...).
//
// - CommandRegistry holds what every command looks like (title, shortcut, checkable, tag)
//   and the layout of the main menu. It is shared by the whole application.
// - CommandResponder is anything that performs actions: a document, the application
//   delegate. Responders form a chain; an action goes to the first responder of the
//   chain that has it, and that responder also decides (validateUserInterfaceItem)
//   whether the command is enabled and checked.
// - CommandSet is one window's set of QActions, built from the registry, with the chain
//   of that window (its document first, then the application responder). Each window
//   builds its menu bar and toolbar from it. Enabled and checked states are refreshed
//   when a menu is about to show and whenever the owner asks (setNeedsValidation after a
//   state change; the refresh runs once on the next pass of the event loop).

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

struct CommandDescriptor {
    CommandDescriptor() = default;
    CommandDescriptor(QString action_, QString title_, QKeySequence shortcut_ = {},
                      bool checkable_ = false, int tag_ = 0, QString toolTip_ = {})
        : action(std::move(action_)), title(std::move(title_)), shortcut(std::move(shortcut_)),
          checkable(checkable_), tag(tag_), toolTip(std::move(toolTip_))
    {
    }

    QString action;          // the name the responders know it by
    QString title;           // as shown in menus ("Save As…")
    QKeySequence shortcut;
    bool checkable = false;
    int tag = 0;
    QString toolTip;
};

// One entry of a menu: a command, a separator, a submenu, or a submenu whose items are
// made each time it opens by the registry's provider of that name (a list that changes,
// such as the recent documents).
struct MenuEntry {
    enum class Kind { Command, Separator, Submenu, Provided };
    Kind kind = Kind::Command;
    QString action;              // Command; Provided: the provider's name
    QString title;               // Submenu, Provided: its title; Command: overrides the registry's
    QList<MenuEntry> items;      // Submenu

    static MenuEntry command(const QString& action, const QString& title = {})
    {
        MenuEntry e;
        e.action = action;
        e.title = title;
        return e;
    }
    static MenuEntry separator()
    {
        MenuEntry e;
        e.kind = Kind::Separator;
        return e;
    }
    static MenuEntry submenu(const QString& title, QList<MenuEntry> items)
    {
        MenuEntry e;
        e.kind = Kind::Submenu;
        e.title = title;
        e.items = std::move(items);
        return e;
    }
    static MenuEntry provided(const QString& title, const QString& provider)
    {
        MenuEntry e;
        e.kind = Kind::Provided;
        e.title = title;
        e.action = provider;
        return e;
    }
};

// What validation sees of a command and what it may change.
class UserInterfaceItem {
public:
    UserInterfaceItem(QString action, int tag) : m_action(std::move(action)), m_tag(tag) {}
    const QString& action() const { return m_action; }
    int tag() const { return m_tag; }
    // Validation may set the checked state of a checkable command.
    void setChecked(bool checked) { m_checked = checked; m_checkedSet = true; }
    bool checkedWasSet() const { return m_checkedSet; }
    bool isChecked() const { return m_checked; }
    // Validation may name what the command would do now ("Undo Add Record"); otherwise the
    // command keeps its own title.
    void setTitle(const QString& title) { m_title = title; }
    const QString& title() const { return m_title; }

private:
    QString m_action;
    QString m_title;
    int m_tag = 0;
    bool m_checked = false;
    bool m_checkedSet = false;
};

class CommandResponder {
public:
    virtual ~CommandResponder();

    // The next responder of the chain; nullptr ends it (CommandSet then asks the
    // application responder).
    virtual CommandResponder* nextResponder() const { return nullptr; }

    // Whether this responder has the action.
    virtual bool respondsToAction(const QString& action) const;
    // Performs the action; false when this responder does not have it.
    virtual bool performAction(const QString& action, QObject* sender);
    // Whether the command is enabled; may set its checked state. Only asked of the
    // responder that has the action. The default enables everything.
    virtual bool validateUserInterfaceItem(UserInterfaceItem& item);

protected:
    using Handler = std::function<void(QObject* sender)>;
    void addActionHandler(const QString& action, Handler handler);
    void removeActionHandler(const QString& action);

private:
    QHash<QString, Handler> m_handlers;
};

class CommandRegistry {
public:
    static CommandRegistry& shared();

    // Adds or replaces a command.
    void registerCommand(const CommandDescriptor& descriptor);
    const CommandDescriptor* command(const QString& action) const;
    QStringList actions() const;

    // Fills a provided submenu (emptied first) each time it is about to show, and once when
    // it is built. A menu whose provider is not set stays empty.
    using MenuProvider = std::function<void(QMenu* menu)>;
    void setMenuProvider(const QString& name, MenuProvider provider);
    MenuProvider menuProvider(const QString& name) const;

    // The menus of every window's menu bar, in order. The first is the application menu.
    QList<MenuEntry>& mainMenu() { return m_mainMenu; }
    const QList<MenuEntry>& mainMenu() const { return m_mainMenu; }

private:
    QHash<QString, CommandDescriptor> m_commands;
    QStringList m_order;
    QList<MenuEntry> m_mainMenu;
    QHash<QString, MenuProvider> m_providers;
};

class CommandSet : public QObject {
    Q_OBJECT
public:
    // The commands of `window` (which owns the set's QActions through this object).
    explicit CommandSet(QWidget* window, CommandRegistry& registry = CommandRegistry::shared());
    ~CommandSet() override;

    // The first responder of this window's chain (usually its document); not owned.
    void setFirstResponder(CommandResponder* responder);
    CommandResponder* firstResponder() const { return m_first; }

    // The last responder of every chain: the application delegate. Not owned.
    static void setApplicationResponder(CommandResponder* responder);
    static CommandResponder* applicationResponder();

    // The QAction of a command, made on first use from the registry (an action the
    // registry does not know gets its name as title). Triggering it performs the action.
    QAction* action(const QString& name);
    QList<QAction*> actions() const;

    // The responder that would perform the action, or nullptr.
    CommandResponder* targetForAction(const QString& name) const;
    // Sends the action along the chain; false when no responder has it. Cut, copy,
    // paste and select all go to the window's focused text field first, when it has them.
    bool perform(const QString& name, QObject* sender = nullptr);

    // Refreshes enabled and checked states of every action made so far.
    void validate();
    // The same, once, on the next pass of the event loop.
    void setNeedsValidation();

    // Menus and toolbars built from entries; they validate before showing.
    QMenu* buildMenu(const QString& title, const QList<MenuEntry>& items, QWidget* parent);
    QMenuBar* buildMenuBar(QWidget* parent);                 // from the registry's main menu
    void fillToolBar(QToolBar* toolBar, const QStringList& actions); // "" is a separator
    // The main menu's commands as shortcuts of a window that shows no menu bar (the
    // preferences, the password generator): the application's commands answer there as in
    // any document window, the others have no target there and stay disabled, except Close,
    // which closes the window itself when nothing of the chain has it. The states are
    // refreshed whenever the window becomes active.
    void addMainMenuShortcuts();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    CommandRegistry& m_registry;
    CommandResponder* m_first = nullptr;
    QHash<QString, QAction*> m_actions;
    bool m_validationPending = false;
    // A window without a document (addMainMenuShortcuts): Close closes it.
    bool m_closesItself = false;

    void validateAction(QAction* action);
    // Whether the window itself closes for the command, nothing of its chain having it.
    bool closesItself(const QString& name) const;
    void addShortcuts(const QList<MenuEntry>& items);
    // The focused text field of this window, for cut, copy, paste and select all.
    QWidget* focusTargetForAction(const QString& name) const;
};
