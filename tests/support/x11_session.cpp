/*
 * Runs a private Xvfb server and starts programs on its display for clipboard tests. The
 * constructor starts Xvfb and reads the display number it reports; environment() builds the child
 * environment that every later call uses, and the destructor stops the server. startRole re-runs
 * this test binary as a helper on that display and waits for one of two marker lines on its
 * standard output; in the child, hasXcb prints the no-xcb marker and serveUntilParentCloses prints
 * the ready marker, so each side must use the same two strings.
 */
#include "support/x11_session.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {
// The Xvfb start limit, also used for each wait on its output and for each wait while stopping it.
constexpr int kStartMs = 20000;
// The limit for starting a role or program, for each wait on a role's output, and for a run()
// program to finish.
constexpr int kRunMs = 30000;
// Marker lines the child prints and startRole searches for in its standard output; both sides must
// agree on them.
const char* const kRoleReady = "KEYMORA-X11-ROLE-READY";
const char* const kRoleNoXcb = "KEYMORA-X11-ROLE-NO-XCB";
} // namespace

X11Session::RoleStart X11Session::startRole(QProcess& child, const char* role, const QString& gtestFilter,
                                            QByteArray* said) const
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(role), QStringLiteral("1"));
    // Under LeakSanitizer the role's leaks are checked, but for the session bus library's own
    // buffers, which the xcb platform allocates for itself.
    const QString supp = QStringLiteral("suppressions=" KEYMORA_TEST_DATA_DIR "/sanitizers/x11_roles.supp");
    const QString lsan = env.value(QStringLiteral("LSAN_OPTIONS"));
    // Appends the suppressions file to any LSAN_OPTIONS already set, using ':' as the separator,
    // so options given by the caller are kept.
    env.insert(QStringLiteral("LSAN_OPTIONS"), lsan.isEmpty() ? supp : lsan + QLatin1Char(':') + supp);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    if (!child.waitForStarted(kRunMs))
        return RoleStart::Failed;
    QByteArray out;
    // Reads until either marker arrives; each wait may last up to kRunMs, so the loop ends only on
    // a marker or on a silence that long, not on a total time.
    while (!out.contains(kRoleReady) && !out.contains(kRoleNoXcb)) {
        if (!child.waitForReadyRead(kRunMs))
            break;
        out += child.readAllStandardOutput();
    }
    // The caller gets standard output followed by whatever standard error holds at this point, for
    // diagnosing a failed start.
    if (said)
        *said = out + child.readAllStandardError();
    // A child without xcb is waited for here, so the caller can skip without a process still
    // running.
    if (out.contains(kRoleNoXcb)) {
        child.waitForFinished(kRunMs);
        return RoleStart::NoXcb;
    }
    return out.contains(kRoleReady) ? RoleStart::Ready : RoleStart::Failed;
}

bool X11Session::hasXcb()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return true;
    // The leading newline puts the marker on a line of its own even if earlier test output did not
    // end one.
    std::printf("\n%s\n", kRoleNoXcb);
    std::fflush(stdout);
    return false;
}

void X11Session::serveUntilParentCloses()
{
    QEventLoop loop;
    // Watches descriptor 0; it becomes readable when the parent writes to it or closes it, either
    // of which ends the loop.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit); // never outlive a lost parent
    // The ready marker is printed only after the notifier and timer exist, so a parent that reacts
    // to it at once cannot close standard input before it is watched.
    std::printf("\n%s\n", kRoleReady);
    std::fflush(stdout);
    loop.exec();
}

X11Session::X11Session()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    // Each early return leaves m_display empty, which is what makes isRunning() false, and
    // m_failure holds the reason.
    if (xvfb.isEmpty()) {
        m_failure = QStringLiteral("Xvfb is not installed");
        return;
    }
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1: Xvfb chooses a free display and writes its number on standard output
    // once it accepts connections.
    m_server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("800x600x24")});
    if (!m_server->waitForStarted(kStartMs)) {
        m_failure = QStringLiteral("Xvfb did not start");
        return;
    }
    QByteArray number;
    // The number may arrive in pieces; output is gathered until the newline that ends it.
    while (!number.contains('\n')) {
        if (!m_server->waitForReadyRead(kStartMs)) {
            m_failure = QStringLiteral("Xvfb gave no display: ") +
                        QString::fromLocal8Bit(m_server->readAllStandardError());
            return;
        }
        number += m_server->readAllStandardOutput();
    }
    bool ok = false;
    // Surrounding whitespace, including the newline, is trimmed before parsing; anything that is
    // not a whole number counts as a failure.
    const int n = number.trimmed().toInt(&ok);
    if (!ok) {
        m_failure = QStringLiteral("Xvfb gave no display number");
        return;
    }
    m_display = QStringLiteral(":%1").arg(n);
}

X11Session::~X11Session()
{
    // Only a server that is still running is stopped: first asked to terminate, killed if it does
    // not exit in time, then waited for again.
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(kStartMs))
            m_server->kill();
        m_server->waitForFinished(kStartMs);
    }
}

QProcessEnvironment X11Session::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // Removing WAYLAND_DISPLAY keeps children from choosing a Wayland connection over the X
    // display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

X11Session::Run X11Session::run(const QString& program, const QStringList& arguments) const
{
    Run result;
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // Closing the child's input at once means a program that reads standard input sees its end
    // rather than waiting for it.
    process.closeWriteChannel();
    if (!process.waitForFinished(kRunMs)) {
        process.kill();
        process.waitForFinished();
        // A program that timed out returns the defaults: finished false, exit code -1 and no
        // output.
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    // A crash counts as not finished and keeps exit code -1, but its standard output is still
    // collected; standard error is never returned.
    result.exitCode = result.finished ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    return result;
}
