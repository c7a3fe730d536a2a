#include "shell/myappdelegate.h"
#include "shell/registered_defaults.h"

#include "support/temporary_user_defaults.h"
#include "shell/generator/qxqualityview.h"
#include "support/fake_pasteboard.h"
#include "toolkit/url/qxtextfieldext.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <memory>

namespace {

class MainInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { delegate = std::make_unique<MyAppDelegate>(); }

    template <typename T>
    T* find(QWidget* window, const char* name)
    {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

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
    EXPECT_EQ(startup->currentData().toInt(), 0);
    startup->setCurrentIndex(startup->findData(3));
    EXPECT_EQ(defaults->integerForKey(DefaultsKey::StartupActionTag), 3);

    auto* autolock = find<QCheckBox>(window, "autolocBackgroundEnabledCheck");
    ASSERT_NE(autolock, nullptr);
    EXPECT_FALSE(autolock->isChecked());
    defaults->setBool(DefaultsKey::autolocBackgroundEnabled, true);
    EXPECT_TRUE(autolock->isChecked());

    auto* sortRule = find<QComboBox>(window, "tableSortComparePopup");
    ASSERT_NE(sortRule, nullptr);
    EXPECT_EQ(sortRule->currentData().toInt(), 2);

    // The default family shows even where it is not installed.
    auto* family = find<QComboBox>(window, "tableFontFamilyPopup");
    ASSERT_NE(family, nullptr);
    delegate->buildUpFontMenuAndBindProgrammatically();
    EXPECT_EQ(family->currentText(), "Lucida Grande");
    EXPECT_EQ(defaults->stringForKey(DefaultsKey::tableFontFamily), "Lucida Grande");

    // The start-up document's message follows the delegate.
    auto* message = find<QLabel>(window, "startupDocPathMessageLabel");
    ASSERT_NE(message, nullptr);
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
    ASSERT_TRUE(type && length && secure && clear && stack && visible);
    EXPECT_NE(window->findChild<QWidget*>("pwQualityView"), nullptr);
    EXPECT_EQ(type->currentData().toInt(), 40);
    EXPECT_EQ(length->value(), 12);
    EXPECT_EQ(secure->echoMode(), QLineEdit::Password);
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
    EXPECT_EQ(level->text(), "1/10");
    EXPECT_EQ(stars->qualityValue(), 1);
    for (const QChar c : delegate->password4PasswordMaker())
        EXPECT_TRUE(c.isDigit());

    delegate->setPwLength4PasswordMaker(100);
    delegate->calcNewPasswordInPasswordMaker();
    EXPECT_EQ(delegate->password4PasswordMaker().size(), 42);
    EXPECT_EQ(delegate->pwLength4PasswordMaker(), 100);
    window->hide();
}

TEST_F(MainInterfaceTest, DefaultLookAlikeCharactersComeBack)
{
    defaults->setString(DefaultsKey::noCharStringDisambiguator, "xyz");
    EXPECT_TRUE(delegate->performAction("useDefaulltCharsForDisambiguator", nullptr));
    EXPECT_EQ(defaults->stringForKey(DefaultsKey::noCharStringDisambiguator), "0O1lI");
}

} // namespace
