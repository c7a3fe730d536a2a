#pragma once

// One running instance per user: the first launch listens on a local socket; a later
// launch connects to it, hands over the files it was given (possibly none, which asks the
// running instance to come forward) and quits.
//
// The socket lives in the user's runtime folder ($XDG_RUNTIME_DIR, private to the user),
// else in the temporary folder with the user's id in its name; only the user may connect
// (owner-only access), and a socket left by a crashed instance is replaced. Its name
// also carries a digest of the user's configuration folder, so that a program run with
// another configuration folder (as the tests run it) is an instance of its own.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultServerName();
    QString serverName() const { return m_serverName; }

    enum class Role {
        Primary,   // this is the running instance; filesReceived reports later launches
        Secondary, // another instance runs and has taken the files: quit
        Alone,     // no instance runs and listening failed: go on without handing over
    };
    // Hands `files` (absolute paths) to a running instance, or becomes the running one.
    Role start(const QStringList& files, int timeoutMs = 3000);

    // Sends `files` to the instance listening on `serverName`; true once it confirmed.
    static bool sendFiles(const QString& serverName, const QStringList& files, int timeoutMs = 3000);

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

    bool listen();
    void readFrom(QLocalSocket* socket);
};
