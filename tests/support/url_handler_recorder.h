#pragma once

// Catches what QDesktopServices would hand to the desktop for one URL scheme, so that a
// test of the desktop workspace launches no browser or viewer. The handler is removed
// when the recorder is destroyed.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class UrlHandlerRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlHandlerRecorder(const QString& scheme) : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(m_scheme, this, "handleUrl");
    }
    ~UrlHandlerRecorder() override { QDesktopServices::unsetUrlHandler(m_scheme); }

    QList<QUrl> urls;

public slots:
    void handleUrl(const QUrl& url) { urls.append(url); }

private:
    QString m_scheme;
};
