#include "platform/documents/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'K', 'Y', 'M', '1'};
// After the last list: the launch still waits and takes the hand-over as done. Magic and a
// zero length.
constexpr char kCommit[8] = {'K', 'Y', 'M', 'C', 0, 0, 0, 0};
constexpr quint32 kMaxMessageBytes = SingleInstance::kMaxMessageBytes;
constexpr int kHeaderBytes = 8;     // magic and payload length
constexpr int kPathLengthBytes = 4; // before each path
// A launch that finds the lock held tries to hand over for this many times its timeout.
constexpr int kHandOverAttempts = 4;
constexpr int kRetryPauseMs = 100;
constexpr char kAcknowledge = '!';
constexpr const char* kBufferProperty = "keymoraBuffer";
constexpr const char* kPendingProperty = "keymoraPendingFiles";

} // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), m_serverName(serverName)
{
}

SingleInstance::~SingleInstance()
{
    // Listening ends before the lock goes: whoever takes the lock next finds the name free.
    delete m_server;
    m_server = nullptr;
}

QString SingleInstance::defaultServerName()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(config).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString uid = QString::number(::getuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo runtimeInfo(runtime);
    if (!runtime.isEmpty() && runtimeInfo.isDir() && runtimeInfo.ownerId() == ::getuid())
        return QDir(runtime).filePath(QStringLiteral("keymora-%1.socket").arg(QString::fromLatin1(digest)));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("keymora-%1-%2.socket").arg(uid, QString::fromLatin1(digest)));
}

QByteArray SingleInstance::encodeMessage(const QStringList& files)
{
    // Payload: each path as a 4-byte big-endian length followed by its UTF-8 bytes.
    QByteArray payload;
    for (const QString& file : files) {
        const QByteArray utf8 = file.toUtf8();
        char length[4];
        qToBigEndian<quint32>(quint32(utf8.size()), length);
        payload.append(length, 4);
        payload.append(utf8);
    }
    QByteArray message(kMagic, sizeof kMagic);
    char length[4];
    qToBigEndian<quint32>(quint32(payload.size()), length);
    message.append(length, 4);
    message.append(payload);
    return message;
}

bool SingleInstance::decodeMessage(const QByteArray& bytes, QStringList* files, qsizetype* consumed)
{
    *consumed = 0;
    if (bytes.size() < 8)
        return false;
    if (!bytes.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return false;
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + 4);
    if (length > kMaxMessageBytes || bytes.size() < qsizetype(8 + length))
        return false;
    // Every length is checked against the bytes that are there before anything is allocated:
    // the message comes from another process.
    QStringList list;
    const char* p = bytes.constData() + 8;
    quint32 left = length;
    while (left > 0) {
        if (left < 4)
            return false;
        const quint32 size = qFromBigEndian<quint32>(p);
        p += 4;
        left -= 4;
        if (size > left)
            return false;
        list.append(QString::fromUtf8(p, qsizetype(size)));
        p += size;
        left -= size;
    }
    *files = list;
    *consumed = 8 + qsizetype(length);
    return true;
}

std::optional<QList<QStringList>> SingleInstance::messageParts(const QStringList& files)
{
    QList<QStringList> parts{QStringList()};
    quint32 payload = 0;
    for (const QString& file : files) {
        const quint32 bytes = quint32(kPathLengthBytes) + quint32(file.toUtf8().size());
        if (bytes > kMaxMessageBytes)
            return std::nullopt;
        if (payload + bytes > kMaxMessageBytes) {
            parts.append(QStringList());
            payload = 0;
        }
        parts.last().append(file);
        payload += bytes;
    }
    return parts;
}

bool SingleInstance::sendFiles(const QString& serverName, const QStringList& files, int timeoutMs)
{
    const std::optional<QList<QStringList>> parts = messageParts(files);
    if (!parts)
        return false;
    // In the shared temporary folder, talk only to a socket that belongs to this user.
    const QFileInfo socketInfo(serverName);
    if (socketInfo.isAbsolute() && socketInfo.exists() && socketInfo.ownerId() != ::getuid())
        return false;
    QLocalSocket socket;
    // A launch that gives up hangs up at once: nothing it wrote goes later, and the running
    // instance, which never saw the commit, drops what it read.
    auto giveUp = [&socket] {
        socket.abort();
        return false;
    };
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return giveUp();
    // One message at a time, each confirmed before the next goes.
    for (const QStringList& part : *parts) {
        socket.write(encodeMessage(part));
        if (!socket.waitForBytesWritten(timeoutMs))
            return giveUp();
        QByteArray answer;
        while (answer.isEmpty()) {
            if (!socket.waitForReadyRead(timeoutMs))
                return giveUp();
            answer += socket.read(1);
        }
        if (!answer.startsWith(kAcknowledge))
            return giveUp();
    }
    // Every list confirmed in time: the files are the running instance's to open.
    socket.write(kCommit, sizeof kCommit);
    if (!socket.waitForBytesWritten(timeoutMs))
        return giveUp();
    socket.disconnectFromServer();
    return true;
}

SingleInstance::Role SingleInstance::start(const QStringList& files, int timeoutMs)
{
    const QFileInfo socketInfo(m_serverName);
    const QString lockPath = socketInfo.isAbsolute()
                                 ? m_serverName + QStringLiteral(".lock")
                                 : QDir::temp().filePath(m_serverName + QStringLiteral(".lock"));
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Held for the whole life of the running instance: never stale by its age, only when the
    // process that holds it is gone.
    lock->setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lock->tryLock(0)) {
            // No instance runs: a socket still there was left by one that crashed.
            m_lock = std::move(lock);
            QLocalServer::removeServer(m_serverName);
            return listen() ? Role::Primary : Role::Alone;
        }
        if (lock->error() == QLockFile::LockFailedError) {
            // Another instance runs (or is starting): it alone listens.
            if (sendFiles(m_serverName, files, timeoutMs))
                return Role::Secondary;
            if (waited.elapsed() >= qint64(timeoutMs) * kHandOverAttempts || !messageParts(files))
                return Role::Unanswered;
            QThread::msleep(kRetryPauseMs);
            continue;
        }
        // The lock cannot be made at all (a folder without room or permission): as before
        // there was a lock, the socket alone decides, and a socket nobody answers on is
        // not removed.
        if (sendFiles(m_serverName, files, timeoutMs))
            return Role::Secondary;
        return listen() ? Role::Primary : Role::Alone;
    }
}

bool SingleInstance::listen()
{
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_serverName)) {
        delete server;
        return false;
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            readFrom(socket);
        }
    });
    return true;
}

void SingleInstance::readFrom(QLocalSocket* socket)
{
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    buffer += socket->readAll();
    auto refuse = [socket] {
        socket->abort(); // not one of ours
        socket->deleteLater();
    };
    // Every whole message the buffer holds (a long list comes as several), each confirmed; the
    // files are kept with the socket until the launch commits them.
    QStringList pending = socket->property(kPendingProperty).toStringList();
    for (;;) {
        if (buffer.size() >= qsizetype(sizeof kCommit) && buffer.startsWith(QByteArray(kCommit, sizeof kCommit))) {
            buffer.remove(0, sizeof kCommit);
            // Opening the files may show an alert with a modal loop of its own, in which the
            // socket can disconnect and be deleted; from inside this handler the socket's own
            // code would then run on freed memory. So the files are handed on from a later pass
            // of the event loop.
            QMetaObject::invokeMethod(
                this, [this, files = pending] { emit filesReceived(files); }, Qt::QueuedConnection);
            pending.clear();
            continue;
        }
        if (buffer.size() >= 4 && !buffer.startsWith(QByteArray(kMagic, sizeof kMagic))
            && !buffer.startsWith(QByteArray(kCommit, 4)))
            return refuse();
        if (buffer.size() < kHeaderBytes)
            break; // wait for the rest
        const quint32 length = qFromBigEndian<quint32>(buffer.constData() + 4);
        if (length > kMaxMessageBytes)
            return refuse();
        if (buffer.size() < qsizetype(kHeaderBytes + length))
            break;
        QStringList files;
        qsizetype consumed = 0;
        if (!decodeMessage(buffer, &files, &consumed))
            return refuse();
        buffer.remove(0, consumed);
        pending += files;
        socket->write(QByteArray(1, kAcknowledge));
        socket->flush();
    }
    socket->setProperty(kBufferProperty, buffer);
    socket->setProperty(kPendingProperty, pending);
}
