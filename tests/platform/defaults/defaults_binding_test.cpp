/*
 * Tests that the DefaultsBinding helpers tie Qt controls to keys of a UserDefaults store in both
 * directions. A bound control starts out showing the key's value, and the user's changes are
 * written to the store. Changes made to the store by other code then show in the control. Each
 * test gets a fresh store whose file lies in a new temporary folder. The same values are
 * registered both as defaults and as initial values, so revertToInitialValues brings back exactly
 * those. Further cases cover clamping, combo boxes matched by item data or by text, and a control
 * deleted while its key still changes.
 */
#include "platform/defaults/defaults_binding.h"
#include "platform/defaults/user_defaults.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <memory>

namespace {

class DefaultsBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath("binding.ini"));
        defaults->registerDefaults({{"flag", true}, {"count", 120}, {"size", 12.0}, {"text", "0O1lI"}, {"tag", 2}});
        // Registering the values first and then making them the initial values means a later
        // revert restores these same numbers and strings.
        defaults->setInitialValues(defaults->registeredDefaults());
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
};

TEST_F(DefaultsBindingTest, ControlsShowWriteAndFollowTheirKeys)
{
    QCheckBox check;
    QSpinBox spin;
    spin.setRange(0, 1000);
    QDoubleSpinBox real;
    QLineEdit text;
    // Each bind call takes the control, the key and the store. The checks that follow show that
    // binding alone sets the control from the key.
    DefaultsBinding::bindChecked(&check, "flag", defaults.get());
    DefaultsBinding::bindInteger(&spin, "count", defaults.get());
    DefaultsBinding::bindDouble(&real, "size", defaults.get());
    DefaultsBinding::bindText(&text, "text", defaults.get());
    EXPECT_TRUE(check.isChecked());
    EXPECT_EQ(spin.value(), 120);
    EXPECT_DOUBLE_EQ(real.value(), 12.0);
    EXPECT_EQ(text.text(), "0O1lI");

    // The user's changes are written at once (text when editing ends) ...
    check.setChecked(false);
    spin.setValue(30);
    real.setValue(14.5);
    text.setText("Il");
    // A line edit's text is written only when editing ends, so right after setText the store still
    // holds the registered text.
    EXPECT_EQ(defaults->stringForKey("text"), "0O1lI");
    // Emitting editingFinished by hand plays the end of editing; after it, the text reaches the
    // store along with the other three values.
    emit text.editingFinished();
    EXPECT_FALSE(defaults->boolForKey("flag"));
    EXPECT_EQ(defaults->integerForKey("count"), 30);
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("size"), 14.5);
    EXPECT_EQ(defaults->stringForKey("text"), "Il");

    // ... and changes made elsewhere show.
    defaults->revertToInitialValues();
    EXPECT_TRUE(check.isChecked());
    EXPECT_EQ(spin.value(), 120);
    EXPECT_EQ(text.text(), "0O1lI");
}

TEST_F(DefaultsBindingTest, OutOfRangeValuesShowClampedWithoutBeingWritten)
{
    // A user value far above the spin box's range is stored before binding.
    defaults->setInteger("count", 5000000);
    QSpinBox spin;
    spin.setRange(0, 86400);
    DefaultsBinding::bindInteger(&spin, "count", defaults.get());
    // The spin box tops out at 86400, so 5000000 shows as 86400. The store still holds 5000000:
    // showing a clamped value does not write it back.
    EXPECT_EQ(spin.value(), 86400);
    EXPECT_EQ(defaults->integerForKey("count"), 5000000);
}

TEST_F(DefaultsBindingTest, PopupsByTagAndByText)
{
    QComboBox tags;
    tags.addItem("Exactly", 0);
    tags.addItem("By language", 1);
    tags.addItem("Ignoring case", 2);
    // bindTag matches the stored integer against each item's data, not its index, so the
    // registered tag 2 selects the third item.
    DefaultsBinding::bindTag(&tags, "tag", defaults.get());
    EXPECT_EQ(tags.currentIndex(), 2);
    tags.setCurrentIndex(0);
    EXPECT_EQ(defaults->integerForKey("tag"), 0);
    // A tag that no item carries leaves the combo box with no current item (-1), and the store
    // keeps 7 as written.
    defaults->setInteger("tag", 7); // no item has it
    EXPECT_EQ(tags.currentIndex(), -1);
    EXPECT_EQ(defaults->integerForKey("tag"), 7);

    QComboBox fonts;
    fonts.addItems({"DejaVu Sans", "DejaVu Serif"});
    defaults->setString("font", "DejaVu Serif");
    // bindCurrentText matches by the item's text, and choosing another item writes that text.
    DefaultsBinding::bindCurrentText(&fonts, "font", defaults.get());
    EXPECT_EQ(fonts.currentText(), "DejaVu Serif");
    fonts.setCurrentIndex(0);
    EXPECT_EQ(defaults->stringForKey("font"), "DejaVu Sans");
}

TEST_F(DefaultsBindingTest, ALinkEndsWithItsControl)
{
    auto check = std::make_unique<QCheckBox>();
    DefaultsBinding::bindChecked(check.get(), "flag", defaults.get());
    check.reset();
    // After the checkbox is deleted, a change to its key must not reach it; the store still takes
    // the value.
    defaults->setBool("flag", false); // must not touch the deleted control
    EXPECT_FALSE(defaults->boolForKey("flag"));
}

} // namespace
