/*
 * Builds one of three generated layouts into the sheet, collects its fields, buttons and
 * show-clear switch into fixed slots, and from then on runs the same code for every layout. Text
 * the user types is reported through fieldEdited. Text pushed in by showText or clearFields sets
 * m_loading, so the textChanged handler stays silent and the owner is not told its own values
 * back. A label added under the fields holds the counted-part note and is refreshed on each change
 * of the new password field.
 */
#include "document/window/password_sheet.h"

#include "platform/ui/sheets.h"
#include "toolkit/fields/secret_field_guard.h"

#include "ui_ChangePasswordSheet.h"
#include "ui_InsertPasswordSheet.h"
#include "ui_MandatoryPasswordSheet.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The widgets every layout names alike.
template <typename Ui>
void setUpCommon(Ui& ui, QDialog* sheet, QLineEdit** inserted, QLineEdit** retype, QCheckBox** check)
{
    // setupUi parents every widget to the sheet, so the pointers copied out stay valid after the
    // local Ui object ends.
    ui.setupUi(sheet);
    *inserted = ui.plainPasswordInsertedField;
    *retype = ui.plainPasswordInsertedRetypeField;
    *check = ui.showClearPasswordInInsertPasswordSheetCheck;
}

} // namespace

PasswordSheet::PasswordSheet(Kind kind, QWidget* window) : QDialog(window), m_kind(kind)
{
    // These point into m_fields, so setUpCommon fills the two new-password slots directly; the
    // Previous slot stays null unless the change layout fills it below.
    QLineEdit** inserted = &m_fields[int(Field::Inserted)];
    QLineEdit** retype = &m_fields[int(Field::InsertedRetype)];
    switch (kind) {
    case Kind::Mandatory: {
        Ui::MandatoryPasswordSheet ui;
        setUpCommon(ui, this, inserted, retype, &m_showClear);
        m_confirm = ui.confirmMandatoryPasswordButton;
        m_cancel = ui.cancelMandatoryPasswordButton;
        break;
    }
    case Kind::Change: {
        Ui::ChangePasswordSheet ui;
        setUpCommon(ui, this, inserted, retype, &m_showClear);
        m_fields[int(Field::Previous)] = ui.plainPasswordPreviousField;
        m_confirm = ui.confirmChangePasswordButton;
        m_cancel = ui.cancelChangePasswordButton;
        break;
    }
    case Kind::Insert: {
        Ui::InsertPasswordSheet ui;
        setUpCommon(ui, this, inserted, retype, &m_showClear);
        m_confirm = ui.confirmInsertPasswordButton;
        m_cancel = ui.cancelInsertPasswordButton;
        break;
    }
    }
    Sheets::setButtonCode(m_confirm, this, kSheetFirstButtonReturn);
    Sheets::setButtonCode(m_cancel, this, kSheetSecondButtonReturn);
    m_confirm->setDefault(true);

    // Previous is null in the mandatory and insert layouts, so the null check skips it; each field
    // that exists is protected and reports user edits, never loaded ones.
    for (Field which : {Field::Inserted, Field::InsertedRetype, Field::Previous}) {
        if (QLineEdit* f = field(which)) {
            SecretFieldGuard::protect(f);
            // `which` is captured by value, so each handler reports its own slot.
            connect(f, &QLineEdit::textChanged, this, [this, which](const QString& text) {
                if (!m_loading)
                    emit fieldEdited(which, text);
            });
        }
    }
    connect(m_showClear, &QCheckBox::clicked, this, &PasswordSheet::showClearToggled);

    // Under the fields, above the buttons: how much of the new password counts, when not all.
    m_countedPart = new QLabel(this);
    m_countedPart->setObjectName(QStringLiteral("countedPartLabel"));
    m_countedPart->setWordWrap(true);
    m_countedPart->hide();
    // The label goes in before the layout's last item, above the buttons; a top-level layout that
    // is not a box layout leaves the label parented but unplaced.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(box->count() - 1, m_countedPart);
    // This also fires for text set by showText or clearFields, so the note follows loaded text,
    // unlike fieldEdited; with an empty field the label starts hidden.
    connect(field(Field::Inserted), &QLineEdit::textChanged, this, &PasswordSheet::updateCountedPartNote);
}

QString PasswordSheet::countedPartNote(const QXCommonCrypto::CountedPassword& counted)
{
    if (counted.isCountedWhole())
        return QString();
    // For example, counted 3 and typed 4 reads "Only the first 3 of the 4 characters…".
    return QStringLiteral("Only the first %1 of the %2 characters of this password would protect the document: it "
                          "is encrypted with as many bytes of the password as it has characters, and characters "
                          "beyond basic Latin take more than one byte.")
        .arg(counted.counted)
        .arg(counted.typed);
}

void PasswordSheet::updateCountedPartNote()
{
    // The note is recomputed from the field's whole text each time, and an empty note hides the
    // label.
    const QString note = countedPartNote(QXCommonCrypto::countedPassword(field(Field::Inserted)->text()));
    m_countedPart->setText(note);
    m_countedPart->setVisible(!note.isEmpty());
}

QLineEdit* PasswordSheet::field(Field which) const
{
    return m_fields[int(which)];
}

void PasswordSheet::showText(Field which, const QString& text)
{
    QLineEdit* f = field(which);
    // The field, and its cursor, are left alone when it already shows the text or the layout has
    // no such field.
    if (!f || f->text() == text)
        return;
    // The flag is reset as soon as setText returns, because the textChanged handler runs inside
    // that call.
    m_loading = true;
    f->setText(text);
    m_loading = false;
}

void PasswordSheet::setShowClear(bool show)
{
    for (QLineEdit* f : m_fields) {
        if (f)
            f->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    }
    // setChecked does not emit clicked, so showClearToggled is not sent back to the owner.
    m_showClear->setChecked(show);
}

void PasswordSheet::clearFields()
{
    // Clearing under the flag keeps the emptied fields from being reported as edits.
    m_loading = true;
    for (QLineEdit* f : m_fields) {
        if (f)
            f->clear();
    }
    m_loading = false;
}

void PasswordSheet::focusFirstField()
{
    // The change layout starts at the old password; the others start at the new one.
    if (QLineEdit* previous = field(Field::Previous))
        previous->setFocus();
    else
        field(Field::Inserted)->setFocus();
}
