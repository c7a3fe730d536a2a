#pragma once

// The desktop's status item: a QSystemTrayIcon while the desktop has a system tray, else a
// StatusItemWindow. Which of the two is decided at each install, so that a tray that
// appears or goes away between two installs is followed. A click (the tray icon's
// Trigger, or the window's button) sends `activated`; other activations (context menu,
// double and middle clicks) are ignored. The tray icon shows a tooltip with the program's
// name only.
//
// Removing the item may happen inside its own click (the click copies, then removes): the
// tray icon and the window are hidden at once and deleted on a later pass of the event loop.

#include "platform/services/status_item.h"
#include "platform/services/status_item_window.h"

#include <QPointer>

#include <optional>

class QSystemTrayIcon;

class SystemStatusItem : public StatusItem {
    Q_OBJECT
public:
    explicit SystemStatusItem(QObject* parent = nullptr);
    ~SystemStatusItem() override;

    void install(const QIcon& image) override;
    void remove() override;
    bool isInstalled() const override;

    // Whether the next install uses the tray (true) or the window: what
    // setTrayAvailable fixed, else QSystemTrayIcon::isSystemTrayAvailable().
    void setTrayAvailable(std::optional<bool> available) { m_trayAvailable = available; }
    bool trayAvailable() const;

    // The window in use while the item is shown without a tray; null otherwise.
    StatusItemWindow* fallbackWindow() const { return m_window.data(); }

private:
    QSystemTrayIcon* m_tray = nullptr;
    QPointer<StatusItemWindow> m_window;
    std::optional<bool> m_trayAvailable;

    void dropTray();
    void dropWindow();
};
