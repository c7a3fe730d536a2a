#include "platform/services/system_status_item.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace {

QIcon blackImage()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::black);
    return QIcon(pixmap);
}

// Without a system tray the item is a small window that must never take the focus from
// the window the user types in.
class FallbackStatusItemTest : public ::testing::Test {
protected:
    SystemStatusItem item;

    void SetUp() override { item.setTrayAvailable(false); }
};

// The offscreen platform activates every window it shows, so what is checked here is what
// the window manager honours: the window asks never to be focused nor activated on show.
TEST_F(FallbackStatusItemTest, InstallShowsAFloatingWindowThatTakesNoFocus)
{
    item.install(blackImage());
    StatusItemWindow* window = item.fallbackWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(item.isInstalled());
    EXPECT_TRUE(window->isVisible());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->button()->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(window->button()->icon().isNull());
    // The window itself never asks for activation.
    EXPECT_EQ(window->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus,
              Qt::WindowDoesNotAcceptFocus);
}

TEST_F(FallbackStatusItemTest, ClickSendsActivatedAndMayRemoveTheItemAtOnce)
{
    item.install(blackImage());
    StatusItemWindow* window = item.fallbackWindow();
    ASSERT_NE(window, nullptr);
    int clicks = 0;
    // The owner removes the item from inside the click, as the pull phase does.
    QObject::connect(&item, &StatusItem::activated, [&] {
        ++clicks;
        item.remove();
    });
    QPointer<StatusItemWindow> watched(window);
    QTest::mouseClick(window->button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(item.isInstalled());
    EXPECT_EQ(item.fallbackWindow(), nullptr);
    // The window goes on a later pass of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(FallbackStatusItemTest, InstallTwiceKeepsOneWindow)
{
    item.install(blackImage());
    StatusItemWindow* first = item.fallbackWindow();
    item.install(blackImage());
    EXPECT_EQ(item.fallbackWindow(), first);
    item.remove();
    EXPECT_FALSE(item.isInstalled());
    item.remove(); // nothing shown: nothing happens
    EXPECT_FALSE(item.isInstalled());
}

} // namespace
