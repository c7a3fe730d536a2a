/*
 * Implements the desktop status item by choosing, at each install, between a QSystemTrayIcon and a
 * parentless StatusItemWindow. Whichever one is not chosen is dropped, so at most one of them
 * exists at a time. remove drops both. isInstalled asks whichever exists whether it is visible.
 * Both routes end in the inherited activated signal.
 */
#include "platform/services/system_status_item.h"

#include "platform/services/status_item_window.h"

#include <QSystemTrayIcon>

SystemStatusItem::SystemStatusItem(QObject* parent) : StatusItem(parent) {}

SystemStatusItem::~SystemStatusItem()
{
    // The window has no parent: it goes with the item.
    delete m_window.data();
}

bool SystemStatusItem::trayAvailable() const
{
    // An override set through setTrayAvailable wins over the desktop's answer, even when it says
    // false.
    if (m_trayAvailable)
        return *m_trayAvailable;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemStatusItem::install(const QIcon& image)
{
    if (trayAvailable()) {
        dropWindow();
        if (!m_tray) {
            m_tray = new QSystemTrayIcon(this);
            m_tray->setToolTip(QStringLiteral("Keymora"));
            connect(m_tray, &QSystemTrayIcon::activated, this,
                    [this](QSystemTrayIcon::ActivationReason reason) {
                        if (reason == QSystemTrayIcon::Trigger)
                            emit activated();
                    });
        }
        m_tray->setIcon(image);
        m_tray->show();
        return;
    }
    dropTray();
    if (!m_window) {
        m_window = new StatusItemWindow;
        connect(m_window, &StatusItemWindow::clicked, this, &StatusItem::activated);
    }
    m_window->setImage(image);
    m_window->showInCorner();
}

void SystemStatusItem::remove()
{
    dropTray();
    dropWindow();
}

bool SystemStatusItem::isInstalled() const
{
    return (m_tray && m_tray->isVisible()) || (m_window && m_window->isVisible());
}

void SystemStatusItem::dropTray()
{
    if (!m_tray)
        return;
    m_tray->hide();
    // Disconnecting before the deferred deletion keeps any signal the dropped icon still sends
    // from reaching this item.
    m_tray->disconnect(this);
    m_tray->deleteLater();
    m_tray = nullptr;
}

void SystemStatusItem::dropWindow()
{
    if (!m_window)
        return;
    m_window->hide();
    m_window->disconnect(this);
    m_window->deleteLater();
    m_window = nullptr;
}
