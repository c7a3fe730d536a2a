/*
 * Starts a one-shot timer when the application leaves the active state and stops it when it
 * returns, so the lock callback runs only after an unbroken inactive stretch. State changes pass
 * from applicationStateChanged to the resign or become-active handler, and both go through
 * setAutomaticLockWithTimeInterval, which stops any pending timer before it may start another.
 */
#include "shell/auto_lock_timer.h"

#include "platform/defaults/timer_interval.h"
#include "platform/defaults/user_defaults.h"

#include <QGuiApplication>

namespace {
const QString kEnabledKey = QStringLiteral("autolocBackgroundEnabled");
const QString kIntervalKey = QStringLiteral("autolocBackgroundInterval");
} // namespace

AutoLockTimer::AutoLockTimer(LockAll lockAll, QObject* parent)
    : QObject(parent), m_lockAll(std::move(lockAll))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AutoLockTimer::AutomaticLockAllOpenedDocuments);
}

AutoLockTimer::~AutoLockTimer() = default;

void AutoLockTimer::followApplicationState(QGuiApplication* app)
{
    if (!app)
        return;
    m_active = app->applicationState() == Qt::ApplicationActive;
    // Qt::UniqueConnection lets this call be repeated without adding a second connection.
    connect(app, &QGuiApplication::applicationStateChanged, this,
            &AutoLockTimer::applicationStateChanged, Qt::UniqueConnection);
}

void AutoLockTimer::applicationStateChanged(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    // Qt may pass through several inactive states (inactive, then hidden): only leaving
    // the active state starts the time.
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        applicationDidBecomeActive();
    else
        applicationDidResignActive();
}

void AutoLockTimer::applicationDidResignActive()
{
    UserDefaults* defaults = UserDefaults::standard();
    // Both defaults are read at this moment, so a changed preference applies from the next
    // inactive period.
    if (defaults->boolForKey(kEnabledKey))
        setAutomaticLockWithTimeInterval(defaults->integerForKey(kIntervalKey));
}

void AutoLockTimer::applicationDidBecomeActive()
{
    // Zero maps to no interval, so this only stops the pending timer.
    setAutomaticLockWithTimeInterval(0);
}

int AutoLockTimer::lockIntervalMs(qint64 seconds)
{
    // Zero or negative seconds mean no lock: -5 and 0 both give 0 ms.
    if (seconds < 1)
        return 0;
    return timerIntervalMs(static_cast<double>(seconds), kMinimumIntervalSeconds);
}

void AutoLockTimer::setAutomaticLockWithTimeInterval(qint64 seconds)
{
    m_timer.stop();
    const int ms = lockIntervalMs(seconds);
    if (ms <= 0)
        return;
    m_timer.start(ms);
}

void AutoLockTimer::AutomaticLockAllOpenedDocuments()
{
    // Also when the timeout is delivered by hand: the period's one lock is spent.
    m_timer.stop();
    if (m_lockAll)
        m_lockAll();
}
