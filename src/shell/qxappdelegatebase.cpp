/*
 * Runs the application's lifetime around the shared document controller: it registers menu
 * commands, launches with or without files, carries out the start-up action chosen in the
 * defaults, keeps the start-up document's bookmark, and shows a start window whenever no document
 * window is visible. The live delegate is reachable through applicationDelegate. Shared state
 * (m_launched, m_quitting, m_pendingStartupActions, m_startWindowCheckQueued) decides whether
 * updateStartWindow may show or hide the start window. Each event that can change that answer
 * calls scheduleStartWindowCheck, which folds repeated calls into one pass on the next turn of the
 * event loop. No check runs until launch has been called.
 */
#include "shell/qxappdelegatebase.h"

#include "platform/defaults/timer_interval.h"
#include "platform/defaults/user_defaults.h"
#include "platform/documents/document.h"
#include "platform/documents/document_controller.h"
#include "platform/files/owner_only_file.h"
#include "platform/services/workspace.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/file_panels.h"
#include "platform/ui/sheets.h"
#include "platform/ui/window_shortcut_guard.h"
#include "shell/application_commands.h"
#include "shell/preferences/qxpreftoolbardelegate.h"
#include "shell/recent_documents.h"
#include "shell/registered_defaults.h"
#include "shell/shell_resources.h"
#include "shell/start_window.h"
#include "shell/startup_bookmarks.h"
#include "shell/update/qxphonehome.h"
#include "shell/update/update_check_progress_window.h"
#include "toolkit/appsupport/qxappsupportutility.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace {

// Set by the constructor and cleared by the destructor only if it still points at that object, so
// with two delegates the later one is the one returned.
QXAppDelegateBase* g_delegate = nullptr;

// Name of the dynamic property that excludeFromWindowsMenu sets to true on a window.
constexpr const char* kExcludedFromWindowsMenu = "excludedFromWindowsMenu";

const QString kPleaseSelectMessage = QStringLiteral("Please select a file or change startup option");
const QString kNotValidMessage = QStringLiteral("Not valid Startup Document selected. Please re-select");
const QString kBookmarkRenewedMessage = QStringLiteral("Bookmark renewed");

// Watches the application's windows: one shown or hidden may call for the start window or
// make it needless.
class WindowWatcher : public QObject {
public:
    explicit WindowWatcher(QXAppDelegateBase* delegate) : QObject(delegate), m_delegate(delegate) {}

protected:
    // Installed on the whole application, it sees every object's events. Only Show and Hide of
    // top-level widgets schedule a check, and returning false lets each event go on to its
    // receiver.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && m_delegate)
                m_delegate->scheduleStartWindowCheck();
            break;
        default: break;
        }
        return false;
    }

private:
    // A QPointer, so the filter does nothing once the delegate is gone.
    QPointer<QXAppDelegateBase> m_delegate;
};

} // namespace

QXAppDelegateBase::QXAppDelegateBase(QObject* parent)
    : QObject(parent),
      m_appName(QStringLiteral("Keymora")),
      m_vendorName(QStringLiteral("Halvorn - Orvane")),
      m_releaseString(QXAppSupportUtility::calcReleaseString(kApplicationReleaseNumber))
{
    g_delegate = this;
    // Every window of the program carries its icon (the window manager's and the taskbar's).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setWindowIcon(applicationIcon());
    // The handlers are registered before the delegate becomes the application responder, so a
    // command dispatched right after finds them.
    registerActions();
    CommandSet::setApplicationResponder(this);
    m_recentDocuments = new RecentDocuments(this);
    // Documents the controller notes as recent go straight into the delegate's list.
    connect(DocumentController::shared(), &DocumentController::recentDocumentNoted, m_recentDocuments,
            &RecentDocuments::noteNewRecentDocument);
    // File > Open Recent of every window lists the delegate's recent documents of the moment.
    CommandRegistry::shared().setMenuProvider(ApplicationMenu::recentDocuments, [](QMenu* menu) {
        // The delegate is looked up when the menu is filled, not captured, so the menu follows the
        // delegate of the moment and stays empty when there is none.
        if (QXAppDelegateBase* delegate = applicationDelegate())
            delegate->recentDocuments()->fillMenu(menu);
    });
}

QXAppDelegateBase::~QXAppDelegateBase()
{
    // The start window is made without a parent (see startWindow), so the delegate deletes it
    // itself. The QPointer yields null if it is already gone, and deleting null does nothing.
    delete m_startWindow.data();
    if (g_delegate == this)
        g_delegate = nullptr;
    if (CommandSet::applicationResponder() == this)
        CommandSet::setApplicationResponder(nullptr);
}

QXAppDelegateBase* QXAppDelegateBase::applicationDelegate()
{
    return g_delegate;
}

void QXAppDelegateBase::setStartupDocPathMessageString(const QString& message)
{
    // The setters emit startupDocStateChanged only on a real change, so setting the same value
    // twice does not notify twice.
    if (m_startupDocPathMessageString == message)
        return;
    m_startupDocPathMessageString = message;
    emit startupDocStateChanged();
}

void QXAppDelegateBase::setStartupDocSpecified(bool specified)
{
    if (m_startupDocSpecified == specified)
        return;
    m_startupDocSpecified = specified;
    emit startupDocStateChanged();
}

void QXAppDelegateBase::setPrefWindow(QWidget* window)
{
    m_prefWindow = window;
    watchWindow(window);
}

void QXAppDelegateBase::watchWindow(QWidget* window)
{
    if (!window)
        return;
    (new CommandSet(window))->addMainMenuShortcuts();
    new WindowShortcutGuard(window);
}

void QXAppDelegateBase::excludeFromWindowsMenu(QWidget* window)
{
    if (window)
        window->setProperty(kExcludedFromWindowsMenu, true);
}

// --- launch ---

void QXAppDelegateBase::launch(const QStringList& files)
{
    // Set first: scheduleStartWindowCheck and needsStartWindow do nothing until this is true.
    m_launched = true;
    DocumentController* controller = DocumentController::shared();
    // UniqueConnection keeps a repeated launch from connecting twice and checking twice per
    // change.
    connect(controller, &DocumentController::documentAdded, this,
            &QXAppDelegateBase::scheduleStartWindowCheck, Qt::UniqueConnection);
    connect(controller, &DocumentController::documentRemoved, this,
            &QXAppDelegateBase::scheduleStartWindowCheck, Qt::UniqueConnection);
    // The filter is made and installed once, however many times launch runs.
    if (!m_windowWatcher) {
        m_windowWatcher = new WindowWatcher(this);
        QCoreApplication::instance()->installEventFilter(m_windowWatcher);
    }
    applicationWillFinishLaunching();
    // Files given at launch take precedence over everything else. With none, StartupActionTag 0
    // opens an untitled document here, and the action that applicationDidFinishLaunching schedules
    // for tag 0 then finds a document and adds none.
    if (!files.isEmpty())
        controller->openFiles(files);
    else if (applicationShouldOpenUntitledFile())
        controller->newDocument();
    applicationDidFinishLaunching();
    // One check after the whole launch shows the start window if nothing visible came of it.
    scheduleStartWindowCheck();
}

// Handles files handed over after launch: the files are opened; with none, the last document's
// windows come forward; failing that, an untitled document is made when StartupActionTag is 0;
// otherwise the first visible top-level window is raised and activated.
void QXAppDelegateBase::handOver(const QStringList& files)
{
    DocumentController* controller = DocumentController::shared();
    if (!files.isEmpty()) {
        controller->openFiles(files);
        return;
    }
    const QList<Document*> documents = controller->documents();
    if (!documents.isEmpty()) {
        documents.constLast()->showWindows();
        return;
    }
    if (applicationShouldOpenUntitledFile()) {
        controller->newDocument();
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

void QXAppDelegateBase::applicationWillFinishLaunching()
{
    // "Software Update…" goes into the application menu, right after its first item.
    excludeFromWindowsMenu(m_prefWindow);
    // Made once; later calls keep the same progress window.
    if (!m_updateProgressWindow) {
        m_updateProgressWindow = std::make_unique<UpdateCheckProgressWindow>(QXPhoneHome::sharedPhoneHome());
        excludeFromWindowsMenu(m_updateProgressWindow.get());
        watchWindow(m_updateProgressWindow.get());
        m_updateProgressWindow->adjustSize();
        centerOnScreen(m_updateProgressWindow.get()); // where it shows each time

    }
    CommandRegistry& registry = CommandRegistry::shared();
    registry.registerCommand({ApplicationCommand::checkForLastReleaseAvailable, QStringLiteral("Software Update\u2026")});
    QList<MenuEntry>& menus = registry.mainMenu();
    // Inserted only when the first main-menu entry is a submenu, and only once, since the loop
    // returns if the command is already listed. min(1, size) puts it after the first item, or
    // first in an empty submenu.
    if (!menus.isEmpty() && menus.first().kind == MenuEntry::Kind::Submenu) {
        QList<MenuEntry>& items = menus.first().items;
        for (const MenuEntry& item : std::as_const(items))
            if (item.action == ApplicationCommand::checkForLastReleaseAvailable)
                return;
        items.insert(std::min<qsizetype>(1, items.size()), MenuEntry::command(ApplicationCommand::checkForLastReleaseAvailable));
    }
}

void QXAppDelegateBase::applicationDidFinishLaunching()
{
    // Read once: a change takes effect at the next launch. Clamped before it becomes a
    // timer interval; zero or less turns autosave off.
    const qint64 delay = UserDefaults::standard()->integerForKey(DefaultsKey::autosavingDelay);
    // Example: a delay of 300 gives 300 seconds; -5 gives 0, which turns autosave off; a huge
    // value is cut to kMaxTimerIntervalSeconds.
    DocumentController::shared()->setAutosavingDelay(
        double(std::clamp<qint64>(delay, 0, qint64(kMaxTimerIntervalSeconds))));
    executeDocumentStartupAsInPref();
    startUpdateCheckAtLaunch();
}

bool QXAppDelegateBase::applicationShouldOpenUntitledFile()
{
    // Tag 0 is the new-untitled-document start-up action, the same value
    // executeDocumentStartupAsInPref handles first.
    return UserDefaults::standard()->integerForKey(DefaultsKey::StartupActionTag) == 0;
}

void QXAppDelegateBase::startUpdateCheckAtLaunch()
{
    QXPhoneHome::sharedPhoneHome()->startupProcedure();
}

void QXAppDelegateBase::checkForLastReleaseAvailable()
{
    QXPhoneHome::sharedPhoneHome()->checkForLastReleaseAvailableWithNotify();
}

void QXAppDelegateBase::quitApplication()
{
    QCoreApplication::quit();
}

void QXAppDelegateBase::scheduleOneShot(int milliseconds, std::function<void()> action)
{
    // The timer is bound to this object, so an action whose delegate is destroyed before it fires
    // never runs.
    QTimer::singleShot(milliseconds, this, std::move(action));
}

// --- start-up action ---

void QXAppDelegateBase::executeDocumentStartupAsInPref()
{
    // 0: a new document after 1 s unless one opened meanwhile; 1: the open panel after 1 s on the
    // same condition; 2: the open panel now; 3: the bookmarked start-up document; any other value
    // does nothing. Cases 0 and 1 raise m_pendingStartupActions so that needsStartWindow says no
    // during the wait.
    switch (UserDefaults::standard()->integerForKey(DefaultsKey::StartupActionTag)) {
    case 0:
        ++m_pendingStartupActions;
        scheduleOneShot(1000, [this] { newDocIfNoDocOpened(); });
        break;
    case 1:
        ++m_pendingStartupActions;
        scheduleOneShot(1000, [this] { openDialogIfNoDocOpened(); });
        break;
    case 2:
        DocumentController::shared()->openDocument();
        scheduleStartWindowCheck();
        break;
    case 3:
        openStartupDocument();
        break;
    default:
        break;
    }
}

void QXAppDelegateBase::newDocIfNoDocOpened()
{
    // Lowered first and never below 0, so the check below already sees the wait as over.
    m_pendingStartupActions = std::max(0, m_pendingStartupActions - 1);
    DocumentController* controller = DocumentController::shared();
    // Skipped when a document arrived during the wait or one is still being opened.
    if (controller->documents().isEmpty() && !m_documentIsOpening)
        controller->newDocument();
    scheduleStartWindowCheck();
}

void QXAppDelegateBase::openDialogIfNoDocOpened()
{
    m_pendingStartupActions = std::max(0, m_pendingStartupActions - 1);
    DocumentController* controller = DocumentController::shared();
    if (controller->documents().isEmpty() && !m_documentIsOpening)
        controller->openDocument();
    scheduleStartWindowCheck();
}

QStringList QXAppDelegateBase::allowedStartupDocExtensions() const
{
    // A list whose only entry is empty; selectStartupDoc skips empty entries, so the base puts no
    // extension filter on the panel.
    return {QString()};
}

// Returns ok false when the stored data does not resolve; otherwise found says whether that first
// resolution gave a path. A stale bookmark is renewed and stored, and with resolveAgain the path
// is replaced by the renewed bookmark's result, empty if that fails, while found keeps the first
// answer.
QXAppDelegateBase::StartupLocation QXAppDelegateBase::resolveStartupBookmark(bool resolveAgain)
{
    StartupBookmarks* bookmarks = StartupBookmarks::shared();
    UserDefaults* defaults = UserDefaults::standard();
    const StartupBookmarks::Resolution first =
        bookmarks->urlForBookmark(defaults->dataForKey(DefaultsKey::StartupSelectedDocBookmark));
    if (!first.ok)
        return {};
    // Fields in order: resolved, a document was found, its path.
    StartupLocation location{true, !first.path.isEmpty(), first.path};
    if (!first.stale)
        return location;

    // Renew a stale bookmark, holding access to the file only while the new one is made.
    const bool access = bookmarks->startAccessingSecurityScopedResource(first.path);
    const QByteArray renewed = bookmarks->bookmarkForURL_RW(first.path);
    if (access)
        bookmarks->stopAccessingSecurityScopedResource(first.path);
    // A renewal that fails keeps the stored bookmark: it still leads to the file.
    if (renewed.isEmpty())
        return location;
    defaults->setData(DefaultsKey::StartupSelectedDocBookmark, renewed);
    // The message tells the preferences the bookmark was replaced; the flag for a chosen document
    // is left unchanged.
    setStartupDocPathMessageString(kBookmarkRenewedMessage);
    if (resolveAgain) {
        const StartupBookmarks::Resolution again = bookmarks->urlForBookmark(renewed);
        location.path = again.ok ? again.path : QString();
    }
    return location;
}

void QXAppDelegateBase::openStartupDocument()
{
    // resolveAgain true: the document is opened from the renewed bookmark when one was made.
    const StartupLocation location = resolveStartupBookmark(true);
    // Only the first resolution decides whether a document was chosen at all; a renewed
    // bookmark that leads nowhere is refused access below.
    if (!location.found) {
        // A chosen document that cannot be found (moved to another folder, deleted) is named;
        // only when none was chosen does the alert say so.
        const QString recorded =
            location.ok ? QString()
                        : StartupBookmarks::shared()->recordedPath(
                            UserDefaults::standard()->dataForKey(DefaultsKey::StartupSelectedDocBookmark));
        ++m_pendingStartupActions;
        // Deferred to the event loop so the alert comes after launch has finished. The pending
        // count holds the start window back until then, and runStartupAlert schedules a check
        // after the alert closes.
        scheduleOneShot(0, [this, recorded] {
            m_pendingStartupActions = std::max(0, m_pendingStartupActions - 1);
            if (recorded.isEmpty()) {
                setStartupDocPathMessageString(kPleaseSelectMessage);
                setStartupDocSpecified(false);
                runStartupAlert(missingDocumentAlert());
            } else {
                setStartupDocPathMessageString(kNotValidMessage);
                setStartupDocSpecified(true);
                runStartupAlert(startupDocumentNotFoundAlert(recorded));
            }
        });
        return;
    }
    StartupBookmarks* bookmarks = StartupBookmarks::shared();
    const QString path = location.path;
    // Access is held only while the document opens; the callback gives it back whatever the
    // outcome.
    if (bookmarks->startAccessingSecurityScopedResource(path)) {
        DocumentController::shared()->openDocumentWithContentsOfPath(
            path, true, [bookmarks, path](Document*, bool) { bookmarks->stopAccessingSecurityScopedResource(path); });
        return;
    }
    // Reached when access is refused, including an empty path from a renewal that led nowhere: the
    // flag stays true because a document was chosen.
    setStartupDocPathMessageString(kNotValidMessage);
    setStartupDocSpecified(true);
    runStartupAlert(refusedAccessAlert());
}

void QXAppDelegateBase::runStartupAlert(const AlertRequest& request)
{
    // The first button, Open Preferences, opens the preferences; any other answer only leads to
    // the start-window check.
    if (AlertPresenter::shared()->runModal(request) == kAlertFirstButtonReturn)
        openPreferences();
    scheduleStartWindowCheck();
}

AlertRequest QXAppDelegateBase::refusedAccessAlert()
{
    AlertRequest request;
    request.messageText =
        QStringLiteral("The system is negating the access to the document selected to be opened at startup");
    request.informativeText =
        QStringLiteral("It must be selected in the preferences or the startup action must be changed");
    request.style = AlertRequest::Style::Warning;
    request.buttons = {QStringLiteral("Open Preferences"), QStringLiteral("Cancel")};
    return request;
}

AlertRequest QXAppDelegateBase::missingDocumentAlert()
{
    AlertRequest request;
    request.messageText = QStringLiteral("Preference was set to open at startup a document without specifying it");
    request.informativeText = QStringLiteral("You can fix the problem in the preferences");
    request.style = AlertRequest::Style::Warning;
    request.buttons = {QStringLiteral("Open Preferences"), QStringLiteral("Cancel")};
    return request;
}

AlertRequest QXAppDelegateBase::startupDocumentNotFoundAlert(const QString& path)
{
    AlertRequest request;
    request.messageText = QStringLiteral("The document selected to be opened at startup could not be found");
    request.informativeText =
        QStringLiteral(
            "It was at \u201C%1\u201D. It may have been moved, renamed or deleted. Select it again in the "
            "preferences or change the startup action.")
            .arg(path);
    request.style = AlertRequest::Style::Warning;
    request.buttons = {QStringLiteral("Open Preferences"), QStringLiteral("Cancel")};
    return request;
}

// --- start-up document preference actions ---

void QXAppDelegateBase::selectStartupDoc()
{
    // A single-file panel over the preferences window, limited to the subclass's non-empty
    // extensions; cancelling leaves the stored choice and messages as they were.
    OpenPanelOptions options;
    for (const QString& extension : allowedStartupDocExtensions())
        if (!extension.isEmpty())
            options.allowedExtensions << extension;
    options.allowsMultipleSelection = false;
    options.canChooseDirectories = false;
    options.prompt = QStringLiteral("Select");
    options.window = m_prefWindow.data();
    const QStringList chosen = FilePanels::shared()->runOpenPanel(options);
    if (chosen.isEmpty())
        return;
    // With single selection the last entry is the only one chosen.
    const QByteArray bookmark = StartupBookmarks::shared()->bookmarkForURL_RW(chosen.constLast());
    // No bookmark could be made: the choice is not stored, and nothing claims it was.
    if (bookmark.isEmpty())
        return;
    UserDefaults::standard()->setData(DefaultsKey::StartupSelectedDocBookmark, bookmark);
    // A successful choice clears any earlier warning and marks a document as specified.
    setStartupDocPathMessageString(QString());
    setStartupDocSpecified(true);
}

void QXAppDelegateBase::testOpenStartupDoc()
{
    // resolveAgain false: after a renewal the path from the stale resolution is used for this
    // test.
    const StartupLocation location = resolveStartupBookmark(false);
    // Unresolvable data ends the test quietly, with no message and no alert.
    if (!location.ok)
        return;
    if (location.path.isEmpty())
        setStartupDocPathMessageString(kPleaseSelectMessage);
    StartupBookmarks* bookmarks = StartupBookmarks::shared();
    const QString path = location.path;
    // When access is not granted nothing opens and no alert is shown; only the message above may
    // have changed.
    if (bookmarks->startAccessingSecurityScopedResource(path))
        DocumentController::shared()->openDocumentWithContentsOfPath(
            path, true, [bookmarks, path](Document*, bool) { bookmarks->stopAccessingSecurityScopedResource(path); });
}

void QXAppDelegateBase::showInFinderStartupDoc()
{
    // The renewed bookmark's path is used, so a renewal that resolves nowhere shows nothing.
    const StartupLocation location = resolveStartupBookmark(true);
    if (!location.ok || location.path.isEmpty())
        return;
    const QFileInfo info(location.path);
    // A path whose file no longer exists opens nothing.
    if (!info.exists())
        return;
    // The file manager opens the folder that holds the document.
    Workspace::shared()->openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

void QXAppDelegateBase::clearStartupSelectedDoc()
{
    UserDefaults::standard()->setData(DefaultsKey::StartupSelectedDocBookmark, QByteArray(""));
    // Leaves the same state the start-up alert sets when no document was chosen.
    setStartupDocPathMessageString(kPleaseSelectMessage);
    setStartupDocSpecified(false);
}

void QXAppDelegateBase::UseFrontDocumentAsStartupDoc()
{
}

// --- other actions ---

void QXAppDelegateBase::centerOnScreen(QWidget* window)
{
    // A window not yet placed on a screen falls back to the primary screen; with no screen at all
    // it stays where it is.
    QScreen* screen = window->screen() ? window->screen() : QApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    // Example: an 800x600 frame on an available area of 1920x1040 at the origin lands with its
    // top-left near (560, 220).
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void QXAppDelegateBase::openPreferences()
{
    QWidget* window = m_prefWindow.data();
    if (!window)
        return;
    // Centred only while hidden, so an open window keeps the place the user gave it.
    if (!window->isVisible())
        centerOnScreen(window);
    // Set at each opening, so the window is kept out of the Windows menu even when setPrefWindow
    // ran before it existed.
    excludeFromWindowsMenu(window);
    window->show();
    window->raise();
    window->activateWindow();
}

void QXAppDelegateBase::openPreferencesAtSenderTagTab(QObject* sender)
{
    if (!sender)
        return;
    const auto* action = qobject_cast<QAction*>(sender);
    // Actions carry the tab in data(), other senders in a "tag" property. A value that does not
    // convert to an int opens nothing; data 3 opens the tab at index 3.
    const QVariant tag = action ? action->data() : sender->property("tag");
    bool ok = false;
    const int index = tag.toInt(&ok);
    if (ok)
        openPreferencesAtTab(index);
}

void QXAppDelegateBase::openPreferencesAtTab(int index)
{
    QWidget* window = m_prefWindow.data();
    if (!window)
        return;
    if (!window->isVisible())
        centerOnScreen(window);
    window->show();
    window->raise();
    window->activateWindow();
    // The toolbar delegate is found among the window's children, where its constructor places it;
    // SetPanelTab ignores an index outside its items.
    if (auto* toolbarDelegate = window->findChild<QXPrefToolbarDelegate*>())
        toolbarDelegate->SetPanelTab(index);
}

QString QXAppDelegateBase::getAppStantment() const
{
    return QStringLiteral("The password manager for macOS and iOS");
}

QString QXAppDelegateBase::getUserGuideName() const
{
    return QStringLiteral("%1 User Guide").arg(m_appName);
}

QString QXAppDelegateBase::userGuideResourcePath() const
{
    // The guide is read from the ":/userguide/" resources under the name getUserGuideName builds
    // from m_appName, with ".html" added.
    return QStringLiteral(":/userguide/") + getUserGuideName() + QStringLiteral(".html");
}

QString QXAppDelegateBase::userGuideFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

void QXAppDelegateBase::openUserGuide()
{
    ensureShellResources();
    QFile guide(userGuideResourcePath());
    const QString folder = userGuideFolder();
    // With no cache folder or no bundled guide nothing opens, and no message is shown.
    if (folder.isEmpty() || !guide.open(QIODevice::ReadOnly))
        return;
    // The browser needs a file of its own: the guide is written out (again) beside the
    // user's cache, readable by the user alone.
    if (!QDir().mkpath(folder))
        return;
    const QString path = QDir(folder).filePath(getUserGuideName() + QStringLiteral(".html"));
    // A failed write opens nothing, so an old copy already in the folder is not shown.
    if (!writeOwnerOnly(path, guide.readAll()))
        return;
    Workspace::shared()->openFile(path);
}

void QXAppDelegateBase::terminate()
{
    // While the documents close one by one, the start window is not called for.
    m_quitting = true;
    // The closing can outlive the delegate; the callback then does nothing.
    QPointer<QXAppDelegateBase> self(this);
    DocumentController::shared()->closeAllDocuments([self](bool allClosed) {
        if (!self)
            return;
        if (allClosed) {
            // The application closes its windows as it ends: the start window lets it.
            if (self->m_startWindow)
                self->m_startWindow->allowClose();
            self->quitApplication();
            return;
        }
        self->m_quitting = false; // a document was kept: the application goes on
        self->scheduleStartWindowCheck();
    });
}

void QXAppDelegateBase::scheduleStartWindowCheck()
{
    // Nothing is queued before launch; while one check is queued, further calls join it.
    if (!m_launched || m_startWindowCheckQueued)
        return;
    m_startWindowCheckQueued = true;
    // The flag is cleared before updateStartWindow, so a check that this pass itself causes queues
    // a new pass.
    QTimer::singleShot(0, this, [this] {
        m_startWindowCheckQueued = false;
        updateStartWindow();
    });
}

bool QXAppDelegateBase::needsStartWindow() const
{
    // Not during launch, quitting, a start-up action still waiting, or an application-modal
    // window; each of these schedules a new check when it ends.
    if (!m_launched || m_quitting || m_pendingStartupActions > 0 || applicationModalIsUp())
        return false;
    // A document window has the menus, also while a sheet holds it: the sheet is answered
    // there, and nothing of the application's stands in front of it meanwhile.
    return !documentWindowShown();
}

bool QXAppDelegateBase::documentWindowShown()
{
    // A document counts only while its window exists and is visible; hidden or windowless
    // documents leave the start window needed.
    for (Document* document : DocumentController::shared()->documents()) {
        QWidget* window = document->window();
        if (window && window->isVisible())
            return true;
    }
    return false;
}

StartWindow* QXAppDelegateBase::startWindow()
{
    if (!m_startWindow) {
        // Made on first need without a parent and reused; its quit request takes the same path as
        // the quit command.
        m_startWindow = new StartWindow(m_recentDocuments);
        excludeFromWindowsMenu(m_startWindow);
        connect(m_startWindow, &StartWindow::quitRequested, this, &QXAppDelegateBase::terminate);
    }
    return m_startWindow;
}

bool QXAppDelegateBase::applicationModalIsUp()
{
    // Only application-modal widgets count; a window-modal sheet on a document window does not
    // stop the start window.
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->windowModality() == Qt::ApplicationModal;
}

bool QXAppDelegateBase::holdsModal(const QWidget* window)
{
    // Walks up from the active modal widget, so a dialog parented to `window`, at any depth,
    // counts as held by it.
    for (const QWidget* w = QApplication::activeModalWidget(); w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

void QXAppDelegateBase::updateStartWindow()
{
    // An application-modal panel or alert (the open panel, a start-up alert) is answered
    // first, with the start window as it is; its caller looks again afterwards. Only a
    // document window that opened meanwhile (files handed over, some of which failed and are
    // named in the alert) sends the start window away at once, unless the modal is its own.
    if (applicationModalIsUp()) {
        if (m_startWindow && m_startWindow->isVisible() && !m_quitting && documentWindowShown()
            && !holdsModal(m_startWindow))
            m_startWindow->hide();
        return;
    }
    if (!needsStartWindow()) {
        // Kept only while quitting, so that the application does not seem to end before it
        // has (a document may still ask its question).
        if (m_startWindow && m_startWindow->isVisible() && !m_quitting)
            m_startWindow->hide();
        return;
    }
    // The first time, this is where the start window is made.
    StartWindow* window = startWindow();
    if (window->isVisible())
        return;
    // Another window of the application that shows (the preferences, the password generator,
    // a check for updates) stays in front of it and keeps the focus.
    QList<QWidget*> others;
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !other->testAttribute(Qt::WA_ShowWithoutActivating)
            && (other->windowType() == Qt::Window || other->windowType() == Qt::Dialog))
            others << other;
    // Taken before showing and kept in a QPointer, since showing can move the focus and the window
    // may go away meanwhile.
    QPointer<QWidget> active = QApplication::activeWindow();
    centerOnScreen(window);
    // The attribute is reset on every showing: with no other window the start window takes the
    // focus, otherwise it appears behind them without taking it.
    window->setAttribute(Qt::WA_ShowWithoutActivating, !others.isEmpty());
    window->show();
    if (others.isEmpty()) {
        window->raise();
        window->activateWindow();
        return;
    }
    // The others go back on top of it, the one that has the focus (or is about to) last,
    // with the focus.
    QWidget* focused = active && active != window && others.contains(active) ? active.data() : others.constFirst();
    for (QWidget* other : std::as_const(others))
        if (other != focused)
            other->raise();
    focused->raise();
    focused->activateWindow();
}

void QXAppDelegateBase::registerActions()
{
    // Opening the panel schedules a check itself, while a new document is caught through the
    // controller's documentAdded signal.
    addActionHandler(StandardCommand::newDocument, [](QObject*) { DocumentController::shared()->newDocument(); });
    addActionHandler(StandardCommand::openDocument, [this](QObject*) {
        DocumentController::shared()->openDocument();
        scheduleStartWindowCheck();
    });
    addActionHandler(StandardCommand::openPreferences, [this](QObject*) { openPreferences(); });
    addActionHandler(ApplicationCommand::openPreferencesAtSenderTagTab,
                     [this](QObject* sender) { openPreferencesAtSenderTagTab(sender); });
    addActionHandler(ApplicationCommand::openUserGuide, [this](QObject*) { openUserGuide(); });
    // Support links: each of two names sends the same request.
    for (const QString& name : {ApplicationCommand::visitUs, ApplicationCommand::webSite})
        addActionHandler(name, [](QObject* sender) { QXAppSupportUtility::visitUs(sender); });
    addActionHandler(ApplicationCommand::visitAppUrl, [](QObject* sender) { QXAppSupportUtility::visitAppUrl(sender); });
    for (const QString& name : {ApplicationCommand::twitter, ApplicationCommand::visitTwitter})
        addActionHandler(name, [](QObject* sender) { QXAppSupportUtility::visitTwitter(sender); });
    for (const QString& name : {ApplicationCommand::emailUs, ApplicationCommand::emailSupport})
        addActionHandler(name, [](QObject* sender) { QXAppSupportUtility::emailUs(sender); });
    addActionHandler(ApplicationCommand::checkForLastReleaseAvailable, [this](QObject*) { checkForLastReleaseAvailable(); });
    // The quit command and the start window's quit request both run terminate, so both close the
    // documents first.
    addActionHandler(StandardCommand::terminate, [this](QObject*) { terminate(); });
    addActionHandler(ApplicationCommand::selectStartupDoc, [this](QObject*) { selectStartupDoc(); });
    addActionHandler(ApplicationCommand::testOpenStartupDoc, [this](QObject*) { testOpenStartupDoc(); });
    addActionHandler(ApplicationCommand::showInFinderStartupDoc, [this](QObject*) { showInFinderStartupDoc(); });
    addActionHandler(ApplicationCommand::clearStartupSelectedDoc, [this](QObject*) { clearStartupSelectedDoc(); });
    addActionHandler(ApplicationCommand::UseFrontDocumentAsStartupDoc, [this](QObject*) { UseFrontDocumentAsStartupDoc(); });
}
