#pragma once

// A private X11 display for the few tests that need a real desktop clipboard: Xvfb started
// on a display it picks itself (-displayfd), stopped when the object goes. Tests that cannot
// get one (no Xvfb installed, or it would not start) skip.
//
// run() starts another program on that display (xclip, or this test program in a helper
// role) and collects what it printed; nothing passes through a shell.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class X11Session {
public:
    X11Session();
    ~X11Session();

    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    // Why there is no display, for a skip message.
    QString failure() const { return m_failure; }
    // ":N"
    QString display() const { return m_display; }
    // The caller's environment with DISPLAY set to this display.
    QProcessEnvironment environment() const;

    struct Run {
        bool finished = false;
        int exitCode = -1;
        QByteArray out;
    };
    // Runs `program` with `arguments` on the display; killed after 30 seconds.
    Run run(const QString& program, const QStringList& arguments) const;

    // A helper role: this test program started again on the display (xcb platform) with the
    // environment variable `role` set, running only the tests of `gtestFilter`. The child
    // checks hasXcb() first, does its part, then serveUntilParentCloses(); startRole waits
    // until it says it is ready (or has no xcb platform) and collects what it printed.
    enum class RoleStart { Ready, NoXcb, Failed };
    RoleStart startRole(QProcess& child, const char* role, const QString& gtestFilter,
                        QByteArray* said) const;

    // In the child: whether it runs on xcb; when not it tells the parent, which then skips.
    static bool hasXcb();
    // In the child: says it is ready and serves events (the clipboard, the selection) until
    // the parent closes its standard input, two minutes at most.
    static void serveUntilParentCloses();

private:
    std::unique_ptr<QProcess> m_server;
    QString m_display;
    QString m_failure;
};
