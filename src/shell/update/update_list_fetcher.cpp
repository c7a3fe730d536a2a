#include "shell/update/update_list_fetcher.h"

#include "platform/archive/property_list.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <limits>
#include <utility>

namespace {

bool isHttpsAddress(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

// One fetch: the mirrors tried one after the other. Each mirror is asked through a network
// manager of its own, so that no connection outlives the attempt that opened it: a mirror
// that stalls (say, in the middle of its TLS handshake) is aborted, its reply and manager
// deleted, and nothing later ever queues behind it. Deletes itself once it has answered or
// has been cancelled.
class UpdateListFetcher::Run : public QObject {
public:
    Run(UpdateListFetcher* owner, const Configuration& configuration, const QStringList& addresses, Completion done)
        : QObject(owner), m_configuration(configuration), m_addresses(addresses), m_done(std::move(done))
    {
    }

    void tryNext()
    {
        while (m_next < m_addresses.size()) {
            const QUrl url(m_addresses.at(m_next++), QUrl::StrictMode);
            if (isHttpsAddress(url)) {
                start(url);
                return;
            }
        }
        answer(std::nullopt);
    }

    // Ends the fetch without an answer: the transfer under way is aborted and its
    // connections closed now (never called from inside the reply's own handlers).
    void cancel()
    {
        m_done = nullptr;
        if (m_reply)
            m_reply->disconnect(this);
        delete m_manager.data(); // with its reply, which it aborts
    }

private:
    Configuration m_configuration;
    QStringList m_addresses;
    qsizetype m_next = 0;
    Completion m_done;
    QPointer<QNetworkAccessManager> m_manager; // the attempt under way, if any
    QPointer<QNetworkReply> m_reply;

    QNetworkRequest requestFor(const QUrl& url) const
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(m_configuration.maxRedirects);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setTransferTimeout(m_configuration.timeoutMilliseconds);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        ssl.setProtocol(QSsl::TlsV1_2OrLater);
        if (!m_configuration.extraCaCertificates.isEmpty())
            ssl.addCaCertificates(m_configuration.extraCaCertificates);
        request.setSslConfiguration(ssl);
        return request;
    }

    void start(const QUrl& url)
    {
        m_manager = new QNetworkAccessManager(this);
        // The application's (system) proxy unless the configuration gives one.
        m_manager->setProxy(m_configuration.proxy.value_or(QNetworkProxy(QNetworkProxy::DefaultProxy)));
        QNetworkReply* reply = m_manager->get(requestFor(url));
        m_reply = reply;
        const qint64 cap = m_configuration.maxBodyBytes;

        // Redirects only to https; anything else ends this mirror.
        connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
            if (isHttpsAddress(target))
                emit reply->redirectAllowed();
            else
                reply->abort();
        });
        // A body larger than the cap is not read to its end.
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64 total) {
            if (received > cap || total > cap)
                reply->abort();
        });
        // The whole transfer has its time, however slowly the data come.
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        deadline->start(m_configuration.timeoutMilliseconds);

        connect(reply, &QNetworkReply::finished, this, [this, reply, cap] {
            std::optional<UpdateList> list;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() == QNetworkReply::NoError && status == 200) {
                const QByteArray body = reply->read(cap + 1);
                if (body.size() <= cap && reply->bytesAvailable() == 0)
                    list = parse(body);
            }
            dropAttempt();
            if (list)
                answer(list);
            else
                tryNext();
        });
    }

    // The attempt under way goes with its connections: its reply is aborted (when still
    // running) and deleted, and so is its manager.
    void dropAttempt()
    {
        if (m_reply) {
            m_reply->disconnect(this);
            if (m_reply->isRunning())
                m_reply->abort();
            m_reply->deleteLater();
        }
        if (m_manager)
            m_manager->deleteLater();
        m_reply = nullptr;
        m_manager = nullptr;
    }

    void answer(std::optional<UpdateList> list)
    {
        // Later, on the owner's thread: never from inside a reply's handler.
        QTimer::singleShot(0, parent(), [done = std::move(m_done), list = std::move(list)] { done(list); });
        m_done = nullptr;
        deleteLater();
    }
};

UpdateListFetcher::UpdateListFetcher(QObject* parent) : QObject(parent)
{
}

UpdateListFetcher::~UpdateListFetcher() = default;

void UpdateListFetcher::setConfiguration(const Configuration& configuration)
{
    m_configuration = configuration;
}

void UpdateListFetcher::fetch(const QStringList& addresses, Completion done)
{
    m_runs.removeIf([](const QPointer<Run>& run) { return run.isNull(); });
    auto* run = new Run(this, m_configuration, addresses, std::move(done));
    m_runs.append(run);
    run->tryNext();
}

void UpdateListFetcher::cancel()
{
    const QList<QPointer<Run>> runs = std::exchange(m_runs, {});
    for (const QPointer<Run>& run : runs) {
        if (run) {
            run->cancel();
            delete run.data();
        }
    }
}

std::optional<UpdateList> UpdateListFetcher::parse(const QByteArray& body)
{
    const std::optional<Value> root = plist::read(body);
    if (!root || !root->isDictionary())
        return std::nullopt;
    const DictionaryPtr dictionary = root->toDictionary();
    UpdateList list;
    const Value lra = dictionary->value(QStringLiteral("LRA"));
    // Only an integer is a release number; one beyond the signed range is none either.
    if (lra.type() == Value::Type::Int)
        list.LRA = qint64(lra.toInt64());
    else if (lra.type() == Value::Type::UInt && lra.toUInt64() <= quint64(std::numeric_limits<qint64>::max()))
        list.LRA = qint64(lra.toUInt64());
    list.GFU = dictionary->value(QStringLiteral("GFU")).toString();
    list.DPU = dictionary->value(QStringLiteral("DPU")).toString();
    return list;
}
