/*
 * Turns a typed address into a workspace call, choosing the handler by the address's prefix.
 * openUrl trims blanks and lets dispatch pick a handler. Only when no prefix matched does it retry
 * once with the default protocol in front, through smartOpenUrl, which never retries, so the
 * prefix is added at most once. Most handlers parse the text tolerantly and hand the QUrl over;
 * ftp embeds percent-encoded credentials, and file checks that the path exists first. smartUrl
 * builds the same ftp address without opening anything, optionally masking the password.
 */
#include "toolkit/url/qxurlresolutor.h"

#include "platform/services/workspace.h"
#include "toolkit/url/qxnetvalidator.h"

#include <QFileInfo>
#include <QUrl>

namespace {

const QString kHttp = QStringLiteral("http://");
const QString kHttps = QStringLiteral("https://");
const QString kFtp = QStringLiteral("ftp://");
const QString kMailto = QStringLiteral("mailto:");
const QString kFeed = QStringLiteral("feed://");
const QString kTelnet = QStringLiteral("telnet://");
const QString kFile = QStringLiteral("file://");

// What the password shows as in a masked address; its length says nothing of the password.
const QString kPasswordMask = QStringLiteral("********");

bool openAddress(const QString& address)
{
    // TolerantMode lets QUrl correct common mistakes; an address that is still empty or invalid
    // afterwards is refused without reaching the workspace.
    const QUrl url(address, QUrl::TolerantMode);
    if (url.isEmpty() || !url.isValid())
        return false;
    return Workspace::shared()->openUrl(url);
}

// Percent-encodes a user name or password for the user-info part of an address. Letters,
// digits and "-._~!$&'()*+,;=" stay as typed; everything else (":", "@", "/", "?", "#", "%",
// blanks, non-ASCII) is encoded, so that the credentials cannot end the user-info early.
QString encodeCredential(const QString& text)
{
    // Example: "a:b@c" becomes "a%3Ab%40c". Unreserved ASCII already stays unencoded, and the
    // second argument adds the listed sub-delimiters to that set.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!$&'()*+,;=")));
}

QString ftpAddress(const QString& url, const QString& user, const QString& password)
{
    return kFtp + encodeCredential(user) + u':' + password + u'@' + url.mid(kFtp.size());
}

} // namespace

QXUrlResolutor::QXUrlResolutor() : m_defaultProtocolType(kHttp)
{
}

QXUrlResolutor* QXUrlResolutor::sharedUrlResolutor()
{
    // Never released: lives until the process ends.
    static QXUrlResolutor* instance = new QXUrlResolutor();
    return instance;
}

bool QXUrlResolutor::openUrl(const QString& url, const QString& user, const QString& password)
{
    const QString trimmed = qxTrimBlanks(url);
    if (trimmed.isEmpty())
        return false;
    switch (dispatch(trimmed, user, password)) {
    case Outcome::Opened: return true;
    case Outcome::Refused: return false;
    // NoScheme, and only NoScheme, gets the default-protocol retry; a recognised scheme whose open
    // failed returns false at once.
    case Outcome::NoScheme: return openWithDefaultProtocol(trimmed, user, password);
    }
    return false;
}

bool QXUrlResolutor::openUrl(const QString& url, const QString& user)
{
    return openUrl(url, user, QString());
}

bool QXUrlResolutor::openUrl(const QString& url)
{
    return openUrl(url, QString(), QString());
}

bool QXUrlResolutor::smartOpenUrl(const QString& url, const QString& user, const QString& password)
{
    const QString trimmed = qxTrimBlanks(url);
    if (trimmed.isEmpty())
        return false;
    return dispatch(trimmed, user, password) == Outcome::Opened;
}

bool QXUrlResolutor::openWithDefaultProtocol(const QString& url, const QString& user,
                                             const QString& password)
{
    const QString trimmed = qxTrimBlanks(url);
    if (trimmed.isEmpty())
        return false;
    return smartOpenUrl(m_defaultProtocolType + trimmed, user, password);
}

QXUrlResolutor::Outcome QXUrlResolutor::dispatch(const QString& url, const QString& user,
                                                 const QString& password)
{
    const auto result = [](bool opened) { return opened ? Outcome::Opened : Outcome::Refused; };
    if (url.startsWith(kHttp))
        return result(openHttp(url, user, password));
    if (url.startsWith(kHttps))
        return result(openHttps(url, user, password));
    if (url.startsWith(kFtp))
        return result(openFtp(url, user, password));
    if (url.startsWith(kMailto))
        return result(openMail(url, user, password));
    if (QXNetValidator::isValidEmail(url))
        return result(openMail(kMailto + url, user, password));
    if (url.startsWith(kFeed))
        return result(openFeed(url, user, password));
    if (url.startsWith(kTelnet))
        return result(openTelneet(url, user, password));
    if (url.startsWith(kFile))
        return result(openFile(url, user, password));
    return Outcome::NoScheme;
}

bool QXUrlResolutor::openHttp(const QString& url, const QString&, const QString&)
{
    return openAddress(url);
}

bool QXUrlResolutor::openHttps(const QString& url, const QString&, const QString&)
{
    return openAddress(url);
}

bool QXUrlResolutor::openMail(const QString& url, const QString&, const QString&)
{
    return openAddress(url);
}

bool QXUrlResolutor::openFeed(const QString& url, const QString&, const QString&)
{
    return openAddress(url);
}

bool QXUrlResolutor::openTelneet(const QString& url, const QString&, const QString&)
{
    return openAddress(url);
}

bool QXUrlResolutor::openFtp(const QString& url, const QString& user, const QString& password)
{
    // Credentials are embedded only when both are present; with just one of them the address opens
    // as typed.
    if (!user.isEmpty() && !password.isEmpty() && url.startsWith(kFtp))
        return openAddress(ftpAddress(url, user, encodeCredential(password)));
    return openAddress(url);
}

bool QXUrlResolutor::openFile(const QString& url, const QString&, const QString&)
{
    const QString path = url.mid(kFile.size());
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    Workspace::shared()->openFile(path);
    return true;
}

QString QXUrlResolutor::smartUrl(const QString& url, const QString& user, const QString& password,
                                 bool masked) const
{
    // A null url gives a null result; any other text, even blank, is trimmed and returned.
    if (url.isNull())
        return QString();
    const QString trimmed = qxTrimBlanks(url);
    // Unlike openUrl, no scheme check or default prefix is applied, so "example.org" comes back as
    // "example.org".
    if (trimmed.startsWith(kFtp) && !user.isEmpty() && !password.isEmpty())
        return ftpAddress(trimmed, user, masked ? kPasswordMask : encodeCredential(password));
    return trimmed;
}
