/*
 * Lets a window's action shortcuts beat a focused field's own key handling: an application-wide
 * filter watches ShortcutOverride events aimed at widgets of the guarded window and declines the
 * override when the key matches one of the window's action shortcuts.
 */
#include "platform/ui/window_shortcut_guard.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

WindowShortcutGuard::WindowShortcutGuard(QWidget* window) : QObject(window), m_window(window)
{
    // The override is asked of the focused widget, which may be any child of the window.
    qApp->installEventFilter(this);
}

bool WindowShortcutGuard::isWindowShortcut(const QKeyEvent* key) const
{
    if (!m_window)
        return false;
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::Undo, QKeySequence::Redo,      QKeySequence::Cut,    QKeySequence::Copy,
        QKeySequence::Paste, QKeySequence::SelectAll, QKeySequence::Delete,
    };
    // Checked first, so Ctrl+C stays with the field even when some action also uses it.
    for (QKeySequence::StandardKey standard : editing)
        if (key->matches(standard))
            return false;
    // Dropping KeypadModifier lets numpad keys match shortcuts written without it.
    const int modifiers = int(key->modifiers() & ~Qt::KeypadModifier);
    // A bare letter or Shift+A stays with the field; Ctrl+E goes on to the action search.
    if (key->key() == 0 || key->key() == Qt::Key_unknown || (modifiers & ~Qt::ShiftModifier) == 0)
        return false; // plain typing stays with the field
    const QKeySequence pressed(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key->key())));
    for (const QAction* action : m_window->findChildren<QAction*>()) {
        // Widget-context shortcuts fire only while their own widget has focus.
        if (action->shortcutContext() == Qt::WidgetShortcut)
            continue;
        for (const QKeySequence& shortcut : action->shortcuts())
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch)
                return true;
    }
    return false;
}

bool WindowShortcutGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !m_window)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isWindowShortcut(key))
        return false;
    // Not overridden: the shortcut map gives the key to the window's action.
    key->ignore();
    return true;
}
