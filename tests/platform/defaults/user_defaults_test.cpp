#include "platform/defaults/timer_interval.h"
#include "platform/defaults/user_defaults.h"
#include "support/temporary_user_defaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("prefs.defaults")); }
    std::unique_ptr<UserDefaults> open() const { return std::make_unique<UserDefaults>(path()); }

    QTemporaryDir m_dir;
};

TEST_F(UserDefaultsTest, RegisteredValueIsReadUntilTheUserSetsOne)
{
    auto defaults = open();
    EXPECT_FALSE(defaults->objectForKey("autosavingDelay").isValid());
    defaults->registerDefaults({{"autosavingDelay", 20}});
    EXPECT_EQ(defaults->integerForKey("autosavingDelay"), 20);
    EXPECT_FALSE(defaults->hasUserValue("autosavingDelay"));

    defaults->setInteger("autosavingDelay", 5);
    EXPECT_EQ(defaults->integerForKey("autosavingDelay"), 5);
    defaults->removeObjectForKey("autosavingDelay");
    EXPECT_EQ(defaults->integerForKey("autosavingDelay"), 20);
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAreNeverWritten)
{
    {
        auto defaults = open();
        defaults->registerDefaults({{"notifyUpdate", true}});
        defaults->setString("other", "x");
        ASSERT_TRUE(defaults->synchronize());
    }
    auto reopened = open();
    EXPECT_FALSE(reopened->objectForKey("notifyUpdate").isValid());
    EXPECT_EQ(reopened->stringForKey("other"), "x");
}

TEST_F(UserDefaultsTest, EveryKindSurvivesARestartAsItsOwnKind)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    {
        auto defaults = open();
        defaults->setBool("flag", true);
        defaults->setInteger("count", -7);
        defaults->setDouble("size", 12.0);
        defaults->setString("font", "Lucida Grande");
        defaults->setString("numeric", "20");
        defaults->setData("bookmark", QByteArray("\x00\x01\xff", 3));
        defaults->setDate("checked", when);
        defaults->setObject("list", QVariantList{1, "a"});
        defaults->setObject("map", QVariantMap{{"k", 2.5}});
        ASSERT_TRUE(defaults->synchronize());
    }
    auto defaults = open();
    EXPECT_EQ(defaults->objectForKey("flag").metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(defaults->boolForKey("flag"));
    EXPECT_EQ(defaults->integerForKey("count"), -7);
    EXPECT_EQ(defaults->objectForKey("size").metaType().id(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("size"), 12.0);
    EXPECT_EQ(defaults->stringForKey("font"), "Lucida Grande");
    // A string stays a string: it does not read as a number.
    EXPECT_EQ(defaults->integerForKey("numeric"), 0);
    EXPECT_EQ(defaults->dataForKey("bookmark"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(defaults->dateForKey("checked"), when);
    EXPECT_EQ(defaults->arrayForKey("list"), (QVariantList{1, "a"}));
    EXPECT_DOUBLE_EQ(defaults->dictionaryForKey("map").value("k").toDouble(), 2.5);
}

struct TypedReadCase {
    const char* name;
    QVariant value;
    bool asBool;
    qint64 asInteger;
    double asDouble;
    QString asString;
    QByteArray asData;
};

TEST_F(UserDefaultsTest, TypedReadsOfEveryKind)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TypedReadCase cases[] = {
        {"absent", QVariant(), false, 0, 0.0, "", ""},
        {"true", QVariant(true), true, 1, 1.0, "", ""},
        {"false", QVariant(false), false, 0, 0.0, "", ""},
        {"integer", QVariant(qint64(20)), true, 20, 20.0, "", ""},
        {"zero", QVariant(0), false, 0, 0.0, "", ""},
        {"real", QVariant(12.75), true, 12, 12.75, "", ""},
        {"negative real", QVariant(-2.9), true, -2, -2.9, "", ""},
        {"huge real", QVariant(1e300), true, std::numeric_limits<qint64>::max(), 1e300, "", ""},
        {"string", QVariant(QString("3")), false, 0, 0.0, "3", ""},
        {"data", QVariant(QByteArray("ab")), false, 0, 0.0, "", "ab"},
        {"list", QVariant(QVariantList{1}), false, 0, 0.0, "", ""},
        {"date", QVariant(QDateTime::currentDateTimeUtc()), false, 0, 0.0, "", ""},
    };
    auto defaults = open();
    for (const TypedReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->setObject("key", c.value);
        EXPECT_EQ(defaults->boolForKey("key"), c.asBool);
        EXPECT_EQ(defaults->integerForKey("key"), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults->doubleForKey("key"), c.asDouble);
        EXPECT_EQ(defaults->stringForKey("key"), c.asString);
        EXPECT_EQ(defaults->dataForKey("key"), c.asData);
    }
    defaults->setDouble("key", nan);
    EXPECT_EQ(defaults->integerForKey("key"), 0);
    EXPECT_FALSE(defaults->boolForKey("key"));
    EXPECT_FALSE(defaults->dateForKey("key").isValid());
}

TEST_F(UserDefaultsTest, ChangedIsSentOnlyWhenTheReadValueChanges)
{
    auto defaults = open();
    QSignalSpy spy(defaults.get(), &UserDefaults::changed);
    defaults->registerDefaults({{"tableSortCompare", 2}});
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toString(), "tableSortCompare");

    defaults->setInteger("tableSortCompare", 2); // same value as registered
    EXPECT_EQ(spy.count(), 0);
    defaults->setInteger("tableSortCompare", 1);
    defaults->removeObjectForKey("tableSortCompare");
    defaults->removeObjectForKey("tableSortCompare"); // nothing left to remove
    defaults->setBool("tableSortCompare", true);      // another kind is a change
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(UserDefaultsTest, RevertToInitialValues)
{
    auto defaults = open();
    const QVariantMap initial{{"notifyHudTimer", 10}, {"useHudNotifyForCopy", true}};
    defaults->registerDefaults(initial);
    defaults->setInitialValues(initial);
    defaults->setInteger("notifyHudTimer", 25);
    defaults->setBool("useHudNotifyForCopy", false);
    defaults->setString("untouched", "kept");
    defaults->revertToInitialValues();
    EXPECT_EQ(defaults->integerForKey("notifyHudTimer"), 10);
    EXPECT_TRUE(defaults->boolForKey("useHudNotifyForCopy"));
    EXPECT_EQ(defaults->stringForKey("untouched"), "kept");
}

TEST_F(UserDefaultsTest, DamagedFileReadsAsEmptyAndCanBeWrittenAgain)
{
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xff\xfe not cbor at all");
    }
    auto defaults = open();
    EXPECT_FALSE(defaults->objectForKey("anything").isValid());
    defaults->registerDefaults({{"StartupActionTag", 0}});
    EXPECT_EQ(defaults->integerForKey("StartupActionTag"), 0);
}

// The settings name the user's documents: under a umask that leaves new files world-readable
// the file (and a folder made for it) is still the user's alone; a file that exists keeps its mode.
TEST_F(UserDefaultsTest, TheSettingsFileIsTheOwnersAlone)
{
    const mode_t previous = ::umask(022);
    const QString nested = m_dir.filePath(QStringLiteral("Orvane/Keymora.defaults"));
    {
        UserDefaults defaults(nested);
        defaults.setString("startupDocument", "x");
        EXPECT_TRUE(defaults.synchronize());
    }
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    {
        auto defaults = open();
        defaults->setString("other", "y");
        EXPECT_TRUE(defaults->synchronize());
    }
    ::umask(previous);
    const auto modeOf = [](const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    EXPECT_EQ(modeOf(nested), 0600u);
    EXPECT_EQ(modeOf(m_dir.filePath(QStringLiteral("Orvane"))), 0700u);
    EXPECT_EQ(modeOf(path()), 0640u);
    EXPECT_EQ(open()->stringForKey("other"), "y");
}

TEST(UserDefaultsStandardTest, TestsRunOnATemporaryStandard)
{
    // The test environment has put the standard defaults into a temporary folder.
    EXPECT_NE(UserDefaults::standard()->path(), UserDefaults::standardPath());
    TemporaryUserDefaults local;
    EXPECT_EQ(UserDefaults::standard(), local.get());
}

TEST(TimerIntervalTest, ClampsBeforeConvertingToMilliseconds)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds, min, max;
        int ms;
    } cases[] = {
        {20, 0, kMaxTimerIntervalSeconds, 20000},
        {1.5, 0, kMaxTimerIntervalSeconds, 1500},
        {-5, 0, kMaxTimerIntervalSeconds, 0},
        {10, 30, kMaxTimerIntervalSeconds, 30000},
        {1e12, 0, kMaxTimerIntervalSeconds, int(kMaxTimerIntervalSeconds * 1000)},
        {inf, 0, inf, int(kMaxTimerIntervalSeconds * 1000)},
        {std::nan(""), 3, 30, 3000},
        {0.3, 0.3, 3.0, 300},
        {99, 0.3, 3.0, 3000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timerIntervalMs(c.seconds, c.min, c.max), c.ms) << c.seconds;
}

} // namespace
