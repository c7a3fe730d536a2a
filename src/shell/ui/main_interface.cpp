/*
 * Builds the preferences and password generator windows from their generated forms and wires up
 * their controls. Most preference controls are bound two-way to user-default keys through
 * DefaultsBinding, and buttons forward their clicks to the delegate's performAction by command
 * name. The automatic-lock pair and the start-up document buttons also listen to
 * UserDefaults::changed, so they follow changes made elsewhere. The generator window takes its
 * starting state from the delegate, writes each change back to it, and redraws on
 * passwordMakerChanged. Pop-ups get their item tags before they are bound by tag or searched with
 * findData.
 */
#include "shell/ui/main_interface.h"

#include "platform/defaults/defaults_binding.h"
#include "platform/defaults/user_defaults.h"
#include "shell/application_commands.h"
#include "shell/myappdelegate.h"
#include "shell/generator/qxqualityview.h"
#include "shell/preferences/mypreftoolbardelegate.h"
#include "shell/registered_defaults.h"
#include "toolkit/fields/secret_field_guard.h"
#include "toolkit/url/qxtextfieldext.h"

#include "ui_PasswordMakerWindow.h"
#include "ui_PreferencesWindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVariantMap>

namespace MainInterface {

void applyItemTags(QComboBox* popup)
{
    // Example: "10,,20 " splits into "10" and "20 " because SkipEmptyParts drops the empty piece,
    // so items 0 and 1 get the tags 10 and 20.
    const QStringList tags = popup->property("itemTags").toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The loop stops at whichever runs out first, items or tags; extra tags or extra items are
    // ignored.
    for (int i = 0; i < popup->count() && i < tags.size(); ++i) {
        bool ok = false;
        const qint64 tag = tags.at(i).trimmed().toLongLong(&ok);
        // A piece that is not an integer after trimming leaves that item's data unset, without
        // shifting the tags that follow.
        if (ok)
            popup->setItemData(i, tag);
    }
}

namespace {

// Makes a button send an action of the delegate.
void sendAction(QAbstractButton* button, MyAppDelegate* delegate, const QString& action)
{
    // The delegate is the connection's context, so the link ends when the delegate is destroyed;
    // the button is passed along as the action's sender.
    QObject::connect(button, &QAbstractButton::clicked, delegate,
                     [delegate, action, button] { delegate->performAction(action, button); });
}

void fillFontFamilies(QComboBox* popup, MyAppDelegate* delegate)
{
    // The stored family is read before the pop-up is cleared, so it can be put back if the list
    // lacks it.
    const QString chosen = UserDefaults::standard()->stringForKey(DefaultsKey::tableFontFamily);
    popup->clear();
    // Each entry of the delegate's font list is a map whose "font" value is the family name.
    for (const QVariant& entry : delegate->fontFamilyArray())
        popup->addItem(entry.toMap().value(QStringLiteral("font")).toString());
    // A family that is not installed (the default one, on most systems) still shows.
    if (!chosen.isEmpty() && popup->findText(chosen) < 0)
        popup->insertItem(0, chosen);
}

// The automatic lock as it takes effect: a delay under one second turns it off and one under
// 30 s acts as 30 s. The delay offers 30 s and more (the box's minimum); the check box shows
// the lock on only when it is, and turning it on over a delay that would keep it off stores
// the delay shown.
void bindAutomaticLock(QAbstractButton* check, QSpinBox* delay)
{
    // The spin box writes the interval directly. The check box is wired by hand below, because its
    // shown state depends on two keys.
    DefaultsBinding::bindInteger(delay, DefaultsKey::autolocBackgroundInterval);
    check->setCheckable(true);
    const auto show = [check, delay] {
        UserDefaults* defaults = UserDefaults::standard();
        // Example: enabled is true but the interval is 0, so the check box shows off and the delay
        // is disabled.
        const bool on = defaults->boolForKey(DefaultsKey::autolocBackgroundEnabled)
                        && defaults->integerForKey(DefaultsKey::autolocBackgroundInterval) >= 1;
        // Signals are blocked while the state is set, so showing a stored value does not fire
        // toggled and write the defaults back.
        const QSignalBlocker block(check);
        check->setChecked(on);
        delay->setEnabled(on);
    };
    show();
    // Reacts to any writer of the two keys, including the toggled handler below, whose writes call
    // show again.
    QObject::connect(UserDefaults::standard(), &UserDefaults::changed, check, [show](const QString& key) {
        if (key == DefaultsKey::autolocBackgroundEnabled || key == DefaultsKey::autolocBackgroundInterval)
            show();
    });
    QObject::connect(check, &QAbstractButton::toggled, check, [delay](bool checked) {
        UserDefaults* defaults = UserDefaults::standard();
        // Example: the stored interval is 0 and the spin box, clamped by its minimum, shows 30.
        // Turning the lock on first stores 30, then sets enabled, so the lock takes effect at 30
        // s.
        if (checked && defaults->integerForKey(DefaultsKey::autolocBackgroundInterval) < 1)
            defaults->setInteger(DefaultsKey::autolocBackgroundInterval, delay->value());
        // The flag is written after the interval, so the changed notification for the flag already
        // sees a usable interval.
        defaults->setBool(DefaultsKey::autolocBackgroundEnabled, checked);
    });
}

} // namespace

QWidget* createPreferencesWindow(MyAppDelegate* delegate)
{
    // Created without a parent; load() hands it to the delegate.
    auto* window = new QWidget;
    // The lambdas below copy this struct of widget pointers, so they keep working after the
    // function returns; the widgets themselves belong to the window.
    Ui::PreferencesWindow ui;
    ui.setupUi(window);
    using namespace DefaultsBinding;

    // The items get their tags before bindTag ties the pop-up to the stored tag.
    applyItemTags(ui.startupActionPopup);
    bindTag(ui.startupActionPopup, DefaultsKey::StartupActionTag);
    // The message, and the buttons that act on a chosen document only while one is chosen.
    auto showStartupState = [ui, delegate] {
        ui.startupDocPathMessageLabel->setText(delegate->StartupDocPathMessageString());
        // The buttons need both the delegate's report that a document is specified and stored
        // bookmark data; if either is missing, all three are disabled.
        const bool chosen = delegate->StartupDocSpecified() &&
                            !UserDefaults::standard()->dataForKey(DefaultsKey::StartupSelectedDocBookmark).isEmpty();
        for (QWidget* button : {static_cast<QWidget*>(ui.testOpenStartupDocButton),
                                static_cast<QWidget*>(ui.showInFinderStartupDocButton),
                                static_cast<QWidget*>(ui.clearStartupSelectedDocButton)})
            button->setEnabled(chosen);
    };
    // Runs now, then on the delegate's state signal and on each change of the bookmark key, so the
    // label and buttons follow changes from either source.
    showStartupState();
    QObject::connect(delegate, &QXAppDelegateBase::startupDocStateChanged, window, showStartupState);
    QObject::connect(UserDefaults::standard(), &UserDefaults::changed, window, [showStartupState](const QString& key) {
        if (key == DefaultsKey::StartupSelectedDocBookmark)
            showStartupState();
    });
    sendAction(ui.selectStartupDocButton, delegate, ApplicationCommand::selectStartupDoc);
    sendAction(ui.testOpenStartupDocButton, delegate, ApplicationCommand::testOpenStartupDoc);
    sendAction(ui.showInFinderStartupDocButton, delegate, ApplicationCommand::showInFinderStartupDoc);
    sendAction(ui.clearStartupSelectedDocButton, delegate, ApplicationCommand::clearStartupSelectedDoc);

    // The list is filled first, so the stored family is among the items when the pop-up is bound.
    fillFontFamilies(ui.tableFontFamilyPopup, delegate);
    bindCurrentText(ui.tableFontFamilyPopup, DefaultsKey::tableFontFamily);
    bindDouble(ui.tableFontSizeField, DefaultsKey::tableFontSize);
    bindChecked(ui.tableFontBoldCheck, DefaultsKey::tableFontBold);
    bindChecked(ui.tableFontItalicCheck, DefaultsKey::tableFontItalic);

    bindChecked(ui.enableDisambiguatorCheck, DefaultsKey::enableDisambiguator);
    bindText(ui.noCharStringDisambiguatorField, DefaultsKey::noCharStringDisambiguator);
    sendAction(ui.useDefaulltCharsForDisambiguatorButton, delegate, ApplicationCommand::useDefaulltCharsForDisambiguator);

    // The lock pair goes through the helper above rather than a plain binding, because its check
    // box reflects two keys.
    bindAutomaticLock(ui.autolocBackgroundEnabledCheck, ui.autolocBackgroundIntervalField);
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
                         // Signals are blocked while the pop-up is refilled, so clearing it and
                         // adding items emit no index or text changes to its listeners.
                         const QSignalBlocker block(popup);
                         fillFontFamilies(popup, delegate);
                         const int index = popup->findText(UserDefaults::standard()->stringForKey(DefaultsKey::tableFontFamily));
                         // After the refill the stored family is in the list unless it is empty;
                         // for an empty family findText gives -1 and nothing is selected.
                         popup->setCurrentIndex(index);
                     });

    // The toolbar of the six panes; the window shows the first one.
    auto* toolbarDelegate = new MyPrefToolbarDelegate(window, ui.myTabView);
    toolbarDelegate->awakeFromNib();
    return window;
}

QWidget* createPasswordMakerWindow(MyAppDelegate* delegate)
{
    auto* window = new QWidget;
    Ui::PasswordMakerWindow ui;
    ui.setupUi(window);
    applyItemTags(ui.pwTypeTagPopup);
    // These starting values are set before the change handlers are connected below, so they
    // neither make a new password nor write back to the delegate. If no item carries the stored
    // tag, findData gives -1 and no type is selected.
    const int typeIndex = ui.pwTypeTagPopup->findData(qint64(delegate->pwTypeTag4PasswordMaker()));
    ui.pwTypeTagPopup->setCurrentIndex(typeIndex);
    ui.pwLengthField->setValue(delegate->pwLength4PasswordMaker());
    ui.pwIsVisibleCheck->setChecked(delegate->pwIsVisible4PasswordMaker());
    delegate->setPwQualityView(ui.pwQualityView);

    // Both fields hold the generated password; copies of either are marked secret.
    QXTextFieldExt* secure = ui.secureTextField4PasswordMaker;
    QXTextFieldExt* clear = ui.unsecureTextField4PasswordMaker;
    clear->setCopiesSecret(true);
    SecretFieldGuard::protect(secure);
    SecretFieldGuard::protect(clear);
    // The stack shows the plain field when visible and the secure field otherwise; both always
    // hold the same text, so switching loses nothing.
    auto showVisibility = [stack = ui.passwordFieldStack, secure, clear](bool visible) {
        stack->setCurrentWidget(visible ? static_cast<QWidget*>(clear) : static_cast<QWidget*>(secure));
    };
    showVisibility(delegate->pwIsVisible4PasswordMaker());
    // The delegate's flag is updated before the stack switches, so it stays in step with what is
    // shown.
    QObject::connect(ui.pwIsVisibleCheck, &QAbstractButton::toggled, window, [delegate, showVisibility](bool visible) {
        delegate->setPwIsVisible4PasswordMaker(visible);
        showVisibility(visible);
    });
    auto showPassword = [delegate, secure, clear, level = ui.passQualityLevelLabel,
                         copy = ui.copyPasswordButton] {
        const QString password = delegate->password4PasswordMaker();
        secure->setText(password);
        clear->setText(password);
        level->setText(delegate->passQualityLevel());
        // Copy stays disabled while the password is empty.
        copy->setEnabled(!password.isEmpty());
    };
    showPassword();
    QObject::connect(delegate, &MyAppDelegate::passwordMakerChanged, window, showPassword);
    QObject::connect(ui.copyPasswordButton, &QAbstractButton::clicked, window,
                     [stack = ui.passwordFieldStack, button = ui.copyPasswordButton] {
                         // Copies from whichever field is on top of the stack; if the current page
                         // is not a QXTextFieldExt, the cast fails and nothing is copied.
                         if (auto* field = qobject_cast<QXTextFieldExt*>(stack->currentWidget()))
                             field->CopyInClipboard(button);
                     });

    // Every change of type or length makes a new password, as "Generate" does.
    QObject::connect(ui.pwTypeTagPopup, &QComboBox::currentIndexChanged, window,
                     [delegate, popup = ui.pwTypeTagPopup](int) {
                         // The tag is the item data set by applyItemTags; an item without data
                         // gives 0.
                         delegate->setPwTypeTag4PasswordMaker(popup->currentData().toInt());
                         delegate->calcNewPasswordInPasswordMaker();
                     });
    // Each value change of the spin box makes a new password.
    QObject::connect(ui.pwLengthField, &QSpinBox::valueChanged, window, [delegate](int length) {
        delegate->setPwLength4PasswordMaker(length);
        delegate->calcNewPasswordInPasswordMaker();
    });
    sendAction(ui.calcNewPasswordButton, delegate, ApplicationCommand::calcNewPasswordInPasswordMaker);
    return window;
}

void load(MyAppDelegate* delegate)
{
    // The preferences window is built first, then the generator window; each is handed to the
    // delegate as soon as it is made.
    delegate->setPrefWindow(createPreferencesWindow(delegate));
    delegate->setPasswordMakerWindow(createPasswordMakerWindow(delegate));
}

} // namespace MainInterface
