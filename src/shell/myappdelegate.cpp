/*
 * Sets up the application at start-up and then keeps serving it. Setup loads the shell's
 * resources, registers the default values and the update mirrors, and registers the value
 * transformers. It also creates the status item for pushed passwords and the auto-lock timer,
 * connects command handlers, and loads the main interface. Later the delegate builds the font
 * family list, gives documents hooks that find the live delegate at call time, locks open
 * documents on the timer's signal, and runs the password generator window. The current generated
 * password is wiped before each replacement and when the delegate is destroyed.
 */
#include "shell/myappdelegate.h"

#include "toolkit/color/qxcolorutilosx.h"
#include "toolkit/transformers/qxtransformers.h"

#include "platform/crypto/secure_bytes.h"
#include "platform/defaults/user_defaults.h"
#include "platform/documents/document_controller.h"
#include "platform/services/status_item.h"
#include "shell/auto_lock_timer.h"
#include "shell/password_status_item.h"
#include "shell/generator/qxpasswordmaker.h"
#include "shell/generator/qxqualityview.h"
#include "shell/application_commands.h"
#include "shell/registered_defaults.h"
#include "shell/shell_resources.h"
#include "shell/ui/main_interface.h"
#include "shell/update/qxphonehome.h"
#include "toolkit/appsupport/qxappsupportutility.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>

MyAppDelegate::MyAppDelegate(QObject* parent, std::unique_ptr<StatusItem> statusItem) : QXAppDelegateBase(parent)
{
    ensureShellResources();
    initialize(UserDefaults::standard());
    registerValueTransformers();

    // The pushed password's item, with the "pushpull" image drawn in the desktop's colours.
    m_passwordStatusItem = new PasswordStatusItem(std::move(statusItem), QIcon(), this);
    // When the timer fires, every open document is asked to lock. The timer only follows
    // application state when the running application is a QGuiApplication. Under a bare
    // QCoreApplication the cast gives null.
    m_autoLockTimer = new AutoLockTimer([this] { AutomaticLockAllOpenedDocuments(); }, this);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_autoLockTimer->followApplicationState(app);

    addActionHandler(ApplicationCommand::showPasswordMaker, [this](QObject*) { showPasswordMaker(); });
    addActionHandler(ApplicationCommand::calcNewPasswordInPasswordMaker,
                     [this](QObject*) { calcNewPasswordInPasswordMaker(); });
    addActionHandler(ApplicationCommand::useDefaulltCharsForDisambiguator,
                     [this](QObject*) { useDefaulltCharsForDisambiguator(); });

    // The main interface's windows, with their controls connected to this delegate.
    MainInterface::load(this);
    // Read after MainInterface::load so the list holds the windows that loading set. A window that
    // was never set is stored as a null pointer.
    m_mainInterfaceWindows = {prefWindow(), m_passwordMakerWindow.data()};
}

MyAppDelegate::~MyAppDelegate()
{
    // QPointer turns null once its window has been destroyed elsewhere, and deleting null does
    // nothing. So each remaining window is deleted exactly once.
    for (const QPointer<QWidget>& window : std::as_const(m_mainInterfaceWindows))
        delete window.data();
    crypto::secureWipe(m_password4PasswordMaker);
}

void MyAppDelegate::initialize(UserDefaults* defaults)
{
    const QVariantMap values = registeredDefaultValues();
    defaults->registerDefaults(values);
    defaults->setInitialValues(values);
    configureUpdateChecker();
}

void MyAppDelegate::configureUpdateChecker()
{
    // The mirrors of the maker's update list, tried in this order.
    static const char* const kUpdateMirrors[] = {
        "https://update1.orvane.com/mac/keymora.plist",
        "https://update2.orvane.com/mac/keymora.plist",
        "https://update3.orvane.com/mac/keymora.plist",
        "https://update4.orvane.com/mac/keymora.plist",
    };
    QXPhoneHome::sharedPhoneHome()->SetValueAppRelease(
        kApplicationReleaseNumber, QStringLiteral("Keymora"), QString::fromLatin1(kUpdateMirrors[0]),
        QString::fromLatin1(kUpdateMirrors[1]), QString::fromLatin1(kUpdateMirrors[2]),
        QString::fromLatin1(kUpdateMirrors[3]));
}

void MyAppDelegate::registerValueTransformers()
{
    // "valueIs0", "valueIs1", "valueIs3", "dictToNSColor", "valueNot0", "ret1ifnot0",
    // "heightAmplifier" and "bool2Num" by name, and every transformer class by its class name.
    registerToolkitValueTransformers();
    registerColorValueTransformers();
}

QStringList MyAppDelegate::allowedStartupDocExtensions() const
{
    return {QStringLiteral("kymo")};
}

void MyAppDelegate::applicationWillFinishLaunching()
{
    QXAppDelegateBase::applicationWillFinishLaunching();
    buildUpFontMenuAndBindProgrammatically();
}

void MyAppDelegate::applicationDidFinishLaunching()
{
    excludeFromWindowsMenu(m_passwordMakerWindow);
    QXAppDelegateBase::applicationDidFinishLaunching();
}

bool MyAppDelegate::validateUserInterfaceItem(UserInterfaceItem&)
{
    return true;
}

MyDocument::ApplicationHooks MyAppDelegate::documentHooks()
{
    MyDocument::ApplicationHooks hooks;
    // Each hook looks up the application delegate when it is called instead of capturing one. With
    // no delegate, the hook does nothing, or returns an empty string for releaseString.
    hooks.setDocumentIsOpening = [](bool opening) {
        if (QXAppDelegateBase* app = QXAppDelegateBase::applicationDelegate())
            app->setDocumentIsOpening(opening);
    };
    hooks.releaseString = [] {
        QXAppDelegateBase* app = QXAppDelegateBase::applicationDelegate();
        return app ? app->releaseString() : QString();
    };
    hooks.startPullPasswordPhase = [](const QString& password, const QObject* from) {
        // qobject_cast gives null when the delegate is not a MyAppDelegate, so the push-and-pull
        // request is dropped instead of reaching a status item that does not exist.
        if (auto* app = qobject_cast<MyAppDelegate*>(QXAppDelegateBase::applicationDelegate()))
            app->passwordStatusItem()->startPullPasswordPhase(password, from);
    };
    hooks.withdrawPushedPassword = [](const QObject* from) {
        if (auto* app = qobject_cast<MyAppDelegate*>(QXAppDelegateBase::applicationDelegate()))
            app->passwordStatusItem()->withdrawFrom(from);
    };
    return hooks;
}

bool MyAppDelegate::pullMenuIsOn() const
{
    return m_passwordStatusItem->pullMenuIsOn();
}

QIcon MyAppDelegate::pwMenuIcon() const
{
    return m_passwordStatusItem->pwMenuIcon();
}

void MyAppDelegate::AutomaticLockAllOpenedDocuments()
{
    // In the controller's order; a document that cannot or need not lock ignores the request.
    QList<QPointer<MyDocument>> documents;
    // Collects guarded pointers first and locks in a second pass. If a document is destroyed while
    // another one locks, it reads as null and is skipped. The loop also never walks the
    // controller's live list while locking changes it.
    for (Document* document : DocumentController::shared()->documents()) {
        if (auto* myDocument = qobject_cast<MyDocument*>(document))
            documents.append(myDocument);
    }
    for (const QPointer<MyDocument>& document : std::as_const(documents)) {
        if (document)
            document->lockAutomatically();
    }
}

QVariantList MyAppDelegate::fontFamilyEntries(QStringList families)
{
    // Plain comparison of UTF-16 code units: case-sensitive, not localised.
    std::sort(families.begin(), families.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    QVariantList entries;
    entries.reserve(families.size());
    for (const QString& family : std::as_const(families))
        entries.append(QVariantMap{{QStringLiteral("font"), family}});
    return entries;
}

void MyAppDelegate::buildUpFontMenuAndBindProgrammatically()
{
    m_fontFamilyArray = fontFamilyEntries(QFontDatabase::families());
    emit fontFamilyArrayChanged();
}

void MyAppDelegate::setPasswordMakerWindow(QWidget* window)
{
    m_passwordMakerWindow = window;
    watchWindow(window);
}

void MyAppDelegate::showPasswordMaker()
{
    QWidget* window = m_passwordMakerWindow.data();
    if (!window)
        return;
    // The window is centred and given a password only when it is being opened from hidden. A
    // password is generated only if none exists yet, so reopening the window shows the last
    // password. A window that is already visible is just raised and focused.
    if (!window->isVisible()) {
        centerOnScreen(window);
        if (m_password4PasswordMaker.isEmpty())
            calcNewPasswordInPasswordMaker();
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void MyAppDelegate::setPwQualityView(QXQualityView* view)
{
    m_pwQualityView = view;
}

int MyAppDelegate::CalcQualityValue(int stars)
{
    // Clamps the star count to 2..11 and subtracts one, giving 1..10, the range the quality view
    // draws. For example, 0 gives 1, 7 gives 6 and 15 gives 10.
    return std::min(std::max(stars, 2), 11) - 1;
}

void MyAppDelegate::calcNewPasswordInPasswordMaker()
{
    // The length used, not stored: the field keeps what the user typed.
    const int length = std::clamp(m_pwLength4PasswordMaker, 5, 42);
    const int tag = m_pwTypeTag4PasswordMaker;
    QXPasswordMaker* maker = QXPasswordMaker::sharedPasswordMaker();
    // The old password is wiped before being replaced. If the draw fails, the new password may be
    // empty, but the rating is still worked out from the tag and the clamped length.
    crypto::secureWipe(m_password4PasswordMaker);
    m_password4PasswordMaker = maker->generatePasswordType(tag, length);
    const int quality = CalcQualityValue(QXPasswordMaker::calcStarNumberFromTypeTag(tag, length));
    // For example, a quality of 6 is shown as "6/10".
    m_passQualityLevel = QStringLiteral("%1/10").arg(quality);
    if (m_pwQualityView)
        m_pwQualityView->SetQualityValue(quality);
    emit passwordMakerChanged();
}

void MyAppDelegate::useDefaulltCharsForDisambiguator()
{
    // Restores the default list of look-alike characters that the generator leaves out when
    // disambiguation is on.
    UserDefaults::standard()->setString(DefaultsKey::noCharStringDisambiguator, QStringLiteral("0O1lI"));
}
