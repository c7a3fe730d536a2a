#pragma once

// Lets a window's own shortcuts win over the editing shortcuts of its text fields. A line edit
// claims keys such as Ctrl+E (end of line) for itself; while a field of the window has the
// focus, a key that is the shortcut of one of the window's enabled actions goes to that action
// instead. The text fields keep the standard editing keys (undo, redo, cut, copy, paste, select
// all, delete), which the window's menu hands to the focused field anyway.

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

class WindowShortcutGuard : public QObject {
    Q_OBJECT

public:
    // Guards `window` for as long as both live.
    explicit WindowShortcutGuard(QWidget* window);

    // Whether the key is the shortcut of an action of the window rather than a text field's key
    // (a disabled action leaves the key to the field: the shortcut map then finds nothing).
    bool isWindowShortcut(const QKeyEvent* key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
};
