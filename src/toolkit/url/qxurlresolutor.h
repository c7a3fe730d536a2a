#pragma once

// Opens what a record's URL field holds: a web address with or without its scheme, an ftp
// address (given the record's user and password), an e-mail address with or without
// "mailto:", a feed, a telnet address or a "file://" path.
//
// The scheme is recognised by its prefix, case-sensitively, in this order: "http://",
// "https://", "ftp://", "mailto:", a bare e-mail address (opened as "mailto:" + address),
// "feed://", "telnet://", "file://". An address that matches none is tried once more with
// defaultProtocolType ("http://") in front. Blanks (U+0020) around the address are ignored; a
// blank address opens nothing.
//
// Every address goes to Workspace::shared(); nothing passes through a shell. The single
// instance lives for the whole process and is used on the main thread only.

#include <QString>

class QXUrlResolutor {
public:
    static QXUrlResolutor* sharedUrlResolutor();

    QString defaultProtocolType() const { return m_defaultProtocolType; }
    void setDefaultProtocolType(const QString& prefix) { m_defaultProtocolType = prefix; }

    // True when the workspace accepted the address (or the file was found).
    bool openUrl(const QString& url, const QString& user, const QString& password);
    bool openUrl(const QString& url, const QString& user);
    bool openUrl(const QString& url);

    // One attempt, without the retry: false also when no scheme was recognised.
    bool smartOpenUrl(const QString& url, const QString& user, const QString& password);
    // defaultProtocolType + the trimmed url, through smartOpenUrl.
    bool openWithDefaultProtocol(const QString& url, const QString& user, const QString& password);

    bool openHttp(const QString& url, const QString& user, const QString& password);
    bool openHttps(const QString& url, const QString& user, const QString& password);
    bool openMail(const QString& url, const QString& user, const QString& password);
    bool openFeed(const QString& url, const QString& user, const QString& password);
    bool openTelneet(const QString& url, const QString& user, const QString& password);
    // With a user and a password both non-empty: "ftp://" user ":" password "@" and the rest of
    // the address, user and password percent-encoded so that no character of theirs can change
    // the host; otherwise the address unchanged.
    bool openFtp(const QString& url, const QString& user, const QString& password);
    // The text after "file://" as a local path (not percent-decoded): opened when a file or
    // folder exists there, and then true whatever the desktop answers.
    bool openFile(const QString& url, const QString& user, const QString& password);

    // The address that openUrl would hand over first, without opening it: the trimmed url,
    // with the credentials put into an ftp address. With `masked` the password shows as
    // asterisks. A null url gives a null string.
    QString smartUrl(const QString& url, const QString& user, const QString& password,
                     bool masked) const;

    QXUrlResolutor(const QXUrlResolutor&) = delete;
    QXUrlResolutor& operator=(const QXUrlResolutor&) = delete;

private:
    QXUrlResolutor();

    enum class Outcome { NoScheme, Opened, Refused };
    Outcome dispatch(const QString& trimmedUrl, const QString& user, const QString& password);

    QString m_defaultProtocolType;
};
