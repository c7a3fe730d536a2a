/*
 * Keeps the selected text of a QLineEdit from reaching the PRIMARY selection and sends its Copy
 * and Cut to Pasteboard::setSecretString. protect installs one guard, a child QObject of the
 * field, as the field's event filter. The guard is later found again by its object name, so
 * protecting a field twice does nothing. The filter replaces the field's own handling of
 * left-button releases, selection keys and the context menu with versions that do not publish the
 * selection. copySelection wipes its local copy of the text after handing it over.
 */
#include "toolkit/fields/secret_field_guard.h"

#include "platform/crypto/secure_bytes.h"
#include "platform/services/pasteboard.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace {

const char* const kGuardName = "SecretFieldGuard";

} // namespace

// Parenting the guard to the field means it is deleted with the field.
SecretFieldGuard::SecretFieldGuard(QLineEdit* field) : QObject(field), m_field(field)
{
    setObjectName(QString::fromLatin1(kGuardName));
}

void SecretFieldGuard::protect(QLineEdit* field)
{
    // A null field, or one already guarded, is left alone, so a second filter is never stacked.
    if (!field || isProtected(field))
        return;
    // Dragging is turned off so the selected text cannot leave the field as drag data.
    field->setDragEnabled(false);
    field->installEventFilter(new SecretFieldGuard(field));
}

bool SecretFieldGuard::isProtected(const QLineEdit* field)
{
    // Only direct children are searched, which matches how protect parents the guard.
    return field && field->findChild<SecretFieldGuard*>(QString::fromLatin1(kGuardName), Qt::FindDirectChildrenOnly);
}

void SecretFieldGuard::copySelection(bool cut)
{
    // A masked field gives nothing away, as the line edit itself does.
    if (m_field->echoMode() != QLineEdit::Normal || !m_field->hasSelectedText())
        return;
    QString selected = m_field->selectedText();
    Pasteboard::shared()->setSecretString(selected, m_field);
    // Only this local copy is wiped, after the pasteboard has it; the field's text is untouched.
    crypto::secureWipe(selected);
    // Cut deletes only in an editable field; a read-only field gets a plain copy.
    if (cut && !m_field->isReadOnly())
        m_field->del();
}

std::function<void()> SecretFieldGuard::selectionMove(const QKeyEvent* key) const
{
    // A line edit copies its selection to PRIMARY when a key extends it; the same moves made
    // through its own functions do not.
    QLineEdit* f = m_field;
    using K = QKeySequence;
    // Each matched key maps to the line edit function called with mark set, so the selection is
    // extended without going through key handling.
    if (key->matches(K::SelectAll))
        return [f] { f->selectAll(); };
    if (key->matches(K::SelectNextChar))
        return [f] { f->cursorForward(true); };
    if (key->matches(K::SelectPreviousChar))
        return [f] { f->cursorBackward(true); };
    if (key->matches(K::SelectNextWord))
        return [f] { f->cursorWordForward(true); };
    if (key->matches(K::SelectPreviousWord))
        return [f] { f->cursorWordBackward(true); };
    if (key->matches(K::SelectStartOfLine) || key->matches(K::SelectStartOfBlock)
        || key->matches(K::SelectStartOfDocument))
        return [f] { f->home(true); };
    if (key->matches(K::SelectEndOfLine) || key->matches(K::SelectEndOfBlock) || key->matches(K::SelectEndOfDocument))
        return [f] { f->end(true); };
    // An empty function tells the filter the key is not a selection move.
    return {};
}

bool SecretFieldGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* release = static_cast<QMouseEvent*>(event);
        // Other buttons, such as a middle-click paste, go through untouched.
        if (release->button() != Qt::LeftButton)
            return false;
        // The line edit copies its selection to PRIMARY on a left release only; the same
        // release without a button does everything else it does.
        QMouseEvent plain(QEvent::MouseButtonRelease, release->position(), release->scenePosition(),
                          release->globalPosition(), Qt::NoButton, release->buttons(), release->modifiers(),
                          release->pointingDevice());
        // The rebuilt event is sent synchronously, and returning true keeps the original release
        // from reaching the field.
        QCoreApplication::sendEvent(m_field, &plain);
        return true;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool copy = key->matches(QKeySequence::Copy);
        const bool cut = key->matches(QKeySequence::Cut);
        const std::function<void()> select = selectionMove(key);
        // Keys that are neither copy, cut nor a selection move are left to the field.
        if (!copy && !cut && !select)
            return false;
        // A ShortcutOverride is only accepted, which claims the key so no application shortcut
        // takes it. The action itself runs once, on the KeyPress that follows.
        if (event->type() == QEvent::KeyPress) {
            if (select)
                select();
            else
                copySelection(cut);
        }
        event->accept();
        return true;
    }
    case QEvent::ContextMenu: {
        // The field's own menu, with its Copy and Cut sent to the pasteboard instead.
        auto* request = static_cast<QContextMenuEvent*>(event);
        // A fresh menu is built on each request and deletes itself when closed.
        QMenu* menu = m_field->createStandardContextMenu();
        for (QAction* action : menu->actions()) {
            // Each action is tried against both slots. disconnect returns true only for the action
            // wired to that slot, and that action is then rewired to copySelection.
            for (const bool cut : {false, true}) {
                // The menu connects its actions by name.
                const bool wasThisOne = QObject::disconnect(action, SIGNAL(triggered()), m_field,
                                                            cut ? SLOT(cut()) : SLOT(copy()));
                if (wasThisOne)
                    connect(action, &QAction::triggered, this, [this, cut] { copySelection(cut); });
            }
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // popup returns at once, and the menu lives on until it is closed.
        menu->popup(request->globalPos());
        return true;
    }
    default:
        return false;
    }
}
