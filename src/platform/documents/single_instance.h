#pragma once

// One running instance per user: the first launch listens on a local socket; a later
// launch connects to it, hands over the files it was given (possibly none, which asks the
// running instance to come forward) and quits.
//
// The socket lives in the user's runtime folder ($XDG_RUNTIME_DIR, private to the user),
// else in the temporary folder with the user's id in its name; only the user may connect
// (owner-only access). Its name also carries a digest of the user's configuration folder, so
// that a program run with another configuration folder (as the tests run it) is an instance
// of its own.
//
// Which launch is the running instance is decided by a lock file beside the socket
// (QLockFile), which the running instance holds for as long as it lives. Only a launch that
// takes the lock removes a socket left behind (by an instance that crashed: the lock of a
// process that is gone is taken over) and listens; a launch that finds the lock held only
// ever hands over, however long the running instance takes to answer or whatever it refuses.
// When the running instance does not take the files in time (it is busy), the launch says so
// and ends: it never becomes a second instance, and the files are not opened later either. A
// hand-over counts once the launch, every list confirmed in time, commits it; the running
// instance keeps what it read until then and drops it when the launch hangs up without (as
// one that gives up does at once). A list of files too long for one message is sent in
// several; a single path that no message can hold is refused by the sender.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultServerName();
    QString serverName() const { return m_serverName; }

    enum class Role {
        Primary,    // this is the running instance; filesReceived reports later launches
        Secondary,  // another instance runs and has taken the files: quit
        Alone,      // no instance runs and listening failed: go on without handing over
        Unanswered, // another instance runs but did not take the files in time (it will not open
                    // them): say so, quit
    };
    // Hands `files` (absolute paths) to a running instance, or becomes the running one. While
    // another instance holds the lock, the hand-over is tried for about four times
    // `timeoutMs` before the launch gives up (Unanswered).
    Role start(const QStringList& files, int timeoutMs = 3000);

    // Sends `files` to the instance listening on `serverName`, in as many messages as they
    // need; true once it confirmed every one in time and the hand-over was committed.
    static bool sendFiles(const QString& serverName, const QStringList& files, int timeoutMs = 3000);
    // The largest message either side accepts (1 MiB).
    static constexpr quint32 kMaxMessageBytes = 1u << 20;
    // `files` cut into lists whose messages each fit kMaxMessageBytes, in order (one empty list
    // for no files); none when a single path is too long for any message.
    static std::optional<QList<QStringList>> messageParts(const QStringList& files);

    // The wire format of one hand-over, and its reading (false on anything malformed).
    static QByteArray encodeMessage(const QStringList& files);
    static bool decodeMessage(const QByteArray& bytes, QStringList* files, qsizetype* consumed);

signals:
    // Files handed over by a later launch; empty when it was given none. Emitted from the
    // event loop, never from inside the socket's handlers, so a receiver may run a modal loop.
    void filesReceived(const QStringList& files);

private:
    QString m_serverName;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock; // held while this is the running instance

    bool listen();
    void readFrom(QLocalSocket* socket);
};
