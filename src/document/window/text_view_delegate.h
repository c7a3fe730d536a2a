#pragma once

// The delegate of the record detail pane's copyable fields (`TextViewDelegate`): each field
// gets its own copy button carrying the field's copy tag, and a copy made with it raises the
// selected record's usage count (once per selection) and shows the copy notice of that tag,
// as the document's copy commands do. The delegate does not own the fields or the document's
// part it reports to.

#include "document/model/user_data_tools.h"
#include "toolkit/url/qxtextfieldext.h"

#include <QObject>
#include <QPointer>

class TextViewDelegate : public QObject, public QXTextCopiedInClipboardDelegate {
    Q_OBJECT

public:
    explicit TextViewDelegate(UserDataTools* tools, QObject* parent = nullptr);

    // Makes this the field's delegate and gives the field a copy button with `tag`.
    QAction* attach(QXTextFieldExt* field, qint32 tag);

    void textCopiedInClipboard(const QXNotification& notification) override;

private:
    QPointer<UserDataTools> m_tools;
};
