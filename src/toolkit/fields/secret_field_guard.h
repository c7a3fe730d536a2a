#pragma once

// Keeps a secret text field (a password, PIN or security value, shown in clear or masked)
// from handing its text to the desktop by the side doors a line edit opens on its own:
//
// - Selecting text never sets the X11 PRIMARY selection: the left button's release, where
//   the line edit would copy its selection there, reaches the field as a release of no button
//   (the selection itself is kept), and the keys that extend the selection (Shift+arrows,
//   Ctrl+A...) are carried out through the field's own functions, which do not copy. Pasting
//   into the field with the middle button still works.
// - Copy and Cut (shortcut or context menu) go through the application's pasteboard as a
//   secret, with the password-manager hint, so that it is also cleared at lock, close and
//   quit; a masked field copies nothing, as before.
// - Dragging the text out is turned off.
//
// protect() installs the guard on a field once (the guard is the field's child and goes with
// it). It never fails.

#include <QObject>

#include <functional>

class QKeyEvent;
class QLineEdit;

class SecretFieldGuard : public QObject {
    Q_OBJECT

public:
    static void protect(QLineEdit* field);
    static bool isProtected(const QLineEdit* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SecretFieldGuard(QLineEdit* field);
    // The selection change a key asks for, made without the line edit's key handling; none
    // for a key that does not extend the selection.
    std::function<void()> selectionMove(const QKeyEvent* key) const;
    // Puts the selected text on the pasteboard as a secret; a cut also removes it.
    void copySelection(bool cut);

    QLineEdit* m_field;
};
