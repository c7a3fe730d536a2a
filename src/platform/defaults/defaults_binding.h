#pragma once

// Two-way links between controls and user defaults: the control shows the key's value,
// the user's change is written back at once, and a change of the key made elsewhere (or
// reverting to the initial values) shows in the control. A link lasts as long as its
// control. Reads follow the typed-read rules of UserDefaults.

#include <QString>

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class UserDefaults;

namespace DefaultsBinding {

// A check box (or any checkable button): the key as a flag.
void bindChecked(QAbstractButton* button, const QString& key, UserDefaults* defaults = nullptr);
// A spin box: the key as an integer (a value outside the box's range shows clamped and is
// not written back until the user changes it).
void bindInteger(QSpinBox* box, const QString& key, UserDefaults* defaults = nullptr);
// A spin box of reals: the key as a real.
void bindDouble(QDoubleSpinBox* box, const QString& key, UserDefaults* defaults = nullptr);
// A text field: the key as a string, written when editing ends.
void bindText(QLineEdit* field, const QString& key, UserDefaults* defaults = nullptr);
// A pop-up whose items carry integer tags (item data): the key is the chosen item's tag.
// A stored tag that no item has shows no selection.
void bindTag(QComboBox* popup, const QString& key, UserDefaults* defaults = nullptr);
// A pop-up of strings: the key is the chosen item's text.
void bindCurrentText(QComboBox* popup, const QString& key, UserDefaults* defaults = nullptr);

} // namespace DefaultsBinding
