#include "platform/ui/out_of_memory_guard.h"

#include "support/fake_alert_presenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <new>
#include <stdexcept>

namespace {

// Memory that runs out in an event's handler ends that handling only: the event counts as not
// handled, and one alert follows from a later pass of the event loop, however many handlers
// failed before it showed. A handler that does not fail is answered as it answered; any other
// exception is not the guard's.
TEST(OutOfMemoryGuardTest, AFailedHandlerIsToldOnceFromALaterPass)
{
    FakeAlertPresenter alerts;
    alerts.answerWhenUnscripted = 1000;
    EXPECT_TRUE(OutOfMemoryGuard::deliver([] { return true; }));
    EXPECT_FALSE(OutOfMemoryGuard::deliver([] { return false; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(OutOfMemoryGuard::deliver([]() -> bool { throw std::bad_alloc(); }));
    EXPECT_TRUE(alerts.requests.isEmpty()); // not from inside the handler
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts.requests.isEmpty(); }, 5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().messageText, "There is not enough memory to finish what was asked.");
    EXPECT_EQ(alerts.requests.first().buttons, QStringList{"OK"});

    // Told again for a failure after the alert went.
    EXPECT_FALSE(OutOfMemoryGuard::deliver([]() -> bool { throw std::bad_alloc(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts.requests.size() == 2; }, 5000));

    EXPECT_THROW(OutOfMemoryGuard::deliver([]() -> bool { throw std::runtime_error("not memory"); }),
                 std::runtime_error);
}

} // namespace
