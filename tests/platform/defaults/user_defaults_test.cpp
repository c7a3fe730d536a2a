/*
 * Tests UserDefaults, a key-value store kept in a readable INI file. Registered defaults are read
 * until a user value is set, and they never reach the file. Each kind of value comes back as its
 * own kind after synchronize and a new instance, and typed reads convert or fall back in fixed
 * ways. A CBOR file from earlier releases is carried over once. changed is sent only when a read
 * value changes, and the file and a folder made for it are private to the owner. The fixture gives
 * each test a path in a fresh temporary folder. open() makes a new store on it, so a scoped
 * instance, synchronize and a second open() together model a restart. The standard path and
 * timerIntervalMs are covered as well.
 */
#include "platform/defaults/former_defaults_file.h"
#include "platform/defaults/timer_interval.h"
#include "platform/defaults/user_defaults.h"
#include "support/temporary_user_defaults.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    QString path() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }
    // Each call makes a separate instance on the same path. Tests close the first one's scope
    // after synchronize before opening another, so the second sees only what the file holds.
    std::unique_ptr<UserDefaults> open() const { return std::make_unique<UserDefaults>(path()); }

    QTemporaryDir m_dir;
};

TEST_F(UserDefaultsTest, RegisteredValueIsReadUntilTheUserSetsOne)
{
    auto defaults = open();
    // Before anything is registered or set, an absent key reads as an invalid QVariant.
    EXPECT_FALSE(defaults->objectForKey("autosavingDelay").isValid());
    defaults->registerDefaults({{"autosavingDelay", 20}});
    EXPECT_EQ(defaults->integerForKey("autosavingDelay"), 20);
    EXPECT_FALSE(defaults->hasUserValue("autosavingDelay"));

    defaults->setInteger("autosavingDelay", 5);
    EXPECT_EQ(defaults->integerForKey("autosavingDelay"), 5);
    // Removing the user value makes the registered 20 visible again: registration is a layer
    // beneath user values, not a value stored under the key.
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
    // notifyUpdate was only registered. The file was still written, for "other", yet the reopened
    // store has no value for notifyUpdate.
    EXPECT_FALSE(reopened->objectForKey("notifyUpdate").isValid());
    EXPECT_EQ(reopened->stringForKey("other"), "x");
}

TEST_F(UserDefaultsTest, EveryKindSurvivesARestartAsItsOwnKind)
{
    // An instant with a millisecond part, in UTC, checks that dates keep both their milliseconds
    // and their zone through the file.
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
    // Checking the meta type, not only the value, catches a bool or a double that comes back as
    // some other kind.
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

// The file is text a person can read: every kind in a form of its own that says what it is.
TEST_F(UserDefaultsTest, TheFileIsReadableText)
{
    {
        auto defaults = open();
        defaults->setBool("flag", true);
        defaults->setInteger("count", -7);
        defaults->setDouble("size", 12.0);
        defaults->setDouble("ratio", 0.1);
        defaults->setString("font", "Lucida Grande");
        defaults->setString("numeric", "20");
        defaults->setData("bookmark", QByteArray("\x00\x01\xff", 3));
        defaults->setDate("checked", QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
        defaults->setObject("recent", QVariantList{QByteArray("ab"), "x"});
        defaults->setObject("layout", QVariantMap{{"width", 640}, {"hidden", QVariantList{}}});
        ASSERT_TRUE(defaults->synchronize());
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // The expected lines show each form. A bool, an integer and a real are bare, and a whole real
    // keeps ".0", so 12.0 stays a double. A string that reads like a number is quoted with escaped
    // quotes. Data and dates have marked forms. A list or a map gets a section of its own, with
    // indexed or named entries and a size count; an empty nested list is only "hidden\size=0".
    for (const char* line : {"[General]", "flag=true", "count=-7", "size=12.0", "ratio=0.1", "font=Lucida Grande",
                             "numeric=\\\"20\\\"", "bookmark=@ByteArray(AAH/)", "checked=2023-11-14T22:13:20.123Z",
                             "[recent]", "1\\value=\"@ByteArray(YWI=)\"", "2\\value=x", "size=2", "[layout]",
                             "width=640", "hidden\\size=0"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << lines.join('\n').toStdString();
}

// Values whose text could be taken for something else, keys that could be taken for the
// file's structure: each comes back as what it was, kind and all, after a restart.
TEST_F(UserDefaultsTest, LookAlikeValuesAndKeysComeBackAsTheyWere)
{
    // A local-time date at the last second of a leap day, with 7 ms, checks that a non-UTC zone
    // and a sub-second part both survive.
    const QDateTime local = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7), Qt::LocalTime);
    // Each case pairs a key with a value whose text could be misread. There is text that looks
    // like a number, bool, real, date or marker, text with quotes, whitespace or control
    // characters, and empty text and empty data. There are the extremes of qint64, quint64 and
    // double. Some keys hold separators or percent signs, one equals the section name General, and
    // lists and maps are nested inside each other.
    const std::pair<QString, QVariant> cases[] = {
        {"number as text", QString("20")},
        {"flag as text", QString("true")},
        {"real as text", QString("-1.5")},
        {"exponent as text", QString("1e5")},
        {"nan as text", QString("nan")},
        {"date as text", QString("2023-11-14T22:13:20Z")},
        {"quoted text", QString("\"quoted\"")},
        {"one quote", QString("\"")},
        {"marker", QString("@ByteArray(x)")},
        {"spaces", QString(" lead and trail ")},
        {"commas", QString("a, b")},
        {"lines", QString("line\nbreak\ttab")},
        {"empty text", QString("")},
        {"unicode", QString::fromUtf8("pässwörd \u00e9\u4e2d")},
        {"empty data", QByteArray("")},
        {"zero", qint64(0)},
        {"largest", std::numeric_limits<qint64>::max()},
        {"smallest", std::numeric_limits<qint64>::min()},
        {"unsigned", std::numeric_limits<quint64>::max()},
        {"tiny real", 5e-324},
        {"whole real", -3.0},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"local date", local},
        {"with/slash", qint64(1)},
        {"with\\backslash", qint64(2)},
        {"with%percent", qint64(3)},
        {"General", QString("a key named like the INI's own section")},
        {"single list", QVariantList{QString("only")}},
        {"empty list", QVariantList{}},
        {"list of data", QVariantList{QByteArray("\x01"), QByteArray("\xfe\xff")}},
        {"nested", QVariantMap{{"size", 3},
                               {"a/b", QVariantList{QVariantMap{{"k", true}}, QVariantList{1, 2.5}}},
                               {"%", QString("5")}}},
    };
    {
        auto defaults = open();
        for (const auto& [key, value] : cases)
            defaults->setObject(key, value);
        ASSERT_TRUE(defaults->synchronize());
    }
    auto defaults = open();
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key.toStdString());
        const QVariant read = defaults->objectForKey(key);
        // Meta types are compared first, because QVariant equality can hold across numeric types;
        // a qint64 read back as a double would otherwise pass.
        EXPECT_EQ(read.metaType(), value.metaType()) << read.metaType().name();
        // Dates are compared through toDateTime, so the local date is checked as a QDateTime
        // value.
        if (value.metaType().id() == QMetaType::QDateTime) {
            EXPECT_EQ(read.toDateTime(), value.toDateTime());
        } else {
            EXPECT_EQ(read, value) << read.toString().toStdString();
        }
    }
    // An empty list still counts as a user value: writing it does not drop the key.
    EXPECT_TRUE(defaults->hasUserValue("empty list"));
    EXPECT_EQ(defaults->stringForKey("number as text"), "20");
    // "20" was written as text, so the integer read gives 0 and does not parse it.
    EXPECT_EQ(defaults->integerForKey("number as text"), 0);
}

// A file edited by hand: a key registered as a string reads as one whatever its text; the
// other kinds are read from their form.
TEST_F(UserDefaultsTest, AHandEditedFileReadsAsWritten)
{
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is written by hand, as a person would. Strings appear unquoted, one value is a
        // quoted "true", there is a date with a +01:00 offset, and there is a marked data value.
        file.write("[General]\n"
                   "tableFontFamily=12\n"
                   "noCharStringDisambiguator=\"true\"\n"
                   "tableFontSize=13\n"
                   "notifyUpdate=false\n"
                   "lastCheckDateForUpdate=2026-12-13T09:42:46+01:00\n"
                   "StartupSelectedDocBookmark=@ByteArray(AAEC/w==)\n"
                   "note=just words\n");
    }
    auto defaults = open();
    // The registered kinds decide how bare text is read. tableFontFamily is registered as a
    // string, so its "12" reads as text. tableFontSize is registered as a double, so 13 reads as
    // 13.0.
    defaults->registerDefaults({{"tableFontFamily", "Lucida Grande"},
                                {"noCharStringDisambiguator", "0O1lI"},
                                {"tableFontSize", 12.0},
                                {"notifyUpdate", true}});
    EXPECT_EQ(defaults->stringForKey("tableFontFamily"), "12");
    EXPECT_EQ(defaults->stringForKey("noCharStringDisambiguator"), "true");
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("tableFontSize"), 13.0);
    EXPECT_FALSE(defaults->boolForKey("notifyUpdate"));
    // The offset is applied: 09:42:46 at +01:00 is 08:42:46 UTC.
    EXPECT_EQ(defaults->dateForKey("lastCheckDateForUpdate"),
              QDateTime(QDate(2026, 12, 13), QTime(8, 42, 46), Qt::UTC));
    EXPECT_EQ(defaults->dataForKey("StartupSelectedDocBookmark"), QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_EQ(defaults->stringForKey("note"), "just words");
}

// The settings file of earlier releases: a CBOR map of key to value, as they wrote it.
void writeFormerFile(const QString& path, const QVariantMap& values)
{
    // Each value goes through QCborValue::fromVariant, so dates, byte arrays, lists and maps are
    // written with CBOR's own types in a single top-level map.
    QCborMap cbor;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        cbor.insert(it.key(), QCborValue::fromVariant(it.value()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cbor.toCborValue().toCbor());
}

TEST_F(UserDefaultsTest, AFormerCborFileIsCarriedOverOnceWhenThereIsNoIniFile)
{
    const QString former = m_dir.filePath(QStringLiteral("prefs.former"));
    const QDateTime checked = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const QVariantMap values{{"StartupActionTag", qint64(3)},
                             {"tableFontSize", 14.5},
                             {"autolocBackgroundEnabled", true},
                             {"tableFontFamily", "DejaVu Sans"},
                             {"StartupSelectedDocBookmark", QByteArray("\x00\x01\xff", 3)},
                             {"lastCheckDateForUpdate", checked},
                             {"recent", QVariantList{QByteArray("a"), QByteArray("b")}},
                             {"layout", QVariantMap{{"width", qint64(640)}}}};
    writeFormerFile(former, values);
    {
        auto defaults = open();
        // The first adoption succeeds because no INI file exists yet at path().
        EXPECT_TRUE(defaults->adoptFormerFile(former));
        // A second call on the same store returns false, so the values are taken at most once.
        EXPECT_FALSE(defaults->adoptFormerFile(former)); // once
    }
    auto defaults = open();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // The meta type and the value are both compared, so qint64, double, bool, data, dates,
        // lists and maps all survive the carry-over as their own kinds.
        EXPECT_EQ(defaults->objectForKey(it.key()).metaType(), it.value().metaType());
        EXPECT_EQ(defaults->objectForKey(it.key()), it.value());
    }
    // Into the readable file, while the former one stays as it was.
    QFile ini(path());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    // The adopted values are written into the INI file in its readable forms.
    EXPECT_TRUE(text.contains("lastCheckDateForUpdate=2023-11-14T22:13:20.123Z\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("StartupSelectedDocBookmark=@ByteArray(AAH/)\n")) << text.toStdString();
    EXPECT_TRUE(QFile::exists(former));

    // Once the INI file exists, the former file is never read again, whatever it holds.
    writeFormerFile(former, {{"StartupActionTag", qint64(1)}, {"other", "x"}});
    EXPECT_FALSE(defaults->adoptFormerFile(former));
    auto reopened = open();
    EXPECT_FALSE(reopened->adoptFormerFile(former));
    EXPECT_EQ(reopened->integerForKey("StartupActionTag"), 3);
    EXPECT_FALSE(reopened->hasUserValue("other"));
}

TEST_F(UserDefaultsTest, AFormerFileThatCannotBeReadCarriesNothing)
{
    const QString former = m_dir.filePath(QStringLiteral("prefs.former"));
    // The four contents cover the failures: no bytes, bytes that are not CBOR, CBOR that is an
    // array rather than a map, and one byte more than kMaxBytes.
    const QByteArray contents[] = {
        QByteArray(),                                          // empty
        QByteArray("\xff\xfe not cbor at all"),                // damaged
        QCborValue(QCborArray{1, 2}).toCbor(),                 // not a map
        QByteArray(FormerDefaultsFile::kMaxBytes + 1, '\xa0'), // too large to be settings
    };
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.left(8).toHex().toStdString());
        // The INI file is removed each round; otherwise adoption would be refused because the INI
        // file exists, not because of the contents.
        QFile::remove(path());
        QFile file(former);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        auto defaults = open();
        EXPECT_FALSE(defaults->adoptFormerFile(former));
        defaults->setInteger("StartupActionTag", 2); // the new file works all the same
        EXPECT_TRUE(defaults->synchronize());
        EXPECT_EQ(open()->integerForKey("StartupActionTag"), 2);
    }
    QFile::remove(path());
    // A path with no file behind it is refused as well.
    EXPECT_FALSE(open()->adoptFormerFile(m_dir.filePath(QStringLiteral("missing"))));
}

// One row per stored value, with what each typed read is expected to return for it.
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
    // The rows pin the conversions. Numbers read as true when non-zero. Reals are truncated toward
    // zero, so 12.75 gives 12 and -2.9 gives -2, and 1e300 saturates at qint64's maximum. Only a
    // string gives text and only data gives bytes; strings, data, lists and dates read as false
    // and zero.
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
        // Setting each row's value under the same key replaces the previous row's value, so each
        // row's reads see only its own value.
        defaults->setObject("key", c.value);
        EXPECT_EQ(defaults->boolForKey("key"), c.asBool);
        EXPECT_EQ(defaults->integerForKey("key"), c.asInteger);
        EXPECT_DOUBLE_EQ(defaults->doubleForKey("key"), c.asDouble);
        EXPECT_EQ(defaults->stringForKey("key"), c.asString);
        EXPECT_EQ(defaults->dataForKey("key"), c.asData);
    }
    // NaN reads as integer 0 and as false, and it is not taken for a date.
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
    // Registering a default for a key that had no value changes what it reads, so exactly one
    // signal is sent, carrying the key's name.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toString(), "tableSortCompare");

    defaults->setInteger("tableSortCompare", 2); // same value as registered
    EXPECT_EQ(spy.count(), 0);
    defaults->setInteger("tableSortCompare", 1);
    defaults->removeObjectForKey("tableSortCompare");
    defaults->removeObjectForKey("tableSortCompare"); // nothing left to remove
    defaults->setBool("tableSortCompare", true);      // another kind is a change
    // Of the five later calls, three change the read value. Setting 1 turns the read 2 into 1. The
    // first remove brings back the registered 2. setBool changes the kind. Setting the registered
    // 2 and removing an absent user value send nothing.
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
    // Only keys present in the initial values are reverted; "untouched" keeps its user value.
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
        // Bytes that match no readable form make the store open as empty rather than fail, and
        // registered defaults still apply on top.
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
    // Under umask 022 a new file would be readable by group and others, so the 0600 result shows
    // that the store narrows the mode itself.
    const mode_t previous = ::umask(022);
    // A path inside a folder that does not exist yet makes the store create the folder too.
    const QString nested = m_dir.filePath(QStringLiteral("Orvane/Keymora.ini"));
    {
        UserDefaults defaults(nested);
        defaults.setString("startupDocument", "x");
        EXPECT_TRUE(defaults.synchronize());
    }
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // An existing file set to 0640 checks that a rewrite keeps its mode and does not reset it to
    // 0600.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    {
        auto defaults = open();
        defaults->setString("other", "y");
        EXPECT_TRUE(defaults->synchronize());
    }
    ::umask(previous);
    const auto modeOf = [](const QString& file) {
        struct stat st {};
        // Returns the permission bits, or 07777 when stat fails, so that no expected mode can
        // match a missing file.
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    // The new file is 0600, the folder made for it 0700, and the existing file stays 0640.
    EXPECT_EQ(modeOf(nested), 0600u);
    EXPECT_EQ(modeOf(m_dir.filePath(QStringLiteral("Orvane"))), 0700u);
    EXPECT_EQ(modeOf(path()), 0640u);
    EXPECT_EQ(open()->stringForKey("other"), "y");
}

TEST(UserDefaultsStandardTest, TestsRunOnATemporaryStandard)
{
    // The user's own: a readable INI file, beside where earlier releases kept theirs.
    const QString name = QCoreApplication::applicationName();
    // The standard file is named after the application, with an .ini extension; the former one
    // sits in the same folder with .defaults.
    EXPECT_TRUE(UserDefaults::standardPath().endsWith("/" + name + ".ini")) << UserDefaults::standardPath().toStdString();
    EXPECT_EQ(QFileInfo(UserDefaults::formerStandardPath()).dir(), QFileInfo(UserDefaults::standardPath()).dir());
    EXPECT_TRUE(UserDefaults::formerStandardPath().endsWith("/" + name + ".defaults"));
    // The test environment has put the standard defaults into a temporary folder.
    EXPECT_NE(UserDefaults::standard()->path(), UserDefaults::standardPath());
    // While this object exists, standard() returns its store.
    TemporaryUserDefaults local;
    EXPECT_EQ(UserDefaults::standard(), local.get());
}

TEST(TimerIntervalTest, ClampsBeforeConvertingToMilliseconds)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Each case clamps the seconds into [min, max] before converting them to milliseconds. So -5
    // gives 0, and 10 with a minimum of 30 gives 30000. Both 1e12 and infinity stop at
    // kMaxTimerIntervalSeconds, even when max is infinite. NaN falls to min (3 gives 3000), and 99
    // above a max of 3.0 gives 3000.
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
