/*
 * Formats release numbers as strings, shows the two newer-release alerts through AlertPresenter,
 * and opens the maker's pages and support mail through Workspace. Both alerts share
 * runNewerReleaseAlert and differ only in their texts. visitMaker and emailMaker only forward to
 * visitUs and emailUs. The release string of kApplicationReleaseNumber also ends up in the support
 * mail's subject.
 */
#include "toolkit/appsupport/qxappsupportutility.h"

#include "platform/services/workspace.h"
#include "platform/ui/alert_presenter.h"

#include <QObject>
#include <QSysInfo>

namespace {

// Shows one of the newer-release alerts; on "Go to Download Last Version" opens the
// maker's home page and answers true.
bool runNewerReleaseAlert(const QString& messageText, const QString& informativeText,
                          QObject* sender)
{
    AlertRequest request;
    request.messageText = messageText;
    request.informativeText = informativeText;
    request.style = AlertRequest::Style::Warning;
    request.buttons = QStringList{QStringLiteral("Go to Download Last Version"),
                                  QStringLiteral("Cancel")};

    // Only the first button counts as a yes; Cancel or any other return answers false and opens
    // nothing.
    if (AlertPresenter::shared()->runModal(request) != kAlertFirstButtonReturn)
        return false;
    QXAppSupportUtility::visitMaker(sender);
    return true;
}

} // namespace

QString QXAppSupportUtility::calcReleaseString(qint64 n)
{
    // The digits as printed, minus sign included: the sign counts as a character and
    // ends up at the front of the major part.
    const QString digits = QString::number(n);
    const qsizetype length = digits.size();
    // For example 999 gives "" and so does -12, whose three characters include the sign.
    if (length < 4)
        return QString();

    QString major;
    QString minor;
    QString patch;
    if (length == 4) {
        // A one-digit minor part; the patch level stays as written ("4302" -> 4.3.02).
        major = digits.left(1);
        minor = digits.mid(1, 1);
        patch = digits.right(2);
    } else {
        // For 40302: major "4", minor "03" becomes "3", patch "02" becomes "2", giving "4.3.2".
        // For 123456 the result is "12.34.56".
        major = digits.left(length - 4);
        minor = digits.mid(length - 4, 2);
        if (minor.startsWith(QLatin1Char('0')))
            minor = minor.mid(1);
        patch = digits.right(2);
        // Only one leading zero is removed, so "00" becomes "0". The check below then drops that
        // trailing ".0".
        if (patch.startsWith(QLatin1Char('0')))
            patch = patch.mid(1);
    }

    QString result = major + QLatin1Char('.') + minor + QLatin1Char('.') + patch;
    // A release without a patch level reads "4.3", not "4.3.0" (only once: 4.0.0 -> 4.0).
    if (result.endsWith(QLatin1String(".0")))
        result.chop(2);
    return result;
}

bool QXAppSupportUtility::sayFilecreatedWithANewerVersion(QObject* sender)
{
    return runNewerReleaseAlert(
        QStringLiteral("The document you requested to open was created with a more recent "
                       "version of this application"),
        QStringLiteral("To open this file you need a release of this application equal or "
                       "successive to the one used to create this file.\n\nProbably you are "
                       "using an outdated release.\nYou can download for free the last "
                       "version of this application from our site"),
        sender);
}

bool QXAppSupportUtility::dataIn_ApplicationSupportFolder_CreatedWithANewerVersion(QObject* sender)
{
    return runNewerReleaseAlert(
        QStringLiteral("Data file the software tryed to open from the Application Support "
                       "folder was created with a more recent version of this application"),
        QStringLiteral("You need a release of this application equal or successive to the one "
                       "used to create this data file.\n\nPlease use a more recent version of "
                       "this application"),
        sender);
}

QUrl QXAppSupportUtility::makerHomePage()
{
    // The constant is an https address.
    return QUrl(QString::fromLatin1(kMakerHomePageAddress));
}

void QXAppSupportUtility::visitUs(QObject* sender)
{
    Q_UNUSED(sender);
    Workspace::shared()->openUrl(makerHomePage());
}

void QXAppSupportUtility::visitMaker(QObject* sender)
{
    // Same as visitUs.
    visitUs(sender);
}

void QXAppSupportUtility::visitAppUrl(QObject*)
{
    Workspace::shared()->openUrl(QUrl(QString::fromLatin1(kAppPageAddress)));
}

void QXAppSupportUtility::visitMakerMajorUpgrade(QObject*)
{
    Workspace::shared()->openUrl(QUrl(QString::fromLatin1(kMakerSupportPageAddress)));
}

void QXAppSupportUtility::visitTwitter(QObject*)
{
    Workspace::shared()->openUrl(QUrl(QString::fromLatin1(kMakerTwitterAddress)));
}

QUrl QXAppSupportUtility::supportEmailUrl(const QString& system)
{
    // The subject names the program, the release string of kApplicationReleaseNumber (40302 gives
    // "4.3.2") and the system text as passed in.
    const QString subject = QStringLiteral("Support Request for %1 rel. %2 - %3")
                                .arg(QStringLiteral("Keymora"), calcReleaseString(kApplicationReleaseNumber), system);
    // Everything but letters, digits and "-._~" is escaped, query delimiters included.
    const QByteArray encoded = QUrl::toPercentEncoding(subject);
    // The mailto address and the encoded subject are joined as bytes that are already encoded, so
    // nothing is escaped twice. StrictMode gives an invalid QUrl instead of a repaired one when
    // the bytes are not a valid address.
    return QUrl::fromEncoded(QByteArray(kSupportMailAddress) + "?subject=" + encoded, QUrl::StrictMode);
}

void QXAppSupportUtility::emailUs(QObject*)
{
    // The running operating system's readable name fills the subject's last part.
    Workspace::shared()->openUrl(supportEmailUrl(QSysInfo::prettyProductName()));
}

void QXAppSupportUtility::emailMaker(QObject* sender)
{
    // Same as emailUs.
    emailUs(sender);
}
