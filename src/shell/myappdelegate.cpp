#include "shell/myappdelegate.h"

#include "toolkit/color/qxcolorutilosx.h"
#include "toolkit/transformers/qxtransformers.h"

#include "platform/defaults/user_defaults.h"
#include "shell/application_commands.h"
#include "shell/registered_defaults.h"
#include "shell/ui/main_interface.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>

MyAppDelegate::MyAppDelegate(QObject* parent) : QXAppDelegateBase(parent)
{
    initialize(UserDefaults::standard());
    registerValueTransformers();

    // The status-bar item's image is drawn by the desktop in its own colours.
    m_pwMenuIcon = QIcon(QStringLiteral(":/images/pushpull.png"));
    m_pwMenuIcon.setIsMask(true);

    addActionHandler(ApplicationCommand::showPasswordMaker, [this](QObject*) { showPasswordMaker(); });

    // The main interface's windows, with their controls connected to this delegate.
    MainInterface::load(this);
    m_mainInterfaceWindows = {prefWindow(), m_passwordMakerWindow.data()};
}

MyAppDelegate::~MyAppDelegate()
{
    for (const QPointer<QWidget>& window : std::as_const(m_mainInterfaceWindows))
        delete window.data();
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
    // The update checker (release 40302, "Keymora", four mirror addresses) is configured
    // here once it exists.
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
    if (!window->isVisible())
        centerOnScreen(window);
    // A first password is generated here, once the generator exists.
    window->show();
    window->raise();
    window->activateWindow();
}
