#pragma once

// The windows of the main interface: the preferences window and the password generator
// window, laid out in their .ui files, with their controls linked to the user defaults
// and to the application delegate's actions.

class QComboBox;
class QWidget;
class MyAppDelegate;

namespace MainInterface {

// Makes both windows (hidden) and hands them to the delegate, which owns them.
void load(MyAppDelegate* delegate);

QWidget* createPreferencesWindow(MyAppDelegate* delegate);
QWidget* createPasswordMakerWindow(MyAppDelegate* delegate);

// Gives the items of a pop-up the integer tags listed in its "itemTags" property
// ("10,11,20"), as item data.
void applyItemTags(QComboBox* popup);

} // namespace MainInterface
