/*
 * Implements command routing for windows. CommandRegistry is a process-wide table of command
 * descriptors, kept in registration order, plus named menu providers. Each CommandSet makes one
 * QAction per command name on demand for its window. Triggering an action sends it to the focused
 * text widget for editing commands, else along the responder chain ending at the application
 * responder, and then schedules revalidation. Validation asks that same target to enable, retitle
 * and check each action; it runs before a menu shows, on window activation, and after triggers or
 * responder changes.
 */
#include "platform/ui/commands.h"

#include "platform/ui/standard_commands.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

namespace {

// Shared by every CommandSet. A responder clears it in its destructor so it never points at a
// deleted responder.
CommandResponder* g_applicationResponder = nullptr;

constexpr const char* kActionNameProperty = "keymoraAction";
// The command's own title, put back when validation names none.
constexpr const char* kOwnTitleProperty = "keymoraOwnTitle";

// Editing commands that go to the focused text field of the window when it has them.
bool isTextEditingAction(const QString& name)
{
    return name == StandardCommand::cut || name == StandardCommand::copy || name == StandardCommand::paste
        || name == StandardCommand::selectAll;
}

} // namespace

CommandResponder::~CommandResponder()
{
    if (g_applicationResponder == this)
        g_applicationResponder = nullptr;
}

bool CommandResponder::respondsToAction(const QString& action) const
{
    return m_handlers.contains(action);
}

bool CommandResponder::performAction(const QString& action, QObject* sender)
{
    const auto it = m_handlers.constFind(action);
    if (it == m_handlers.constEnd())
        return false;
    // A copy: the handler may replace or remove itself.
    const Handler handler = it.value();
    handler(sender);
    return true;
}

bool CommandResponder::validateUserInterfaceItem(UserInterfaceItem&)
{
    return true;
}

void CommandResponder::addActionHandler(const QString& action, Handler handler)
{
    m_handlers.insert(action, std::move(handler));
}

void CommandResponder::removeActionHandler(const QString& action)
{
    m_handlers.remove(action);
}

CommandRegistry& CommandRegistry::shared()
{
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::registerCommand(const CommandDescriptor& descriptor)
{
    // Registering an action again replaces its descriptor but keeps the position it first had in
    // actions().
    if (!m_commands.contains(descriptor.action))
        m_order.append(descriptor.action);
    m_commands.insert(descriptor.action, descriptor);
}

const CommandDescriptor* CommandRegistry::command(const QString& action) const
{
    const auto it = m_commands.constFind(action);
    return it == m_commands.constEnd() ? nullptr : &it.value();
}

QStringList CommandRegistry::actions() const
{
    return m_order;
}

void CommandRegistry::setMenuProvider(const QString& name, MenuProvider provider)
{
    // An empty provider removes the entry, so menuProvider then returns an empty function.
    if (provider)
        m_providers.insert(name, std::move(provider));
    else
        m_providers.remove(name);
}

CommandRegistry::MenuProvider CommandRegistry::menuProvider(const QString& name) const
{
    return m_providers.value(name);
}

CommandSet::CommandSet(QWidget* window, CommandRegistry& registry)
    : QObject(window), m_window(window), m_registry(registry)
{
}

CommandSet::~CommandSet() = default;

void CommandSet::setFirstResponder(CommandResponder* responder)
{
    m_first = responder;
    setNeedsValidation();
}

void CommandSet::setApplicationResponder(CommandResponder* responder)
{
    g_applicationResponder = responder;
}

CommandResponder* CommandSet::applicationResponder()
{
    return g_applicationResponder;
}

QAction* CommandSet::action(const QString& name)
{
    // Each name gets at most one QAction per set, so menus, the menu bar, toolbars and shortcuts
    // share one enabled state.
    if (QAction* existing = m_actions.value(name))
        return existing;
    auto* action = new QAction(this);
    action->setProperty(kActionNameProperty, name);
    if (const CommandDescriptor* descriptor = m_registry.command(name)) {
        action->setText(descriptor->title);
        action->setShortcut(descriptor->shortcut);
        action->setCheckable(descriptor->checkable);
        action->setData(descriptor->tag);
        if (!descriptor->toolTip.isEmpty())
            action->setToolTip(descriptor->toolTip);
    } else {
        action->setText(name);
        action->setData(0);
    }
    if (m_window) {
        // With WindowShortcut the key sequence works only while this window is active. Adding the
        // action to the window lets it fire even when it sits in no visible menu.
        action->setShortcutContext(Qt::WindowShortcut);
        m_window->addAction(action);
    }
    connect(action, &QAction::triggered, this, [this, action, name] {
        // A checkable action toggles itself on trigger; its state is the responder's.
        perform(name, action);
        setNeedsValidation();
    });
    m_actions.insert(name, action);
    validateAction(action);
    return action;
}

QList<QAction*> CommandSet::actions() const
{
    return m_actions.values();
}

CommandResponder* CommandSet::targetForAction(const QString& name) const
{
    // Walks the nextResponder links from the first responder. Meeting the application responder
    // inside the chain ends the search there, so anything linked after it is never asked. A chain
    // that ends without meeting it falls back to asking the application responder.
    for (CommandResponder* r = m_first; r; r = r->nextResponder()) {
        if (r->respondsToAction(name))
            return r;
        if (r == g_applicationResponder)
            return nullptr;
    }
    if (g_applicationResponder && g_applicationResponder->respondsToAction(name))
        return g_applicationResponder;
    return nullptr;
}

QWidget* CommandSet::focusTargetForAction(const QString& name) const
{
    if (!isTextEditingAction(name) || !m_window)
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != m_window->window())
        return nullptr;
    // Example: "copy" becomes "copy()", so only a focused widget that has a copy() slot, such as
    // QLineEdit, takes the command.
    const QByteArray signature = name.toLatin1() + "()";
    return focus->metaObject()->indexOfSlot(signature.constData()) >= 0 ? focus : nullptr;
}

bool CommandSet::perform(const QString& name, QObject* sender)
{
    // The focused text widget goes first, so copy in a line edit copies its selection even when a
    // responder also handles copy.
    if (QWidget* focus = focusTargetForAction(name))
        return QMetaObject::invokeMethod(focus, name.toLatin1().constData());
    CommandResponder* target = targetForAction(name);
    // performClose with no responder closes the window only after addMainMenuShortcuts has turned
    // closing on; otherwise the action is disabled and does nothing.
    if (!target && closesItself(name)) {
        m_window->close();
        return true;
    }
    if (!target)
        return false;
    return target->performAction(name, sender);
}

void CommandSet::validate()
{
    // Clearing the flag also makes a timer pass that is already queued skip its work when a menu
    // or a window activation has validated first.
    m_validationPending = false;
    for (QAction* action : std::as_const(m_actions))
        validateAction(action);
}

void CommandSet::setNeedsValidation()
{
    if (m_validationPending)
        return;
    m_validationPending = true;
    // A zero-delay timer merges any number of requests made in one event-loop turn into a single
    // pass. Because this set is the context, the lambda does not run after the set is destroyed.
    QTimer::singleShot(0, this, [this] {
        if (m_validationPending)
            validate();
    });
}

void CommandSet::validateAction(QAction* action)
{
    const QString name = action->property(kActionNameProperty).toString();
    // An editing action whose focused widget implements it is enabled without asking any
    // responder.
    if (focusTargetForAction(name)) {
        action->setEnabled(true);
        return;
    }
    CommandResponder* target = targetForAction(name);
    if (!target) {
        action->setEnabled(closesItself(name));
        return;
    }
    UserInterfaceItem asked(name, action->data().toInt());
    const bool enabled = target->validateUserInterfaceItem(asked);
    action->setEnabled(enabled);
    // A title chosen by validation, else the command's own.
    if (!action->property(kOwnTitleProperty).isValid())
        action->setProperty(kOwnTitleProperty, action->text());
    const QString title = asked.title().isEmpty() ? action->property(kOwnTitleProperty).toString() : asked.title();
    if (action->text() != title)
        action->setText(title);
    if (action->isCheckable())
        action->setChecked(asked.checkedWasSet() ? asked.isChecked() : false);
}

QMenu* CommandSet::buildMenu(const QString& title, const QList<MenuEntry>& items, QWidget* parent)
{
    auto* menu = new QMenu(title, parent);
    for (const MenuEntry& entry : items) {
        switch (entry.kind) {
        case MenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::Submenu:
            menu->addMenu(buildMenu(entry.title, entry.items, menu));
            break;
        case MenuEntry::Kind::Provided: {
            auto* provided = new QMenu(entry.title, menu);
            const QString name = entry.action;
            CommandRegistry* registry = &m_registry;
            // Refilled on every aboutToShow, with the provider looked up again each time, so a
            // replaced or removed provider takes effect at the next opening.
            auto fill = [provided, name, registry] {
                provided->clear();
                if (const CommandRegistry::MenuProvider provider = registry->menuProvider(name))
                    provider(provided);
            };
            fill();
            connect(provided, &QMenu::aboutToShow, provided, fill);
            menu->addMenu(provided);
            break;
        }
        case MenuEntry::Kind::Command: {
            QAction* a = action(entry.action);
            // A menu entry's title overrides the descriptor's and becomes the title that
            // validation falls back to.
            if (!entry.title.isEmpty()) {
                a->setText(entry.title);
                a->setProperty(kOwnTitleProperty, entry.title);
            }
            menu->addAction(a);
            break;
        }
        }
    }
    connect(menu, &QMenu::aboutToShow, this, &CommandSet::validate);
    return menu;
}

QMenuBar* CommandSet::buildMenuBar(QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    for (const MenuEntry& entry : m_registry.mainMenu()) {
        // Only submenus and commands reach the bar; top-level separators and provided menus are
        // skipped.
        if (entry.kind == MenuEntry::Kind::Submenu)
            bar->addMenu(buildMenu(entry.title, entry.items, bar));
        else if (entry.kind == MenuEntry::Kind::Command)
            bar->addAction(action(entry.action));
    }
    return bar;
}

bool CommandSet::closesItself(const QString& name) const
{
    return m_closesItself && m_window && name == StandardCommand::performClose;
}

void CommandSet::addMainMenuShortcuts()
{
    m_closesItself = true;
    // Creating the actions attaches their shortcuts to the window even though no menu bar is
    // built.
    addShortcuts(m_registry.mainMenu());
    if (m_window)
        m_window->installEventFilter(this);
}

void CommandSet::addShortcuts(const QList<MenuEntry>& items)
{
    for (const MenuEntry& entry : items) {
        if (entry.kind == MenuEntry::Kind::Submenu)
            addShortcuts(entry.items);
        else if (entry.kind == MenuEntry::Kind::Command)
            action(entry.action);
    }
}

bool CommandSet::eventFilter(QObject* watched, QEvent* event)
{
    // Revalidates whenever the window is activated, so the enabled states its shortcuts rely on
    // follow the current focus and responders.
    if (watched == m_window && event->type() == QEvent::WindowActivate)
        validate();
    return QObject::eventFilter(watched, event);
}

void CommandSet::fillToolBar(QToolBar* toolBar, const QStringList& names)
{
    for (const QString& name : names) {
        // An empty name in the list stands for a separator.
        if (name.isEmpty())
            toolBar->addSeparator();
        else
            toolBar->addAction(action(name));
    }
}
