/*
 * Binds the detail pane's widgets to the record last selected in the context's record controller.
 * The constructor connects each line field and the note to fieldEdited, which writes the text into
 * the selection through the controller and counts a change. Selection, content, category-menu and
 * editability signals all lead to refresh, which rebuilds every widget from the record.
 * m_refreshing is raised while refresh, clear and fieldEdited change widgets, so that the change
 * signals those changes fire are not taken as user edits. setEmailManagement gives the e-mail
 * button a menu that is refilled each time it is about to show.
 */
#include "document/window/record_detail_pane.h"

#include "document/model/category_management.h"
#include "document/model/email_management.h"
#include "document/model/record_management.h"
#include "toolkit/fields/secret_field_guard.h"

#include "ui_MyDocument.h"

#include <QCheckBox>
#include <QMenu>

namespace {

// The pane's line fields and the record key each one shows.
std::vector<std::pair<QLineEdit*, QString>> lineFields(Ui::MyDocument* ui)
{
    // Each pair joins a widget to the record key it shows; the constructor, refresh and clear all
    // walk this one list, so a field added here is wired, filled and emptied in each of them.
    return {
        {ui->nameField, RecordKey::name},         {ui->urlField, RecordKey::url},
        {ui->accountField, RecordKey::account},   {ui->userIDField, RecordKey::userID},
        {ui->passwordField, RecordKey::password}, {ui->pinField, RecordKey::pin},
        {ui->securityField, RecordKey::security}, {ui->emailField, RecordKey::email},
    };
}

} // namespace

RecordDetailPane::RecordDetailPane(DocumentModelContext* context, RecordManagement* records,
                                   CategoryManagement* categories, Ui::MyDocument* ui, QObject* parent)
    : QObject(parent), m_context(context), m_records(records), m_categories(categories), m_ui(ui)
{
    for (const auto& [field, key] : lineFields(ui)) {
        // Key and field are copied into the lambda, so each connection keeps its own pair after
        // the loop ends.
        const QString k = key;
        QLineEdit* f = field;
        // textEdited is emitted only for typing, not for setText, so refresh filling the field
        // does not come back here as an edit.
        connect(f, &QLineEdit::textEdited, this, [this, k, f](const QString& text) { fieldEdited(k, text, f); });
    }
    // The note has no typing-only signal: textChanged also fires when refresh or clear set the
    // text, so the m_refreshing check is what keeps those from being written into the record.
    connect(ui->noteField, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            fieldEdited(RecordKey::note, m_ui->noteField->toPlainText(), m_ui->noteField);
    });
    records->setEmailField(ui->emailField);
    for (QLineEdit* secret : {ui->passwordField, ui->pinField, ui->securityField}) {
        secret->setEchoMode(QLineEdit::Password);
        SecretFieldGuard::protect(secret);
    }
    connect(ui->showClearPasswordCheck, &QCheckBox::clicked, this, [this] { switchShowClearPassword(); });

    ArrayController* recordController = context->recordController();
    connect(recordController, &ArrayController::selectionChanged, this, &RecordDetailPane::refresh);
    // A reset or a data change of the arranged records can change what the selected record shows,
    // so each also leads to a full refresh.
    connect(recordController, &ArrayController::arrangedObjectsReset, this, &RecordDetailPane::refresh);
    connect(recordController, &ArrayController::arrangedObjectsDataChanged, this, &RecordDetailPane::refresh);
    connect(records, &RecordManagement::makeNameFieldFirstResponderRequested, this,
            &RecordDetailPane::makeNameFieldFirstResponder);
    connect(categories, &CategoryManagement::categorySubMenuChanged, this, &RecordDetailPane::refresh);
    connect(ui->recordCategoryPopup, &QComboBox::activated, this, [this](int index) {
        // activated is emitted only for a user's choice, and refresh rebuilds the pop-up under
        // m_refreshing, so only a real choice on a decrypted document sets the category.
        if (!m_refreshing && m_context && m_context->isDecrypted() && m_categories)
            m_categories->categoryWasSet(index, m_ui->recordCategoryPopup);
    });
    connect(context, &DocumentModelContext::editableChanged, this, &RecordDetailPane::refresh);
}

QLineEdit* RecordDetailPane::nameField() const
{
    return m_ui->nameField;
}

void RecordDetailPane::refresh()
{
    if (!m_context)
        return;
    m_refreshing = true;
    const bool locked = m_context->isLocked();
    // While locked no record is read, so every field below is emptied and disabled exactly as with
    // no selection.
    const DictionaryPtr record = locked ? DictionaryPtr() : m_context->recordController()->lastSelectedObject();
    const bool editable = record && m_context->isEditable();
    for (const auto& [field, key] : lineFields(m_ui)) {
        const Value v = record ? record->value(key) : Value();
        const QString text = v.isString() ? v.toString() : QString();
        // Text is set only when it differs, so a field being typed in keeps its cursor position
        // when refresh runs after its own edit.
        if (field->text() != text)
            field->setText(text);
        // Outside edit mode a selected record stays readable (enabled, read-only); without a
        // record the fields are disabled too.
        field->setReadOnly(!editable);
        field->setEnabled(bool(record));
    }
    const Value note = record ? record->value(RecordKey::note) : Value();
    const QString noteText = note.isString() ? note.toString() : QString();
    if (m_ui->noteField->toPlainText() != noteText)
        m_ui->noteField->setPlainText(noteText);
    m_ui->noteField->setReadOnly(!editable);
    m_ui->noteField->setEnabled(bool(record));
    for (QLineEdit* secret : {m_ui->passwordField, m_ui->pinField, m_ui->securityField})
        secret->setEchoMode(m_showClearPassword ? QLineEdit::Normal : QLineEdit::Password);
    m_ui->showClearPasswordCheck->setChecked(m_showClearPassword);

    // The record's category pop-up.
    m_ui->recordCategoryPopup->clear();
    // -1 leaves the pop-up with no current item: the document is locked, the record has no
    // category, or its category is not in the menu.
    int current = -1;
    if (!locked) {
        const Value linked = record ? record->value(RecordKey::categoryPtr) : Value();
        const DictionaryPtr category =
            linked.isNull() ? DictionaryPtr() : valueForKeyPath(record, RecordKey::categoryPtr).toDictionary();
        ArrayController* menu = m_context->categoryArrayCotrollerForMenu();
        for (qsizetype i = 0; i < menu->arrangedCount(); ++i) {
            const DictionaryPtr c = menu->arrangedObjectAt(i);
            const Value title = c->value(CategoryKey::title);
            m_ui->recordCategoryPopup->addItem(title.isString() ? title.toString() : QString());
            // Items are matched by dictionary identity, not by title, so of two categories with
            // the same title only the linked one is chosen; a match at i = 2 makes the third item
            // current.
            if (category && c.get() == category.get())
                current = int(i);
        }
    }
    m_ui->recordCategoryPopup->setCurrentIndex(current);
    m_ui->recordCategoryPopup->setEnabled(editable);
    // m_emails stays null until setEmailManagement, so the button is disabled before then whatever
    // the edit mode.
    m_ui->emailPopupButton->setEnabled(editable && m_emails);
    const qsizetype count = m_context->recordController()->arrangedCount();
    m_ui->recordCountLabel->setText(
        locked ? QString()
               : (count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count)));
    m_refreshing = false;
    // Emitted after the flag is lowered, so handlers may read and change widgets normally.
    emit refreshed();
}

void RecordDetailPane::fieldEdited(const QString& key, const QString& text, const QObject* field)
{
    if (m_refreshing || !m_context || m_context->isLocked() || !m_context->isEditable())
        return;
    if (!m_context->recordController()->hasSelection())
        return;
    m_refreshing = true; // the field already shows the text
    m_context->recordController()->setValueForKeyPathOfSelection(key, Value(text));
    m_refreshing = false;
    if (m_records)
        m_records->recordEdited(field);
    // The document is marked changed only after the controller holds the new value and the record
    // manager has been told.
    m_context->updateChangeCount(DocumentChangeType::Done);
}

void RecordDetailPane::setEmailManagement(EmailManagement* emails)
{
    m_emails = emails;
    // The menu is parented to the button and is deleted with it.
    auto* menu = new QMenu(m_ui->emailPopupButton);
    menu->setObjectName(QStringLiteral("emailPopupMenu"));
    m_ui->emailPopupButton->setMenu(menu);
    // Filling on aboutToShow means the menu always lists the addresses as they are when it opens.
    connect(menu, &QMenu::aboutToShow, this, &RecordDetailPane::fillEmailPopup);
    refresh();
}

void RecordDetailPane::fillEmailPopup()
{
    QMenu* menu = m_ui->emailPopupButton->menu();
    menu->clear();
    const QStringList addresses = m_emails ? m_emails->addresses() : QStringList();
    if (addresses.isEmpty()) {
        // A single disabled item shows that the list is empty instead of an empty menu.
        menu->addAction(tr("No addresses in the email list"))->setEnabled(false);
        return;
    }
    for (const QString& address : addresses) {
        // QMenu reads '&' as a shortcut marker, so each one is doubled for display: "a&b" becomes
        // "a&&b" and shows as "a&b".
        QAction* item = menu->addAction(QString(address).replace(QLatin1Char('&'), QLatin1String("&&")));
        // The unescaped address is captured, and editability is checked again when the item is
        // chosen, since the mode can change while the menu is open.
        connect(item, &QAction::triggered, this, [this, address] {
            if (m_emails && m_context && m_context->isEditable())
                m_emails->insertEmailFromPopup(address);
        });
    }
}

void RecordDetailPane::clear()
{
    // Without the flag, clearing the note would fire textChanged and write an empty note into the
    // selected record.
    m_refreshing = true;
    for (const auto& [field, key] : lineFields(m_ui))
        field->clear();
    m_ui->noteField->clear();
    m_ui->recordCategoryPopup->clear();
    m_refreshing = false;
}

void RecordDetailPane::switchShowClearPassword()
{
    // The switch does nothing while locked; the refresh that follows applies the new echo mode to
    // all three secret fields and the check box.
    if (!m_context || m_context->isLocked())
        return;
    m_showClearPassword = !m_showClearPassword;
    refresh();
}

void RecordDetailPane::makeNameFieldFirstResponder()
{
    // The name field is disabled without a selected record, so focus goes there only when there is
    // one.
    if (m_ui->nameField->isEnabled())
        m_ui->nameField->setFocus();
}
