#pragma once

// A real HTTPS server on 127.0.0.1 for the update check's tests (tests/tools/
// update_server.py), with a certificate made for this run by the openssl command. The
// certificate is trusted only through the checker's configuration. A server made with
// `stallFirst` never completes the TLS handshake of its first connections.

#include "shell/update/update_list_fetcher.h"

#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>

class UpdateTestServer {
public:
    // Starts the server; check ok() (and error() for why not). The first `stallFirst`
    // connections to its TLS port are accepted and never answered.
    explicit UpdateTestServer(int stallFirst = 0);
    ~UpdateTestServer();

    bool ok() const { return m_port > 0; }
    QString error() const { return m_error; }

    // "https://127.0.0.1:<port><path>".
    QString url(const QString& path) const;
    // The same routes served in plain HTTP: a client that used it would get answers.
    QString plainUrl(const QString& path) const;
    // An address where nothing listens.
    static QString downUrl() { return QStringLiteral("https://127.0.0.1:1/mac/keymora.plist"); }

    QSslCertificate certificate() const { return m_certificate; }
    // The checker's configuration that trusts the server, with a short time-out.
    UpdateListFetcher::Configuration configuration(int timeoutMilliseconds = 30000) const;

    // Stalled connections that the client still holds open, and stalled in all (as the
    // server last reported them; the event loop is not run).
    int stalledOpen();
    int stalledTotal();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QSslCertificate m_certificate;
    int m_port = 0;
    int m_plainPort = 0;
    int m_stalledOpen = 0;
    int m_stalledTotal = 0;
    QByteArray m_output;
    QString m_error;

    void readReports();
};

inline UpdateTestServer::UpdateTestServer(int stallFirst)
{
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral(KEYMORA_OPENSSL),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-addext",
                   "basicConstraints=critical,CA:TRUE"});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return;
    }
    QFile certFile(cert);
    if (!certFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("no certificate");
        return;
    }
    m_certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);

    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(KEYMORA_PYTHON3),
                    {QStringLiteral(KEYMORA_TEST_TOOLS_DIR "/update_server.py"), "--cert", cert, "--key", key,
                     "--stall-first", QString::number(stallFirst)});
    // The server says its port on its first line; wait for it, within bounds.
    QByteArray output;
    const QDeadlineTimer deadline(60000);
    while (!output.contains('\n') && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        output += m_process.readAllStandardOutput();
    }
    const qsizetype end = output.indexOf('\n');
    m_output = end < 0 ? QByteArray() : output.mid(end + 1);
    const QList<QByteArray> words = output.left(end).trimmed().split(' ');
    if (words.size() == 3 && words.at(0) == "PORT") {
        m_port = words.at(1).toInt();
        m_plainPort = words.at(2).toInt();
    }
    if (m_port <= 0)
        m_error = QStringLiteral("server did not start: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
}

inline UpdateTestServer::~UpdateTestServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

inline QString UpdateTestServer::url(const QString& path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
}

inline QString UpdateTestServer::plainUrl(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_plainPort).arg(path);
}

inline void UpdateTestServer::readReports()
{
    m_output += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_output.indexOf('\n')) >= 0) {
        const QList<QByteArray> words = m_output.left(end).trimmed().split(' ');
        m_output.remove(0, end + 1);
        if (words.size() == 3 && words.at(0) == "STALLED") {
            m_stalledOpen = words.at(1).toInt();
            m_stalledTotal = words.at(2).toInt();
        }
    }
}

inline int UpdateTestServer::stalledOpen()
{
    m_process.waitForReadyRead(0);
    readReports();
    return m_stalledOpen;
}

inline int UpdateTestServer::stalledTotal()
{
    m_process.waitForReadyRead(0);
    readReports();
    return m_stalledTotal;
}

inline UpdateListFetcher::Configuration UpdateTestServer::configuration(int timeoutMilliseconds) const
{
    UpdateListFetcher::Configuration configuration;
    configuration.extraCaCertificates = {m_certificate};
    configuration.timeoutMilliseconds = timeoutMilliseconds;
    configuration.proxy = QNetworkProxy(QNetworkProxy::NoProxy); // whatever the environment says
    return configuration;
}
