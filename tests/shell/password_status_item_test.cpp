#include "shell/password_status_item.h"

#include "support/fake_pasteboard.h"
#include "support/fake_status_item.h"
#include "support/temporary_user_defaults.h"
#include "support/timer_fire.h"

#include <gtest/gtest.h>

#include <QPixmap>

#include <limits>

namespace {

class PasswordStatusItemTest : public ::testing::Test {
protected:
    TemporaryUserDefaults defaults;
    FakePasteboard pasteboard;
    FakeStatusItem* item = new FakeStatusItem; // owned by pull
    PasswordStatusItem pull{std::unique_ptr<StatusItem>(item), image()};

    static QIcon image()
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::black);
        return QIcon(pixmap);
    }
    void setDisposeAfter(qint64 seconds)
    {
        defaults->setObject(QStringLiteral("disposePasswordIconAfter"), seconds);
    }
};

TEST_F(PasswordStatusItemTest, ClickWithinTheTimeCopiesThePasswordAsASecret)
{
    setDisposeAfter(20);
    pull.startPullPasswordPhase(QStringLiteral("s3cr et"));
    ASSERT_TRUE(item->installed);
    EXPECT_TRUE(pull.pullMenuIsOn());
    EXPECT_EQ(item->lastImage.cacheKey(), pull.pwMenuIcon().cacheKey());
    EXPECT_EQ(pull.removePullMenuTimer()->interval(), 20000);
    EXPECT_TRUE(pull.removePullMenuTimer()->isActive());

    item->click();

    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.writes[0].text, QStringLiteral("s3cr et"));
    EXPECT_EQ(pasteboard.writes[0].content, Pasteboard::Content::Secret);
    EXPECT_FALSE(item->installed);
    EXPECT_FALSE(pull.pullMenuIsOn());
    EXPECT_FALSE(pull.hasPasswordToPull());
    EXPECT_FALSE(pull.removePullMenuTimer()->isActive());

    // The item is gone: a second click reaches nothing.
    item->click();
    EXPECT_EQ(pasteboard.writes.size(), 1);
}

TEST_F(PasswordStatusItemTest, NoClickRemovesTheItemAndForgetsThePassword)
{
    setDisposeAfter(20);
    pull.startPullPasswordPhase(QStringLiteral("pw"));
    fireTimer(pull.removePullMenuTimer());
    EXPECT_FALSE(item->installed);
    EXPECT_EQ(item->removals, 1);
    EXPECT_FALSE(pull.pullMenuIsOn());
    EXPECT_FALSE(pull.hasPasswordToPull());
    EXPECT_TRUE(pasteboard.writes.isEmpty());
}

TEST_F(PasswordStatusItemTest, SecondPushReplacesTheFirst)
{
    setDisposeAfter(20);
    pull.startPullPasswordPhase(QStringLiteral("first"));
    setDisposeAfter(35);
    pull.startPullPasswordPhase(QStringLiteral("second"));

    // One item, a fresh count, the old timer stopped and replaced.
    EXPECT_TRUE(item->installed);
    EXPECT_EQ(item->installs, 2);
    EXPECT_EQ(item->removals, 1);
    EXPECT_EQ(pull.removePullMenuTimer()->interval(), 35000);
    EXPECT_TRUE(pull.removePullMenuTimer()->isActive());

    item->click();
    ASSERT_EQ(pasteboard.writes.size(), 1);
    EXPECT_EQ(pasteboard.writes[0].text, QStringLiteral("second"));
}

struct DisposeCase {
    qint64 seconds;
    int expectedMs;
};

class DisposeIntervalTest : public PasswordStatusItemTest,
                            public ::testing::WithParamInterface<DisposeCase> {};

TEST_P(DisposeIntervalTest, RemovalIntervalIsClamped)
{
    setDisposeAfter(GetParam().seconds);
    pull.startPullPasswordPhase(QStringLiteral("pw"));
    EXPECT_EQ(pull.removePullMenuTimer()->interval(), GetParam().expectedMs);
    EXPECT_TRUE(pull.removePullMenuTimer()->isActive());
}

INSTANTIATE_TEST_SUITE_P(Intervals, DisposeIntervalTest,
                         ::testing::Values(DisposeCase{20, 20000}, DisposeCase{0, 0},
                                           DisposeCase{-3, 0}, DisposeCase{1, 1000},
                                           DisposeCase{qint64(1) << 40, 2000000000},
                                           DisposeCase{std::numeric_limits<qint64>::min(), 0}));

} // namespace
