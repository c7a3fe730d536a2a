#pragma once

// The automatic lock: after the application has stopped being the active one for a set
// time, every open document is asked to lock itself.
//
// - When the application resigns active and the user default `autolocBackgroundEnabled`
//   is on, a one-shot timer of `autolocBackgroundInterval` seconds starts (read at that
//   moment). An interval of 0 or less starts nothing; 1 to 30 seconds become 30; a huge
//   value is clamped before it becomes milliseconds (see platform/defaults/timer_interval.h).
// - Becoming active again cancels the pending timer; resigning again restarts it.
// - When the timer fires, `lockAll` runs once; nothing is rescheduled, so one inactive
//   period locks at most once. Each document decides itself whether it can lock.
//
// The application's state comes from QGuiApplication::applicationStateChanged once
// followApplicationState() is called; tests drive applicationStateChanged() or the two
// notifications directly and fire the timer through repeatingAutomaticLockTimer().
// Main thread only.

#include <QObject>
#include <QTimer>

#include <functional>

class QGuiApplication;

class AutoLockTimer : public QObject {
    Q_OBJECT
public:
    using LockAll = std::function<void()>;

    // The shortest time from resigning active to the lock.
    static constexpr int kMinimumIntervalSeconds = 30;

    explicit AutoLockTimer(LockAll lockAll, QObject* parent = nullptr);
    ~AutoLockTimer() override;

    // Follows `app`'s state from now on (leaving Qt::ApplicationActive resigns, reaching
    // it becomes active). The state at the time of the call counts as the last one seen.
    void followApplicationState(QGuiApplication* app);
    void applicationStateChanged(Qt::ApplicationState state);

    void applicationDidResignActive();
    void applicationDidBecomeActive();

    // Replaces the pending timer: none for `seconds` < 1, else at least 30 seconds.
    void setAutomaticLockWithTimeInterval(qint64 seconds);
    // The timer's action: asks every document to lock.
    void AutomaticLockAllOpenedDocuments();

    bool isPending() const { return m_timer.isActive(); }
    // The pending timer (one-shot despite its name); its interval is in milliseconds.
    QTimer* repeatingAutomaticLockTimer() { return &m_timer; }

    // Interval in milliseconds for a number of seconds; 0 for none.
    static int lockIntervalMs(qint64 seconds);

private:
    LockAll m_lockAll;
    QTimer m_timer;
    bool m_active = true;
};
