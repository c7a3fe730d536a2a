#pragma once

// Fetches the update list (a small property list) from the first of several mirror
// addresses that answers with one, without ever blocking the caller: the transfers run
// in Qt's network machinery and the answer comes back on the caller's thread, on a later
// pass of its event loop.
//
// What counts as an answer, mirror by mirror (anything else moves on to the next mirror):
// - an https:// address (any other address is skipped untried); certificate and host name
//   checked against the system's authorities plus those of the configuration;
// - redirects followed only to https:// addresses, at most a few;
// - status 200, within the configured time (15 s by default), with a body of at most
//   64 KiB;
// - a body that reads as a property list (XML or binary) whose top object is a dictionary.
// Of the dictionary only LRA (an integer, else taken as absent), GFU and DPU (strings) are
// kept.
//
// No connection is shared between attempts: each mirror is asked over connections of its
// own, and a mirror given up on (time-out, cap, cancel) has its transfer aborted and its
// connections closed, so that a server that stalled one fetch cannot hold up a later one.

#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct UpdateList {
    std::optional<qint64> LRA; // the latest release number available
    QString GFU;               // the update's download address
    QString DPU;               // the download page's address
};

class UpdateListFetcher : public QObject {
    Q_OBJECT
public:
    struct Configuration {
        // Authorities trusted beside the system's (a test server's certificate).
        QList<QSslCertificate> extraCaCertificates;
        int timeoutMilliseconds = 15000; // per mirror, whole transfer
        qint64 maxBodyBytes = 64 * 1024;
        int maxRedirects = 5;
        // A proxy of its own (NoProxy for a server on this machine); none: the system's.
        std::optional<QNetworkProxy> proxy;
    };

    explicit UpdateListFetcher(QObject* parent = nullptr);
    ~UpdateListFetcher() override;

    void setConfiguration(const Configuration& configuration);
    const Configuration& configuration() const { return m_configuration; }

    using Completion = std::function<void(std::optional<UpdateList>)>;
    // Tries `addresses` in order; `done` is called exactly once, with the first mirror's
    // list or with none when no mirror gave one. Fetches may overlap.
    void fetch(const QStringList& addresses, Completion done);
    // Ends every fetch under way at once, without calling their `done`.
    void cancel();

    // The update list in a body, or none when it is not a dictionary property list.
    static std::optional<UpdateList> parse(const QByteArray& body);

private:
    class Run;
    Configuration m_configuration;
    QList<QPointer<Run>> m_runs; // fetches under way (entries of ended ones read null)
};
