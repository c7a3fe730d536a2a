/*
 * Tests the preferences window built by the app delegate: a toolbar of six pane actions, stacked
 * panes shown at fixed content heights, pane selection by index, the base toolbar delegate with no
 * panes, the tie between each control and its defaults key, and the startup document buttons that
 * follow a stored bookmark. The fixture finds the window's parts with findChild and object names,
 * so the names "myTabView", "prefToolBar" and those of the controls are part of what is checked.
 * Heights are measured without the toolbar, by subtracting ToolbarHeightForWindow from the window
 * height.
 */
#include "shell/preferences/mypreftoolbardelegate.h"

#include "shell/myappdelegate.h"
#include "shell/registered_defaults.h"

#include "support/temporary_user_defaults.h"
#include "support/fake_workspace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>

#include <memory>

namespace {

class PreferencesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal ASSERT here ends SetUp, and gtest then skips the test body, so the tests never
        // run with null pointers.
        delegate = std::make_unique<MyAppDelegate>();
        window = delegate->prefWindow();
        ASSERT_NE(window, nullptr);
        toolbarDelegate = window->findChild<MyPrefToolbarDelegate*>();
        ASSERT_NE(toolbarDelegate, nullptr);
        panes = window->findChild<QStackedWidget*>("myTabView");
        ASSERT_NE(panes, nullptr);
    }
    void TearDown() override
    {
        // Hides the window so it does not stay visible into the next test.
        if (window)
            window->hide();
    }

    // For the General pane, the window height minus the toolbar height must come to 215.
    int contentHeight() const { return window->height() - toolbarDelegate->ToolbarHeightForWindow(window); }

    // Members are destroyed in reverse order, so the delegate and its window go before the
    // workspace and the temporary defaults.
    TemporaryUserDefaults defaults;
    FakeWorkspace workspace;
    std::unique_ptr<MyAppDelegate> delegate;
    QWidget* window = nullptr;
    MyPrefToolbarDelegate* toolbarDelegate = nullptr;
    QStackedWidget* panes = nullptr;
};

struct PaneCase {
    const char* identifier;
    const char* label;
    const char* pane;
    int height;
};

// The rows are in toolbar order. identifier is the action's object name, and height is the pane's
// content height without the toolbar.
const PaneCase kPanes[] = {
    {"0", "General", "generalPane", 215},
    {"1", "Font", "fontPane", 153},
    {"2", "Password Creation", "passwordCreationPane", 150},
    {"3", "Timing", "timingPane", 424},
    {"4", "Advanced", "advancedPane", 140},
    {"5", "Software Update", "softwareUpdatePane", 150},
};

TEST_F(PreferencesWindowTest, OpensOnTheGeneralPaneAtItsHeight)
{
    QToolBar* toolbar = toolbarDelegate->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->objectName(), "prefToolBar");
    EXPECT_EQ(toolbar->parentWidget(), window);
    EXPECT_EQ(toolbarDelegate->items().size(), 6);
    EXPECT_EQ(window->windowTitle(), "General");
    EXPECT_EQ(panes->currentWidget()->objectName(), "generalPane");
    EXPECT_TRUE(toolbarDelegate->items().first()->isChecked());
    EXPECT_EQ(contentHeight(), 215);
    // Greater than sizeHint minus one, so the toolbar is given at least its preferred height.
    EXPECT_GT(toolbarDelegate->ToolbarHeightForWindow(window), toolbar->sizeHint().height() - 1);
    // A null window is answered with 0 rather than a lookup.
    EXPECT_EQ(toolbarDelegate->ToolbarHeightForWindow(nullptr), 0);
}

TEST_F(PreferencesWindowTest, EachToolbarItemShowsItsPaneAtItsHeight)
{
    // Shows the window first, so its geometry is real when the top edge and width are compared.
    delegate->openPreferences();
    const QList<QAction*> items = toolbarDelegate->items();
    ASSERT_EQ(items.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const PaneCase& c = kPanes[i];
        SCOPED_TRACE(c.label);
        // Taken before each trigger: switching panes may change only the height and must keep the
        // top edge and the width.
        const int top = window->geometry().top();
        const int width = window->width();
        QAction* item = items.at(i);
        EXPECT_EQ(item->objectName(), c.identifier);
        EXPECT_EQ(item->text(), c.label);
        EXPECT_EQ(item->toolTip(), c.label);
        EXPECT_FALSE(item->icon().isNull());
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(window->windowTitle(), c.label);
        EXPECT_EQ(panes->currentWidget()->objectName(), c.pane);
        EXPECT_EQ(contentHeight(), c.height);
        EXPECT_EQ(window->geometry().top(), top); // the top edge stays
        EXPECT_EQ(window->width(), width);
        // The pane's controls fit in its height.
        window->layout()->activate();
        EXPECT_GE(panes->height(), panes->currentWidget()->minimumSizeHint().height());
    }
}

TEST_F(PreferencesWindowTest, PaneByIndexIgnoresIndexesOutOfRange)
{
    toolbarDelegate->SetPanelTab(3);
    EXPECT_EQ(window->windowTitle(), "Timing");
    EXPECT_EQ(contentHeight(), 424);
    // 6 is one past the last pane, and -1 and 1000 lie further out. Each must leave index 3, its
    // title and its 424 height unchanged.
    for (int index : {6, -1, 1000}) {
        toolbarDelegate->SetPanelTab(index);
        EXPECT_EQ(window->windowTitle(), "Timing");
        EXPECT_EQ(panes->currentIndex(), 3);
        EXPECT_EQ(contentHeight(), 424);
    }
    // Opening at a pane shows the window there; a later opening keeps it.
    window->hide();
    delegate->openPreferencesAtTab(5);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Software Update");
    window->hide();
    delegate->openPreferences();
    EXPECT_EQ(window->windowTitle(), "Software Update");

    // The action reads the pane index from the sender's "tag" property. Here 1 selects Font.
    QObject sender;
    sender.setProperty("tag", 1);
    EXPECT_TRUE(delegate->performAction("openPreferencesAtSenderTagTab", &sender));
    EXPECT_EQ(window->windowTitle(), "Font");
}

TEST_F(PreferencesWindowTest, TheBaseKnowsNoPanes)
{
    QWidget plain;
    QStackedWidget stack(&plain);
    // Built on a bare widget and an empty stack, so it has no heights, keys or items. The calls
    // below only have to return without showing anything.
    QXPrefToolbarDelegate base(&plain, &stack);
    EXPECT_TRUE(base.heightArray().isEmpty());
    EXPECT_TRUE(base.returnAllkeys().isEmpty());
    EXPECT_EQ(base.toolbarItemForItemIdentifier("0"), nullptr);
    // "6" is one past the last identifier, "5", so the subclass also answers null.
    EXPECT_EQ(toolbarDelegate->toolbarItemForItemIdentifier("6"), nullptr);
    base.awakeFromNib(); // no items: nothing to show
    base.SetPanelTab(0);
}

// Each control writes its key when the user changes it, and shows the key again when it
// changes back.
TEST_F(PreferencesWindowTest, EveryControlChangesItsDefaultAndBack)
{
    // Kind picks the widget class setControl casts the found control to, so each row's kind must
    // match the control's real class.
    enum class Kind { Check, Integer, Real, Text, Tag };
    const struct {
        const char* control;
        QString key;
        Kind kind;
        QVariant changed;
    } controls[] = {
        {"startupActionPopup", DefaultsKey::StartupActionTag, Kind::Tag, qint64(2)},
        {"tableFontSizeField", DefaultsKey::tableFontSize, Kind::Real, 14.0},
        {"tableFontBoldCheck", DefaultsKey::tableFontBold, Kind::Check, true},
        {"tableFontItalicCheck", DefaultsKey::tableFontItalic, Kind::Check, true},
        {"enableDisambiguatorCheck", DefaultsKey::enableDisambiguator, Kind::Check, true},
        {"noCharStringDisambiguatorField", DefaultsKey::noCharStringDisambiguator, Kind::Text, QString("Il1")},
        {"autolocBackgroundEnabledCheck", DefaultsKey::autolocBackgroundEnabled, Kind::Check, true},
        {"autolocBackgroundIntervalField", DefaultsKey::autolocBackgroundInterval, Kind::Integer, qint64(300)},
        {"disposePasswordIconAfterField", DefaultsKey::disposePasswordIconAfter, Kind::Integer, qint64(45)},
        {"useHudNotifyForCopyCheck", DefaultsKey::useHudNotifyForCopy, Kind::Check, false},
        {"notifyHudTimerField", DefaultsKey::notifyHudTimer, Kind::Integer, qint64(25)},
        {"autosavingDelayField", DefaultsKey::autosavingDelay, Kind::Integer, qint64(60)},
        {"tableSortComparePopup", DefaultsKey::tableSortCompare, Kind::Tag, qint64(0)},
        {"notifyUpdateCheck", DefaultsKey::notifyUpdate, Kind::Check, false},
    };
    // Drives a control the way a change by the user would, so that its handler writes the defaults
    // key.
    auto setControl = [](QWidget* control, Kind kind, const QVariant& value) {
        switch (kind) {
        case Kind::Check:
            static_cast<QCheckBox*>(control)->setChecked(value.toBool());
            break;
        case Kind::Integer:
            static_cast<QSpinBox*>(control)->setValue(value.toInt());
            break;
        case Kind::Real:
            static_cast<QDoubleSpinBox*>(control)->setValue(value.toDouble());
            break;
        case Kind::Text: {
            auto* field = static_cast<QLineEdit*>(control);
            field->setText(value.toString());
            // setText does not emit editingFinished, so it is emitted here and the field handles
            // the text as if the user had left the field.
            emit field->editingFinished();
            break;
        }
        case Kind::Tag: {
            auto* popup = static_cast<QComboBox*>(control);
            // findData picks the item whose data equals the tag, for example qint64(2) for
            // startupActionPopup.
            popup->setCurrentIndex(popup->findData(value));
            break;
        }
        }
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.control);
        auto* control = window->findChild<QWidget*>(c.control);
        ASSERT_NE(control, nullptr);
        const QVariant before = defaults->objectForKey(c.key);
        // An unset check box key is restored with setChecked(false) and is then expected to be
        // stored as false.
        const QVariant shownBefore = before.isValid() ? before : QVariant(false); // an absent flag
        setControl(control, c.kind, c.changed);
        // The QVariant comparison also covers the value type, so integer keys are expected back as
        // the qint64 given in changed.
        EXPECT_EQ(defaults->objectForKey(c.key), c.changed);
        setControl(control, c.kind, shownBefore);
        EXPECT_EQ(defaults->objectForKey(c.key), shownBefore);
    }

    // The font family pop-up, and the button that puts the look-alike characters back.
    auto* family = window->findChild<QComboBox*>("tableFontFamilyPopup");
    ASSERT_NE(family, nullptr);
    // The item is added first, because the pop-up's list is not known to contain this family and
    // setCurrentText can only select an existing item.
    family->addItem("Some Family");
    family->setCurrentText("Some Family");
    EXPECT_EQ(defaults->stringForKey(DefaultsKey::tableFontFamily), "Some Family");
    family->setCurrentText("Lucida Grande");
    EXPECT_EQ(defaults->stringForKey(DefaultsKey::tableFontFamily), "Lucida Grande");
    // Replaces the look-alike characters with other text, so the button click can be seen putting
    // back "0O1lI".
    defaults->setString(DefaultsKey::noCharStringDisambiguator, "xyz");
    window->findChild<QPushButton*>("useDefaulltCharsForDisambiguatorButton")->click();
    EXPECT_EQ(defaults->stringForKey(DefaultsKey::noCharStringDisambiguator), "0O1lI");
}

TEST_F(PreferencesWindowTest, StartupDocumentButtonsActOnlyOnAChosenDocument)
{
    auto* open = window->findChild<QPushButton*>("testOpenStartupDocButton");
    auto* show = window->findChild<QPushButton*>("showInFinderStartupDocButton");
    auto* clear = window->findChild<QPushButton*>("clearStartupSelectedDocButton");
    auto* select = window->findChild<QPushButton*>("selectStartupDocButton");
    ASSERT_TRUE(open && show && clear && select);
    EXPECT_FALSE(open->isEnabled()); // nothing chosen yet
    EXPECT_TRUE(select->isEnabled());
    // Only the stored bookmark changes, yet three buttons turn on, so their state follows the
    // defaults key.
    defaults->setData(DefaultsKey::StartupSelectedDocBookmark, "bookmark");
    EXPECT_TRUE(open->isEnabled());
    EXPECT_TRUE(show->isEnabled());
    EXPECT_TRUE(clear->isEnabled());
    // Clearing removes the bookmark, so StartupDocSpecified turns false and the buttons that need
    // a document are disabled again.
    clear->click();
    EXPECT_FALSE(delegate->StartupDocSpecified());
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(clear->isEnabled());
}

} // namespace
