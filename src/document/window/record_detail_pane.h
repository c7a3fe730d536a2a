#pragma once

// The record detail pane of the document window: the selected record's fields (name, url,
// account, user ID, password, PIN, security, e-mail, note), its category pop-up, the record
// count, and the switch that shows the three secret fields in clear.
//
// The fields follow the selection and the record; an edit goes into the selected record
// only while the pane is in edit mode and the document unlocked, and marks it edited. With
// no selection, or while locked, the fields are empty and disabled. clear() empties every
// field so that no plaintext stays in a widget after a lock or close.
//
// The "▾" button beside the e-mail field pops up the document's e-mail list; choosing an
// address makes it the record's e-mail (EmailManagement::insertEmailFromPopup). The button
// is enabled as the other fields are editable: in edit mode, with a selected record.

#include "document/model/document_model_context.h"

#include <QObject>
#include <QPointer>

class CategoryManagement;
class EmailManagement;
class RecordManagement;
class QLineEdit;

namespace Ui {
class MyDocument;
}

class RecordDetailPane : public QObject {
    Q_OBJECT

public:
    RecordDetailPane(DocumentModelContext* context, RecordManagement* records, CategoryManagement* categories,
                     Ui::MyDocument* ui, QObject* parent = nullptr);

    // Shows the selected record (or nothing) as the state now is.
    void refresh();
    void clear();

    bool showClearPassword() const { return m_showClearPassword; }
    void switchShowClearPassword();
    void makeNameFieldFirstResponder();
    QLineEdit* nameField() const;
    // The list the e-mail pop-up offers.
    void setEmailManagement(EmailManagement* emails);

signals:
    // The pane was brought up to date: command states may have changed.
    void refreshed();

private:
    void fieldEdited(const QString& key, const QString& text, const QObject* field);
    void fillEmailPopup();

    QPointer<DocumentModelContext> m_context;
    QPointer<RecordManagement> m_records;
    QPointer<CategoryManagement> m_categories;
    QPointer<EmailManagement> m_emails;
    Ui::MyDocument* m_ui;
    bool m_showClearPassword = false;
    bool m_refreshing = false;
};
