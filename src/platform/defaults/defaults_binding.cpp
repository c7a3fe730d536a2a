/*
 * Links Qt controls to keys of a UserDefaults object in both directions. Each bind function first
 * resolves the defaults object, then uses follow to show the key's current value in the control
 * and to show it again whenever that key changes. It then connects the control's own change signal
 * so that the user's edits are written back. Every connection uses the control as its context, so
 * the link ends when the control is destroyed.
 */
#include "platform/defaults/defaults_binding.h"

#include "platform/defaults/user_defaults.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace {

UserDefaults* resolved(UserDefaults* defaults)
{
    // A null argument picks the shared standard instance, so every bind function can be called
    // without one.
    return defaults ? defaults : UserDefaults::standard();
}

// Calls `show` now and whenever `key` changes, as long as `control` lives.
template <typename Show>
void follow(QObject* control, UserDefaults* defaults, const QString& key, Show show)
{
    show();
    // The defaults object emits changed for every key, so the lambda filters the changes down to
    // the one key it shows.
    QObject::connect(defaults, &UserDefaults::changed, control, [key, show](const QString& changed) {
        if (changed == key)
            show();
    });
}

} // namespace

namespace DefaultsBinding {

void bindChecked(QAbstractButton* button, const QString& key, UserDefaults* defaults)
{
    UserDefaults* d = resolved(defaults);
    // A QPointer turns null if the defaults object is destroyed, so the write-back lambdas check
    // it before writing.
    QPointer<UserDefaults> target(d);
    button->setCheckable(true);
    follow(button, d, key, [button, d, key] {
        // Blocking the button's signals stops setChecked from emitting toggled, which would write
        // the value it has just read straight back.
        const QSignalBlocker block(button);
        button->setChecked(d->boolForKey(key));
    });
    QObject::connect(button, &QAbstractButton::toggled, button, [target, key](bool checked) {
        if (target)
            target->setBool(key, checked);
    });
}

void bindInteger(QSpinBox* box, const QString& key, UserDefaults* defaults)
{
    UserDefaults* d = resolved(defaults);
    QPointer<UserDefaults> target(d);
    follow(box, d, key, [box, d, key] {
        const QSignalBlocker block(box);
        const qint64 value = d->integerForKey(key);
        // The value is clamped in 64 bits before it is narrowed to int. For example, a stored 500
        // in a box whose range is 0–99 shows as 99, and the blocker keeps that 99 from being
        // written.
        box->setValue(int(std::clamp<qint64>(value, box->minimum(), box->maximum())));
    });
    QObject::connect(box, &QSpinBox::valueChanged, box, [target, key](int value) {
        if (target)
            target->setInteger(key, value);
    });
}

void bindDouble(QDoubleSpinBox* box, const QString& key, UserDefaults* defaults)
{
    UserDefaults* d = resolved(defaults);
    QPointer<UserDefaults> target(d);
    follow(box, d, key, [box, d, key] {
        const QSignalBlocker block(box);
        box->setValue(d->doubleForKey(key));
    });
    QObject::connect(box, &QDoubleSpinBox::valueChanged, box, [target, key](double value) {
        if (target)
            target->setDouble(key, value);
    });
}

void bindText(QLineEdit* field, const QString& key, UserDefaults* defaults)
{
    UserDefaults* d = resolved(defaults);
    QPointer<UserDefaults> target(d);
    follow(field, d, key, [field, d, key] {
        const QSignalBlocker block(field);
        // Comparing first avoids resetting a text that is already the same.
        if (field->text() != d->stringForKey(key))
            field->setText(d->stringForKey(key));
    });
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, target, key] {
        // A write is skipped when the field's text already equals the stored string.
        if (target && target->stringForKey(key) != field->text())
            target->setString(key, field->text());
    });
}

void bindTag(QComboBox* popup, const QString& key, UserDefaults* defaults)
{
    UserDefaults* d = resolved(defaults);
    QPointer<UserDefaults> target(d);
    follow(popup, d, key, [popup, d, key] {
        const QSignalBlocker block(popup);
        const qint64 tag = d->integerForKey(key);
        int index = -1;
        for (int i = 0; i < popup->count(); ++i) {
            // Items without data are passed over, and the first item whose tag matches is chosen;
            // if none matches, the index stays at -1.
            if (popup->itemData(i).isValid() && popup->itemData(i).toLongLong() == tag) {
                index = i;
                break;
            }
        }
        popup->setCurrentIndex(index);
    });
    QObject::connect(popup, &QComboBox::currentIndexChanged, popup, [popup, target, key](int index) {
        // An index of -1 or an item without a tag writes nothing.
        if (target && index >= 0 && popup->itemData(index).isValid())
            target->setInteger(key, popup->itemData(index).toLongLong());
    });
}

void bindCurrentText(QComboBox* popup, const QString& key, UserDefaults* defaults)
{
    UserDefaults* d = resolved(defaults);
    QPointer<UserDefaults> target(d);
    follow(popup, d, key, [popup, d, key] {
        const QSignalBlocker block(popup);
        const QString text = d->stringForKey(key);
        const int index = popup->findText(text);
        // If no item has that text, an editable pop-up shows the text in its edit field and any
        // other pop-up clears its selection.
        if (index >= 0)
            popup->setCurrentIndex(index);
        else if (popup->isEditable())
            popup->setEditText(text);
        else
            popup->setCurrentIndex(-1);
    });
    QObject::connect(popup, &QComboBox::currentTextChanged, popup, [target, key](const QString& text) {
        // Empty text is never written, so clearing the pop-up leaves the stored string as it was.
        if (target && !text.isEmpty())
            target->setString(key, text);
    });
}

} // namespace DefaultsBinding
