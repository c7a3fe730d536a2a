/*
 * Checks the notice shown after a copy. openHud sets the text to the item name followed by "
 * copied", shows the window and asks the scheduler to hide it later. The fixture swaps in a
 * scheduler that only records each delay and action, so a test fires the hide by running a
 * recorded action. The delay comes from the "notifyHudTimer" user default in tenths of a second
 * and is clamped to 300..3000 ms. Other tests cover the window flags that keep focus away and a
 * hide that runs after the window is destroyed.
 */
#include "toolkit/notice/copy_notice_window.h"

#include "support/temporary_user_defaults.h"

#include <gtest/gtest.h>


#include <functional>
#include <utility>
#include <vector>

namespace {

class CopyNoticeWindowTest : public ::testing::Test {
protected:
    TemporaryUserDefaults defaults;
    CopyNoticeWindow notice;
    // Every scheduler request in order, as the delay in ms and its action; nothing runs until a
    // test calls the action.
    std::vector<std::pair<int, std::function<void()>>> scheduled;

    void SetUp() override
    {
        // Installed before any openHud, so every hide the notice asks for lands in scheduled.
        notice.setScheduler([this](int ms, std::function<void()> action) {
            scheduled.emplace_back(ms, std::move(action));
        });
    }
    // Stores tenths of a second under the key the notice reads; 10 tenths becomes a 1000 ms delay
    // below.
    void setTenths(qint64 tenths) { defaults->setObject(QStringLiteral("notifyHudTimer"), tenths); }
};

// One case: the stored setting and the delay openHud is expected to schedule for it.
struct TimeCase {
    qint64 tenths;
    int expectedMs;
};

class CopyNoticeTimeTest : public CopyNoticeWindowTest,
                           public ::testing::WithParamInterface<TimeCase> {};

TEST_P(CopyNoticeTimeTest, NoticeStaysForTheClampedTime)
{
    setTenths(GetParam().tenths);
    notice.openHud(QStringLiteral("password"));
    EXPECT_EQ(notice.hudStr(), QStringLiteral("password copied"));
    EXPECT_TRUE(notice.isVisible());
    ASSERT_EQ(scheduled.size(), 1u);
    // The delay is tenths times 100, raised to 300 and capped at 3000: 0, -7 and 3 all give 300,
    // 31 gives 3000.
    EXPECT_EQ(scheduled[0].first, GetParam().expectedMs);
    // Running the recorded action stands in for the timer firing, and it must hide the notice.
    scheduled[0].second();
    EXPECT_FALSE(notice.isVisible());
}

// 1 << 40 tenths is far past what fits in an int of milliseconds, so this case shows the clamp
// happens before any conversion could overflow.
INSTANTIATE_TEST_SUITE_P(Times, CopyNoticeTimeTest,
                         ::testing::Values(TimeCase{0, 300}, TimeCase{-7, 300}, TimeCase{3, 300},
                                           TimeCase{4, 400}, TimeCase{10, 1000},
                                           TimeCase{30, 3000}, TimeCase{31, 3000},
                                           TimeCase{qint64(1) << 40, 3000}));

TEST_F(CopyNoticeWindowTest, FirstTimerToFireHidesTheNotice)
{
    setTenths(10);
    notice.openHud(QStringLiteral("name"));
    notice.openHud(QStringLiteral("url"));
    EXPECT_EQ(notice.hudStr(), QStringLiteral("url copied"));
    // Each openHud schedules its own hide, and the second does not replace the first.
    ASSERT_EQ(scheduled.size(), 2u);
    // The first copy's timer is not cancelled by the second copy.
    scheduled[0].second();
    EXPECT_FALSE(notice.isVisible());
    scheduled[1].second();
    // The later firing finds the notice already hidden and leaves it hidden.
    EXPECT_FALSE(notice.isVisible());
}

// The offscreen platform activates every window it shows, so what is checked here is what
// the window manager honours: the notice asks never to be focused nor activated on show.
TEST_F(CopyNoticeWindowTest, NoticeAsksNeverToTakeTheFocus)
{
    notice.openHud(QStringLiteral("user id"));
    const Qt::WindowFlags flags = notice.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(notice.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(notice.focusPolicy(), Qt::NoFocus);
}

TEST(CopyNoticeWindowLifetime, HideAfterTheWindowIsGoneDoesNothing)
{
    TemporaryUserDefaults defaults;
    std::function<void()> pending;
    {
        CopyNoticeWindow notice;
        // The action is moved out to pending so it outlives the window's scope.
        notice.setScheduler([&](int, std::function<void()> action) { pending = std::move(action); });
        notice.openHud(QStringLiteral("pin"));
    }
    // The hide must have been scheduled before the window went away, or the call below would prove
    // nothing.
    ASSERT_TRUE(pending);
    pending(); // must not touch the destroyed window
}

} // namespace
