#pragma once

// The pushed password waiting in the desktop's status area (the pull phase).
//
// startPullPasswordPhase(p) keeps p and shows the status item with the "pushpull" image for
// `disposePasswordIconAfter` seconds (read at that moment; 0 or less removes it on the next
// pass of the event loop, a huge value is clamped before it becomes milliseconds). A click
// on the item puts p on the pasteboard as a secret (plain text with the password-manager
// hint), then ends the phase. Ending the phase, by click or by time, wipes the kept
// password and takes the item away. A new push while an item is shown ends the old phase
// first (its removal timer is stopped) and starts its own time.
//
// A push comes from a document's window. The click's copy is counted to that window (it is
// withdrawn from the pasteboard when that document locks or closes), and the phase ends when
// that document locks or closes (withdrawFrom) or its window goes: a closed document leaves
// no password behind to be clicked.
//
// The click reaches copyPassword() directly from the item, never through the menus, where
// the document's own copyPassword would answer. The kept password is never shown, logged
// or put in a tooltip. Main thread only.

#include "platform/services/status_item.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class PasswordStatusItem : public QObject {
    Q_OBJECT
public:
    // The item's image in the application's resources.
    static const char* const kPushPullImage; // ":/images/pushpull.png"

    // `item`: the status item to show (a SystemStatusItem when null). `image`: its image
    // (the "pushpull" image when null).
    explicit PasswordStatusItem(std::unique_ptr<StatusItem> item = nullptr,
                                const QIcon& image = QIcon(), QObject* parent = nullptr);
    ~PasswordStatusItem() override;

    // A push from `from`'s window: ends a shown phase, keeps `password`, shows the item and
    // starts its time.
    void startPullPasswordPhase(const QString& password, const QObject* from = nullptr);
    // The document of `from`'s window locks or closes: ends the phase it pushed, if shown.
    void withdrawFrom(const QObject* from);
    // Shows the item and starts the removal timer.
    void installPullPasswordStatusMenu();
    // The removal timer's action.
    void timerFireMethod();
    // Forgets the password and takes the item away.
    void removePullPasswordStatusMenu();
    // Stops the removal timer, then removePullPasswordStatusMenu.
    void endPullPasswordPhase();
    // The item's click: the kept password to the pasteboard, then the phase ends.
    void copyPassword();

    bool pullMenuIsOn() const { return m_pullMenuIsOn; }
    bool hasPasswordToPull() const { return !m_passwordToPull.isEmpty(); }
    QIcon pwMenuIcon() const { return m_pwMenuIcon; }
    StatusItem* statusItem() const { return m_statusItem.get(); }
    // The pending removal timer; its interval is in milliseconds.
    QTimer* removePullMenuTimer() { return &m_removeTimer; }

    // Interval in milliseconds for `disposePasswordIconAfter` seconds.
    static int removalIntervalMs(qint64 seconds);

private:
    std::unique_ptr<StatusItem> m_statusItem;
    QIcon m_pwMenuIcon;
    QString m_passwordToPull;
    // The window the shown password was pushed from.
    QPointer<const QObject> m_pushedFrom;
    QMetaObject::Connection m_pushedFromGone;
    QTimer m_removeTimer;
    bool m_pullMenuIsOn = false;
};
