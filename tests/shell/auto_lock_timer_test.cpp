/*
 * Tests AutoLockTimer, which reads the auto-lock switch and interval from the user defaults each
 * time the application stops being active, starts a single-shot timer whose firing calls the lock
 * callback once, and cancels that timer when the application becomes active again. The fixture
 * points the callback at a counter and writes both settings through enable. Tests drive the timer
 * either by calling its state-change entry points directly or through the application's own
 * signal. They then fire it with fireTimer instead of waiting for the interval to pass.
 */
#include "shell/auto_lock_timer.h"

#include "support/temporary_user_defaults.h"
#include "support/timer_fire.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <limits>

namespace {

class AutoLockTimerTest : public ::testing::Test {
protected:
    // Declared before the timer, so the temporary defaults are built first and destroyed after it,
    // since members are destroyed in reverse order.
    TemporaryUserDefaults defaults;
    int locks = 0;
    // The callback only increments locks, so the count tells how many times the timer asked for a
    // lock.
    AutoLockTimer timer{[this] { ++locks; }};

    // Turns the option on and stores the interval as a 64-bit value, so the huge cases reach the
    // timer unchanged.
    void enable(qint64 seconds)
    {
        defaults->setObject(QStringLiteral("autolocBackgroundEnabled"), true);
        defaults->setObject(QStringLiteral("autolocBackgroundInterval"), seconds);
    }
};

struct IntervalCase {
    qint64 seconds;
    int expectedMs; // 0: no timer
};

class AutoLockIntervalTest : public AutoLockTimerTest,
                             public ::testing::WithParamInterface<IntervalCase> {};

// Each case sets the interval, makes the application inactive, and checks the resulting timer: its
// interval in milliseconds, that it is single-shot, that it locks exactly once when fired, and
// that nothing is pending afterwards.
TEST_P(AutoLockIntervalTest, ResigningActiveStartsTheFlooredTimer)
{
    enable(GetParam().seconds);
    timer.applicationStateChanged(Qt::ApplicationInactive);
    if (GetParam().expectedMs == 0) {
        EXPECT_FALSE(timer.isPending());
        return;
    }
    ASSERT_TRUE(timer.isPending());
    EXPECT_EQ(timer.repeatingAutomaticLockTimer()->interval(), GetParam().expectedMs);
    // A single-shot timer gives one lock per inactive period; a repeating one would lock again on
    // every interval.
    EXPECT_TRUE(timer.repeatingAutomaticLockTimer()->isSingleShot());
    EXPECT_EQ(locks, 0);
    fireTimer(timer.repeatingAutomaticLockTimer());
    EXPECT_EQ(locks, 1);
    EXPECT_FALSE(timer.isPending());
}

// The cases show the rule. A zero or negative interval starts nothing. Anything from 1 to 30
// seconds is raised to 30000 ms, so 1 and 10 both give 30000. Larger values are turned into
// milliseconds, so 31 gives 31000 and 45 gives 45000. Values whose milliseconds would pass the cap
// stop at 2000000000.
INSTANTIATE_TEST_SUITE_P(
    Intervals, AutoLockIntervalTest,
    ::testing::Values(IntervalCase{0, 0}, IntervalCase{-5, 0}, IntervalCase{1, 30000},
                      IntervalCase{10, 30000}, IntervalCase{30, 30000}, IntervalCase{31, 31000},
                      IntervalCase{45, 45000}, IntervalCase{120, 120000},
                      // Huge values are clamped, never wrapped into a negative or tiny interval.
                      IntervalCase{qint64(1) << 32, 2000000000},
                      IntervalCase{std::numeric_limits<qint64>::max(), 2000000000}));

TEST_F(AutoLockTimerTest, DisabledOptionSchedulesNothing)
{
    // Even with a usable interval of 45 seconds, the switch alone decides whether a timer starts.
    defaults->setObject(QStringLiteral("autolocBackgroundEnabled"), false);
    defaults->setObject(QStringLiteral("autolocBackgroundInterval"), 45);
    timer.applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(timer.isPending());
}

TEST_F(AutoLockTimerTest, BecomingActiveBeforeTheTimeCancels)
{
    enable(120);
    timer.applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(timer.isPending());
    // Becoming active before the timer fires stops it, and the lock callback is never called.
    timer.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(timer.isPending());
    EXPECT_EQ(locks, 0);
}

TEST_F(AutoLockTimerTest, OneLockPerInactivePeriod)
{
    enable(120);
    timer.applicationStateChanged(Qt::ApplicationInactive);
    // Deeper inactive states of the same period neither restart nor add a lock.
    timer.applicationStateChanged(Qt::ApplicationHidden);
    // The timer started at Inactive is the one fired here; the Hidden state before it did not
    // replace it.
    fireTimer(timer.repeatingAutomaticLockTimer());
    // Suspended comes after the lock within the same period, so it must not start a second timer.
    timer.applicationStateChanged(Qt::ApplicationSuspended);
    EXPECT_FALSE(timer.isPending());
    EXPECT_EQ(locks, 1);

    // The next period locks once more.
    timer.applicationStateChanged(Qt::ApplicationActive);
    // Active ended the previous period, so this Inactive starts a fresh timer and allows one more
    // lock.
    timer.applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(timer.isPending());
    fireTimer(timer.repeatingAutomaticLockTimer());
    EXPECT_EQ(locks, 2);
}

TEST_F(AutoLockTimerTest, ZeroIntervalCancelsAPendingTimer)
{
    enable(120);
    // applicationDidResignActive is the direct entry point that the Inactive state reaches; the
    // interval is read from the defaults again at each call.
    timer.applicationDidResignActive();
    ASSERT_TRUE(timer.isPending());
    enable(0);
    // A second resign with interval 0 stops the timer already pending instead of leaving it to
    // fire.
    timer.applicationDidResignActive();
    EXPECT_FALSE(timer.isPending());
}

TEST_F(AutoLockTimerTest, IntervalIsReadAtEachResign)
{
    enable(45);
    timer.applicationDidResignActive();
    EXPECT_EQ(timer.repeatingAutomaticLockTimer()->interval(), 45000);
    // Becoming active between the two resigns stops the first timer, so the second interval shows
    // the new setting rather than a timer left running.
    timer.applicationDidBecomeActive();
    enable(90);
    timer.applicationDidResignActive();
    EXPECT_EQ(timer.repeatingAutomaticLockTimer()->interval(), 90000);
}

TEST_F(AutoLockTimerTest, FollowsTheApplicationsStateSignal)
{
    enable(45);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // After followApplicationState the timer reacts to the application's applicationStateChanged
    // signal; emitting it by hand reproduces what the platform sends.
    timer.followApplicationState(app);
    // What the platform sends when the user turns to another application and back.
    emit app->applicationStateChanged(Qt::ApplicationActive);
    // Active while nothing is pending leaves nothing pending.
    EXPECT_FALSE(timer.isPending());
    emit app->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(timer.isPending());
    emit app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(timer.isPending());
}

} // namespace
