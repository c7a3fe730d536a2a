#pragma once

// One password sheet of a document window, in one of its three layouts: the mandatory sheet
// (first password of a new document), the change sheet (old password, new one twice) and the
// insert sheet (new password twice). The layouts differ in their fields; the flow is one.
//
// The sheet shows the typed passwords held by its owner (DecryptEncrypt) and reports every
// edit back (fieldEdited), so that what is typed lives in one place and is wiped there. Its
// confirm button ends it with 1000 and its cancel button with 1001 (Sheets codes); it is kept
// after it ends and shown again. It never stores a password itself. Under its fields it says
// when only part of the new password typed would make the key. Its fields are secret fields
// (SecretFieldGuard).

#include "document/crypto/qxcommoncrypto.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PasswordSheet : public QDialog {
    Q_OBJECT

public:
    enum class Kind { Mandatory, Change, Insert };
    enum class Field { Inserted, InsertedRetype, Previous };

    PasswordSheet(Kind kind, QWidget* window);

    // What the sheet says under its fields when only part of the new password would make the
    // key (QXCommonCrypto::countedPassword); empty when all of it counts.
    static QString countedPartNote(const QXCommonCrypto::CountedPassword& counted);
    // The note shown for the new password now typed (hidden when empty).
    QLabel* countedPartLabel() const { return m_countedPart; }

    Kind kind() const { return m_kind; }
    // The field of the layout, or null when the layout has none (only the change sheet asks
    // for the previous password).
    QLineEdit* field(Field which) const;
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Shows `text` in a field without reporting it as an edit.
    void showText(Field which, const QString& text);
    // Passwords shown in clear or masked; the switch follows.
    void setShowClear(bool show);
    // Empties every field (after a lock, so that no typed password stays in a widget).
    void clearFields();
    // The keyboard focus goes to the first field of the layout.
    void focusFirstField();

signals:
    void fieldEdited(PasswordSheet::Field field, const QString& text);
    void showClearToggled(bool show);

private:
    Kind m_kind;
    QLineEdit* m_fields[3] = {nullptr, nullptr, nullptr};
    void updateCountedPartNote();

    QCheckBox* m_showClear = nullptr;
    QLabel* m_countedPart = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_loading = false;
};
