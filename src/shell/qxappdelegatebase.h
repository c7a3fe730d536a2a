#pragma once

// The application delegate's reusable base: the launch sequence, the start-up action
// chosen in the preferences (a new document, the open panel after a second or at once,
// or a chosen start-up document), the start-up document's preference actions, opening
// the preferences, and the application's commands.
//
// Documents reach the delegate through applicationDelegate() (to say that a document is
// opening, and for the release string); the delegate reaches documents only through
// DocumentController::shared().
//
// Once launched, the application does not end because no window is left: whenever no
// document window is open and it is not quitting, the start window shows (New Document,
// Open…, Open Recent); closing it quits. It never stands in front of another window of the
// application, nor takes the focus from one: beside the preferences, say, it shows behind.
// It keeps the recent documents (File > Open Recent of every window).

#include "platform/ui/commands.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QWidget;
class RecentDocuments;
class StartWindow;
class UpdateCheckProgressWindow;
struct AlertRequest;

class QXAppDelegateBase : public QObject, public CommandResponder {
    Q_OBJECT
    Q_PROPERTY(QString StartupDocPathMessageString READ StartupDocPathMessageString WRITE
                   setStartupDocPathMessageString NOTIFY startupDocStateChanged)
    Q_PROPERTY(bool StartupDocSpecified READ StartupDocSpecified WRITE setStartupDocSpecified NOTIFY
                   startupDocStateChanged)
public:
    explicit QXAppDelegateBase(QObject* parent = nullptr);
    ~QXAppDelegateBase() override;

    // The application's delegate (the most recently made one still alive).
    static QXAppDelegateBase* applicationDelegate();

    // --- fixed values ---
    QString appName() const { return m_appName; }
    QString vendorName() const { return m_vendorName; }
    QString releaseString() const { return m_releaseString; }

    // --- state ---
    bool documentIsOpening() const { return m_documentIsOpening; }
    void setDocumentIsOpening(bool opening) { m_documentIsOpening = opening; }
    QString StartupDocPathMessageString() const { return m_startupDocPathMessageString; }
    void setStartupDocPathMessageString(const QString& message);
    bool StartupDocSpecified() const { return m_startupDocSpecified; }
    void setStartupDocSpecified(bool specified);

    QWidget* prefWindow() const { return m_prefWindow.data(); }
    // The window that shows a check for updates the user asked for (made when launch
    // begins; null before).
    UpdateCheckProgressWindow* updateProgressWindow() const { return m_updateProgressWindow.get(); }
    void setPrefWindow(QWidget* window);

    // --- launch ---

    // The whole launch: applicationWillFinishLaunching, the files given (or an untitled
    // document when applicationShouldOpenUntitledFile says so), applicationDidFinishLaunching.
    void launch(const QStringList& files);
    // A later launch handed over its files; without files it asks the application to come
    // forward (a new untitled document when no document is open and the preference says so).
    void handOver(const QStringList& files);

    virtual void applicationWillFinishLaunching();
    virtual void applicationDidFinishLaunching();
    virtual bool applicationShouldOpenUntitledFile();

    // --- start-up action ---
    void executeDocumentStartupAsInPref();
    void newDocIfNoDocOpened();
    void openDialogIfNoDocOpened();
    virtual QStringList allowedStartupDocExtensions() const;

    // --- start-up document preference actions ---
    void selectStartupDoc();
    void testOpenStartupDoc();
    void showInFinderStartupDoc();
    void clearStartupSelectedDoc();
    void UseFrontDocumentAsStartupDoc();

    // --- preferences and support ---
    void openPreferences();
    // Opens the preferences at the pane of the sender's tag (an integer "tag" property or
    // a QAction's data), or at pane `index`; an index outside the panes leaves the pane.
    void openPreferencesAtSenderTagTab(QObject* sender);
    void openPreferencesAtTab(int index);
    // The tagline and the name of the user guide ("Keymora User Guide").
    QString getAppStantment() const;
    QString getUserGuideName() const;
    // Opens the user guide (an HTML page shipped with the program) in the user's browser;
    // a guide that cannot be found or written out opens nothing.
    void openUserGuide();

    // --- other actions ---
    // The update check, on request ("Software Update…").
    virtual void checkForLastReleaseAvailable();
    // Quit: every document is asked to close first; a document kept open cancels.
    void terminate();

    // Shows the start window when it is needed and hides it when not, checked on the next
    // pass of the event loop.
    void scheduleStartWindowCheck();
    // No start-up action waits, no application-modal panel or alert is up, the application
    // is not quitting, and no document window shows (held by a sheet or not).
    bool needsStartWindow() const;
    // The start window (made on first use) and the recent documents.
    StartWindow* startWindow();
    RecentDocuments* recentDocuments() const { return m_recentDocuments; }

    // The texts of the start-up alerts.
    static AlertRequest refusedAccessAlert();
    static AlertRequest missingDocumentAlert();
    // A start-up document was chosen, but nothing is found at `path` (where it was) nor
    // renamed beside it.
    static AlertRequest startupDocumentNotFoundAlert(const QString& path);

signals:
    void startupDocStateChanged();

protected:
    // Moves a window that is about to be shown to the middle of its screen.
    static void centerOnScreen(QWidget* window);
    // Runs `action` once after `milliseconds` on the main thread (tests replace it).
    virtual void scheduleOneShot(int milliseconds, std::function<void()> action);
    // The update check at launch (daily, as the preferences say).
    virtual void startUpdateCheckAtLaunch();
    // A window of the application's own (not a document's): the application's shortcuts
    // (quit, the password generator, new, open) work in it as in every document window.
    void watchWindow(QWidget* window);
    // Ends the application's event loop.
    virtual void quitApplication();
    // Keeps a window out of the window list.
    static void excludeFromWindowsMenu(QWidget* window);
    // Where the user guide is read from, and the folder it is written out to for the
    // browser.
    virtual QString userGuideResourcePath() const;
    virtual QString userGuideFolder() const;

private:
    QString m_appName;
    QString m_vendorName;
    QString m_releaseString;
    QString m_startupDocPathMessageString;
    bool m_startupDocSpecified = true;
    bool m_documentIsOpening = false;
    QPointer<QWidget> m_prefWindow;
    std::unique_ptr<UpdateCheckProgressWindow> m_updateProgressWindow;
    int m_pendingStartupActions = 0;
    bool m_launched = false;
    bool m_startWindowCheckQueued = false;
    bool m_quitting = false;
    QPointer<StartWindow> m_startWindow;
    RecentDocuments* m_recentDocuments = nullptr;
    QObject* m_windowWatcher = nullptr;

    void updateStartWindow();
    static bool applicationModalIsUp();
    // A document's window is shown.
    static bool documentWindowShown();
    // The application-modal widget up now is this window or one of its own.
    static bool holdsModal(const QWidget* window);

    // Resolves the stored start-up bookmark, renewing it when stale. `resolveAgain`:
    // continue with the renewed bookmark's location (else with the first one).
    struct StartupLocation {
        bool ok = false;     // the stored bookmark resolved
        bool found = false;  // ... to a non-empty path
        QString path;        // the location to use (empty when a renewed one led nowhere)
    };
    StartupLocation resolveStartupBookmark(bool resolveAgain);
    void openStartupDocument();
    void runStartupAlert(const AlertRequest& request);
    void registerActions();
};
