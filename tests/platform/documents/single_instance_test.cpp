#include "platform/documents/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <thread>

namespace {

QString uniqueName(const QTemporaryDir& dir)
{
    return dir.filePath(QUuid::createUuid().toString(QUuid::Id128).left(12) + ".socket");
}

// Runs `work` on another thread while this one serves events, as a second launch of the
// program would run beside the first.
template <typename Work>
auto runBeside(Work work)
{
    std::atomic<bool> done = false;
    decltype(work()) result{};
    std::thread thread([&] {
        result = work();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    thread.join();
    return result;
}

TEST(SingleInstanceTest, ASecondInstanceHandsItsFilesToTheFirst)
{
    QTemporaryDir dir;
    const QString name = uniqueName(dir);
    SingleInstance first(name);
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::filesReceived);

    const QStringList files{"/home/someone/Passwords.kymo", QString::fromUtf8("/tmp/n\u00e4me with blanks.kymo")};
    const SingleInstance::Role role = runBeside([&] {
        SingleInstance second(name);
        return second.start(files);
    });
    EXPECT_EQ(role, SingleInstance::Role::Secondary);
    // The files are handed on from a later pass of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
    EXPECT_EQ(received.first().at(0).toStringList(), files);

    // A launch without files still reaches the running instance.
    EXPECT_TRUE(runBeside([&] { return SingleInstance::sendFiles(name, {}); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 2; }, 5000));
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
}

TEST(SingleInstanceTest, ALeftOverSocketIsReplaced)
{
    QTemporaryDir dir;
    const QString name = uniqueName(dir);
    {
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly)); // nobody listens behind it
    }
    SingleInstance instance(name);
    EXPECT_EQ(instance.start({}, 200), SingleInstance::Role::Primary);
}

TEST(SingleInstanceTest, MessagesRoundTripAndMalformedOnesAreRefused)
{
    const QStringList files{"/a.kymo", "/b.kymo"};
    const QByteArray message = SingleInstance::encodeMessage(files);
    QStringList decoded;
    qsizetype consumed = 0;
    ASSERT_TRUE(SingleInstance::decodeMessage(message, &decoded, &consumed));
    EXPECT_EQ(decoded, files);
    EXPECT_EQ(consumed, message.size());
    ASSERT_TRUE(SingleInstance::decodeMessage(SingleInstance::encodeMessage({}), &decoded, &consumed));
    EXPECT_TRUE(decoded.isEmpty());

    QByteArray wrongMagic = message;
    wrongMagic[0] = 'X';
    QByteArray hugeLength = message;
    hugeLength[4] = char(0x7f);
    const QByteArray cases[] = {message.left(message.size() - 1), wrongMagic, hugeLength, message.left(3),
                                QByteArray("KYM1\0\0\0\4\xff\xff\xff\xff", 12),
                                // a path longer than the message, and a length cut short
                                QByteArray("KYM1\0\0\0\6\0\0\0\x09" "ab", 14),
                                QByteArray("KYM1\0\0\0\2\0\0", 10)};
    for (const QByteArray& bad : cases)
        EXPECT_FALSE(SingleInstance::decodeMessage(bad, &decoded, &consumed)) << bad.toHex().toStdString();
}

TEST(SingleInstanceTest, AStrangerOnTheSocketIsDropped)
{
    QTemporaryDir dir;
    const QString name = uniqueName(dir);
    SingleInstance instance(name);
    ASSERT_EQ(instance.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&instance, &SingleInstance::filesReceived);
    QLocalSocket stranger;
    stranger.connectToServer(name);
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write("GET / HTTP/1.0\r\n\r\n");
    stranger.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(received.count(), 0);
}

// Opening a handed-over file that cannot be read shows an alert with a modal loop of its own;
// meanwhile the second launch hangs up and its socket is deleted. The receiver must not be
// running inside the socket's handler then, or the socket's code goes on with freed memory.
TEST(SingleInstanceTest, AReceiverMayRunAModalLoopWhileTheSenderHangsUp)
{
    QTemporaryDir dir;
    const QString name = uniqueName(dir);
    SingleInstance instance(name);
    ASSERT_EQ(instance.start({}), SingleInstance::Role::Primary);
    QStringList opened;
    bool socketGone = false;
    QObject::connect(&instance, &SingleInstance::filesReceived, &instance, [&](const QStringList& files) {
        opened = files;
        const QList<QLocalSocket*> sockets = instance.findChildren<QLocalSocket*>();
        for (QLocalSocket* socket : sockets)
            QObject::connect(socket, &QObject::destroyed, [&socketGone] { socketGone = true; });
        socketGone = sockets.isEmpty();
        // As an alert's exec() does: events, deferred deletions included, until the sender is gone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return socketGone; }, 10000));
    });
    const QString bad = dir.filePath(QStringLiteral("damaged.kymo"));
    EXPECT_TRUE(runBeside([&] { return SingleInstance::sendFiles(name, {bad}); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QStringList{bad});
    EXPECT_TRUE(QTest::qWaitFor([&] { return socketGone; }, 5000));
}

// More than a message's worth of paths (400 of 2,937 bytes, over 1 MiB in all) reaches the
// running instance whole and in order, in several messages; a path that no message could hold
// is refused by the sender. The running instance stays the one that listens.
TEST(SingleInstanceTest, AListTooLongForOneMessageIsSentInParts)
{
    QTemporaryDir dir;
    const QString name = uniqueName(dir);
    SingleInstance first(name);
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QStringList received;
    QObject::connect(&first, &SingleInstance::filesReceived, &first,
                     [&](const QStringList& files) { received += files; });

    QStringList files;
    for (int i = 0; i < 400; ++i)
        files << QStringLiteral("/tmp/%1/").arg(i, 3, 10, QLatin1Char('0'))
                     + QString(2937 - 9, QLatin1Char('p'));
    ASSERT_EQ(files.first().toUtf8().size(), 2937);
    ASSERT_GT(SingleInstance::messageParts(files)->size(), 1);
    const SingleInstance::Role role = runBeside([&] {
        SingleInstance second(name);
        return second.start(files, 2000);
    });
    EXPECT_EQ(role, SingleInstance::Role::Secondary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == files.size(); }, 5000));
    EXPECT_EQ(received, files);

    const QString huge =
        QStringLiteral("/") + QString(int(SingleInstance::kMaxMessageBytes), QLatin1Char('h'));
    EXPECT_FALSE(SingleInstance::messageParts({huge}).has_value());
    EXPECT_EQ(runBeside([&] {
                  SingleInstance third(name);
                  return third.start({huge}, 200);
              }),
              SingleInstance::Role::Unanswered);
    // Still the first one that answers.
    EXPECT_TRUE(runBeside([&] { return SingleInstance::sendFiles(name, {"/tmp/after.kymo"}); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == files.size() + 1; }, 5000));
    EXPECT_EQ(received.last(), "/tmp/after.kymo");
}

// A running instance too busy to answer (its event loop held up) keeps its place: a later
// launch gives up and says so, and never removes the name or listens in its stead; once the
// running instance answers again, a launch reaches it.
TEST(SingleInstanceTest, ALaunchAgainstABusyInstanceNeverTakesItsPlace)
{
    QTemporaryDir dir;
    const QString name = uniqueName(dir);
    SingleInstance first(name);
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::filesReceived);

    // This thread serves no events while the second launch tries: the first is busy.
    SingleInstance::Role role = SingleInstance::Role::Primary;
    std::thread second([&] {
        SingleInstance launch(name);
        role = launch.start({"/tmp/busy.kymo"}, 150);
    });
    second.join();
    EXPECT_EQ(role, SingleInstance::Role::Unanswered);

    // Awake again, the running instance reads what the launch that gave up had sent, and
    // opens none of it: the launch said it was not taken. A later launch is.
    const QStringList files{"/tmp/later.kymo"};
    EXPECT_EQ(runBeside([&] {
                  SingleInstance third(name);
                  return third.start(files, 2000);
              }),
              SingleInstance::Role::Secondary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() >= 1; }, 5000));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.first().at(0).toStringList(), files);
}

// A hand-over counts once the launch commits it: a launch that hung up after its list was
// confirmed (it gave up on a later one) has nothing opened; one that committed has.
TEST(SingleInstanceTest, FilesAreHandedOnOnlyOnceTheLaunchCommitsThem)
{
    QTemporaryDir dir;
    const QString name = uniqueName(dir);
    SingleInstance first(name);
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::filesReceived);

    const bool confirmed = runBeside([&] {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(5000))
            return false;
        socket.write(SingleInstance::encodeMessage({"/tmp/given-up.kymo"}));
        const bool answered = socket.waitForReadyRead(5000) && socket.read(1) == "!";
        socket.abort();
        return answered;
    });
    EXPECT_TRUE(confirmed);
    EXPECT_TRUE(runBeside([&] { return SingleInstance::sendFiles(name, {"/tmp/committed.kymo"}); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() >= 1; }, 5000));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.first().at(0).toStringList(), QStringList{"/tmp/committed.kymo"});
}

// The lock of an instance that ended without letting it go (its process is gone) is taken
// over, and the socket it left is replaced.
TEST(SingleInstanceTest, TheLockOfAnInstanceThatIsGoneIsTakenOver)
{
    QTemporaryDir dir;
    const QString name = uniqueName(dir);
    // A process number above any the system hands out (pid_max is at most 4,194,304).
    constexpr qint64 kGone = 0x3fffffff;
    {
        QFile lock(name + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(kGone) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n"
                   + QSysInfo::machineHostName().toUtf8() + "\n");
        QFile socket(name);
        ASSERT_TRUE(socket.open(QIODevice::WriteOnly)); // nobody listens behind it
    }
    SingleInstance instance(name);
    EXPECT_EQ(instance.start({}, 200), SingleInstance::Role::Primary);
    QSignalSpy received(&instance, &SingleInstance::filesReceived);
    EXPECT_TRUE(runBeside([&] { return SingleInstance::sendFiles(name, {"/tmp/x.kymo"}); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
}

TEST(SingleInstanceTest, DefaultNameIsPerUserAndPerConfigurationFolder)
{
    const QString name = SingleInstance::defaultServerName();
    EXPECT_TRUE(name.contains("keymora"));
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir other;
    qputenv("XDG_CONFIG_HOME", other.path().toUtf8());
    EXPECT_NE(SingleInstance::defaultServerName(), name);
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(SingleInstance::defaultServerName(), name);
}

} // namespace
