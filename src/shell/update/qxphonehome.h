#pragma once

// The update check: fetches the update list from the first of four mirrors that answers,
// compares its latest release (LRA) with this program's, and tells the user by an alert
// whose buttons open the download (GFU) or the download page (DPU) in the browser.
//
// Entry points skip while a check runs, except the one the user asks for: asking for a
// report while a quieter check runs makes that check report both outcomes, so the user
// always gets an answer. The daily checks also skip once a fetch has succeeded on the
// same calendar day. A successful fetch always records the day; a failed one records
// nothing.
//
// A check the user asked for shows that it runs: from its start until its answer is about
// to be shown, showsProgress() is true (progressChanged tells each change), and the user
// may cancel it (cancelCheck), which ends it at once with no alert and nothing recorded.
// The checks at launch run unseen.
//
// Only absolute https:// addresses are opened; anything else in GFU or DPU opens nothing.
// Everything here runs on the main thread; the fetch never blocks it (UpdateListFetcher).
// Alerts go through AlertPresenter, time through Clock, defaults through UserDefaults.

#include "shell/update/update_list_fetcher.h"

#include <QObject>
#include <QString>
#include <QStringList>

struct AlertRequest;

class QXPhoneHome : public QObject {
    Q_OBJECT
public:
    // The program's one update checker, made on first use and never released.
    static QXPhoneHome* sharedPhoneHome();

    explicit QXPhoneHome(QObject* parent = nullptr);

    void SetValueAppRelease(qint64 release, const QString& appName, const QString& plistUrl1,
                            const QString& plistUrl2, const QString& plistUrl3, const QString& plistUrl4);
    // How mirrors are reached (trusted authorities, time-out, body cap).
    void setFetchConfiguration(const UpdateListFetcher::Configuration& configuration);

    bool isChekingUpdateSystem() const { return m_isChekingUpdateSystem; }
    // A check the user asked for is under way and its answer not shown yet.
    bool showsProgress() const { return m_showsProgress; }
    qint64 myAppRelease() const { return m_myAppRelease; }
    QString myAppName() const { return m_myAppName; }
    QStringList myPlistUrls() const { return m_myPlistUrls; }

    // --- entry points ---
    // At launch: a daily check reporting a newer release when notifyUpdate is on; with it off,
    // nothing (no network access, no invitation).
    void startupProcedure();
    // On request ("Software Update…"): reports every outcome.
    void checkForLastReleaseAvailableWithNotify();
    void dailyVerboseCheckForLastReleaseAvailable();
    void dailySilentCheckForLastReleaseAvailable();
    void silentCheckForLastReleaseAvailable();
    // The check itself: `reportAvailable` a newer release, `reportOther` the rest (up to
    // date, or no mirror answered).
    void checkForLastReleaseAvailableAndNotifyIsAvailable(bool reportAvailable, bool reportOther);
    // Ends the check under way without an answer (its transfers aborted); nothing when none
    // runs or its answer is being shown.
    void cancelCheck();

    // --- days ---
    bool lastCheckNotToday() const;
    void setInPreferencesTodayWasChecked();
    // After 90 days without a successful check, an application-modal invitation to check now
    // (not part of the launch).
    void inCaseInviteToCheckForLastReleaseAvailable();

    // --- alerts ---
    void notifyAboutUpdateAvailable(const UpdateList& list);
    void notifyAboutYourAppIsLastAvailable(const UpdateList& list);
    void notifyAboutFailedChechForUpdate();

    // GFU and DPU as addresses to open: absolute https:// ones only, else empty.
    static QUrl openableAddress(const QString& text);

signals:
    // A check has ended (or was cancelled) and its alerts, if any, have closed.
    void checkFinished();
    void progressChanged(bool shown);

private:
    bool m_isChekingUpdateSystem = false;
    bool m_reportAvailable = false;
    bool m_reportOther = false;
    bool m_showsProgress = false;
    bool m_fetching = false; // the fetch of the check under way has not answered yet
    qint64 m_myAppRelease = 0;
    QString m_myAppName;
    QStringList m_myPlistUrls;
    UpdateListFetcher m_fetcher;

    void handleResult(const std::optional<UpdateList>& list);
    void setShowsProgress(bool shown);
    void endCheck();
    static void openAddress(const QString& text);
};
