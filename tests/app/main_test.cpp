// Starts the real program, offscreen, in a private configuration and runtime folder (so
// that neither the user's settings nor a running instance are touched), sees it come up
// and take a later launch's file, and sees it end cleanly when asked to stop.

#include "platform/documents/single_instance.h"
#include "shell/registered_defaults.h"
#include "toolkit/appsupport/qxappsupportutility.h"

#include <gtest/gtest.h>

#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QString programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/app/keymora"));
}

class ProcessGuard {
public:
    explicit ProcessGuard(QProcess& process) : m_process(process) {}
    ~ProcessGuard()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess& m_process;
};

TEST(KeymoraApplicationTest, StartsTakesALaterLaunchsFileAndQuitsCleanly)
{
    const QString program = programPath();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "not built: " << program.toStdString();

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir(home.path()).mkpath("config");
    QDir(home.path()).mkpath("runtime");
    QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    environment.insert("HOME", home.path());

    // Today's update check counts as done, so that the program asks no host on the network.
    // It is recorded the way earlier releases kept their settings (a CBOR file), which the
    // program carries over into its readable INI file.
    const QString settingsFolder = home.filePath(QStringLiteral("config/%1").arg(QLatin1String(kMakerName)));
    const QDateTime checked = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    {
        ASSERT_TRUE(QDir().mkpath(settingsFolder));
        QFile former(settingsFolder + QStringLiteral("/Keymora.defaults"));
        ASSERT_TRUE(former.open(QIODevice::WriteOnly));
        QCborMap values;
        values.insert(DefaultsKey::lastCheckDateForUpdate, QCborValue(checked));
        former.write(values.toCborValue().toCbor());
    }

    // The instance's socket name as the program will compute it in that environment.
    QString serverName;
    {
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.filePath("runtime").toUtf8());
        serverName = SingleInstance::defaultServerName();
        savedConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", savedConfig);
        savedRuntime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }
    ASSERT_TRUE(serverName.startsWith(home.filePath("runtime")));

    QProcess first;
    ProcessGuard firstGuard(first);
    first.setProcessEnvironment(environment);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(serverName) || first.state() == QProcess::NotRunning; },
                                20000))
        << "the program did not come up";
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();

    // A second launch hands its file to the first and ends at once.
    const QString file = home.filePath("handed.kymo");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QProcess second;
    ProcessGuard secondGuard(second);
    second.setProcessEnvironment(environment);
    second.start(program, {file});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    // The running instance holds the lock that keeps any later launch from taking its place.
    EXPECT_TRUE(QFileInfo::exists(serverName + QStringLiteral(".lock")));

    // Asked to stop, the first ends normally and removes its socket.
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000)) << "the program did not end";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(serverName));
    EXPECT_FALSE(QFileInfo::exists(serverName + QStringLiteral(".lock"))); // its lock goes with it

    // The settings are now a text file that only the user may read, holding the value
    // that the former file had.
    const QString ini = settingsFolder + QStringLiteral("/Keymora.ini");
    EXPECT_EQ(QFile::permissions(ini), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser);
    QFile settings(ini);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("lastCheckDateForUpdate=" + checked.toString(Qt::ISODateWithMs).toUtf8() + "\n"))
        << text.toStdString();
}

} // namespace
