#include "platform/documents/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QtEndian>

#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'K', 'Y', 'M', '1'};
constexpr quint32 kMaxMessageBytes = 1u << 20; // far more than any list of paths
constexpr char kAcknowledge = '!';
constexpr const char* kBufferProperty = "keymoraBuffer";

} // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), m_serverName(serverName)
{
}

SingleInstance::~SingleInstance() = default;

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

bool SingleInstance::sendFiles(const QString& serverName, const QStringList& files, int timeoutMs)
{
    // In the shared temporary folder, talk only to a socket that belongs to this user.
    const QFileInfo socketInfo(serverName);
    if (socketInfo.isAbsolute() && socketInfo.exists() && socketInfo.ownerId() != ::getuid())
        return false;
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encodeMessage(files));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (answer.isEmpty()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    return answer.startsWith(kAcknowledge);
}

SingleInstance::Role SingleInstance::start(const QStringList& files, int timeoutMs)
{
    if (sendFiles(m_serverName, files, timeoutMs))
        return Role::Secondary;
    if (listen())
        return Role::Primary;
    // The name is taken: either an instance started meanwhile, or a socket was left
    // behind by one that ended without removing it.
    if (sendFiles(m_serverName, files, timeoutMs))
        return Role::Secondary;
    QLocalServer::removeServer(m_serverName);
    return listen() ? Role::Primary : Role::Alone;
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
    if (buffer.size() >= 4 && !buffer.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return refuse();
    if (buffer.size() < 8) {
        socket->setProperty(kBufferProperty, buffer);
        return; // wait for the rest
    }
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + 4);
    if (length > kMaxMessageBytes)
        return refuse();
    if (buffer.size() < qsizetype(8 + length)) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    QStringList files;
    qsizetype consumed = 0;
    if (!decodeMessage(buffer, &files, &consumed))
        return refuse();
    socket->setProperty(kBufferProperty, QByteArray());
    socket->write(QByteArray(1, kAcknowledge));
    socket->flush();
    // Opening the files may show an alert with a modal loop of its own, in which the socket can
    // disconnect and be deleted; from inside this handler the socket's own code would then run
    // on freed memory. So the files are handed on from a later pass of the event loop.
    QMetaObject::invokeMethod(this, [this, files] { emit filesReceived(files); }, Qt::QueuedConnection);
}
