/*
 * Runs the update check. Each entry point funnels into
 * checkForLastReleaseAvailableAndNotifyIsAvailable, which records which outcomes to report and
 * starts fetching the update lists. m_isChekingUpdateSystem keeps to one check at a time;
 * handleResult or cancelCheck ends it through endCheck, which clears the flags and emits
 * checkFinished. A successful fetch stores the current time in the defaults, which the daily
 * checks and the invitation read. Alerts run modally through AlertPresenter, and an address from
 * the list is opened only when it is an absolute https URL with a host.
 */
#include "shell/update/qxphonehome.h"

#include "platform/defaults/user_defaults.h"
#include "platform/services/clock.h"
#include "platform/services/workspace.h"
#include "platform/ui/alert_presenter.h"
#include "shell/registered_defaults.h"
#include "toolkit/appsupport/qxappsupportutility.h"

#include <QUrl>

namespace {

// 90 days: how long the program may go without a check before it invites the user to
// turn the reports on.
constexpr qint64 kInvitationSeconds = 7776000;
// 90 × 86 400 = 7 776 000 seconds; the day count is used only in the message text.
constexpr qint64 kInvitationDays = 90;

} // namespace

QXPhoneHome* QXPhoneHome::sharedPhoneHome()
{
    // Created on the first call and never deleted, so it lasts until the program ends.
    static QXPhoneHome* shared = new QXPhoneHome;
    return shared;
}

QXPhoneHome::QXPhoneHome(QObject* parent) : QObject(parent)
{
}

void QXPhoneHome::SetValueAppRelease(qint64 release, const QString& appName, const QString& plistUrl1,
                                     const QString& plistUrl2, const QString& plistUrl3, const QString& plistUrl4)
{
    // The four addresses are kept as one list, passed whole to each fetch.
    m_myAppRelease = release;
    m_myAppName = appName;
    m_myPlistUrls = {plistUrl1, plistUrl2, plistUrl3, plistUrl4};
}

void QXPhoneHome::setFetchConfiguration(const UpdateListFetcher::Configuration& configuration)
{
    m_fetcher.setConfiguration(configuration);
}

// --- entry points ---

void QXPhoneHome::startupProcedure()
{
    // Unchecked, "Check for a newer release at launch" keeps the launch off the network and
    // asks nothing: a check then happens only when the user asks for one.
    if (!UserDefaults::standard()->boolForKey(DefaultsKey::notifyUpdate))
        return;
    // Verbose daily check: it reports a newer release but stays quiet when up to date or when the
    // fetch fails, and runs at most once per local calendar day.
    dailyVerboseCheckForLastReleaseAvailable();
}

void QXPhoneHome::checkForLastReleaseAvailableWithNotify()
{
    // A check under way is not restarted; instead it is upgraded to report every outcome and to
    // show progress.
    if (m_isChekingUpdateSystem) {
        // The user asked: the check under way answers, whatever it was started for.
        m_reportAvailable = true;
        m_reportOther = true;
        setShowsProgress(true);
        return;
    }
    // A check the user asked for reports a newer release, being up to date, and failure alike.
    checkForLastReleaseAvailableAndNotifyIsAvailable(true, true);
}

void QXPhoneHome::dailyVerboseCheckForLastReleaseAvailable()
{
    // Skipped while a check runs or once one has succeeded today. The date is stored only on
    // success, so after a failed fetch the next call tries again.
    if (m_isChekingUpdateSystem || !lastCheckNotToday())
        return;
    checkForLastReleaseAvailableAndNotifyIsAvailable(true, false);
}

void QXPhoneHome::dailySilentCheckForLastReleaseAvailable()
{
    if (m_isChekingUpdateSystem || !lastCheckNotToday())
        return;
    // With both flags false no alert appears, whatever the answer; a successful fetch still stores
    // the date.
    checkForLastReleaseAvailableAndNotifyIsAvailable(false, false);
}

void QXPhoneHome::silentCheckForLastReleaseAvailable()
{
    if (m_isChekingUpdateSystem)
        return;
    // Like the daily silent check, but without the once-a-day limit.
    checkForLastReleaseAvailableAndNotifyIsAvailable(false, false);
}

void QXPhoneHome::checkForLastReleaseAvailableAndNotifyIsAvailable(bool reportAvailable, bool reportOther)
{
    m_isChekingUpdateSystem = true;
    m_reportAvailable = reportAvailable;
    m_reportOther = reportOther;
    // Progress is shown only when every outcome is reported, which among these entry points is the
    // user-asked check.
    setShowsProgress(reportOther);
    // Stays true until the answer arrives, marking the span in which cancelCheck can still stop
    // the check.
    m_fetching = true;
    // handleResult treats an empty optional as a failed fetch.
    m_fetcher.fetch(m_myPlistUrls, [this](std::optional<UpdateList> list) { handleResult(list); });
}

void QXPhoneHome::cancelCheck()
{
    // Once the answer is being shown, the check runs to its end.
    if (!m_fetching)
        return;
    // Cancelling does the same bookkeeping as a finished check, but shows no alert and stores no
    // date.
    m_fetching = false;
    m_fetcher.cancel();
    setShowsProgress(false);
    endCheck();
}

void QXPhoneHome::setShowsProgress(bool shown)
{
    // Emits only on a real change, so repeated calls with the same value stay silent.
    if (m_showsProgress == shown)
        return;
    m_showsProgress = shown;
    emit progressChanged(shown);
}

void QXPhoneHome::handleResult(const std::optional<UpdateList>& list)
{
    // The answer takes the place of the progress.
    m_fetching = false;
    // Both are cleared before the modal alerts below, so a cancelCheck arriving while an alert is
    // open returns without a second endCheck.
    setShowsProgress(false);
    if (list) {
        // Any list counts as a successful check, even one without a release number.
        setInPreferencesTodayWasChecked();
        // A list without LRA shows no alert, even for a check the user asked for.
        if (list->LRA) {
            // Example: this build is 105; an LRA of 106 reports an update, while 105 or 104 counts
            // as up to date.
            if (*list->LRA > m_myAppRelease) {
                if (m_reportAvailable)
                    notifyAboutUpdateAvailable(*list);
            } else if (m_reportOther) {
                notifyAboutYourAppIsLastAvailable(*list);
            }
        }
    } else if (m_reportOther) {
        notifyAboutFailedChechForUpdate();
    }
    // Reached on success and on failure alike, so the busy flag is cleared after every answer.
    endCheck();
}

void QXPhoneHome::endCheck()
{
    m_isChekingUpdateSystem = false;
    m_reportAvailable = false;
    m_reportOther = false;
    emit checkFinished();
}

// --- days ---

bool QXPhoneHome::lastCheckNotToday() const
{
    const QDateTime last = UserDefaults::standard()->dateForKey(DefaultsKey::lastCheckDateForUpdate);
    // An unset or invalid date counts as not today, so the first run checks. Example: a check at
    // 23:30 and a call at 00:10 local time fall on different dates, so the call checks again.
    if (!last.isValid())
        return true;
    // Calendar days of the user's own time zone.
    return last.toLocalTime().date() != Clock::shared()->now().toLocalTime().date();
}

void QXPhoneHome::setInPreferencesTodayWasChecked()
{
    UserDefaults* defaults = UserDefaults::standard();
    // The clock's current time is stored; lastCheckNotToday and the invitation both compare
    // against it.
    defaults->setDate(DefaultsKey::lastCheckDateForUpdate, Clock::shared()->now());
    defaults->synchronize();
}

void QXPhoneHome::inCaseInviteToCheckForLastReleaseAvailable()
{
    UserDefaults* defaults = UserDefaults::standard();
    const QDateTime last = defaults->dateForKey(DefaultsKey::lastCheckDateForUpdate);
    // Returns quietly when the last check is within 90 days; exactly 7 776 000 s still counts as
    // recent, because the test is <=. With no stored date at all, the invitation is shown.
    if (last.isValid() && last.secsTo(Clock::shared()->now()) <= kInvitationSeconds)
        return;

    AlertRequest request;
    const QString question = QStringLiteral("Would you like that %1 informs you now for any available update?").arg(m_myAppName);
    // With no earlier check the message is only the question; otherwise it first says how long it
    // has been.
    request.messageText = last.isValid()
                              ? QStringLiteral("It is more then %1 days this app doesn't report to you for updates.\n")
                                        .arg(kInvitationDays) +
                                    question
                              : question;
    // With update reports off, the alert is a warning and points to the preferences; with them on,
    // it is informational.
    if (!defaults->boolForKey(DefaultsKey::notifyUpdate)) {
        request.informativeText = QStringLiteral(
            "Suggested option is to have the update report enabled.\nUse the Preference Dialog to enable this feature.");
        request.style = AlertRequest::Style::Warning;
    } else {
        request.style = AlertRequest::Style::Informational;
    }
    request.buttons = {QStringLiteral("OK"), QStringLiteral("Orvane Site"), QStringLiteral("Cancel")};
    const int answer = AlertPresenter::shared()->runModal(request);
    // Answers count from kAlertFirstButtonReturn in the order the buttons are listed. The first
    // starts a user-asked check, the second calls visitUs, and Cancel does nothing.
    if (answer == kAlertFirstButtonReturn)
        checkForLastReleaseAvailableWithNotify();
    else if (answer == kAlertFirstButtonReturn + 1)
        QXAppSupportUtility::visitUs();
}

// --- alerts ---

QUrl QXPhoneHome::openableAddress(const QString& text)
{
    // StrictMode makes a malformed address invalid instead of repairing it tolerantly.
    const QUrl url(text, QUrl::StrictMode);
    // An http address, a relative path, or an https address without a host all give an empty QUrl.
    if (!url.isValid() || url.isRelative() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QUrl();
    return url;
}

void QXPhoneHome::openAddress(const QString& text)
{
    const QUrl url = openableAddress(text);
    // A rejected address is dropped without any alert.
    if (!url.isEmpty())
        Workspace::shared()->openUrl(url);
}

void QXPhoneHome::notifyAboutUpdateAvailable(const UpdateList& list)
{
    AlertRequest request;
    request.messageText = QStringLiteral("There is an update available for %1").arg(m_myAppName);
    // value_or(0) only satisfies the type: handleResult calls this only after finding LRA set.
    request.informativeText =
        QStringLiteral("You are using release: %1\nLatest available release is: %2\nOrvane recommends to use always the latest release")
            .arg(QXAppSupportUtility::calcReleaseString(m_myAppRelease),
                 QXAppSupportUtility::calcReleaseString(list.LRA.value_or(0)));
    request.style = AlertRequest::Style::Warning;
    request.buttons = {QStringLiteral("Download Update"), QStringLiteral("Download Page"), QStringLiteral("Later")};
    const int answer = AlertPresenter::shared()->runModal(request);
    // The first button opens GFU and the second DPU; Later opens nothing.
    if (answer == kAlertFirstButtonReturn)
        openAddress(list.GFU);
    else if (answer == kAlertFirstButtonReturn + 1)
        openAddress(list.DPU);
}

void QXPhoneHome::notifyAboutYourAppIsLastAvailable(const UpdateList& list)
{
    AlertRequest request;
    request.messageText = QStringLiteral("%1 is up to date").arg(m_myAppName);
    request.informativeText = QStringLiteral(
        "You are using the latest available release.\nIf you like, you can go to the Orvane download page to manually "
        "check it.\n\nVisit us and see all the macOS software we have available.\nWe are one of the developers in the "
        "world with more macOS apps!\n");
    request.style = AlertRequest::Style::Warning;
    request.buttons = {QStringLiteral("Go to Orvane Download Page"), QStringLiteral("Close")};
    // Only the first button opens DPU; Close does nothing.
    if (AlertPresenter::shared()->runModal(request) == kAlertFirstButtonReturn)
        openAddress(list.DPU);
}

void QXPhoneHome::notifyAboutFailedChechForUpdate()
{
    AlertRequest request;
    request.messageText = QStringLiteral("%1 was not able to connect to the Orvane server").arg(m_myAppName);
    request.informativeText = QStringLiteral(
        "It was not possible to enstablish a internet connection on the net with the Orvane upgrade server. Check your "
        "internet connection or try later.");
    request.style = AlertRequest::Style::Warning;
    request.buttons = {QStringLiteral("OK")};
    // There is only an OK button, so the answer is not read.
    AlertPresenter::shared()->runModal(request);
}
