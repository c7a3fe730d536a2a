/*
 * Drives the preferences window and the password generator window of a new MyAppDelegate through
 * their named child widgets. It checks that controls start from the stored defaults, write back to
 * them, and follow them when the defaults change. Further tests tie the lock controls to what the
 * AutoLockTimer does when the application goes inactive. They also tie the update-check box to
 * whether a launch starts a check. A last test, on the ApplicationTest fixture, shows that
 * changing each listed preference leaves an open, saved document unedited.
 */
#include "shell/myappdelegate.h"
#include "shell/registered_defaults.h"

#include "document/window/table_management.h"
#include "shell/auto_lock_timer.h"
#include "shell/update/qxphonehome.h"
#include "shell/update/update_test_server.h"
#include "support/application_fixture.h"
#include "support/fake_alert_presenter.h"

#include "support/temporary_user_defaults.h"
#include "shell/generator/qxqualityview.h"
#include "support/fake_pasteboard.h"
#include "toolkit/url/qxtextfieldext.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

class MainInterfaceTest : public ::testing::Test {
protected:
    // Each test builds its own delegate, and with it its own windows.
    void SetUp() override { delegate = std::make_unique<MyAppDelegate>(); }

    template <typename T>
    T* find(QWidget* window, const char* name)
    {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Declared before delegate, so it is constructed first and destroyed last: the delegate lives
    // entirely while these defaults are in place.
    TemporaryUserDefaults defaults;
    std::unique_ptr<MyAppDelegate> delegate;
};

TEST_F(MainInterfaceTest, PreferencesWindowHasItsSixPanesAndFollowsTheDefaults)
{
    QWidget* window = delegate->prefWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    auto* panes = find<QStackedWidget>(window, "myTabView");
    ASSERT_NE(panes, nullptr);
    EXPECT_EQ(panes->count(), 6);

    auto* startup = find<QComboBox>(window, "startupActionPopup");
    ASSERT_NE(startup, nullptr);
    // The popup keeps each tag as item data, so findData(3) selects by tag rather than by
    // position, and the selection is written straight to the defaults.
    EXPECT_EQ(startup->currentData().toInt(), 0);
    startup->setCurrentIndex(startup->findData(3));
    EXPECT_EQ(defaults->integerForKey(DefaultsKey::StartupActionTag), 3);

    auto* autolock = find<QCheckBox>(window, "autolocBackgroundEnabledCheck");
    ASSERT_NE(autolock, nullptr);
    EXPECT_FALSE(autolock->isChecked());
    // Changing the default after the window exists must update the checkbox: the binding works
    // from defaults to control as well as back.
    defaults->setBool(DefaultsKey::autolocBackgroundEnabled, true);
    EXPECT_TRUE(autolock->isChecked());

    auto* sortRule = find<QComboBox>(window, "tableSortComparePopup");
    ASSERT_NE(sortRule, nullptr);
    EXPECT_EQ(sortRule->currentData().toInt(), 2);

    // The default family shows even where it is not installed.
    auto* family = find<QComboBox>(window, "tableFontFamilyPopup");
    ASSERT_NE(family, nullptr);
    // The family popup is filled by this call; afterwards the popup and the stored default both
    // name the default family, whether or not that font is installed.
    delegate->buildUpFontMenuAndBindProgrammatically();
    EXPECT_EQ(family->currentText(), "Lucida Grande");
    EXPECT_EQ(defaults->stringForKey(DefaultsKey::tableFontFamily), "Lucida Grande");

    // The start-up document's message follows the delegate.
    auto* message = find<QLabel>(window, "startupDocPathMessageLabel");
    ASSERT_NE(message, nullptr);
    // Clearing the selected start-up document puts the prompt text into the label.
    delegate->clearStartupSelectedDoc();
    EXPECT_EQ(message->text(), "Please select a file or change startup option");
}

TEST_F(MainInterfaceTest, PasswordGeneratorWindowStartsFromTheDelegatesState)
{
    QWidget* window = delegate->passwordMakerWindow();
    ASSERT_NE(window, nullptr);
    auto* type = find<QComboBox>(window, "pwTypeTagPopup");
    auto* length = find<QSpinBox>(window, "pwLengthField");
    auto* secure = find<QLineEdit>(window, "secureTextField4PasswordMaker");
    auto* clear = find<QLineEdit>(window, "unsecureTextField4PasswordMaker");
    auto* stack = find<QStackedWidget>(window, "passwordFieldStack");
    auto* visible = find<QCheckBox>(window, "pwIsVisibleCheck");
    // One combined ASSERT after the lookups is enough, since find has already reported which name
    // was missing.
    ASSERT_TRUE(type && length && secure && clear && stack && visible);
    EXPECT_NE(window->findChild<QWidget*>("pwQualityView"), nullptr);
    EXPECT_EQ(type->currentData().toInt(), 40);
    EXPECT_EQ(length->value(), 12);
    EXPECT_EQ(secure->echoMode(), QLineEdit::Password);
    // Hidden and shown passwords are two fields in one stack: the visibility checkbox switches the
    // current field rather than changing an echo mode.
    EXPECT_EQ(stack->currentWidget(), secure); // the password is hidden at first
    visible->setChecked(true);
    EXPECT_EQ(stack->currentWidget(), clear);

    delegate->showPasswordMaker();
    EXPECT_TRUE(window->isVisible());
    window->hide();
}

TEST_F(MainInterfaceTest, PasswordGeneratorMakesRatesAndCopiesPasswords)
{
    QWidget* window = delegate->passwordMakerWindow();
    ASSERT_NE(window, nullptr);
    auto* type = find<QComboBox>(window, "pwTypeTagPopup");
    auto* length = find<QSpinBox>(window, "pwLengthField");
    auto* secure = find<QXTextFieldExt>(window, "secureTextField4PasswordMaker");
    auto* clear = find<QXTextFieldExt>(window, "unsecureTextField4PasswordMaker");
    auto* level = find<QLabel>(window, "passQualityLevelLabel");
    auto* stars = find<QXQualityView>(window, "pwQualityView");
    auto* generate = find<QPushButton>(window, "calcNewPasswordButton");
    auto* copy = find<QPushButton>(window, "copyPasswordButton");
    auto* visible = find<QCheckBox>(window, "pwIsVisibleCheck");
    ASSERT_TRUE(type && length && secure && clear && level && stars && generate && copy && visible);

    // Opening the window makes the first password: type 40, length 12, 4 yellow stars.
    EXPECT_FALSE(copy->isEnabled());
    delegate->showPasswordMaker();
    const QString first = delegate->password4PasswordMaker();
    EXPECT_EQ(first.size(), 12);
    EXPECT_EQ(secure->text(), first);
    EXPECT_EQ(clear->text(), first);
    // The label, the delegate's text and the star view must agree on the same rating.
    EXPECT_EQ(level->text(), "4/10");
    EXPECT_EQ(delegate->passQualityLevel(), "4/10");
    EXPECT_EQ(stars->qualityValue(), 4);
    EXPECT_TRUE(copy->isEnabled());

    // "Generate" makes another one.
    generate->click();
    EXPECT_EQ(delegate->password4PasswordMaker().size(), 12);
    EXPECT_NE(delegate->password4PasswordMaker(), first); // 79^12 possibilities

    // A copy goes to the pasteboard as a secret, shown or hidden.
    FakePasteboard pasteboard;
    // The fake pasteboard, created before the clicks, records each write. One click with the
    // password hidden and one with it shown must give exactly two writes. Both must hold the
    // current password and be marked Secret.
    copy->click();
    visible->setChecked(true);
    EXPECT_TRUE(delegate->pwIsVisible4PasswordMaker());
    copy->click();
    ASSERT_EQ(pasteboard.writes.size(), 2);
    for (const FakePasteboard::Write& write : pasteboard.writes) {
        EXPECT_EQ(write.text, delegate->password4PasswordMaker());
        EXPECT_EQ(write.content, Pasteboard::Content::Secret);
    }

    // Changing the type or the length makes a new password; the length used is clamped
    // to 5..42 and the length typed stays.
    type->setCurrentIndex(type->findData(30));
    EXPECT_EQ(delegate->pwTypeTag4PasswordMaker(), 30);
    length->setValue(3);
    EXPECT_EQ(delegate->pwLength4PasswordMaker(), 3);
    EXPECT_EQ(length->value(), 3);
    EXPECT_EQ(delegate->password4PasswordMaker().size(), 5);
    // At 5 digits the rating drops to 1 of 10, on the label and the stars alike.
    EXPECT_EQ(level->text(), "1/10");
    EXPECT_EQ(stars->qualityValue(), 1);
    for (const QChar c : delegate->password4PasswordMaker())
        EXPECT_TRUE(c.isDigit());

    // Set on the delegate directly, a length of 100 is kept as stored, but the regenerated
    // password uses the upper bound of 42.
    delegate->setPwLength4PasswordMaker(100);
    delegate->calcNewPasswordInPasswordMaker();
    EXPECT_EQ(delegate->password4PasswordMaker().size(), 42);
    EXPECT_EQ(delegate->pwLength4PasswordMaker(), 100);
    window->hide();
}

TEST_F(MainInterfaceTest, DefaultLookAlikeCharactersComeBack)
{
    defaults->setString(DefaultsKey::noCharStringDisambiguator, "xyz");
    // Whatever value is stored, the action reports success and puts the built-in look-alike set
    // back into the defaults.
    EXPECT_TRUE(delegate->performAction("useDefaulltCharsForDisambiguator", nullptr));
    EXPECT_EQ(defaults->stringForKey(DefaultsKey::noCharStringDisambiguator), "0O1lI");
}

// The lock controls offer only what takes effect, and show the lock the application then
// applies when it goes inactive.
TEST_F(MainInterfaceTest, TheLockControlsShowTheLockThatTakesEffect)
{
    QWidget* window = delegate->prefWindow();
    auto* check = find<QCheckBox>(window, "autolocBackgroundEnabledCheck");
    auto* delay = find<QSpinBox>(window, "autolocBackgroundIntervalField");
    auto* label = find<QLabel>(window, "autolocBackgroundIntervalLabel");
    ASSERT_TRUE(check && delay && label);
    // The delay box cannot go below 30, and both the label and the tooltip state that same floor.
    EXPECT_EQ(delay->minimum(), 30);
    EXPECT_TRUE(label->text().contains("30 s")) << label->text().toStdString();
    EXPECT_TRUE(delay->toolTip().contains("30 seconds"));

    // For each stored pair, the expected shown check and delay. Enabled with a stored 1..29 shows
    // 30 and still locks. Enabled with 0 or less shows the check off with 30 in the field.
    // Disabled shows the stored delay if it is 30 or more, otherwise 30.
    const struct {
        bool enabled;
        qint64 stored;
        bool shownOn;
        int shownDelay;
    } cases[] = {
        {true, 120, true, 120}, {true, 45, true, 45}, {true, 10, true, 30}, {true, 1, true, 30},
        {true, 0, false, 30},   {true, -5, false, 30}, {false, 120, false, 120}, {false, 10, false, 30},
    };
    AutoLockTimer* timer = delegate->autoLockTimer();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << " " << c.stored);
        defaults->setBool(DefaultsKey::autolocBackgroundEnabled, c.enabled);
        defaults->setInteger(DefaultsKey::autolocBackgroundInterval, c.stored);
        EXPECT_EQ(check->isChecked(), c.shownOn);
        EXPECT_EQ(delay->value(), c.shownDelay);
        EXPECT_EQ(delay->isEnabled(), c.shownOn);
        // What the shown controls promise is what the lock does.
        timer->applicationStateChanged(Qt::ApplicationActive);
        timer->applicationStateChanged(Qt::ApplicationInactive);
        EXPECT_EQ(timer->isPending(), check->isChecked());
        if (timer->isPending()) {
            EXPECT_EQ(timer->repeatingAutomaticLockTimer()->interval(), delay->value() * 1000);
        }
        // Back to active so that each case starts from the same application state.
        timer->applicationStateChanged(Qt::ApplicationActive);
    }

    // Turning the lock on over a delay that kept it off stores the delay shown: it locks.
    defaults->setBool(DefaultsKey::autolocBackgroundEnabled, true);
    // An enabled lock with a stored delay of 0 shows the check off, as in the table above.
    defaults->setInteger(DefaultsKey::autolocBackgroundInterval, 0);
    ASSERT_FALSE(check->isChecked());
    // The click turns the lock on and also writes the shown 30 as the delay, so the stored pair
    // now actually locks.
    check->click();
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(defaults->boolForKey(DefaultsKey::autolocBackgroundEnabled));
    EXPECT_EQ(defaults->integerForKey(DefaultsKey::autolocBackgroundInterval), 30);
    EXPECT_TRUE(delay->isEnabled());
    // Nothing under 30 s can be typed in.
    delay->setValue(10);
    EXPECT_EQ(delay->value(), 30);
    EXPECT_EQ(defaults->integerForKey(DefaultsKey::autolocBackgroundInterval), 30);
    // Off again: the delay stays as it was for the next time.
    check->click();
    EXPECT_FALSE(defaults->boolForKey(DefaultsKey::autolocBackgroundEnabled));
    EXPECT_FALSE(delay->isEnabled());
    EXPECT_EQ(defaults->integerForKey(DefaultsKey::autolocBackgroundInterval), 30);
}

// "Check for a newer release at launch" unchecked: the launch reaches no server and asks
// nothing, also when no check ever succeeded; checked, a launch checks.
TEST_F(MainInterfaceTest, AnUncheckedUpdateCheckKeepsTheLaunchOffTheNetwork)
{
    FakeAlertPresenter alerts;
    // Every address of the shared update checker points at UpdateTestServer::downUrl(), so no
    // check started here can reach a real server.
    QXPhoneHome* home = QXPhoneHome::sharedPhoneHome();
    const QString down = UpdateTestServer::downUrl();
    home->SetValueAppRelease(40302, "Keymora", down, down, down, down);
    defaults->setInteger(DefaultsKey::StartupActionTag, 4);
    defaults->removeObjectForKey(DefaultsKey::lastCheckDateForUpdate);
    auto* check = find<QCheckBox>(delegate->prefWindow(), "notifyUpdateCheck");
    ASSERT_NE(check, nullptr);
    // The box starts checked; the click stores notifyUpdate as false before the launch reads it.
    ASSERT_TRUE(check->isChecked());
    check->click();
    ASSERT_FALSE(defaults->boolForKey(DefaultsKey::notifyUpdate));

    delegate->launch({});
    // A check starts within the launch when it starts at all.
    EXPECT_FALSE(home->isChekingUpdateSystem());
    // One pass of the event loop lets anything the launch posted run before the test asserts that
    // no alert or modal dialog appeared.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Checked again, the next launch checks (unseen).
    check->click();
    ASSERT_TRUE(defaults->boolForKey(DefaultsKey::notifyUpdate));
    // A second delegate stands for the next launch and reads the notifyUpdate value now stored as
    // true.
    MyAppDelegate next;
    next.launch({});
    EXPECT_TRUE(home->isChekingUpdateSystem());
    // The running check is cancelled so it does not outlive the test, and the checker must report
    // it stopped at once.
    home->cancelCheck();
    EXPECT_FALSE(home->isChekingUpdateSystem());
    EXPECT_TRUE(alerts.requests.isEmpty());
}

} // namespace

namespace {

using namespace application_testing;

// A preference is no edit of a document: the file stores none of them. The document keeps
// showing what they say (its order follows the comparison rule) and stays unedited.
TEST_F(ApplicationTest, ChangingPreferencesLeavesTheOpenDocumentUnedited)
{
    defaults->setInteger(DefaultsKey::StartupActionTag, 4);
    delegate->launch({});
    const QString file = savedFile(QStringLiteral("sorted.kymo"));
    controller.openDocumentWithContentsOfPath(file, true);
    spin();
    auto* doc = qobject_cast<MyDocument*>(controller.documentForPath(file));
    ASSERT_NE(doc, nullptr);
    // The saved file opens encrypted, and decrypting it with kPassword makes its records editable.
    doc->submitPasswordToDecrypt(kPassword);
    spin();
    ASSERT_FALSE(doc->isEncrypted());
    // Two names that the rules order differently, sorted by name, saved.
    for (const QString& name : {QStringLiteral("Zebra"), QStringLiteral("apple")}) {
        // Each name goes into a new row by typing into the detail pane's name field, as a user
        // would.
        doc->performAction(QStringLiteral("addRow"), nullptr);
        spin();
        typeInto(doc->windowParts()->detailPane()->nameField(), name);
    }
    QHeaderView* header = doc->windowParts()->myTableView()->horizontalHeader();
    const int nameColumn = doc->windowParts()->tableManagement()->columnIndex(QStringLiteral("name"));
    // Clicks the middle of the name column's header section to sort by it. latestOrderedColumn
    // then confirms which column the sort used.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(nameColumn) + header->sectionSize(nameColumn) / 2,
                             header->height() / 2));
    spin();
    ASSERT_EQ(doc->windowParts()->tableManagement()->latestOrderedColumn(), QStringLiteral("name"));
    // Saving clears the edited state, so any edited flag seen later can only come from a
    // preference change.
    ASSERT_TRUE(doc->saveDocument());
    spin();
    ASSERT_FALSE(doc->isDocumentEdited());
    // The two names in the order the table shows them.
    const auto shownOrder = [doc] {
        QStringList names;
        // Rows without a name are skipped, so only the two typed names are compared.
        for (const DictionaryPtr& record : doc->context()->recordController()->arrangedObjects())
            if (!record->value(RecordKey::name).toString().isEmpty())
                names << record->value(RecordKey::name).toString();
        return names;
    };
    ASSERT_EQ(shownOrder(), (QStringList{QStringLiteral("apple"), QStringLiteral("Zebra")}));

    QWidget* preferences = delegate->prefWindow();
    // Reports a missing control by its name but returns the lookup result either way.
    const auto child = [preferences](const char* name) {
        QWidget* control = preferences->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    };
    // Each entry names one preference and changes it through its control. The loop checks after
    // each change, so a failure is traced to the change that edited the document.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"the comparison rule",
         [&] {
             auto* popup = static_cast<QComboBox*>(child("tableSortComparePopup"));
             popup->setCurrentIndex(popup->findData(qint64(0)));
             // Under the rule with data 0, Zebra comes first, since 'Z' (90) sorts below 'a' (97)
             // by character code. The default rule had put apple first.
             EXPECT_EQ(shownOrder(), (QStringList{QStringLiteral("Zebra"), QStringLiteral("apple")})); // Z < a
         }},
        {"the font size", [&] { static_cast<QDoubleSpinBox*>(child("tableFontSizeField"))->setValue(18.0); }},
        {"bold", [&] { static_cast<QCheckBox*>(child("tableFontBoldCheck"))->click(); }},
        {"italic", [&] { static_cast<QCheckBox*>(child("tableFontItalicCheck"))->click(); }},
        {"the automatic lock", [&] { static_cast<QCheckBox*>(child("autolocBackgroundEnabledCheck"))->click(); }},
        {"the copy notice", [&] { static_cast<QCheckBox*>(child("useHudNotifyForCopyCheck"))->click(); }},
        {"the look-alike characters", [&] { static_cast<QCheckBox*>(child("enableDisambiguatorCheck"))->click(); }},
        {"the update check", [&] { static_cast<QCheckBox*>(child("notifyUpdateCheck"))->click(); }},
        {"the autosave delay", [&] { static_cast<QSpinBox*>(child("autosavingDelayField"))->setValue(90); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        // The event loop runs first so that reactions arriving after the change are included
        // before the edited flag is read.
        spin();
        EXPECT_FALSE(doc->isDocumentEdited());
    }
}

} // namespace
