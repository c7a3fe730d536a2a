#include "shell/ui/main_interface.h"

#include "platform/defaults/defaults_binding.h"
#include "platform/defaults/user_defaults.h"
#include "shell/application_commands.h"
#include "shell/myappdelegate.h"
#include "shell/registered_defaults.h"

#include "ui_PasswordMakerWindow.h"
#include "ui_PreferencesWindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QVariantMap>

namespace MainInterface {

void applyItemTags(QComboBox* popup)
{
    const QStringList tags = popup->property("itemTags").toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < popup->count() && i < tags.size(); ++i) {
        bool ok = false;
        const qint64 tag = tags.at(i).trimmed().toLongLong(&ok);
        if (ok)
            popup->setItemData(i, tag);
    }
}

namespace {

// Makes a button send an action of the delegate.
void sendAction(QAbstractButton* button, MyAppDelegate* delegate, const QString& action)
{
    QObject::connect(button, &QAbstractButton::clicked, delegate,
                     [delegate, action, button] { delegate->performAction(action, button); });
}

void fillFontFamilies(QComboBox* popup, MyAppDelegate* delegate)
{
    const QString chosen = UserDefaults::standard()->stringForKey(DefaultsKey::tableFontFamily);
    popup->clear();
    for (const QVariant& entry : delegate->fontFamilyArray())
        popup->addItem(entry.toMap().value(QStringLiteral("font")).toString());
    // A family that is not installed (the default one, on most systems) still shows.
    if (!chosen.isEmpty() && popup->findText(chosen) < 0)
        popup->insertItem(0, chosen);
}

} // namespace

QWidget* createPreferencesWindow(MyAppDelegate* delegate)
{
    auto* window = new QWidget;
    Ui::PreferencesWindow ui;
    ui.setupUi(window);
    using namespace DefaultsBinding;

    applyItemTags(ui.startupActionPopup);
    bindTag(ui.startupActionPopup, DefaultsKey::StartupActionTag);
    auto showStartupState = [label = ui.startupDocPathMessageLabel, delegate] {
        label->setText(delegate->StartupDocPathMessageString());
    };
    showStartupState();
    QObject::connect(delegate, &QXAppDelegateBase::startupDocStateChanged, ui.startupDocPathMessageLabel, showStartupState);
    sendAction(ui.selectStartupDocButton, delegate, ApplicationCommand::selectStartupDoc);
    sendAction(ui.testOpenStartupDocButton, delegate, ApplicationCommand::testOpenStartupDoc);
    sendAction(ui.showInFinderStartupDocButton, delegate, ApplicationCommand::showInFinderStartupDoc);
    sendAction(ui.clearStartupSelectedDocButton, delegate, ApplicationCommand::clearStartupSelectedDoc);

    fillFontFamilies(ui.tableFontFamilyPopup, delegate);
    bindCurrentText(ui.tableFontFamilyPopup, DefaultsKey::tableFontFamily);
    bindDouble(ui.tableFontSizeField, DefaultsKey::tableFontSize);
    bindChecked(ui.tableFontBoldCheck, DefaultsKey::tableFontBold);
    bindChecked(ui.tableFontItalicCheck, DefaultsKey::tableFontItalic);

    bindChecked(ui.enableDisambiguatorCheck, DefaultsKey::enableDisambiguator);
    bindText(ui.noCharStringDisambiguatorField, DefaultsKey::noCharStringDisambiguator);
    QObject::connect(ui.useDefaulltCharsForDisambiguatorButton, &QAbstractButton::clicked, delegate, [] {
        UserDefaults::standard()->setString(DefaultsKey::noCharStringDisambiguator, QStringLiteral("0O1lI"));
    });

    bindChecked(ui.autolocBackgroundEnabledCheck, DefaultsKey::autolocBackgroundEnabled);
    bindInteger(ui.autolocBackgroundIntervalField, DefaultsKey::autolocBackgroundInterval);
    bindInteger(ui.disposePasswordIconAfterField, DefaultsKey::disposePasswordIconAfter);
    bindChecked(ui.useHudNotifyForCopyCheck, DefaultsKey::useHudNotifyForCopy);
    bindInteger(ui.notifyHudTimerField, DefaultsKey::notifyHudTimer);
    bindInteger(ui.autosavingDelayField, DefaultsKey::autosavingDelay);

    applyItemTags(ui.tableSortComparePopup);
    bindTag(ui.tableSortComparePopup, DefaultsKey::tableSortCompare);

    bindChecked(ui.notifyUpdateCheck, DefaultsKey::notifyUpdate);
    sendAction(ui.checkForLastReleaseAvailableButton, delegate, ApplicationCommand::checkForLastReleaseAvailable);

    // The delegate builds the font list before launch finishes; fill the menu again then.
    QObject::connect(delegate, &MyAppDelegate::fontFamilyArrayChanged, ui.tableFontFamilyPopup,
                     [popup = ui.tableFontFamilyPopup, delegate] {
                         const QSignalBlocker block(popup);
                         fillFontFamilies(popup, delegate);
                         const int index = popup->findText(UserDefaults::standard()->stringForKey(DefaultsKey::tableFontFamily));
                         popup->setCurrentIndex(index);
                     });
    return window;
}

QWidget* createPasswordMakerWindow(MyAppDelegate* delegate)
{
    auto* window = new QWidget;
    Ui::PasswordMakerWindow ui;
    ui.setupUi(window);
    applyItemTags(ui.pwTypeTagPopup);
    const int typeIndex = ui.pwTypeTagPopup->findData(qint64(delegate->pwTypeTag4PasswordMaker()));
    ui.pwTypeTagPopup->setCurrentIndex(typeIndex);
    ui.pwLengthField->setValue(delegate->pwLength4PasswordMaker());
    ui.pwIsVisibleCheck->setChecked(delegate->pwIsVisible4PasswordMaker());
    ui.passwordFieldStack->setCurrentWidget(delegate->pwIsVisible4PasswordMaker() ? ui.unsecureTextField4PasswordMaker
                                                                                  : ui.secureTextField4PasswordMaker);
    QObject::connect(ui.pwIsVisibleCheck, &QAbstractButton::toggled, ui.passwordFieldStack,
                     [stack = ui.passwordFieldStack, clear = ui.unsecureTextField4PasswordMaker,
                      secure = ui.secureTextField4PasswordMaker](bool visible) {
                         stack->setCurrentWidget(visible ? static_cast<QWidget*>(clear) : static_cast<QWidget*>(secure));
                     });
    sendAction(ui.calcNewPasswordButton, delegate, ApplicationCommand::calcNewPasswordInPasswordMaker);
    return window;
}

void load(MyAppDelegate* delegate)
{
    delegate->setPrefWindow(createPreferencesWindow(delegate));
    delegate->setPasswordMakerWindow(createPasswordMakerWindow(delegate));
}

} // namespace MainInterface
